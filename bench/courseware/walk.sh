#!/usr/bin/env bash
# A headless walk through the whole course: each of the thirty questions with an
# answer, its comment and its explanation, then a full mock examination answered
# to the score sheet. Prints the wall time (target: at most 2 s).
# Usage: bench/courseware/walk.sh BUILD_DIR
set -euo pipefail
build=${1:-build}
course=$build/course
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
{
    echo "key Return 3"       # the mouse question, the preface, the first question
    for _ in $(seq 30); do
        echo "key Return 2"   # answer 1, the menu
        echo "type 2"         # the explanation
        echo "key Return"     # on to the next question
    done
    echo "key Down 40"        # the examination entry
    echo "key Return 2"
    for _ in $(seq 30); do
        echo "type 3"
        echo "key Return"     # "次の問題に行く"
    done
    echo "key F5"
    echo "key Return"
    echo "expect 14 3 得点"
    echo "key F7"
    echo "key Return"
} >"$work/walk.script"
root=$PWD
cd "$work"
start=$(date +%s%N)
"$root/$build/courseware/qm417dem" --script walk.script "$root/$course/k38text.dat" "$root/$course/k38text.idx" \
    "$root/$course/k38cntnt.mai" "$root/$course/k38cntnt.apd"
end=$(date +%s%N)
echo "headless walk through 30 questions and a full examination: $(( (end - start) / 1000000 )) ms"
