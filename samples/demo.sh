#!/bin/sh
# Runs every program of the kit on the samples, in a fresh work directory.
# Usage: demo.sh <work directory> <directory of programs>...
set -e
work=$1
shift
for dir in "$@"; do PATH=$dir:$PATH; done
export PATH
rm -rf "$work"
mkdir -p "$work"
cd "$work"
samplegen .

show() {
    printf '\n$ %s\n' "$*"
    "$@"
}

echo "Samples are in $work"
show seamwalk sample.rom 10 sample.cdl 0 2A sample.asm n 8000
show cat sample.asm
show seamwalk sample.rom 10 sample.cdl 0 2A sample.lst y 8000
show cat sample.lst
show sidereel sample.fds
show sidereel sample.fds -o extracted
show ls -l extracted/DISK_00 extracted/DISK_01
show cat tables.lst
show spanlist2 tables.lst tables.sh
show cat tables.sh
show sh tables.sh
echo
show cat tables.asm
show spanlist spans.lst spans.sh
show cat spans.sh
show sh spans.sh
echo
show cat spans.asm
