#!/bin/sh
# Times `sidepack unpack` of the largest image the container holds (255
# sides, 40 files of 1500 bytes each) against `sidereel -o` of the same
# image, and `sidepack pack` of the unpacked tree against `tar -cf` of it;
# measures sidepack's peak memory on that image and on one of 8 sides.
# Usage: bench/sidepack.sh [sidepack binary] [sidereel binary] [fdsgen binary]
#   (defaults below build/default; needs hyperfine and GNU time)
set -eu

sidereel=${2:-}
fdsgen=${3:-}
case $sidereel in '' | /*) ;; *) sidereel=$(pwd)/$sidereel ;; esac
case $fdsgen in '' | /*) ;; *) fdsgen=$(pwd)/$fdsgen ;; esac
. "$(dirname "$0")/lib.sh"
bench_setup sidepack/sidepack "${1:-}"
sidereel=${sidereel:-$root/build/default/sidereel/sidereel}
fdsgen=${fdsgen:-$root/build/default/fixtures/fdsgen}
for tool in "$sidereel" "$fdsgen"; do
    if [ ! -x "$tool" ]; then
        echo "no program at $tool (build it first)" >&2
        exit 1
    fi
done

"$fdsgen" image.fds 255 40 1500
"$fdsgen" small.fds 8 40 1500
size=$(wc -c <image.fds)
if [ "$size" -ne 16702516 ]; then
    echo "image came out at $size bytes" >&2
    exit 1
fi

"$bin" unpack image.fds tree >/dev/null
"$bin" pack tree check.fds >/dev/null 2>&1
cmp -s image.fds check.fds || { echo "the packed image differs from the unpacked one" >&2; exit 1; }
echo "image: $size bytes, $(find tree -type f | wc -l) files unpacked"

hyperfine --warmup 3 --min-runs 15 --export-csv unpack.csv \
    --prepare 'rm -rf out' -n unpack "'$bin' unpack image.fds out" \
    --prepare 'rm -rf out' -n 'sidereel -o' "'$sidereel' image.fds -o out"
# pack warns of every side, which is too full for a real disk: the
# warnings go where tar's silence goes.
hyperfine --warmup 3 --min-runs 15 --export-csv pack.csv \
    -n pack "'$bin' pack tree packed.fds 2>/dev/null" \
    -n 'tar -cf' 'tar -cf tree.tar tree'

unpack=$(bench_ratio unpack.csv unpack 'sidereel -o')
pack=$(bench_ratio pack.csv pack 'tar -cf')
rm -rf peak peak8
peak_unpack=$(bench_peak "$bin" unpack image.fds peak)
peak_unpack8=$(bench_peak "$bin" unpack small.fds peak8)
peak_pack=$(bench_peak "$bin" pack peak peak.fds)
peak_pack8=$(bench_peak "$bin" pack peak8 peak8.fds)

echo "time ratio unpack / sidereel -o: $unpack (goal <= 1.5)"
echo "time ratio pack / tar -cf: $pack (goal <= 1.5)"
echo "peak memory of unpack: $peak_unpack KiB at 255 sides, $peak_unpack8 KiB at 8"
echo "peak memory of pack: $peak_pack KiB at 255 sides, $peak_pack8 KiB at 8 (goal: flat, one side and the manifest)"
