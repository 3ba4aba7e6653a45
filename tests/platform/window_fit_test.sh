#!/usr/bin/env bash
# The windows on a desktop with no window manager (run under
# tests/support/xserver.sh with a 2000 x 1300 screen):
#  - one identity: each program's window has the class kenpo, a title that says
#    what it is, and the logo as its icon; standard error stays empty, also when
#    the bell rings on a machine without a sound card;
#  - the picture fits: the window opens at the largest whole multiple the screen
#    holds; resized, it shows the picture at the largest multiple that fits,
#    centred on black, pixel for pixel the F12 snapshot at that multiple; Alt+Enter
#    covers the screen and gives the window back where and as large as it was,
#    and --fullscreen opens covering it;
#  - clicks land on the cell under the pointer at every size.
# Usage: window_fit_test.sh K38OPEN QM417DEM K38EEND2 WEB_PROBE PROBE WINDOW_PICTURE COURSE_DIR
set -u
. "$(dirname "$0")/../support/xwindow.sh"
for a in "$@"; do [ -e "$a" ] || { echo "no $a"; exit 1; }; done
opening=$(realpath "$1") courseware=$(realpath "$2") ending=$(realpath "$3") webprobe=$(realpath "$4")
probe=$(realpath "$5") picture=$(realpath "$6") course=$(realpath "$7")
t=$(mktemp -d)
pids=()
trap 'for p in "${pids[@]}"; do kill -KILL "$p" 2>/dev/null; done; rm -rf "$t"' EXIT
fail=0
note() { echo "FAIL: $*"; fail=1; }
qm=("$courseware" "$course/k38text.dat" "$course/k38text.idx" "$course/k38cntnt.mai" "$course/k38cntnt.apd")

geometry() {  # WINDOW: "X Y WIDTH HEIGHT" as the X server has it
    xwininfo -id "$1" 2>/dev/null | awk '/Absolute upper-left X/{x=$NF} /Absolute upper-left Y/{y=$NF}
        /^ *Width:/{w=$NF} /^ *Height:/{h=$NF} END{print x, y, w, h}'
}
# await_geometry WINDOW "X Y WIDTH HEIGHT": true once the window has it (up to 30 s).
await_geometry() {
    local end=$(( $(date +%s) + 30 ))
    while [ "$(geometry "$1")" != "$2" ]; do
        [ "$(date +%s)" -lt "$end" ] || return 1
        sleep 0.05
    done
}
# shows WINDOW SCALE WHAT: the window shows the screen's snapshot at SCALE,
# centred on black. A snapshot and the window's pixels are taken until they
# agree, for up to 30 s (the window redraws after its new size arrives).
shows() {
    local w=$1 scale=$2 what=$3 end f out
    end=$(( $(date +%s) + 30 ))
    while :; do
        f=$(snap)
        out=$("$picture" "$w" "${f%.txt}.png" "$scale" 2>&1) && return 0
        [ "$(date +%s)" -lt "$end" ] || { note "$what: $out"; return 1; }
        sleep 0.2
    done
}

# One identity: class, title, icon; nothing on standard error.
while IFS='|' read -r what title dir cmd; do
    mkdir -p "$t/$dir"
    # shellcheck disable=SC2086
    (cd "$t/$dir" && exec $cmd >"$t/$dir/out" 2>"$t/$dir/err") & pid=$!
    pids+=("$pid")
    w=$(find_window 60 --onlyvisible --pid "$pid")
    if [ -z "$w" ]; then note "$what: no window: $(cat "$t/$dir/err")"; continue; fi
    class=$(xprop -id "$w" WM_CLASS)
    [ "$class" = 'WM_CLASS(STRING) = "kenpo", "kenpo"' ] || note "$what: $class"
    name=$(xprop -id "$w" _NET_WM_NAME)
    [ "$name" = "_NET_WM_NAME(UTF8_STRING) = \"$title\"" ] || note "$what: the title is $name, not $title"
    [ "$(xdotool getwindowname "$w")" = "$title" ] || note "$what: xdotool reads the title as '$(xdotool getwindowname "$w")'"
    xprop -id "$w" _NET_WM_ICON | head -1 | grep -q 'Icon (64 x 64):' || note "$what: no 64 x 64 icon: $(xprop -id "$w" _NET_WM_ICON | head -1)"
    # The icon is a picture, not one colour: width, height, then the pixels.
    colours=$(xprop -id "$w" -notype 32c _NET_WM_ICON | tr -d ' ' | cut -d= -f2 | tr ',' '\n' | tail -n +3 | sort -u | wc -l)
    [ "$colours" -ge 4 ] || note "$what: the icon has $colours colours"
    kill -TERM "$pid"
    wait "$pid" 2>/dev/null
    [ -s "$t/$dir/err" ] && note "$what: standard error: $(head -5 "$t/$dir/err")"
done <<CASES
the opening|憲法 — オープニング|opening|$opening
the courseware|憲法 — 問題演習|courseware|${qm[*]}
the ending|憲法 — エンディング|ending|$ending
CASES

