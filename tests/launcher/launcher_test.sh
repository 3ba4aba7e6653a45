#!/usr/bin/env bash
# The launcher with stand-ins for the three programs: what each is given, where it
# runs, the order, a failure that stops the sequence, a signal, the usage errors.
# Usage: launcher_test.sh KENPO COURSE_DIR
set -u
kenpo=$1 course=$2
t=$(mktemp -d)
trap 'rm -rf "$t"' EXIT
fail=0
check() {  # condition text, message
    if ! eval "$1"; then echo "FAIL: $2"; fail=1; fi
}

# Stand-ins: each writes its name, working folder, arguments and what it finds
# there into the log, then ends with the status of $STATUS_<name> (default 0).
mkdir "$t/bin"
for p in k38open qm417dem k38eend2; do
    cat >"$t/bin/$p" <<EOS
#!/usr/bin/env bash
{ echo "$p"; echo "pid \$\$"; echo "cwd \$(pwd)"; echo "start \${KENPO_START_DIR:-}"; echo "args \$*"; [ -f CONSTTN.DAT ] && echo "prologue \$(head -c 6 CONSTTN.DAT | od -An -tx1 | tr -d ' ')"; } >>"$t/log"
[ -n "\${SLEEP_$p:-}" ] && exec sleep "\${SLEEP_$p}" >/dev/null 2>&1
# The courseware's four files must be there, by the names it was given.
if [ $p = qm417dem ]; then for f in "\${@: -4}"; do [ -f "\$f" ] || echo "missing \$f" >>"$t/log"; done; fi
exit "\${STATUS_$p:-0}"
EOS
    chmod +x "$t/bin/$p"
done
export KENPO_BIN_DIR=$t/bin KENPO_COURSE_DIR=$course
mkdir "$t/user"
cd "$t/user"

# The sequence: three programs in order, the options to each, the course's four
# files to the courseware, a private folder with CONSTTN.DAT, relative paths taken
# from the user's folder.
"$kenpo" --scale 3 --printer out.prn --snap-dir shots
check '[ $? = 0 ]' "the sequence did not end with 0"
check '[ "$(grep -c "^k38open$\|^qm417dem$\|^k38eend2$" "$t/log")" = 3 ]' "not three programs: $(cat "$t/log")"
check '[ "$(grep -x "k38open\|qm417dem\|k38eend2" "$t/log" | tr "\n" " ")" = "k38open qm417dem k38eend2 " ]' "order"
check '[ "$(grep -c "^args --scale 3 --printer $t/user/out.prn --snap-dir $t/user/shots" "$t/log")" = 3 ]' \
    "options not given to all three: $(grep args "$t/log")"
check 'grep -q "^args .* $course/k38text.dat $course/k38text.idx $course/k38cntnt.mai $course/k38cntnt.apd$" "$t/log"' \
    "the courseware's files: $(grep args "$t/log")"
want=$(head -c 6 "$course/CONSTTN.DAT" | od -An -tx1 | tr -d ' ')
check '[ "$(grep -c "^prologue $want$" "$t/log")" = 3 ]' "CONSTTN.DAT not in the working folder"
check '! grep -q "^cwd $t/user$" "$t/log"' "a program ran in the user's folder"
check '[ "$(grep -c "^start $t/user$" "$t/log")" = 3 ]' "the programs were not told the folder kenpo started from: $(grep start "$t/log")"
check '[ -z "$(ls -A "$t/user")" ]' "the user's folder was written: $(ls -A "$t/user")"
work=$(grep -m1 '^cwd ' "$t/log" | cut -c5-)
check '[ ! -e "$work" ]' "the working folder was left behind: $work"

# Without --snap-dir, snapshots go to the user's folder; a printer command runs there.
: >"$t/log"
"$kenpo" course --printer '|cat >job'
check 'grep -q "^args --printer |cd '"'"'$t/user'"'"' && cat >job --snap-dir $t/user " "$t/log"' \
    "printer command or default snapshot folder: $(grep args "$t/log")"
check '[ "$(grep -cx "qm417dem" "$t/log")" = 1 ] && ! grep -qx "k38open" "$t/log"' "kenpo course played more than the courseware"

# A program that fails stops the sequence with its status.
: >"$t/log"
STATUS_qm417dem=7 "$kenpo"
check '[ $? = 7 ]' "the courseware's status 7 was not kenpo's"
check '! grep -qx k38eend2 "$t/log"' "the ending ran after a failure"

