#!/usr/bin/env bash
# In a real window a wait of n ms lasts n ms of the platform's clock: 45 waits of
# 100 ms, each after a key check and before a palette change, take 4.5 s at the
# window's usual sizes. Never less; more than 45 ms over only when the machine
# is busy elsewhere, so a run over the mark is tried again, three runs at most.
# Usage: window_timing.sh PROBE (run under tests/support/xserver.sh)
set -u
probe=$1
fail=0
for scale in 2 3; do
    for try in 1 2 3; do
        ms=$("$probe" --scale "$scale" waits 45 100 </dev/null 2>/dev/null | tail -1)
        if ! [[ $ms =~ ^[0-9]+$ ]] || [ "$ms" -lt 4500 ]; then
            echo "scale $scale: 45 x 100 ms took '$ms' ms, wanted 4500 ... 4545"; fail=1; break
        elif [ "$ms" -le 4545 ]; then
            echo "scale $scale: 45 x 100 ms took $ms ms"; break
        elif [ $try = 3 ]; then
            echo "scale $scale: 45 x 100 ms took $ms ms in the third run, wanted 4500 ... 4545"; fail=1
        fi
    done
done
exit $fail
