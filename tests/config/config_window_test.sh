#!/usr/bin/env bash
# The configuration file in real windows (run under xvfb-run): the scale and the
# 4:3 aspect give the window's size, the command line overrides them, a bad line
# is named and its setting keeps the default, a chosen HELP key opens help and
# the default one no longer does, printing goes to the pdf-folder or to the
# command line's printer over the file's.
# Usage: config_window_test.sh K38EEND2 QM417DEM COURSE_DIR
set -u
. "$(dirname "$0")/../support/xwindow.sh"
ending=$1 courseware=$2 course=$3
t=$(mktemp -d)
trap 'rm -rf "$t"' EXIT
export XDG_CONFIG_HOME=$t/config
mkdir -p "$XDG_CONFIG_HOME/kenpo"
conf=$XDG_CONFIG_HOME/kenpo/kenpo.conf
fail=0
check() {  # condition text, message
    if ! eval "$1"; then echo "FAIL: $2"; fail=1; fi
}

# The size of the ending's window with the configuration and the options given.
window_size() {  # config text, options...
    local text=$1 pid wid size
    shift
    printf '%b' "$text" >"$conf"
    "$ending" "$@" 2>"$t/err" & pid=$!
    wid=$(find_window 10 --name '^k38eend2$')
    size=$(xdotool getwindowgeometry "$wid" 2>/dev/null | awk '/Geometry/{print $2}')
    kill -TERM $pid 2>/dev/null
    wait $pid 2>/dev/null
    echo "$size"
}

while IFS='|' read -r what text opts want; do
    # shellcheck disable=SC2086
    got=$(window_size "$text" $opts)
    check '[ "$got" = "$want" ]' "$what: the window is $got, not $want"
done <<'CASES'
no file's settings|# nothing\n||1280x800
scale|scale = 1\n||640x400
4:3|scale = 1\naspect = 4:3\n||640x480
4:3 at scale 2|aspect = 4:3\n||1280x960
the option's scale over the file's|scale = 1\naspect = 4:3\n|--scale 2|1280x960
the option's aspect over the file's|scale = 1\naspect = 4:3\n|--aspect square|640x400
a bad scale keeps the default|scale = 40\naspect = 4:3\n||1280x960
CASES

# A bad line is named with the file and the line on standard error.
window_size 'aspect = 4:3\nscale = huge\n' >/dev/null
check 'grep -q "^k38eend2: $conf:2: bad value for scale" "$t/err"' "the bad line is not named: $(cat "$t/err")"

# help-keys = Insert: Insert opens help on the table of contents, End does not.
printf 'help-keys = Insert\n' >"$conf"
mkdir "$t/snaps"
"$courseware" --snap-dir "$t/snaps" "$course/k38text.dat" "$course/k38text.idx" "$course/k38cntnt.mai" \
    "$course/k38cntnt.apd" 2>"$t/err" & pid=$!
wid=$(find_window 10 --name '^qm417dem$')
xdotool windowfocus --sync "$wid"
snap() {  # the number of the snapshot F12 writes
    xdotool key F12
    for _ in $(seq 50); do [ -f "$t/snaps/snap-$1.txt" ] && return; sleep 0.1; done
}
sleep 0.5
xdotool key Return; sleep 0.5      # use the mouse
xdotool key Return; sleep 0.5      # past the preface
xdotool key End; sleep 0.5
snap 0001
xdotool key Insert; sleep 0.5
snap 0002
check 'grep -q "――　総論・人権総論　――" "$t/snaps/snap-0001.txt" && ! grep -q "画面ヘルプ" "$t/snaps/snap-0001.txt"' \
    "End, no longer HELP, changed the table of contents: $(cat "$t/snaps/snap-0001.txt" 2>&1 | head -6)"
check 'grep -q "画面ヘルプ" "$t/snaps/snap-0002.txt"' "Insert did not open help: $(cat "$t/snaps/snap-0002.txt" 2>&1 | head -6)"
kill -TERM $pid 2>/dev/null
wait $pid 2>/dev/null

# f·6 on a question prints it: with pdf-folder, the PDF goes there; with a
# printer in the file and another on the command line, to the command line's.
print_question() {  # options...
    "$courseware" "$@" "$course/k38text.dat" "$course/k38text.idx" "$course/k38cntnt.mai" \
        "$course/k38cntnt.apd" 2>"$t/err" & pid=$!
    wid=$(find_window 10 --name '^qm417dem$')
    xdotool windowfocus --sync "$wid"
    sleep 0.5
    local k
    for k in Return Return Return F6 Return; do  # mouse, preface, the first question (entry 2), print, paper set
        xdotool key $k
        sleep 0.5
    done
    for _ in $(seq 100); do
        [ -n "$(ls "$t/pdfs" 2>/dev/null)" ] || [ -s "$t/cli.prn" ] && break
        sleep 0.2
    done
    sleep 0.5
    kill -TERM $pid 2>/dev/null
    wait $pid 2>/dev/null
}
printf 'pdf-folder = %s\n' "$t/pdfs" >"$conf"
print_question
check '[ "$(ls "$t/pdfs" 2>/dev/null)" = "問題-02.pdf" ]' "no PDF in the pdf-folder: $(ls "$t/pdfs" 2>&1) $(cat "$t/err")"
printf 'printer = %s\n' "$t/file.prn" >"$conf"
print_question --printer "$t/cli.prn"
check '[ -s "$t/cli.prn" ] && [ ! -e "$t/file.prn" ]' "the command line's printer was not used over the file's"

[ $fail = 0 ] && echo "configuration in windows: all checks passed"
exit $fail
