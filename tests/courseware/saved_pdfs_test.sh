#!/usr/bin/env bash
# The courseware without a printer: printing/saved-names.script prints over the
# course printnames, and the PDFs it leaves in the documents folder are named
# after the questions as the learner numbers them, each titled with its name;
# standard error has the whole path of each.
# Usage: saved_pdfs_test.sh QM417DEM COURSE_DIR PDFINFO
set -u
prog=$1 course=$2 pdfinfo=$3
script=$(dirname "$0")/printing/saved-names.script
t=$(mktemp -d)
trap 'rm -rf "$t"' EXIT
mkdir "$t/learner" "$t/home"
cd "$t/learner"
fail=0
HOME=$t/home XDG_DOCUMENTS_DIR=$t/docs "$prog" --script "$script" --snap-dir "$t/snaps" "$course/k38text.dat" \
    "$course/k38text.idx" "$course/k38cntnt.mai" "$course/k38cntnt.apd" >"$t/out" 2>"$t/err"
rc=$?
if [ $rc != 0 ]; then
    echo "exit status $rc"; cat "$t/err"; cat "$t"/snaps/fail-*.txt 2>/dev/null; exit 1
fi
folder=$t/docs/憲法
names="問題-02 解説-02 予想問題解説-02 予想問題解説-01 予想問題解説-01-2 問題-01"
want=$(for n in $names; do echo "$n.pdf"; done | LC_ALL=C sort)
got=$(ls "$folder" | LC_ALL=C sort)
[ "$got" = "$want" ] || { echo "the files: $got"; echo "wanted: $want"; fail=1; }
for n in $names; do
    title=$("$pdfinfo" "$folder/$n.pdf" 2>&1 | sed -n 's/^Title: *//p')
    [ "$title" = "$n" ] || { echo "$n.pdf is titled '$title'"; fail=1; }
done
want_err=$(for n in $names; do echo "printer: the job is saved as $folder/$n.pdf"; done)
got_err=$(grep '^printer:' "$t/err")
[ "$got_err" = "$want_err" ] || { echo "standard error: $got_err"; echo "wanted: $want_err"; fail=1; }
[ -z "$(ls -A "$t/learner")" ] || { echo "the learner's folder was written: $(ls -A "$t/learner")"; fail=1; }
[ $fail = 0 ] && echo "saved PDFs: ok"
exit $fail
