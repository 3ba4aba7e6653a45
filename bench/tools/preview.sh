#!/usr/bin/env bash
# The time `coursetool preview` takes for the sample course from its source (the
# goal: at most 10 s on a 15-core machine), best of three.
set -euo pipefail
build=${1:-build}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
best=
for _ in 1 2 3; do
    rm -rf "$work/out"
    start=$(date +%s%N)
    "$build/tools/coursetool" preview course "$work/out" 2>/dev/null
    ms=$(( ($(date +%s%N) - start) / 1000000 ))
    if [ -z "$best" ] || [ "$ms" -lt "$best" ]; then best=$ms; fi
done
echo "coursetool preview of the sample course on $(nproc) processors: $best ms (goal: 10000 ms on 15)"
