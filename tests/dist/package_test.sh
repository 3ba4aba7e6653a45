#!/usr/bin/env bash
# The Debian package: CPack builds it from the install, lintian finds no error,
# its dependencies are installed here, dpkg installs it into a scratch root where
# the installed tree is checked and the course played, and removes it again,
# leaving nothing behind.
# Usage: package_test.sh BUILD_DIR
set -u
build=$1
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
. "$here/common.sh"
t=$(mktemp -d)
trap 'chmod -R u+w "$t"; rm -rf "$t"' EXIT

out=$(cpack -G DEB --config "$build/CPackConfig.cmake" -B "$t/out" 2>&1)
status=$?
check '[ $status = 0 ]' "cpack failed: $out"
deb=$(ls "$t"/out/kenpo_*.deb 2>/dev/null | head -1)
if [ -z "$deb" ]; then
    echo "FAIL: no package written: $out"
    exit 1
fi

# lintian: no error (warnings and notes are shown, not failed on).
out=$(lintian --tag-display-limit 0 "$deb" 2>&1 | grep -v '^running with root privileges')
[ -n "$out" ] && echo "$out"
check '! printf "%s\n" "$out" | grep -q "^E: "' "lintian reports errors"

# Its fields, and every dependency installed here in a version it accepts.
version=$(project_version "$build")
check '[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] && [ "$(basename "$deb")" = "kenpo_${version}_$(dpkg-deb -f "$deb" Architecture).deb" ]' \
    "the package's version is not the project's $version: $(dpkg-deb -f "$deb" Version), $(basename "$deb")"
depends=$(dpkg-deb -f "$deb" Depends)
check 'printf "%s" "$depends" | grep -q "fonts-ipafont-gothic"' "no dependency on the PDF's font: $depends"
check 'printf "%s" "$depends" | grep -q "libsdl2"' "no dependency on SDL (shlibdeps): $depends"
check '[ -n "$(dpkg-deb -f "$deb" Maintainer)" ] && [ "$(dpkg-deb -f "$deb" Section)" = education ]' "Maintainer or Section"
IFS=',' read -ra deps <<<"$depends"
for d in "${deps[@]}"; do
    name=$(echo "$d" | awk '{print $1}')
    have=$(dpkg-query -W -f='${Version}' "$name" 2>/dev/null)
    check '[ -n "$have" ]' "the dependency $name is not installed here"
    if [[ $d =~ \((..?)\ ([^\)]*)\) ]]; then
        op=${BASH_REMATCH[1]} want=${BASH_REMATCH[2]}
        case $op in '>=') op=ge ;; '<=') op=le ;; '=') op=eq ;; '>>') op=gt ;; '<<') op=lt ;; esac
        check 'dpkg --compare-versions "$have" "$op" "$want"' "$name $have does not satisfy $d"
    fi
done

# Installed into a scratch root with a dpkg database of its own (the system's
# packages are not in it, so dependencies were checked above).
root=$t/root
chmod a+rx "$t"  # the learner who plays the course reaches it
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
: >"$root/var/lib/dpkg/status"
force=--force-depends
[ "$(id -u)" = 0 ] || force="$force,not-root"
out=$(dpkg --root="$root" "$force" -i "$deb" 2>&1)
status=$?
check '[ $status = 0 ]' "dpkg -i failed: $out"
check_tree "$root" /usr "$here/course.script" "$version"

out=$(dpkg --root="$root" "$force" --purge kenpo 2>&1)
status=$?
check '[ $status = 0 ]' "dpkg --purge failed: $out"
left=$(cd "$root" && find . -mindepth 1 -not -path './var/lib/dpkg*' -not -path ./var/lib -not -path ./var)
check '[ -z "$left" ]' "left behind after removal: $left"

[ $fail = 0 ] && echo "package: all checks passed"
exit $fail
