#!/usr/bin/env bash
# Readies the browser tests: builds the page's folder (the target web) and
# installs the driver from the lock file into the build tree, again only when
# the lock file has changed.
# Usage: setup.sh BUILD_DIR SOURCE_DIR NPM_DIR
set -euo pipefail
build=$1 src=$2 npm_dir=$3
log=$(mktemp)
trap 'rm -f "$log"' EXIT
if ! cmake --build "$build" --target web >"$log" 2>&1; then
    tail -n 60 "$log"
    echo "FAIL: the target web did not build (the whole log above, cut to its end)"
    exit 1
fi
[ -f "$build/web/index.html" ] || { echo "FAIL: the target web wrote no $build/web/index.html"; exit 1; }
mkdir -p "$npm_dir"
if ! cmp -s "$src/package-lock.json" "$npm_dir/package-lock.json" || [ ! -d "$npm_dir/node_modules/puppeteer-core" ]; then
    cp "$src/package.json" "$src/package-lock.json" "$npm_dir/"
    # No install scripts: puppeteer-core fetches no browser, and Debian's Chromium is used.
    if ! (cd "$npm_dir" && npm ci --ignore-scripts --no-audit --no-fund) >"$log" 2>&1; then
        cat "$log"
        rm -f "$npm_dir/package-lock.json"
        echo "FAIL: npm ci of the browser driver failed in $npm_dir"
        exit 1
    fi
fi
echo "web folder $build/web built; browser driver in $npm_dir/node_modules"
