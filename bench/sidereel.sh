#!/bin/sh
# Times `sidereel <image> -o <base>` on the largest image the container holds
# (255 sides, 40 files of 1500 bytes each) against `tar -x` of the very tree
# it writes, and measures sidereel's peak memory.
# Usage: bench/sidereel.sh [sidereel binary]   (default build/default/sidereel/sidereel)
# Needs hyperfine and GNU time.
set -eu

root=$(cd "$(dirname "$0")/.." && pwd)
bin=${1:-$root/build/default/sidereel/sidereel}
case $bin in /*) ;; *) bin=$(pwd)/$bin ;; esac
if [ ! -x "$bin" ]; then
    echo "no sidereel program at $bin" >&2
    exit 1
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT INT TERM
cd "$work"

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

ratio=$(awk -F, '$1 == "sidereel" { s = $2 } $1 == "tar -x" { t = $2 } END { printf "%.2f", s / t }' times.csv)
rm -rf peak
peak=$(/usr/bin/time -f %M "$bin" image.fds -o peak 2>&1 >/dev/null | tail -n 1)

echo "time ratio sidereel / tar -x: $ratio (goal <= 1.5)"
echo "peak memory of sidereel: $peak KiB (goal < 4096 KiB)"
