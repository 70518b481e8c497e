#!/bin/sh
# Times `sidereel <image> -o <base>` on the largest image the container holds
# (255 sides, 40 files of 1500 bytes each) against `tar -x` of the very tree
# it writes, and measures sidereel's peak memory.
# Usage: bench/sidereel.sh [sidereel binary]   (default build/default/sidereel/sidereel)
# Needs hyperfine and GNU time.
set -eu

. "$(dirname "$0")/lib.sh"
bench_setup sidereel/sidereel "${1:-}"

byte() { printf "\\$(printf %03o "$1")"; }

# One side: a disk header, a file amount block, 40 files, then end codes.
head -c 60000 /dev/urandom >pool
{
    printf '\001*NINTENDO-HVC*'
    head -c 41 /dev/zero
    printf '\002'
    byte 40
    i=0
    while [ $i -lt 40 ]; do
        printf '\003'
        byte $i
        byte $i
        printf 'BENCH%03d' $i
        printf '\000\140\334\005\000'   # address $6000, size 1500, program
        printf '\004'
        tail -c +$((i * 1500 + 1)) pool | head -c 1500
        i=$((i + 1))
    done
} >side
head -c $((65500 - $(wc -c <side))) /dev/zero >>side

{
    printf 'FDS\032\377'
    head -c 11 /dev/zero
    i=0
    while [ $i -lt 255 ]; do
        cat side
        i=$((i + 1))
    done
} >image.fds
size=$(wc -c <image.fds)
if [ "$size" -ne 16702516 ]; then
    echo "image came out at $size bytes" >&2
    exit 1
fi

"$bin" image.fds -o reference >/dev/null
tar -cf tree.tar reference
echo "image: $size bytes, $(find reference -type f | wc -l) files in $(find reference -mindepth 1 -type d | wc -l) side directories"

hyperfine --warmup 3 --min-runs 15 --export-csv times.csv \
    --prepare 'rm -rf base' -n sidereel "'$bin' image.fds -o base" \
    --prepare 'rm -rf reference' -n 'tar -x' 'tar -xf tree.tar'

ratio=$(bench_ratio times.csv sidereel 'tar -x')
rm -rf peak
peak=$(bench_peak "$bin" image.fds -o peak)

echo "time ratio sidereel / tar -x: $ratio (goal <= 1.5)"
echo "peak memory of sidereel: $peak KiB (goal < 4096 KiB)"
