#!/usr/bin/env bash
# The Debian package that dpkg-buildpackage built (package_build.sh): lintian
# --pedantic finds no error, no warning and no hardening tag; no path of the
# build is left in the files; its fields; its dependencies are installed here;
# dpkg installs it into a scratch root where the installed tree is checked and
# the course played, and removes it again, leaving nothing behind.
# Usage: package_test.sh BUILD_DIR PACKAGE_DIR
set -u
build=$1 pkgs=$2
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
. "$here/common.sh"
t=$(mktemp -d)
trap 'chmod -R u+w "$t"; rm -rf "$t"' EXIT

deb=$(ls "$pkgs"/kenpo_*.deb 2>/dev/null | head -1)
if [ -z "$deb" ]; then
    echo "FAIL: no package in $pkgs (package_build makes it)"
    exit 1
fi

# lintian, pedantic: every tag is shown; errors, warnings and hardening tags fail.
out=$(lintian --pedantic --display-info --display-experimental --tag-display-limit 0 "$pkgs"/*.deb 2>&1 |
      grep -v '^running with root privileges')
[ -n "$out" ] && echo "$out"
check '! printf "%s\n" "$out" | grep -q "^[EW]: "' "lintian reports errors or warnings"
check '! printf "%s\n" "$out" | grep -q "hardening"' "lintian reports a hardening tag"

# The build's folder (dpkg-buildflags' -ffile-prefix-map) is in no file of the
# packages, the debugging symbols' included.
for p in "$pkgs"/*.deb; do
    dpkg-deb -x "$p" "$t/contents"
done
src=$(cd "$pkgs" && ls -d */ | head -1)
src=$pkgs/${src%/}
found=$(grep -rlF -- "$src" "$t/contents" 2>/dev/null)
check '[ -d "$src" ] && [ -z "$found" ]' "the build's path $src is in: $found"

# Its fields, and every dependency installed here in a version it accepts.
version=$(project_version "$build")
check '[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] && [ "$(basename "$deb")" = "kenpo_${version}_$(dpkg-deb -f "$deb" Architecture).deb" ]' \
    "the package's version is not the project's $version: $(dpkg-deb -f "$deb" Version), $(basename "$deb")"
depends=$(dpkg-deb -f "$deb" Depends)
check 'printf "%s" "$depends" | grep -q "fonts-ipafont-gothic"' "no dependency on the PDF's font: $depends"
check 'printf "%s" "$depends" | grep -q "libsdl2"' "no dependency on SDL (shlibdeps): $depends"
check '[ -n "$(dpkg-deb -f "$deb" Maintainer)" ] && [ "$(dpkg-deb -f "$deb" Section)" = education ]' "Maintainer or Section"
check '[ "$(dpkg-deb -f "$deb" Suggests)" = "cups-client | cups-bsd" ]' "Suggests: $(dpkg-deb -f "$deb" Suggests)"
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
