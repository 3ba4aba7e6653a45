#!/usr/bin/env bash
# From a key to the changed picture of the courseware's window under Xvfb, keys
# sent as xdotool sends them (XTest): on the table of contents (Down and Up move
# the bar) and in a question (a digit marks the answer; Esc opens the follow-up
# menu, whose 3 "この問題を見直す" leads back to the question). The median of each
# against the goal of one refresh and 2 ms (18.7 ms):
#   ratio key_to_picture_toc RATIO value=MEDIAN floor=18.7ms
#   ratio key_to_picture_question RATIO value=MEDIAN floor=18.7ms
# Usage: bench/platform/key_to_picture.sh BUILD_DIR (inside tests/support/xserver.sh)
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../../tests/support/xwindow.sh"
course=$build/course
work=$(mktemp -d)
pid=
trap '[ -n "$pid" ] && kill "$pid" 2>/dev/null; rm -rf "$work"' EXIT
snaps=$work/snaps
mkdir "$snaps"
"$build/courseware/qm417dem" --snap-dir "$snaps" "$course/k38text.dat" "$course/k38text.idx" "$course/k38cntnt.mai" \
    "$course/k38cntnt.apd" >/dev/null 2>&1 & pid=$!
w=$(find_window 60 --onlyvisible --pid "$pid")
focus_window "$w"
await_screen "$snaps" "マウスを使用します" 60
xdotool key Return
await_screen "$snaps" "まえがき" 60
xdotool key Return
await_screen "$snaps" "――　総論・人権総論　――" 60

median() { sort -n | awk '{v[NR] = $1} END {m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2; print m}'; }
report() {  # NAME MEDIAN_MS
    awk -v n="$1" -v m="$2" 'BEGIN { printf "ratio %s %.2f value=%.1fms floor=18.7ms\n", n, m / 18.7, m }'
}
toc=$("$build/bench/platform/key_to_picture" "$w" 15 =Down =Up | median)
report key_to_picture_toc "$toc"
# Into the first question; each round marks its answer and goes back to it.
xdotool key Return
await_screen "$snaps" "解答 1 2 3 4 5" 60
question=$("$build/bench/platform/key_to_picture" "$w" 10 =3 Escape 3 | median)
report key_to_picture_question "$question"
