#!/bin/sh
# Times textpack on a 1 MiB file with 10,000 strings in one 64 KiB window
# through a table of 1,000 entries with two-letter entries: the dump, and
# the insert of that script with every string changed (each letter the next
# of the alphabet); and the same with 1,000 strings in a file of the same
# size. Measures the insert's peak memory against its script's size.
# Usage: bench/textpack.sh [textpack binary] [textgen binary]
#   (default below build/default; needs hyperfine and GNU time)
set -eu

. "$(dirname "$0")/lib.sh"
bench_setup textpack/textpack "${1:-}"
gen=${2:-$root/build/default/bench/textgen}
[ -x "$gen" ] || { echo "no textgen at $gen (build it first)" >&2; exit 1; }

# Each pointer's text, one a line, shared strings resolved.
texts() {
    tr -d '\r' <"$1" | awk '
        /^#string / { n = $2; if ($3 == "=") same[n] = $4; else text[n] = ""; last = n; next }
        /^[#\/]/ { next }
        { text[last] = text[last] $0 }
        END { for (i = 0; i <= last; i++) print (i in same) ? text[same[i]] : text[i] }'
}

for n in 10000 1000; do
    echo "$n strings: $("$gen" . $n)"
    "$bin" dump game$n.bin font.tbl game$n.txt --pointers 0 --count $n --at 0:10000 >/dev/null
    # Every string changed; the whole window is their room.
    sed -e '/^[#\/]/!y/ABCDEFGHIJKLMNOPQRSTUVWXYZ/BCDEFGHIJKLMNOPQRSTUVWXYZA/' -e 's/^#space .*/#space $10000-$1FFFF/' \
        game$n.txt >new$n.txt
    sed -i 's/<MJOF>/<LINE>/g; s/<FOE>/<END>/g' new$n.txt
    cp game$n.bin work$n.bin
    "$bin" insert new$n.txt work$n.bin >/dev/null
    "$bin" dump work$n.bin font.tbl check$n.txt --pointers 0 --count $n --at 0:10000 >/dev/null
    [ "$(texts check$n.txt)" = "$(texts new$n.txt)" ] ||
        { echo "the inserted strings of $n do not dump back as translated" >&2; exit 1; }
done

hyperfine --warmup 2 --min-runs 10 --export-csv textpack.csv \
    -n 'dump 10000' "'$bin' dump game10000.bin font.tbl out.txt --pointers 0 --count 10000 --at 0:10000" \
    -n 'dump 1000' "'$bin' dump game1000.bin font.tbl out.txt --pointers 0 --count 1000 --at 0:10000" \
    --prepare 'cp game10000.bin work10000.bin && cp game1000.bin work1000.bin' \
    -n 'insert 10000' "'$bin' insert new10000.txt work10000.bin" \
    -n 'insert 1000' "'$bin' insert new1000.txt work1000.bin"

cp game10000.bin work10000.bin
peak=$(bench_peak "$bin" insert new10000.txt work10000.bin)
script=$(($(wc -c <new10000.txt) / 1024))
echo "time ratio insert / dump at 10,000 strings: $(bench_ratio textpack.csv 'insert 10000' 'dump 10000') (goal <= 2)"
echo "time ratio dump 10,000 / 1,000 strings: $(bench_ratio textpack.csv 'dump 10000' 'dump 1000') (goal <= 11)"
echo "time ratio insert 10,000 / 1,000 strings: $(bench_ratio textpack.csv 'insert 10000' 'insert 1000') (goal <= 11)"
echo "peak memory of the insert at 10,000 strings: $peak KiB, its script $script KiB (goal < 16384 + 4 x $script KiB)"
