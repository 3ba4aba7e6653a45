#!/usr/bin/env bash
# Runs one Google Benchmark program with the arguments given, and fails (status 1)
# when one of its benchmarks reported an error: the program itself then ends
# with status 0 and only prints "ERROR OCCURRED" in place of a figure.
# Usage: bench/support/gbench.sh PROGRAM [ARGS...]
set -u
prog=$1
shift
json=$(mktemp)
trap 'rm -f "$json"' EXIT
"$prog" "$@" --benchmark_out="$json" --benchmark_out_format=json
status=$?
if [ $status != 0 ]; then
    echo "gbench.sh: $prog ended with status $status"
    exit 1
fi
# Each benchmark's record has its "name" before its "error_occurred".
failed=$(awk -F'"' '$2 == "name" { name = $4 } $2 == "error_message" { print "  " name ": " $4 }' "$json" | sort -u)
if [ -n "$failed" ]; then
    echo "gbench.sh: benchmarks of $prog that measured nothing:"
    echo "$failed"
    exit 1
fi
[ -s "$json" ] || { echo "gbench.sh: $prog wrote no results"; exit 1; }