# A script drives one program, never the sequence.
: >"$t/log"
out=$("$kenpo" --script s 2>&1)
check '[ $? = 2 ] && [ ! -s "$t/log" ]' "a scripted sequence was not refused"
case $out in *"kenpo opening|course|ending --script FILE"*) ;; *) echo "FAIL: refusal says: $out"; fail=1 ;; esac
printf 'key Return\n' >s
"$kenpo" course --script s
check 'grep -q "^args --script $t/user/s --snap-dir $t/user " "$t/log"' "the script's path: $(grep args "$t/log")"
rm s
"$kenpo" --bogus 2>/dev/null
check '[ $? = 2 ]' "an unknown option was taken"
"$kenpo" --help | grep -q '^Usage: kenpo'
check '[ $? = 0 ]' "no usage"

# SIGTERM to kenpo ends the running program and the sequence.
: >"$t/log"
SLEEP_k38open=30 "$kenpo" & pid=$!
for _ in $(seq 300); do grep -qx k38open "$t/log" 2>/dev/null && break; sleep 0.1; done
sleep 0.2
kill -TERM $pid
wait $pid
check '[ $? = 143 ]' "SIGTERM: not status 143"
check '! grep -qx qm417dem "$t/log"' "the sequence went on after SIGTERM"
opening=$(grep -m1 '^pid ' "$t/log" | cut -c5-)
check '! kill -0 "$opening" 2>/dev/null' "the opening still runs after SIGTERM"

# A course folder asked for that is no course is an error that names it and what
# it lacks, status 2; no program plays, the sample course least of all.
mkdir "$t/empty" "$t/partial" "$t/noprologue"
touch "$t/file"
cp "$course/k38text.dat" "$t/partial/"
for f in k38text.dat k38text.idx k38cntnt.mai k38cntnt.apd; do cp "$course/$f" "$t/noprologue/"; done
while IFS='|' read -r dir words; do
    for mode in "" opening course ending; do
        : >"$t/log"
        out=$(KENPO_COURSE_DIR=$dir "$kenpo" $mode 2>&1)
        st=$?
        check '[ $st = 2 ]' "KENPO_COURSE_DIR=$dir, kenpo $mode: status $st, not 2"
        check '[ ! -s "$t/log" ]' "KENPO_COURSE_DIR=$dir, kenpo $mode: a program played: $(cat "$t/log")"
        case $out in
            *"KENPO_COURSE_DIR names '$dir', which $words"*) ;;
            *) echo "FAIL: KENPO_COURSE_DIR=$dir, kenpo $mode says: $out"; fail=1 ;;
        esac
    done
done <<EOS
$t/none|does not exist
$t/file|is not a folder
$t/empty|holds no course: k38text.dat, k38text.idx, k38cntnt.mai, k38cntnt.apd missing
$t/partial|holds no course: k38text.idx, k38cntnt.mai, k38cntnt.apd missing
EOS

# A course without a prologue (no CONSTTN.DAT) plays without the opening, and
# says so; the opening alone is refused.
: >"$t/log"
out=$(KENPO_COURSE_DIR=$t/noprologue "$kenpo" 2>&1)
check '[ $? = 0 ]' "without a prologue: the sequence did not end with 0: $out"
check '[ "$(grep -x "k38open\|qm417dem\|k38eend2" "$t/log" | tr "\n" " ")" = "qm417dem k38eend2 " ]' \
    "without a prologue, not the courseware and the ending: $(cat "$t/log")"
check 'grep -q "^args .* $t/noprologue/k38text.dat $t/noprologue/k38text.idx " "$t/log"' \
    "without a prologue, another course: $(grep args "$t/log")"
check '! grep -q "^prologue" "$t/log"' "a CONSTTN.DAT in the working folder of a course without one"
case $out in *"has no prologue (CONSTTN.DAT): it plays without the opening"*) ;; *) echo "FAIL: without a prologue says: $out"; fail=1 ;; esac
: >"$t/log"
out=$(KENPO_COURSE_DIR=$t/noprologue "$kenpo" opening 2>&1)
check '[ $? = 2 ] && [ ! -s "$t/log" ]' "the opening alone of a course without a prologue was not refused"
case $out in *"'$t/noprologue' has no prologue"*) ;; *) echo "FAIL: the opening without a prologue says: $out"; fail=1 ;; esac
: >"$t/log"
out=$(KENPO_COURSE_DIR=$t/noprologue "$kenpo" course 2>&1)
check '[ $? = 0 ] && [ "$(grep -cx qm417dem "$t/log")" = 1 ] && [ -z "$out" ]' "the courseware alone without a prologue: $out"

