#!/usr/bin/env bash
# The page in a browser, timed: builds the folder (the target web), installs the
# browser driver as the browser tests do, and runs bench/web/page.js. Without
# the target web (no Emscripten), or without node, npm or chromium, says so.
# Usage: bench/web/page.sh BUILD_DIR
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
src=$(cd "$here/../.." && pwd)
build=$(cd "${1:-build}" && pwd)
for tool in node npm; do
    command -v "$tool" >/dev/null || { echo "no $tool: the page is not timed"; exit 0; }
done
command -v "${CHROMIUM:-chromium}" >/dev/null || { echo "no chromium: the page is not timed"; exit 0; }
if ! grep -q '^web:' "$build/Makefile" 2>/dev/null && ! cmake --build "$build" --target help 2>/dev/null | grep -qw web; then
    echo "no target web in $build (Emscripten's emcc not found): the page is not timed"
    exit 0
fi
"$src/tests/web/setup.sh" "$build" "$src/tests/web" "$build/tests/web/npm" >/dev/null
node "$here/page.js" --web "$build/web" --modules "$build/tests/web/npm/node_modules"
