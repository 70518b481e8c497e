#!/bin/sh
# spanlist2 over a list of 1,000,000 labelled entries against an awk one-liner
# that writes the same script, and spanlist2's peak memory as the list grows.
# Usage: bench/spanlist.sh [path of spanlist2]   (default: the default preset's build)
set -eu
. "$(dirname "$0")/lib.sh"
bench_setup spanlist/spanlist2 "${1:-}"
maker=$bin

# A list of n labelled entries, addresses rising by 0x10 from 8000.
make_list() {
    awk -v n="$1" 'BEGIN {
        print "rowdump2 game.bin tables.asm 7FF0"
        print "1 10"
        for (i = 0; i < n; i++) printf "Label%d %X\n", i, 32768 + 16 * i
    }' > "$2"
}

# The same lines as spanlist2 writes for such a list, CR LF included.
awk_script='NR == 1 { h = $0; next } NR == 2 { t = $0; next }
    NF { if (n++) printf "%s %s %s %s %s\r\n", h, a, $2, l, t; l = $1; a = $2 }'

make_list 1000000 big.lst
"$maker" big.lst maker.sh > /dev/null
awk "$awk_script" big.lst > awk.sh
cmp maker.sh awk.sh
echo "scripts identical: $(wc -l < maker.sh) lines, $(wc -c < maker.sh) bytes"

hyperfine --warmup 2 --runs 10 --export-csv times.csv \
    -n spanlist2 "'$maker' big.lst maker.sh" \
    -n awk "awk '$awk_script' big.lst > awk.sh"
ratio=$(bench_ratio times.csv spanlist2 awk)
echo "ratio spanlist2 / awk: $ratio (goal <= 1.0)"

make_list 100000 small.lst
for list in small.lst big.lst; do
    kib=$(bench_peak "$maker" "$list" peak.sh)
    echo "peak memory over $(($(wc -l < "$list") - 2)) entries: $kib KiB (goal < 4096, flat)"
done
