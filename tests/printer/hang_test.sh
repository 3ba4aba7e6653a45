#!/usr/bin/env bash
# A printer that does not take the job never holds the courseware: a FIFO with
# no reader is refused at once and said so in the box; a command that does not
# end is reported after the printer's time and left running; SIGTERM or SIGINT
# while a command holds its job ends the program cleanly (status 0), and the
# command is not waited for: it still runs when the program has ended.
# Usage: hang_test.sh QM417DEM COURSE_DIR SCRIPTS_DIR
set -u
prog=$1 course=$2 scripts=$3
t=$(mktemp -d)
pids=()
cleanup() {
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done
    rm -rf "$t"
}
trap cleanup EXIT
files=("$course/k38text.dat" "$course/k38text.idx" "$course/k38cntnt.mai" "$course/k38cntnt.apd")
fail=0
# A guard against a program that hangs: far longer than any answer should take,
# and shorter than the commands' own sleep, so that waiting for them shows.
GUARD=50

# Waits for the process to end, at most GUARD seconds: status is its exit
# status, or "hung".
wait_for() {
    local pid=$1 i
    for ((i = 0; i < GUARD * 10; ++i)); do
        if ! kill -0 "$pid" 2>/dev/null; then
            wait "$pid"
            status=$?
            return
        fi
        sleep 0.1
    done
    kill -KILL "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    status=hung
}

# row N of the snapshot NAME, trailing blanks dropped
row() { sed -n "$2p" "$t/snaps/$1.txt" | sed 's/^ *//'; }

check() {  # label, got, wanted
    if [ "$2" != "$3" ]; then
        echo "$1: got '$2', wanted '$3'"
        fail=1
    fi
}

# ---- A FIFO that no one reads, and commands that take longer than their time.
mkfifo "$t/fifo"
# label ^ printer ^ KENPO_PRINTER_TIMEOUT ^ rows 10 ... 13 of the box
while IFS="^" read -r label printer timeout r10 r11 r12 r13; do
    [ -n "$label" ] || continue
    rm -rf "$t/snaps"
    printer=${printer//@T@/$t}
    r11=${r11//@T@/$t}
    ( cd "$t" && KENPO_PRINTER_TIMEOUT=$timeout exec "$prog" --script "$scripts/print-question.script" \
        --snap-dir "$t/snaps" --printer "$printer" "${files[@]}" >"$t/out" 2>"$t/err" ) &
    wait_for $!
    check "$label: status" "$status" 3
    if [ -f "$t/snaps/after-print.txt" ]; then
        for r in 10 11 12 13; do
            want=r$r
            check "$label: row $r" "$(row after-print $r)" "${!want}"
        done
    else
        echo "$label: no snapshot after the print"; cat "$t/err"; fail=1
    fi
    # The command goes on after the program: its number, to end it at the end.
    if [ "${printer:0:1}" = "|" ]; then
        for ((i = 0; i < 100; ++i)); do
            [ -s "$t/p" ] && break
            sleep 0.1
        done
        [ -s "$t/p" ] && pids+=("$(cat "$t/p")")
        rm -f "$t/p"
    fi
done <<'CASES'
FIFO without a reader^@T@/fifo^^印刷できませんでした^@T@/fifo^ファイルを開けません：^no program reads from it
command past its time^|echo $$ > p; exec sleep 120^1^印刷できませんでした^echo $$ > p; exec sleep 120^コマンドが失敗しました：^no end within 1 s; left running
command reading a line, then no more^|read l;echo $$>p;exec sleep 120^0.5^印刷できませんでした^read l;echo $$>p;exec sleep 120^コマンドが失敗しました：^no end within 0.5 s; left running
CASES

# ---- A signal while the command holds the job.
for sig in TERM INT; do
    rm -f "$t/sleeper"
    ( cd "$t" && exec "$prog" --script "$scripts/print-and-wait.script" --snap-dir "$t/snaps" \
        --printer '|echo $$ > sleeper.new && mv sleeper.new sleeper; exec sleep 120' "${files[@]}" \
        >"$t/out" 2>"$t/err" ) &
    pid=$!
    for ((i = 0; i < GUARD * 10; ++i)); do
        [ -s "$t/sleeper" ] && break
        sleep 0.1
    done
    if [ ! -s "$t/sleeper" ]; then
        echo "SIG$sig: the printer command never started"; cat "$t/err"; fail=1
        kill -KILL $pid 2>/dev/null; wait $pid 2>/dev/null
        continue
    fi
    sleeper=$(cat "$t/sleeper")
    pids+=("$sleeper")
    kill -"$sig" $pid
    wait_for $pid
    check "SIG$sig: status" "$status" 0
    kill -0 "$sleeper" 2>/dev/null || { echo "SIG$sig: the program waited for its printer command"; fail=1; }
done

# ---- '|' names no command.
"$prog" --headless --printer '|' "${files[@]}" >"$t/out" 2>"$t/err"
check "'|': status" "$?" 2
grep -q "bad value '|' for --printer: '|' names no command" "$t/err" || { echo "'|': $(cat "$t/err")"; fail=1; }

[ $fail = 0 ] && echo "printer hangs: none"
exit $fail
