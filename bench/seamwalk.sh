#!/bin/sh
# Times seamwalk in listing mode and in source mode against xxd of the same
# ROM, all writing to /dev/null, and measures seamwalk's peak memory in both
# modes, for a 1 MiB and a 16 MiB ROM with its code/data log.
# Goals: listing mode at most 1.0 of xxd's time; on the 16 MiB ROM, source
# mode at most 0.5 of xxd's time and no slower than listing mode (on 1 MiB
# the start of the process weighs too much); the same peak under 4 MiB for
# both sizes.
# Usage: bench/seamwalk.sh [seamwalk binary] [romgen binary]
#   (defaults below build/default; needs hyperfine, xxd and GNU time)
set -eu

romgen=${2:-}
case $romgen in '' | /*) ;; *) romgen=$(pwd)/$romgen ;; esac
. "$(dirname "$0")/lib.sh"
bench_setup seamwalk/seamwalk "${1:-}"
seamwalk=$bin
romgen=${romgen:-$root/build/default/bench/romgen}
if [ ! -x "$romgen" ]; then
    echo "no ROM generator at $romgen (build the target romgen first)" >&2
    exit 1
fi

for mib in 1 16; do
    "$romgen" $((mib * 1024 * 1024)) $mib.rom $mib.cdl
    count=$(printf '%X' $((mib * 1024 * 1024)))
    listing="$seamwalk $mib.rom 0 $mib.cdl 0 $count /dev/null y 8000"
    source="$seamwalk $mib.rom 0 $mib.cdl 0 $count /dev/null n 8000"

    echo "== $mib MiB"
    hyperfine -N --warmup 3 --runs 20 --export-csv $mib.csv \
        -n listing "$listing" -n source "$source" -n xxd "xxd $mib.rom /dev/null"
    echo "time ratio listing / xxd: $(bench_ratio $mib.csv listing xxd) (goal <= 1.0)"
    echo "time ratio source / xxd: $(bench_ratio $mib.csv source xxd) (goal <= 0.5 at 16 MiB)"
    echo "time ratio source / listing: $(bench_ratio $mib.csv source listing) (goal <= 1.0 at 16 MiB)"
    # Word splitting of the command lines is meant: none of their parts has a blank.
    # shellcheck disable=SC2086
    echo "peak memory: listing $(bench_peak $listing) KiB, source $(bench_peak $source) KiB (goal < 4096 KiB, flat)"
done
