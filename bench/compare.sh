#!/bin/sh
# Runs every program of the kit over the benchmark inputs, the samples and
# a few failing runs (the rows of compare.txt beside this script), once with
# each of two sets of programs, and compares every byte they give: stdout,
# stderr, exit code and every file they leave.
# Usage: bench/compare.sh <old programs> <new programs>
#   Each is a build directory (such as build/default) or a directory that
#   holds the programs. The kit's list of programs is the new build's
#   programs.txt (else the old one's); every program on it needs rows in
#   compare.txt, and a program that the old set lacks is told, not
#   compared. samplegen, romgen and fdsgen are taken from the new set, else
#   the old one; romgen is compiled with c++ when neither has it.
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
table=$root/bench/compare.txt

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

list=
for dir in "$new_dir" "$old_dir"; do
    if [ -f "$dir/programs.txt" ]; then
        list=$dir/programs.txt
        break
    fi
done
[ -n "$list" ] || { echo "no programs.txt in either set: give a build directory" >&2; exit 2; }

# Each program of the list in both sets: old_<name> and new_<name>, empty
# for a program that the old set lacks.
programs=
while read -r name folder; do
    [ -n "$name" ] || continue
    cut -d '|' -f 1 "$table" | grep -qx -- "$name" || { echo "no runs for $name in $table" >&2; exit 2; }
    found=$(find_program "$new_dir" "$name" "$folder")
    [ -n "$found" ] || { echo "no $name in $new_dir" >&2; exit 2; }
    eval "new_$name=\$found"
    found=$(find_program "$old_dir" "$name" "$folder")
    eval "old_$name=\$found"
    [ -n "$found" ] || echo "no $name in $old_dir: its runs only told" >&2
    programs="$programs $name "
done <"$list"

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
# The benchmark's 32 KiB of code: the first of the 1 MiB ROM, every byte
# flagged as code.
head -c 32768 1.rom >code.rom
head -c 32768 /dev/zero | tr '\000' '\001' >code.cdl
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

set -f
only_new=0
while IFS='|' read -r prog name setup args <&3; do
    case $prog in '' | '#'*) continue ;; esac
    case $programs in *" $prog "*) ;; *) echo "$prog has runs in $table but is not on the list" >&2; exit 2 ;; esac
    eval "path=\$old_$prog"
    if [ -z "$path" ]; then
        echo "new     $prog-$name (not in the old set)"
        only_new=$((only_new + 1))
        continue
    fi
    [ "$setup" != - ] || setup=
    # shellcheck disable=SC2086
    run "$prog-$name" "$prog" $args
done 3<"$table"

if [ "$only_new" -gt 0 ]; then
    echo "$total runs, $differ differ; $only_new runs of programs new to this set not compared"
else
    echo "$total runs, $differ differ"
fi
[ "$differ" -eq 0 ]
