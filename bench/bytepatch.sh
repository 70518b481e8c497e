#!/bin/sh
# Times bytepatch on the pairs of tests/bytepatch/patchpairs (make_pairs.py:
# a 64 KiB ROM with scattered edits, a 1 MiB ROM with a block moved and a
# text re-encoded, a 16 MiB image of 255 sides with a file added to every
# tenth side): create of BPS and of IPS against gzip -6 of the modified
# file, apply of both against cp of it; gives each patch's size beside
# Flips' and the peak memory of create and apply at 16 MiB.
# Usage: bench/bytepatch.sh [bytepatch binary]
#   (default below build/default; needs hyperfine, GNU time and python3;
#   with cc, also what the sync of the output costs: apply timed again with
#   fsync made a no-op by a preloaded library built here, never in the program)
set -eu

. "$(dirname "$0")/lib.sh"
bench_setup bytepatch/bytepatch "${1:-}"
pairs=$root/tests/bytepatch/patchpairs
command -v python3 >/dev/null || { echo "$0 needs python3 for make_pairs.py" >&2; exit 1; }
python3 "$pairs/make_pairs.py" . >/dev/null
nosync=
if command -v cc >/dev/null; then
    printf 'int fsync(int fd) { (void)fd; return 0; }\nint fdatasync(int fd) { (void)fd; return 0; }\n' >nosync.c
    cc -O2 -shared -fPIC -o nosync.so nosync.c && nosync=$(pwd)/nosync.so
fi

for pair in rom64k:rom64k.orig:rom64k.mod rom1m:rom1m.orig:rom1m.mod \
    disk16m:disk16m.orig.fds:disk16m.mod.fds disk16m.raw:disk16m.orig.raw.fds:disk16m.mod.raw.fds; do
    name=${pair%%:*} rest=${pair#*:}
    orig=${rest%%:*} mod=${rest#*:}
    runs=10
    case $name in rom64k) runs=40 ;; rom1m) runs=30 ;; esac
    hyperfine -N --warmup 2 --min-runs $runs --export-csv "$name.create.csv" \
        -n bps "'$bin' create $orig $mod $name.bps" \
        -n ips "'$bin' create $orig $mod $name.ips" \
        -n 'gzip -6' "sh -c 'gzip -6 -c $mod >/dev/null'" >/dev/null
    hyperfine -N --warmup 2 --min-runs $runs --export-csv "$name.apply.csv" \
        -n bps "'$bin' apply $name.bps $orig out.bin" \
        -n ips "'$bin' apply $name.ips $orig out.bin" \
        -n cp "cp $mod copy.bin" >/dev/null
    for format in bps ips; do
        "$bin" apply "$name.$format" "$orig" check.bin >/dev/null
        cmp -s check.bin "$mod" || { echo "$name.$format does not give the modified file" >&2; exit 1; }
        echo "$name $format: $(wc -c <"$name.$format") bytes (Flips: $(wc -c <"$pairs/flips/$name.$format"));" \
            "create / gzip -6 $(bench_ratio "$name.create.csv" "$format" 'gzip -6');" \
            "apply / cp $(bench_ratio "$name.apply.csv" "$format" cp)"
    done
    # Both through env, so that its own start is in each.
    if [ -n "$nosync" ] && [ "$name" != disk16m.raw ]; then
        hyperfine -N --warmup 2 --min-runs $runs --export-csv "$name.sync.csv" \
            -n synced "env '$bin' apply $name.bps $orig out.bin" \
            -n unsynced "env LD_PRELOAD=$nosync '$bin' apply $name.bps $orig out.bin" >/dev/null
        sync_ms=$(bench_difference "$name.sync.csv" synced unsynced)
        echo "$name bps: the sync of the output $sync_ms ms; apply / cp without it" \
            "$(awk -F, -v s="$sync_ms" '$1 == "bps" { x = $2 } $1 == "cp" { y = $2 } END { printf "%.2f", (x - s / 1000) / y }' "$name.apply.csv")"
    fi
done
both=$(($(wc -c <disk16m.orig.fds) + $(wc -c <disk16m.mod.fds)))
echo "peak memory at 16 MiB (KiB): create BPS $(bench_peak "$bin" create disk16m.orig.fds disk16m.mod.fds p.bps)," \
    "create IPS $(bench_peak "$bin" create disk16m.orig.fds disk16m.mod.fds p.ips)" \
    "(goal <= $((6 * both / 1024)));" \
    "apply BPS $(bench_peak "$bin" apply p.bps disk16m.orig.fds out.bin)," \
    "apply IPS $(bench_peak "$bin" apply p.ips disk16m.orig.fds out.bin)" \
    "(goal <= $((both / 1024 + 4096)))"