# The bell with no sound card: no word of it on standard error.
"$probe" answer 0 $'\a' >"$t/bell.out" 2>"$t/bell.err" & pid=$!
pids+=("$pid")
w=$(find_window 60 --onlyvisible --pid "$pid")
if [ -n "$w" ] && focus_window "$w"; then
    xdotool key Return  # read after the bell has rung: the program ends after trying its audio
    await_gone "$pid" 30 || note "the bell's probe did not end after its key"
fi
wait "$pid" 2>/dev/null
[ -s "$t/bell.err" ] && note "the bell wrote on standard error: $(head -5 "$t/bell.err")"

# The picture fits: the courseware opens at scale 3 (1920 x 1200) on 2000 x 1300,
# centred; on the table of contents, sizes and full screen.
snaps=$t/snaps
mkdir "$snaps"
"${qm[0]}" --snap-dir "$snaps" "${qm[@]:1}" >"$t/qm.out" 2>"$t/qm.err" & pid=$!
pids+=("$pid")
w=$(find_window 60 --onlyvisible --pid "$pid")
focus_window "$w" || exit 1
[ "$(geometry "$w")" = "40 50 1920 1200" ] || note "the courseware opened at $(geometry "$w"), not 1920 x 1200 at (40, 50)"
await_screen "$snaps" "マウスを使用します" 60 || exit 1
xdotool key Return
await_screen "$snaps" "まえがき" 60 || exit 1
xdotool key Return
await_screen "$snaps" "――　総論・人権総論　――" 60 || exit 1
shows "$w" 3 "at its opening size"
# WIDTH HEIGHT SCALE: the picture at SCALE, centred, in a window of that size.
while read -r width height scale; do
    xdotool windowsize "$w" "$width" "$height"
    await_geometry "$w" "40 50 $width $height" || { note "the window did not take $width x $height: $(geometry "$w")"; continue; }
    shows "$w" "$scale" "a window of $width x $height"
done <<'SIZES'
1000 700 1
1300 820 2
1919 1199 2
1950 1250 3
1600 1000 2
SIZES
xdotool key alt+Return
await_geometry "$w" "0 0 2000 1300" || note "Alt+Enter: the window is $(geometry "$w"), not the screen's 2000 x 1300 at (0, 0)"
shows "$w" 3 "full screen"
xdotool key alt+Return
await_geometry "$w" "40 50 1600 1000" || note "Alt+Enter again: the window is $(geometry "$w"), not 1600 x 1000 at (40, 50) as before"
shows "$w" 2 "back from full screen"
kill -TERM "$pid"
wait "$pid" 2>/dev/null

# --fullscreen: the window covers the screen from the start, at scale 3.
"$ending" --fullscreen --snap-dir "$snaps" >/dev/null 2>"$t/full.err" & pid=$!
pids+=("$pid")
w=$(find_window 60 --onlyvisible --pid "$pid")
await_geometry "$w" "0 0 2000 1300" || note "--fullscreen: the window is $(geometry "$w"), not the screen's 2000 x 1300"
kill -TERM "$pid"
wait "$pid" 2>/dev/null

# Clicks: the input probe at --scale 3; at each window size a click in the middle
# of a cell is reported at that cell's pixel. WIDTH HEIGHT SCALE COL ROW.
"$webprobe" --scale 3 >"$t/clicks" 2>"$t/clicks.err" & pid=$!
pids+=("$pid")
w=$(find_window 60 --onlyvisible --pid "$pid")
focus_window "$w" || exit 1
for _ in $(seq 300); do grep -q '^ready' "$t/clicks" && break; sleep 0.1; done
n=0
while read -r width height scale col row; do
    if [ "$(geometry "$w" | cut -d' ' -f3-)" != "$width $height" ]; then
        xdotool windowsize "$w" "$width" "$height"
        read -r gx gy _ < <(geometry "$w")
        await_geometry "$w" "$gx $gy $width $height" || { note "the probe's window did not take $width x $height"; continue; }
        sleep 0.5  # the host's next event fetch learns the size
    fi
    ox=$(( (width - 640 * scale) / 2 )) oy=$(( (height - 400 * scale) / 2 ))
    x=$(( (col - 1) * 8 + 4 )) y=$(( (row - 1) * 16 + 8 ))
    xdotool mousemove --window "$w" $(( ox + x * scale )) $(( oy + y * scale )) click 1
    n=$((n + 1))
    for _ in $(seq 200); do [ "$(grep -c '^click' "$t/clicks")" -ge $n ] && break; sleep 0.05; done
    got=$(grep '^click' "$t/clicks" | sed -n "${n}p")
    [ "$got" = "click left $x $y $col $row" ] ||
        note "a click on cell ($col, $row) of a $width x $height window (scale $scale): '$got'"
done <<'CLICKS'
1920 1200 3 1 1
1920 1200 3 80 25
1920 1200 3 37 12
1990 1290 3 80 1
1990 1290 3 2 24
1000 600 1 40 13
1000 600 1 80 25
CLICKS
kill -TERM "$pid"
wait "$pid" 2>/dev/null

[ $fail = 0 ] && echo "windows on a desktop: ok"
exit $fail
