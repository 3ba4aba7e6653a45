#!/usr/bin/env bash
# The lean build: a copy of the source with its project version changed,
# configured with -DBUILD_TESTING=OFF while find_package may not find GoogleTest
# or Google Benchmark; the configure must look for none of them nor for
# poppler's programs, the programs and the tools must build, and the install
# of that tree must pass the install checks (tests/dist), the changed version
# everywhere among them: the version is written in one place.
# Usage: lean_test.sh SOURCE_DIR (its build trees, build*/, and snaps/ are not copied)
set -u
src=$1
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
t=$(mktemp -d)
trap 'chmod -R u+w "$t" 2>/dev/null; rm -rf "$t"' EXIT
fail=0
version=9.8.7

mkdir "$t/src"
for e in "$src"/* "$src"/.[!.]*; do
    case ${e##*/} in build | build-* | snaps | .git | '.[!.]*') continue ;; esac
    cp -r "$e" "$t/src/"
done
sed -i -E "1s/^kenpo \([0-9.]+\) /kenpo ($version) /" "$t/src/debian/changelog"
if ! head -1 "$t/src/debian/changelog" | grep -q "^kenpo ($version) "; then
    echo "FAIL: no 'kenpo (VERSION) ' at the head of debian/changelog to set the version in"
    exit 1
fi

tree=$t/lean
if ! cmake -S "$t/src" -B "$tree" -DCMAKE_BUILD_TYPE=Debug -DBUILD_TESTING=OFF -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON \
    -DCMAKE_DISABLE_FIND_PACKAGE_GMock=ON -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON >"$t/configure.log" 2>&1; then
    echo "FAIL: the configure with -DBUILD_TESTING=OFF and without GoogleTest and Google Benchmark failed:"
    tail -30 "$t/configure.log"
    exit 1
fi
# Whatever the configure looks for stays in its cache.
found=$(grep -E '^[A-Za-z_]+:[A-Z]+=.*/(pdftotext|pdffonts|pdftoppm|pdfinfo)$' "$tree/CMakeCache.txt")
if [ -n "$found" ]; then
    echo "FAIL: the lean configure looked for poppler's programs: $found"
    fail=1
fi
found=$(grep -iE '^(gtest|gmock|benchmark)[a-z_]*:' "$tree/CMakeCache.txt")
if [ -n "$found" ]; then
    echo "FAIL: the lean configure looked for GoogleTest or Google Benchmark: $found"
    fail=1
fi
if [ -e "$tree/CTestTestfile.cmake" ] || [ -e "$tree/tests" ] || [ -e "$tree/bench" ]; then
    echo "FAIL: the lean tree has tests or benchmarks: $(ls "$tree")"
    fail=1
fi

if ! cmake --build "$tree" -j4 >"$t/build.log" 2>&1; then
    echo "FAIL: the lean build failed:"
    grep -E 'error|Error' "$t/build.log" | head -30
    exit 1
fi
# The Debian package's version, as dpkg-buildpackage reads it.
pkgversion=$(dpkg-parsechangelog -l "$t/src/debian/changelog" -S Version 2>&1)
if [ "$pkgversion" != "$version" ]; then
    echo "FAIL: the package's version is not $version: $pkgversion"
    fail=1
fi
# The install of the lean tree, and the version in it.
"$here/../dist/install_test.sh" "$tree" || fail=1

[ $fail = 0 ] && echo "lean: the programs build and install without the tests' packages, all at version $version"
exit $fail
