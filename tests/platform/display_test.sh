#!/usr/bin/env bash
# Without a window system the window host refuses to start, points to --headless
# and ends with status 1 at once; SDL's offscreen driver runs only when asked for.
# A program's graphics failure goes to standard error, and "Press any key to halt:"
# shows, and waits, only when standard input is a terminal.
# Usage: display_test.sh PROBE K38EEND2
set -u
probe=$1
ending=$2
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

# The program itself, no terminal: the reason on standard error, nothing on
# standard output, no prompt, status 1 at once.
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER timeout 20 "$ending" </dev/null >"$dir/out" 2>"$dir/err"
rc=$?
[ "$rc" = 1 ] || { echo "k38eend2 without a display: status $rc, wanted 1"; fail=1; }
[ -s "$dir/out" ] && { echo "k38eend2 without a display wrote on standard output: $(cat "$dir/out")"; fail=1; }
grep -q '^Graphics error: No display for the window .*--headless' "$dir/err" ||
    { echo "no graphics error on standard error: $(cat "$dir/err")"; fail=1; }
grep -q 'Press any key' "$dir/err" && { echo "a prompt without a terminal: $(cat "$dir/err")"; fail=1; }

# On a terminal (script(1) gives the program one) the prompt shows and the
# program waits for the key: a key typed after 1.5 s ends it then, with status 1.
if command -v script >/dev/null; then
    t0=$(date +%s%N)
    out=$( (sleep 1.5; printf x) |
        timeout 20 env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER script -qec "$ending" /dev/null 2>&1)
    rc=$?
    ms=$((($(date +%s%N) - t0) / 1000000))
    [ "$rc" = 1 ] || { echo "on a terminal, a key: status $rc, wanted 1: $out"; fail=1; }
    case $out in *"Press any key to halt:"*) ;; *) echo "no prompt on a terminal: $out"; fail=1 ;; esac
    [ "$ms" -ge 1400 ] || { echo "on a terminal the program ended after $ms ms, before the key"; fail=1; }
fi
[ $fail = 0 ] && echo "display: ok"
exit $fail
