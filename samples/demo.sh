#!/bin/sh
# Runs every program of the kit on the samples, in a fresh work directory:
# the steps of demo.txt beside this script, in turn.
# Usage: demo.sh <work directory> <directory of programs>...
set -e
steps=$(cd "$(dirname "$0")" && pwd)/demo.txt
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
set -f
while IFS='|' read -r program command <&3; do
    case $program in '' | '#'*) continue ;; esac
    # shellcheck disable=SC2086
    show $command
    # The dumpers' closing message ends without a line break.
    case $command in "sh "*) echo ;; esac
done 3<"$steps"
