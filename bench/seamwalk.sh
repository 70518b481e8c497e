#!/usr/bin/env bash
# Times seamwalk in listing mode against xxd of the same ROM, both writing to
# /dev/null, and measures seamwalk's peak memory, for a 1 MiB and a 16 MiB
# ROM with its code/data log. Goal: a ratio of at most 1.0, and the same
# peak under 4 MiB for both sizes.
# Usage: bench/seamwalk.sh [seamwalk binary]   (needs hyperfine, xxd, GNU time, c++)
set -euo pipefail
. "$(dirname "$0")/lib.sh"
bench_setup seamwalk/seamwalk "${1:-}"
seamwalk=$bin
c++ -O2 -std=c++20 -o "$work/romgen" "$root/bench/seamwalk/romgen.cpp"

for mib in 1 16; do
    rom=$work/$mib.rom
    cdl=$work/$mib.cdl
    "$work/romgen" $((mib * 1024 * 1024)) "$rom" "$cdl"
    count=$(printf '%X' $((mib * 1024 * 1024)))
    run="$seamwalk $rom 0 $cdl 0 $count /dev/null y 8000"

    echo "== $mib MiB"
    hyperfine -N --warmup 3 --runs 20 --export-csv "$work/$mib.csv" \
        -n seamwalk "$run" -n xxd "xxd $rom /dev/null"
    echo "ratio seamwalk/xxd (mean time): $(bench_ratio "$work/$mib.csv" seamwalk xxd)"
    echo "peak memory: $(bench_peak $run) KiB"
done
