#!/bin/sh
# Times seamwalk in listing mode and in source mode against xxd of the same
# ROM, all writing to /dev/null, and measures seamwalk's peak memory in both
# modes, for a 1 MiB and a 16 MiB ROM with its code/data log.
# Goals: listing mode at most 1.0 of xxd's time; on the 16 MiB ROM, source
# mode at most 0.5 of xxd's time and no slower than listing mode (on 1 MiB
# the start of the process weighs too much); the same peak under 4 MiB for
# both sizes. Source for ca65 with labels (each piece marked, then written)
# at most 1.5 times source mode's time at 16 MiB, its peak under 4 MiB and
# the same at both sizes; and on a 32 KiB ROM that is all code, faster than
# cc65's da65 (which makes labels itself). The same log without bit 7 read
# with --log fceux at most 1.05 times its time as a kit log at 16 MiB. The
# readable source (labels, data in rows, --hardware nes) at most 1.5 times
# source mode's time at 16 MiB; the same with --bytes-per-line 1 no slower
# than the labelled source of the seamwalk given as the third argument (the
# build before), when given. --symbols with 10,000 names adds at most 20 ms
# to labelled source at 16 MiB.
# Usage: bench/seamwalk.sh [seamwalk binary] [romgen binary] [seamwalk before]
#   (defaults below build/default; needs hyperfine, xxd and GNU time, and
#   da65 from cc65 for the last comparison)
set -eu

romgen=${2:-}
case $romgen in '' | /*) ;; *) romgen=$(pwd)/$romgen ;; esac
before=${3:-}
case $before in '' | /*) ;; *) before=$(pwd)/$before ;; esac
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
    labelled="$seamwalk --syntax ca65 --labels $mib.rom 0 $mib.cdl 0 $count /dev/null n 8000"
    readable="$seamwalk --syntax ca65 --labels --hardware nes $mib.rom 0 $mib.cdl 0 $count /dev/null n 8000"
    one_per_line="$seamwalk --syntax ca65 --labels --hardware nes --bytes-per-line 1 $mib.rom 0 $mib.cdl 0 $count /dev/null n 8000"
    # Without a build before, its row times this build's labelled source again.
    labelled_before="${before:-$seamwalk} --syntax ca65 --labels --bytes-per-line 1 $mib.rom 0 $mib.cdl 0 $count /dev/null n 8000"
    [ -n "$before" ] && labelled_before="$before --syntax ca65 --labels $mib.rom 0 $mib.cdl 0 $count /dev/null n 8000"

    echo "== $mib MiB"
    hyperfine -N --warmup 3 --runs 20 --export-csv $mib.csv \
        -n listing "$listing" -n source "$source" -n labelled "$labelled" -n readable "$readable" \
        -n one_per_line "$one_per_line" -n labelled_before "$labelled_before" -n xxd "xxd $mib.rom /dev/null"
    echo "time ratio listing / xxd: $(bench_ratio $mib.csv listing xxd) (goal <= 1.0)"
    echo "time ratio source / xxd: $(bench_ratio $mib.csv source xxd) (goal <= 0.5 at 16 MiB)"
    echo "time ratio source / listing: $(bench_ratio $mib.csv source listing) (goal <= 1.0 at 16 MiB)"
    echo "time ratio labelled ca65 / source: $(bench_ratio $mib.csv labelled source) (goal <= 1.5 at 16 MiB)"
    echo "time ratio readable (rows, --hardware nes) / source: $(bench_ratio $mib.csv readable source) (goal <= 1.5 at 16 MiB)"
    echo "time ratio one per line / labelled before: $(bench_ratio $mib.csv one_per_line labelled_before) (goal <= 1.0 at 16 MiB)"
    # Word splitting of the command lines is meant: none of their parts has a blank.
    # shellcheck disable=SC2086
    echo "peak memory: listing $(bench_peak $listing) KiB, source $(bench_peak $source) KiB (goal < 4096 KiB, flat)"
    # shellcheck disable=SC2086
    echo "peak memory: labelled ca65 $(bench_peak $labelled) KiB (goal < 4096 KiB, flat)"
    # shellcheck disable=SC2086
    echo "peak memory: readable $(bench_peak $readable) KiB, one per line $(bench_peak $one_per_line) KiB (goal < 4096 KiB, flat)"

    # The same log without bit 7, which no emulator sets as a word: read as
    # a kit log and as FCEUX's, the walk and the lines are the same, and the
    # difference is the translation of the flags.
    LC_ALL=C tr '\200-\377' '\000-\177' <$mib.cdl >$mib.fceux.cdl
    hyperfine -N --warmup 3 --runs 20 --export-csv $mib.log.csv \
        -n kit "$seamwalk $mib.rom 0 $mib.fceux.cdl 0 $count /dev/null n 8000" \
        -n fceux "$seamwalk --log fceux $mib.rom 0 $mib.fceux.cdl 0 $count /dev/null n 8000"
    echo "time ratio --log fceux / kit log: $(bench_ratio $mib.log.csv fceux kit) (goal <= 1.05 at 16 MiB)"

    # 10,000 names, as a debugger's label file holds them: 8,000 of the
    # walk's own labels (taken from its --write-symbols) under names of
    # their own, and 2,000 of RAM, which become equates.
    $seamwalk --syntax ca65 --labels --write-symbols $mib.all.mlb $mib.rom 0 $mib.cdl 0 $count /dev/null n 8000 \
        >/dev/null
    tr -d '\r' <$mib.all.mlb | grep '^NesPrgRom:' |
        awk -v want=8000 '{ line[NR] = $0 } END { step = NR / want; for (i = 0; i < want; i++) {
            split(line[int(i * step) + 1], f, ":"); print f[1] ":" f[2] ":name_" i } }' >$mib.names.mlb
    awk 'BEGIN { for (i = 0; i < 2000; i++) printf "NesInternalRam:%04X:ram_%d\n", i, i }' >>$mib.names.mlb
    hyperfine -N --warmup 3 --runs 20 --export-csv $mib.names.csv \
        -n labelled "$labelled" \
        -n symbols "$seamwalk --syntax ca65 --labels --symbols $mib.names.mlb $mib.rom 0 $mib.cdl 0 $count /dev/null n 8000"
    echo "time added by --symbols with $(wc -l <$mib.names.mlb) names: $(bench_difference $mib.names.csv symbols labelled) ms (goal <= 20 at 16 MiB)"
done

if command -v da65 >/dev/null; then
    # The ROM's first 32 KiB, every byte flagged as code, as da65 takes it.
    head -c 32768 1.rom >code.rom
    head -c 32768 /dev/zero | tr '\000' '\001' >code.cdl
    echo "== 32 KiB of code"
    hyperfine -N --warmup 3 --runs 30 --export-csv code.csv \
        -n labelled "$seamwalk --syntax ca65 --labels code.rom 0 code.cdl 0 8000 /dev/null n 8000" \
        -n da65 "da65 --cpu 6502 --start-addr 0x8000 -o /dev/null code.rom"
    echo "time ratio labelled ca65 / da65: $(bench_ratio code.csv labelled da65) (goal < 1.0)"
else
    echo "no da65 (Debian package cc65): the 32 KiB comparison is left out"
fi
