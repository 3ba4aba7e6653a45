#!/usr/bin/env bash
# What coursetool leaves when a signal ends it: SIGTERM, SIGINT or SIGHUP while
# `build` writes its scratch folder OUT/.coursetool-PID-XXXXXX, or while
# `dump --force` writes its scratch file .course.crs.PID-XXXXXX, leave neither;
# the ones a run killed by SIGKILL left are cleared at the next start, and those of
# a tool that still runs are kept.
# leftovers_test.sh COURSETOOL
set -u
tool=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail=0
say() { echo "FAIL: $*"; fail=1; }

# A course whose files take a while to write (some 16 MB).
mkdir "$work/src"
awk 'BEGIN { line = ""; for (i = 0; i < 60; i++) line = line "憲法"
             for (k = 1; k <= 3000; k++) { printf "@text %d\n", 100000 + k; for (j = 0; j < 20; j++) print line } }' \
    >"$work/src/c.crs"
"$tool" build "$work/src" "$work/course" 2>/dev/null || { echo "the course does not build"; exit 1; }
c=$work/course
files=("$c/k38text.dat" "$c/k38text.idx" "$c/k38cntnt.mai" "$c/k38cntnt.apd")

# Runs the command in the background (with the signals at their defaults: a
# background job of a script starts with SIGINT ignored), waits, spinning on the
# shell's own globbing, until PATTERN names something, then sends the signal.
# Prints "seen" when the signal ended the command.
kill_when() {
    local sig=$1 pattern=$2
    shift 2
    env --default-signal=INT,TERM,HUP "$@" >/dev/null 2>&1 &
    local pid=$!
    while kill -0 "$pid" 2>/dev/null; do
        if compgen -G "$pattern" >/dev/null; then
            kill -"$sig" "$pid" 2>/dev/null
            break
        fi
    done
    wait "$pid"
    [ $? = $((128 + $(kill -l "$sig"))) ] && echo seen
}

for cmd in build dump; do
    for sig in TERM INT HUP; do
        seen=0
        for try in 1 2 3 4 5 6 7 8 9 10; do
            out=$work/out-$cmd-$sig-$try
            mkdir -p "$out"
            if [ $cmd = build ]; then
                r=$(kill_when $sig "$out/.coursetool-*" "$tool" build "$work/src" "$out")
            else
                : >"$out/course.crs"
                r=$(kill_when $sig "$out/.course.crs.*" "$tool" dump --force "${files[@]}" "$out")
            fi
            left=$(find "$out" -mindepth 1 -name '.*')
            [ -n "$left" ] && say "$cmd killed by SIG$sig left: $left"
            [ "$r" = seen ] && seen=$((seen + 1))
            # Three signals that came while the scratch was there are enough.
            [ $seen -ge 3 ] && break
        done
        [ $seen -ge 1 ] || say "$cmd: SIG$sig never ended it while its scratch was there, in 10 tries"
    done
done

# Scratch of an earlier run that SIGKILL ended (its process is gone) is cleared;
# that of a process that runs (this shell) stays; other dot files stay.
sh -c 'exit 0' &
gone=$!
wait $gone
for cmd in build dump; do
    out=$work/stale-$cmd
    mkdir -p "$out"
    if [ $cmd = build ]; then
        mkdir "$out/.coursetool-$gone-abcdef" "$out/.coursetool-$$-abcdef"
        : >"$out/.coursetool-$gone-abcdef/k38text.dat"
        "$tool" build "$work/src" "$out" 2>/dev/null || say "build over stale scratch failed"
        stale=$out/.coursetool-$gone-abcdef live=$out/.coursetool-$$-abcdef
    else
        : >"$out/.course.crs.$gone-abcdef"
        : >"$out/.course.crs.$$-abcdef"
        : >"$out/.course.crs.keep"
        "$tool" dump "${files[@]}" "$out" 2>/dev/null || say "dump over stale scratch failed"
        stale=$out/.course.crs.$gone-abcdef live=$out/.course.crs.$$-abcdef
        [ -e "$out/.course.crs.keep" ] || say "dump removed a file that is no scratch"
    fi
    [ -e "$stale" ] && say "$cmd left the scratch of a process that is gone: $stale"
    [ -e "$live" ] || say "$cmd removed the scratch of a process that runs: $live"
done
exit $fail
