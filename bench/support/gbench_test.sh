#!/usr/bin/env bash
# gbench.sh fails for a program with a benchmark that errors, naming it and its
# message, and passes one whose benchmarks all measure; the course build of
# content_bench measures.
# Usage: gbench_test.sh GBENCH_SH ERROR_PROBE CONTENT_BENCH
set -u
gbench=$1 probe=$2 content=$3
fail=0
out=$("$gbench" "$probe" 2>&1)
st=$?
[ $st = 1 ] || { echo "a benchmark that errors: status $st, wanted 1: $out"; fail=1; }
grep -q "BM_Breaks: it broke" <<<"$out" || { echo "the benchmark that errors is not named: $out"; fail=1; }
grep -q "^  BM_Measures" <<<"$out" && { echo "a benchmark that measured is named: $out"; fail=1; }
out=$("$gbench" "$probe" --benchmark_filter=BM_Measures 2>&1)
st=$?
[ $st = 0 ] || { echo "benchmarks that all measure: status $st, wanted 0: $out"; fail=1; }
out=$("$gbench" "$content" --benchmark_filter=BM_Build1000Texts --benchmark_min_time=0.01 2>&1)
st=$?
[ $st = 0 ] || { echo "BM_Build1000Texts: status $st: $out"; fail=1; }
grep -q "texts=1000" <<<"$out" || { echo "BM_Build1000Texts did not build 1000 texts: $out"; fail=1; }
[ $fail = 0 ] && echo "gbench.sh: ok"
exit $fail
