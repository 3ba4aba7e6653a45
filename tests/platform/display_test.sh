#!/usr/bin/env bash
# Without a window system the window host refuses to start, points to --headless
# and ends with status 1 at once; SDL's offscreen driver runs only when asked for.
# Usage: display_test.sh PROBE
set -u
probe=$1
fail=0
# DISPLAY naming a server that is not there: SDL would fall back to offscreen.
out=$(DISPLAY=:4242 WAYLAND_DISPLAY= SDL_VIDEODRIVER= timeout 20 "$probe" key </dev/null 2>&1)
rc=$?
[ "$rc" = 1 ] || { echo "DISPLAY without a server: status $rc, wanted 1: $out"; fail=1; }
case $out in *--headless*) ;; *) echo "no word of --headless: $out"; fail=1 ;; esac
out=$(env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER timeout 20 "$probe" key </dev/null 2>&1)
rc=$?
[ "$rc" = 1 ] || { echo "no DISPLAY: status $rc, wanted 1: $out"; fail=1; }
# Asked for by name, the offscreen driver is taken.
out=$(SDL_VIDEODRIVER=offscreen timeout 20 "$probe" waits 3 10 </dev/null 2>&1)
rc=$?
[ "$rc" = 0 ] || { echo "SDL_VIDEODRIVER=offscreen: status $rc, wanted 0: $out"; fail=1; }
[ $fail = 0 ] && echo "display: ok"
exit $fail
