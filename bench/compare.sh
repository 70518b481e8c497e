#!/bin/sh
# Runs all six programs over the benchmark inputs, the samples and a few
# failing runs, once with each of two sets of programs, and compares every
# byte they give: stdout, stderr, exit code and every file they leave.
# Usage: bench/compare.sh <old programs> <new programs>
#   Each is a build directory (such as build/default) or a directory that
#   holds the six programs. samplegen, romgen and fdsgen are taken from
#   the new set, else the old one; romgen is compiled with c++ when neither
#   has it.
# Prints one line per run and ends with a count; exits 1 when any differ.
set -eu

if [ $# -ne 2 ]; then
    echo "usage: $0 <old programs> <new programs>" >&2
    exit 2
fi
here=$(pwd)
absolute() { case $1 in /*) echo "$1" ;; *) echo "$here/$1" ;; esac; }
old_dir=$(absolute "$1")
new_dir=$(absolute "$2")
root=$(cd "$(dirname "$0")/.." && pwd)

# find_program <directory> <name> [folder]: the program's path, or nothing.
find_program() {
    for path in "$1/$2" "$1/${3:-$2}/$2" "$1/bench/$2" "$1/samples/$2"; do
        if [ -f "$path" ] && [ -x "$path" ]; then
            echo "$path"
            return
        fi
    done
    find "$1" -type f -name "$2" -perm -u+x 2>/dev/null | head -n 1
}

# program <set> <name>: the program of one set, or the run stops.
program() {
    case $2 in
    rowdump2) folder=rowdump ;;
    spanlist2) folder=spanlist ;;
    *) folder=$2 ;;
    esac
    eval "dir=\$${1}_dir"
    found=$(find_program "$dir" "$2" "$folder")
    if [ -z "$found" ]; then
        echo "no $2 in $dir" >&2
        exit 2
    fi
    echo "$found"
}

for set in old new; do
    for name in seamwalk sidereel rowdump rowdump2 spanlist spanlist2; do
        path=$(program $set $name)
        eval "${set}_$name=\$path"
    done
done

work=$(mktemp -d)
trap 'chmod -R u+w "$work"; rm -rf "$work"' EXIT INT TERM
mkdir "$work/in" "$work/old" "$work/new"
cd "$work/in"

# The inputs, made once and shared by both sets (read-only from here on).
samplegen=$(find_program "$new_dir" samplegen samples)
[ -n "$samplegen" ] || samplegen=$(find_program "$old_dir" samplegen samples)
[ -n "$samplegen" ] || { echo "no samplegen in either set" >&2; exit 2; }
"$samplegen" . >/dev/null
romgen=$(find_program "$new_dir" romgen bench)
[ -n "$romgen" ] || romgen=$(find_program "$old_dir" romgen bench)
if [ -z "$romgen" ]; then
    c++ -O2 -std=c++20 -o romgen "$root/bench/seamwalk/romgen.cpp"
    romgen=$work/in/romgen
fi
"$romgen" 1048576 1.rom 1.cdl
"$romgen" 16777216 16.rom 16.cdl
# The benchmark's image, the largest the container holds: 255 sides of 40
# files each.
fdsgen=$(find_program "$new_dir" fdsgen fixtures)
[ -n "$fdsgen" ] || fdsgen=$(find_program "$old_dir" fdsgen fixtures)
[ -n "$fdsgen" ] || { echo "no fdsgen in either set" >&2; exit 2; }
"$fdsgen" big.fds 255 40 1500
head -c 100000 big.fds >short.fds
awk 'BEGIN {
    print "rowdump2 16.rom tables.asm 7FF0"
    print "1 10"
    for (i = 0; i < 1000000; i++) printf "Label%d %X\n", i, 32768 + 16 * i
}' >labels.lst
awk 'BEGIN {
    print "rowdump 16.rom spans.asm 7FF0"
    print "2 8"
    for (i = 0; i < 200000; i++) printf "%X\r\n", 32768 + 24 * i
}' >plain.lst
printf '; kept\r\n' >listing.asm
chmod -R a-w "$work/in"

setup=
total=0
differ=0
# run <name> <program> <argument>...: runs both sets in directories of their
# own, where the inputs are ../../in/<file>, and compares what they give.
run() {
    name=$1
    prog=$2
    shift 2
    for set in old new; do
        dir=$work/$set/$name
        mkdir "$dir"
        [ -z "${setup:-}" ] || (cd "$dir" && eval "$setup")
        eval "path=\$${set}_$prog"
        set +e
        (cd "$dir" && "$path" "$@" >"../$name.stdout" 2>"../$name.stderr")
        echo $? >"$work/$set/$name.rc"
        set -e
    done
    what=
    for part in stdout stderr rc; do
        cmp -s "$work/old/$name.$part" "$work/new/$name.$part" || what="$what $part"
    done
    diff -r "$work/old/$name" "$work/new/$name" >/dev/null 2>&1 || what="$what files"
    total=$((total + 1))
    if [ -n "$what" ]; then
        differ=$((differ + 1))
        echo "DIFFERS $name:$what"
    else
        echo "same    $name (exit $(cat "$work/new/$name.rc"))"
    fi
    rm -rf "$work/old/$name" "$work/new/$name"
    setup=
}

run seamwalk-usage seamwalk
run seamwalk-too-many seamwalk a b c d e f g h i
run seamwalk-sample-source seamwalk ../../in/sample.rom 10 ../../in/sample.cdl 0 2A sample.asm n 8000
run seamwalk-sample-listing seamwalk ../../in/sample.rom 10 ../../in/sample.cdl 0 2A sample.lst y 8000
run seamwalk-1-source seamwalk ../../in/1.rom 0 ../../in/1.cdl 0 100000 out.asm n 8000
run seamwalk-1-listing seamwalk ../../in/1.rom 0 ../../in/1.cdl 0 100000 out.lst y 8000
run seamwalk-16-source seamwalk ../../in/16.rom 0 ../../in/16.cdl 0 1000000 out.asm n 8000
run seamwalk-16-listing seamwalk ../../in/16.rom 0 ../../in/16.cdl 0 1000000 out.lst y 8000
run seamwalk-16-odd-start seamwalk ../../in/16.rom 1235 ../../in/16.cdl 1235 54321 out.lst y C0DE
run seamwalk-past-the-end seamwalk ../../in/1.rom FFFF0 ../../in/1.cdl FFFF0 100 out.asm n 0
run seamwalk-low-org seamwalk ../../in/1.rom 0 ../../in/1.cdl 0 1000 out.asm n 12
run seamwalk-missing seamwalk ../../in/none.rom 0 ../../in/1.cdl 0 10 out.asm n 8000
run seamwalk-full-disk seamwalk ../../in/1.rom 0 ../../in/1.cdl 0 1000 /dev/full y 8000
run seamwalk-own-input seamwalk ../../in/1.rom 0 ../../in/1.cdl 0 10 ../../in/1.rom y 8000

run sidereel-usage sidereel
run sidereel-sample sidereel ../../in/sample.fds
run sidereel-sample-out sidereel ../../in/sample.fds -o
run sidereel-sample-base sidereel ../../in/sample.fds -o extracted
run sidereel-big sidereel ../../in/big.fds
run sidereel-big-base sidereel ../../in/big.fds -o base
run sidereel-short sidereel ../../in/short.fds -o base
run sidereel-not-an-image sidereel ../../in/1.rom -o base
run sidereel-missing sidereel ../../in/none.fds

run rowdump-usage rowdump
run rowdump-too-many rowdump a b c d e f g h
run rowdump-16-bytes rowdump ../../in/16.rom out.asm 0 0 1000000 1 10
run rowdump-16-words rowdump ../../in/16.rom out.asm 7FF0 8001 FFFFF 2 7
run rowdump-sample rowdump ../../in/sample.rom spans.asm 7FF0 8000 801E 1 8
setup='cp ../../in/listing.asm . && chmod u+w listing.asm'
run rowdump-appends rowdump ../../in/1.rom listing.asm 0 10 400 2 3
run rowdump-empty-range rowdump ../../in/1.rom out.asm 0 10 10 1 8
run rowdump-no-rows rowdump ../../in/1.rom out.asm 0 0 10 1 0
run rowdump-big-dsize rowdump ../../in/1.rom out.asm 0 0 10 3 8
run rowdump-past-the-end rowdump ../../in/1.rom out.asm 0 FFFF0 100020 1 16
run rowdump-missing rowdump ../../in/none.rom out.asm 0 0 10 1 8
run rowdump-full-disk rowdump ../../in/1.rom /dev/full 0 0 1000 1 8
run rowdump-own-input rowdump ../../in/1.rom ../../in/1.rom 0 0 10 1 8
run rowdump2-usage rowdump2
run rowdump2-16-words rowdump2 ../../in/16.rom out.asm 0 0 1000000 Table 2 10
run rowdump2-sample rowdump2 ../../in/sample.rom tables.asm 7FF0 801E 8026 Palette 1 8
run rowdump2-empty-range rowdump2 ../../in/1.rom out.asm 0 10 10 Empty 1 8
run rowdump2-backwards rowdump2 ../../in/1.rom out.asm 0 10 8 Back 1 8

run spanlist-usage spanlist
run spanlist-sample spanlist ../../in/spans.lst spans.sh
run spanlist-big spanlist ../../in/plain.lst spans.sh
run spanlist-no-entries spanlist ../../in/listing.asm spans.sh
run spanlist-missing spanlist ../../in/none.lst spans.sh
run spanlist-full-disk spanlist ../../in/plain.lst /dev/full
run spanlist2-sample spanlist2 ../../in/tables.lst tables.sh
run spanlist2-big spanlist2 ../../in/labels.lst tables.sh
run spanlist2-own-input spanlist2 ../../in/tables.lst ../../in/tables.lst

echo "$total runs, $differ differ"
[ "$differ" -eq 0 ]
