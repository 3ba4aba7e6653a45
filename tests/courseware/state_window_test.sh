#!/usr/bin/env bash
# The learner's state of a program in a window, where it is kept by default: in
# $XDG_STATE_HOME/kenpo. NM mode confirmed with 決定 in one run is kept; in the
# next run 決定 at once confirms the dialog as it opened, which is NM again only
# when the kept mode was in force; --no-state and the configuration file's
# state = off read and write nothing.
# Usage: state_window_test.sh QM417DEM COURSE_DIR (run under tests/support/xserver.sh)
set -euo pipefail
. "$(dirname "$0")/../support/xwindow.sh"
prog=$1 course=$2
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
export XDG_STATE_HOME=$dir/xdg XDG_CONFIG_HOME=$dir/config
mkdir -p "$dir/learner" "$XDG_CONFIG_HOME/kenpo"
cd "$dir/learner"
kept=$XDG_STATE_HOME/kenpo/settings.tsv

# play KEYS OPTION...: starts the courseware, goes to the table of contents,
# opens the settings, sends KEYS (xdotool key names), and quits.
play() {
    local keys=$1 snaps
    shift
    snaps=$(mktemp -d "$dir/snaps.XXXX")
    "$prog" --snap-dir "$snaps" "$@" "$course/k38text.dat" "$course/k38text.idx" "$course/k38cntnt.mai" \
        "$course/k38cntnt.apd" 2>>"$dir/err" & pid=$!
    local wid
    wid=$(find_window 60 --onlyvisible --pid "$pid")
    focus_window "$wid" 30
    await_screen "$snaps" "マウスを使用します" 60
    xdotool key Return
    await_screen "$snaps" "デモ版へようこそ" 60
    xdotool key Return
    await_screen "$snaps" "総論・人権総論" 60
    xdotool key F9
    await_screen "$snaps" "ヌビエラ環境設定" 60
    local k
    for k in $keys; do xdotool key "$k"; sleep 0.1; done
    await_screen "$snaps" "総論・人権総論" 60
    xdotool key F7
    await_screen "$snaps" "プログラムを終了し" 60
    xdotool key Return
    await_gone "$pid" 60 || { echo "the courseware did not end"; kill "$pid"; exit 1; }
    wait "$pid" || { st=$?; echo "exit status $st in a window"; cat "$dir/err"; exit 1; }
}
mode() { grep -F "$course/" "$kept" 2>/dev/null | tr '\t' '\n' | sed -n 's/^printerMode=//p'; }

# RETURN in the dialog after ↑ (the printer mode) and ← (toggled to NM).
play "Up Left Return"
[ "$(mode)" = 2 ] || { echo "NM was not kept in $kept: $(cat "$kept" 2>&1)"; exit 1; }
# 決定 at once: what the dialog opened with is confirmed and kept.
play "Return"
[ "$(mode)" = 2 ] || { echo "the kept NM mode was not in force in the next run: $(cat "$kept")"; exit 1; }
sum=$(md5sum "$kept")
# ↑ ← RETURN again, with --no-state and with state = off: nothing kept.
play "Up Left Return" --no-state
echo "state = off" >"$XDG_CONFIG_HOME/kenpo/kenpo.conf"
play "Up Left Return"
[ "$(md5sum "$kept")" = "$sum" ] || { echo "--no-state or state = off wrote the kept settings: $(cat "$kept")"; exit 1; }
[ ! -e "$XDG_STATE_HOME/kenpo/history.tsv" ] || { echo "a history without an answer: $(cat "$XDG_STATE_HOME/kenpo/history.tsv")"; exit 1; }
echo "the learner's state in a window: ok"
