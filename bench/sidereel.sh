#!/bin/sh
# Times `sidereel <image> -o <base>` on the largest image the container holds
# (255 sides, 40 files of 1500 bytes each) against `tar -x` of the very tree
# it writes, and measures sidereel's peak memory.
# Usage: bench/sidereel.sh [sidereel binary] [fdsgen binary]
#   (defaults below build/default; needs hyperfine and GNU time)
set -eu

fdsgen=${2:-}
case $fdsgen in '' | /*) ;; *) fdsgen=$(pwd)/$fdsgen ;; esac
. "$(dirname "$0")/lib.sh"
bench_setup sidereel/sidereel "${1:-}"
# Built from the same disk-image fixtures as the tests.
fdsgen=${fdsgen:-$root/build/default/fixtures/fdsgen}
if [ ! -x "$fdsgen" ]; then
    echo "no image generator at $fdsgen (build the target fdsgen first)" >&2
    exit 1
fi

"$fdsgen" image.fds 255 40 1500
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
