#!/bin/sh
# Times `rowdump` over 16 MiB (dsize 1, rowsize 10: sixteen ".byte" items a
# row) against `xxd -i` of the same file, and measures rowdump's peak memory
# at 1 MiB and at 16 MiB, which should be the same: the dump streams.
# Usage: bench/rowdump.sh [rowdump binary]   (default build/default/rowdump/rowdump)
# Needs hyperfine, xxd and GNU time.
set -eu

. "$(dirname "$0")/lib.sh"
bench_setup rowdump/rowdump "${1:-}"

head -c 16777216 /dev/urandom >big.bin
head -c 1048576 big.bin >small.bin

# The listing is appended to, so every run starts without one.
hyperfine --warmup 2 --min-runs 10 --export-csv times.csv \
    --prepare 'rm -f out.asm' -n rowdump "'$bin' big.bin out.asm 0 0 1000000 1 10" \
    --prepare 'rm -f out.h' -n 'xxd -i' 'xxd -i big.bin out.h'

ratio=$(bench_ratio times.csv rowdump 'xxd -i')
peak() {
    rm -f peak.asm
    bench_peak "$bin" "$1" peak.asm 0 0 "$2" 1 10
}
small=$(peak small.bin 100000)
big=$(peak big.bin 1000000)

echo "time ratio rowdump / xxd -i: $ratio (goal <= 0.5)"
echo "peak memory of rowdump: $small KiB at 1 MiB, $big KiB at 16 MiB (goal < 4096 KiB, flat)"
