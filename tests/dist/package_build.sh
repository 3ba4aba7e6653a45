#!/usr/bin/env bash
# Builds the Debian package the Debian way, out of a copy of the source tree:
# dpkg-buildpackage -us -uc -b in OUT_DIR/NAME, so that the packages land in
# OUT_DIR. The copy holds the tree's files as they are (committed or not) but
# no build folders.
# Usage: package_build.sh SOURCE_DIR OUT_DIR NAME
set -u
src=$1 out=$2 name=$3
rm -rf "$out"
mkdir -p "$out/$name"
if git -C "$src" rev-parse --git-dir >/dev/null 2>&1; then
    (cd "$src" && git ls-files -z -co --exclude-standard) |
        (cd "$src" && xargs -0 cp --parents -P -t "$out/$name" 2>/dev/null)
    # ls-files lists files deleted but not yet committed; they are simply absent.
else
    tar -C "$src" --exclude='./build' --exclude='./build-*' --exclude='./obj-*' -cf - . |
        tar -C "$out/$name" -xf -
fi
cd "$out/$name" || exit 1
DEB_BUILD_OPTIONS="parallel=4 ${DEB_BUILD_OPTIONS:-}" dpkg-buildpackage -us -uc -b >"$out/build.log" 2>&1
status=$?
if [ $status != 0 ]; then
    tail -40 "$out/build.log"
    echo "FAIL: dpkg-buildpackage ended with status $status (the log: $out/build.log)"
    exit 1
fi
ls "$out"/*.deb