# A kenpo with nothing around it: no course, no program, said so, status 1.
mkdir "$t/alone"
cp "$kenpo" "$t/alone/kenpo"
out=$(env -u KENPO_COURSE_DIR -u KENPO_BIN_DIR "$t/alone/kenpo" opening 2>&1)
check '[ $? = 1 ]' "no course: not status 1"
case $out in *"course files"*) ;; *) echo "FAIL: no course says: $out"; fail=1 ;; esac
out=$(env -u KENPO_BIN_DIR KENPO_COURSE_DIR="$course" "$t/alone/kenpo" opening 2>&1)
check '[ $? = 1 ]' "no program: not status 1"
case $out in *"k38open is not found"*) ;; *) echo "FAIL: no program says: $out"; fail=1 ;; esac
# SIGKILL to kenpo takes the running program with it; its private folder is left,
# and the next kenpo removes it, but not the folder of a kenpo that runs, nor
# another folder by a like name.
mkdir "$t/tmp"
: >"$t/log"
TMPDIR=$t/tmp SLEEP_k38open=60 "$kenpo" & pid=$!
for _ in $(seq 300); do grep -qx k38open "$t/log" 2>/dev/null && break; sleep 0.1; done
opening=$(grep -m1 '^pid ' "$t/log" | cut -c5-)
killed=$(grep -m1 '^cwd ' "$t/log" | cut -c5-)
kill -KILL $pid
wait $pid 2>/dev/null
for _ in $(seq 300); do kill -0 "$opening" 2>/dev/null || break; sleep 0.1; done
check '! kill -0 "$opening" 2>/dev/null' "the opening still runs after SIGKILL to kenpo"
kill -KILL "$opening" 2>/dev/null
check '[ -d "$killed" ]' "no private folder of the killed kenpo to clear: '$killed'"
mkdir "$t/tmp/kenpo.$$.abcdef" "$t/tmp/kenpo.mine.abcdef"
TMPDIR=$t/tmp "$kenpo" course
check '[ ! -e "$killed" ]' "the private folder of a kenpo that is gone was left: $killed"
check '[ -d "$t/tmp/kenpo.$$.abcdef" ] && [ -d "$t/tmp/kenpo.mine.abcdef" ]' "a folder of a running kenpo, or no kenpo's, was removed"

# Without KENPO_BIN_DIR and KENPO_COURSE_DIR, kenpo finds the programs beside it and
# the course in ../course: with CDPATH exported (which makes cd print a folder
# and find another), and in folders whose names end in a newline.
nl=$'\n'
for top in "$t/tree" "$t/tree$nl"; do
    mkdir -p "$top/launcher" "$top/course" "$t/cdp/launcher" "$t/cdp/course" "$top/user$nl"
    cp "$kenpo" "$t/bin/k38open" "$t/bin/qm417dem" "$t/bin/k38eend2" "$top/launcher/"
    cp "$course"/* "$top/course/"
    : >"$t/log"
    out=$(cd "$top/user$nl" && env -u KENPO_BIN_DIR -u KENPO_COURSE_DIR CDPATH="$t/cdp" ../launcher/kenpo --snap-dir shots 2>&1)
    st=$?
    out2=$(cd "$top" && env -u KENPO_BIN_DIR -u KENPO_COURSE_DIR CDPATH="$t/cdp" launcher/kenpo course 2>&1)
    st2=$?
    name=${top#"$t/"}
    check '[ $st = 0 ] && [ $st2 = 0 ]' "in '$name' with CDPATH: status $st / $st2: $out $out2"
    check '[ "$(grep -x "k38open\|qm417dem\|k38eend2" "$t/log" | tr "\n" " ")" = "k38open qm417dem k38eend2 qm417dem " ]' \
        "in '$name' with CDPATH, not the programs beside kenpo: $(cat "$t/log")"
    check '! grep -q "^missing" "$t/log"' "in '$name': the courseware's files by other names: $(grep missing "$t/log")"
    check '[ -z "$(ls -A "$top/user$nl")" ]' "in '$name': the user's folder was written"
done

[ $fail = 0 ] && echo "launcher: ok"
exit $fail
