#!/usr/bin/env bash
# cmake --install into a scratch prefix, then the installed tree: the programs,
# the course played from its read-only folder, the version, man pages, desktop
# entry, icons.
# Usage: install_test.sh BUILD_DIR
set -u
build=$1
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
. "$here/common.sh"
t=$(mktemp -d)
trap 'chmod -R u+w "$t"; rm -rf "$t"' EXIT

out=$(cmake --install "$build" --prefix "$t/prefix" 2>&1)
status=$?
check '[ $status = 0 ]' "cmake --install failed: $out"
check_tree "$t" /prefix "$here/course.script" "$(project_version "$build")"

[ $fail = 0 ] && echo "install: all checks passed"
exit $fail
