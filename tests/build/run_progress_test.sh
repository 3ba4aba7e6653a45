#!/usr/bin/env bash
# ./run shows the build's progress while it builds: in a copy of the source tree
# without a build folder, ./run course --script plays the installed course
# script after a build whose standard error has "Building NN%" lines, the
# percentages never going back, ending at 100, all before the program runs.
# Usage: run_progress_test.sh SOURCE_DIR SCRIPT
set -u
src=$1 script=$2
t=$(mktemp -d)
trap 'rm -rf "$t"' EXIT
fail=0
mkdir "$t/src"
if git -C "$src" rev-parse --git-dir >/dev/null 2>&1; then
    (cd "$src" && git ls-files -z -co --exclude-standard) | (cd "$src" && xargs -0 cp --parents -P -t "$t/src" 2>/dev/null)
else
    tar -C "$src" --exclude='./build' --exclude='./build-*' --exclude='./obj-*' -cf - . | tar -C "$t/src" -xf -
fi
cp "$script" "$t/course.script"
(cd "$t" && CMAKE_BUILD_PARALLEL_LEVEL=4 ./src/run course --script "$t/course.script" >"$t/out" 2>"$t/err" </dev/null)
status=$?
if [ $status != 0 ]; then
    echo "FAIL: ./run ended with status $status:"
    tail -20 "$t/err"
    fail=1
fi
pcts=$(sed -n 's/^Building *\([0-9]*\)%  .*/\1/p' "$t/err")
n=$(printf '%s\n' "$pcts" | grep -c .)
if [ "$n" -lt 3 ]; then
    echo "FAIL: ./run showed $n lines of progress while it built:"
    head -20 "$t/err"
    fail=1
fi
prev=-1
for p in $pcts; do
    if [ "$p" -lt "$prev" ]; then
        echo "FAIL: the progress went back from $prev% to $p%"
        fail=1
    fi
    prev=$p
done
[ "$prev" = 100 ] || { echo "FAIL: the progress ended at $prev%, not 100%"; fail=1; }
# Nothing of the build but the progress; the program's words after it.
other=$(grep -v '^Building *[0-9]*%  ' "$t/err" | head -1)
last_progress=$(grep -n '^Building *[0-9]*%  ' "$t/err" | tail -1 | cut -d: -f1)
first_other=$(grep -vn '^Building *[0-9]*%  ' "$t/err" | head -1 | cut -d: -f1)
if [ -n "$first_other" ] && [ "$first_other" -lt "${last_progress:-0}" ]; then
    echo "FAIL: '$other' came before the build was over"
    fail=1
fi
[ $fail = 0 ] && echo "run: $n lines of progress, up to 100%, before the course played"
exit $fail
