#!/usr/bin/env bash
# The package builds reproducibly: a second dpkg-buildpackage of the same tree,
# in a folder of another name and length, at another time, in another time zone,
# locale and umask, writes packages byte for byte those of the first
# (package_build.sh). Where they differ, the files that differ are named.
# Usage: package_reproducible.sh SOURCE_DIR FIRST_DIR SECOND_DIR
set -u
src=$1 first=$2 second=$3
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
. "$here/common.sh"

(umask 0002 && TZ=Asia/Tokyo LANG=C.UTF-8 LC_ALL=C.UTF-8 \
    "$here/package_build.sh" "$src" "$second" kenpo-built-again-elsewhere) || exit 1
n=0
for a in "$first"/*.deb; do
    b=$second/$(basename "$a")
    n=$((n + 1))
    check '[ -f "$b" ]' "the second build has no $(basename "$a")"
    [ -f "$b" ] || continue
    if ! cmp -s "$a" "$b"; then
        echo "FAIL: $(basename "$a") differs between the two builds"
        fail=1
        diff <(dpkg-deb -c "$a") <(dpkg-deb -c "$b") | head -20
        t=$(mktemp -d)
        dpkg-deb -R "$a" "$t/a" && dpkg-deb -R "$b" "$t/b"
        diff -rq "$t/a" "$t/b" | head -20
        rm -rf "$t"
    fi
done
check '[ $n -ge 1 ] && [ "$(ls "$second"/*.deb | wc -l)" = $n ]' "the two builds wrote other packages"
[ $fail = 0 ] && echo "package_reproducible: the $n packages of the two builds are identical"
exit $fail
