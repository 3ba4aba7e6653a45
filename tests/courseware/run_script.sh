#!/usr/bin/env bash
# Plays one headless script through qm417dem in a scratch folder and checks that
# the program ends with the status the script asks for (0 by default) and that it
# leaves nothing behind in the learner's folder.
#
# A script may say, in its first comment lines:
#   # course: NAME          the course built from fixtures/NAME (default: the sample course)
#   # status: N             the exit status wanted
#   # stdout: TEXT          text that standard output must contain
set -u
prog=$1 courses=$2 script=$3
course=sample status=0 want_out=
while IFS= read -r line; do
    case $line in
    "# course: "*) course=${line#"# course: "} ;;
    "# status: "*) status=${line#"# status: "} ;;
    "# stdout: "*) want_out=${line#"# stdout: "} ;;
    "#"*) ;;
    *) break ;;
    esac
done <"$script"
dir=$courses/$course
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/learner" "$work/snaps"
cd "$work/learner"
# A file of the learner's that shares a work file's name must stay as it was.
printf 'mine\n' >txq
# Under the sanitizers undefined behaviour ends the program, so that the status shows it.
UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1} \
"$prog" --script "$script" --snap-dir "$work/snaps" --printer "$work/printer.out" \
    "$dir/k38text.dat" "$dir/k38text.idx" "$dir/k38cntnt.mai" "$dir/k38cntnt.apd" >"$work/out" 2>"$work/err"
rc=$?
fail=0
if [ "$rc" != "$status" ]; then
    echo "exit status $rc, wanted $status"; fail=1
fi
if [ -n "$want_out" ] && ! grep -qF -- "$want_out" "$work/out"; then
    echo "standard output lacks: $want_out"; fail=1
fi
if [ "$(cat txq)" != mine ] || [ "$(ls -A | wc -l)" != 1 ]; then
    echo "the learner's folder was touched:"; ls -la; fail=1
fi
if [ $fail != 0 ]; then
    echo "--- stdout"; cat "$work/out"; echo "--- stderr"; cat "$work/err"
    for f in "$work"/snaps/fail-*.txt; do [ -f "$f" ] && { echo "--- $f"; cat "$f"; }; done
fi
exit $fail
