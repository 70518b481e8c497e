#!/bin/bash
# Every output a program creates or truncates is written whole or not at
# all, on a small tmpfs: on a full disk a failed run leaves an old file's
# bytes as they were, and of a missing file nothing, not even a temporary
# file beside it. Before the disk is full, a run through a symbolic link
# writes the file the link names and keeps the link, and a file of mode 640
# is still 640 afterwards. Under Wine (a command given after --) the tmpfs
# is a drive of the prefix, and a read-only file, which the run must refuse
# and leave as it was, stands in for the link and the mode.
#
#   whole_outputs.sh <scratch dir> <program>=<program file>... [-- <command that runs an .exe>...]
#
# Mounting needs root: elsewhere the test is skipped (exit 77), unless
# KIT_FULL_DISK_REQUIRED=1 says it must run (CI).
set -u
scratch=$1
shift
declare -A exe
while [ $# -gt 0 ] && [ "$1" != -- ]; do
    exe[${1%%=*}]=${1#*=}
    shift
done
[ $# -gt 0 ] && shift
emulator=("$@")

skip() {
    echo "$1: the whole-output test is skipped"
    [ "${KIT_FULL_DISK_REQUIRED:-0}" = 1 ] && exit 1
    exit 77
}
case $scratch in
"" | /) echo "whole_outputs.sh: refusing scratch directory '$scratch'"; exit 2 ;;
esac
for p in samplegen seamwalk spanlist spanlist2 sidepack textpack; do
    [ -f "${exe[$p]:-}" ] || { echo "FAIL: no $p given"; exit 1; }
done

[ "$(id -u)" = 0 ] || skip "not root, so no tmpfs can be mounted"
rm -rf "$scratch"
mkdir -p "$scratch/mnt" "$scratch/work"
mount -t tmpfs -o size=1m tmpfs "$scratch/mnt" 2>"$scratch/mount.log" ||
    skip "mount refused a tmpfs ($(cat "$scratch/mount.log"))"
mnt=$scratch/mnt
drive= prefix=
cleanup() {
    [ -n "$drive" ] && rm -f "$prefix/dosdevices/$drive:"
    umount "$mnt"
}
trap cleanup EXIT

# How an output on the tmpfs is named on the command line, and how a
# program is run.
if [ ${#emulator[@]} -gt 0 ]; then
    for arg in "${emulator[@]}"; do
        case $arg in WINEPREFIX=*) prefix=${arg#WINEPREFIX=} ;; esac
    done
    [ -n "$prefix" ] && [ -d "$prefix/dosdevices" ] || { echo "FAIL: no Wine prefix in the command: ${emulator[*]}"; exit 1; }
    for letter in t u v w x y; do
        if ln -s "$mnt" "$prefix/dosdevices/$letter:" 2>/dev/null; then
            drive=$letter
            break
        fi
    done
    [ -n "$drive" ] || { echo "FAIL: no free drive letter in $prefix/dosdevices"; exit 1; }
    on_disk="$(echo "$drive" | tr a-z A-Z):\\"
    for p in "${!exe[@]}"; do cp "${exe[$p]}" "$scratch/work/$p.exe"; done
    program() { "${emulator[@]}" "$1.exe" "${@:2}"; }
else
    on_disk=$mnt/
    program() { "${exe[$1]}" "${@:2}"; }
fi
cd "$scratch/work" || exit 1
program samplegen . >/dev/null || { echo "FAIL: making the inputs"; exit 1; }
program sidepack unpack sample.fds unpacked >/dev/null || { echo "FAIL: unpacking the sample"; exit 1; }

# name | exit code on a full disk | program and its arguments, @ for the output
rows="\
seamwalk|3|seamwalk sample.rom 10 sample.cdl 0 2A @ n 8000
spanlist|5|spanlist spans.lst @
spanlist2|5|spanlist2 tables.lst @
sidepack-pack|3|sidepack pack unpacked @
textpack-dump|3|textpack dump text.bin text.tbl @ --pointers 0 --count 3 --at 6000:0
textpack-search|3|textpack search text.bin HELLO --write-table @"
printf 'old bytes kept' >"$scratch/old"
# same <file>: whether the file holds the old bytes.
same() { cmp -s "$scratch/old" "$1"; }

failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}
# run <output name> <row's command>: the command with @ as that output.
run() {
    local name=$1 word args=()
    for word in $2; do
        [ "$word" = @ ] && word=$on_disk$name
        args+=("$word")
    done
    program "${args[@]}" >"$scratch/out" 2>"$scratch/err" </dev/null
}
leftovers() {
    local left
    left=$(cd "$mnt" && find . -name '.?*')
    [ -z "$left" ] || fail "$1: left behind: $left"
}

# Before the disk is full: the runs succeed.
while IFS='|' read -r name _ command; do
    if [ ${#emulator[@]} -gt 0 ]; then
        cp "$scratch/old" "$mnt/$name.readonly"
        chmod 444 "$mnt/$name.readonly"
        run "$name.readonly" "$command"
        status=$?
        [ "$status" -ne 0 ] || fail "$name over a read-only file: exit 0"
        [ -s "$scratch/err" ] || fail "$name over a read-only file: no report"
        same "$mnt/$name.readonly" || fail "$name over a read-only file: the file changed"
    else
        cp "$scratch/old" "$mnt/$name.real"
        ln -s "$name.real" "$mnt/$name.link"
        run "$name.link" "$command" || fail "$name through a link: exit $?"
        [ -L "$mnt/$name.link" ] || fail "$name through a link: the link is gone"
        ! same "$mnt/$name.real" || fail "$name through a link: the file it names is as it was"
        cp "$scratch/old" "$mnt/$name.640"
        chmod 640 "$mnt/$name.640"
        run "$name.640" "$command" || fail "$name over a file of mode 640: exit $?"
        [ "$(stat -c %a "$mnt/$name.640")" = 640 ] ||
            fail "$name over a file of mode 640: mode $(stat -c %a "$mnt/$name.640") after"
        ! same "$mnt/$name.640" || fail "$name over a file of mode 640: the file is as it was"
    fi
    cp "$scratch/old" "$mnt/$name.old"
done <<EOF
$rows
EOF
leftovers "a run before the disk was full"

mkdir "$mnt/unpacked"

# Full: whatever is written next fails for want of room.
dd if=/dev/zero of="$mnt/filler" bs=64k 2>/dev/null
[ "$(df --output=avail "$mnt" | tail -n 1)" -eq 0 ] || { echo "FAIL: the tmpfs did not fill up"; exit 1; }

count=0
while IFS='|' read -r name code command; do
    for output in "$name.old" "$name.new"; do
        count=$((count + 1))
        run "$output" "$command"
        status=$?
        [ "$status" -eq "$code" ] || fail "$output on a full disk: exit $status, not $code"
        [ -s "$scratch/err" ] || fail "$output on a full disk: no report"
    done
    same "$mnt/$name.old" || fail "$name over an old file on a full disk: the old bytes are lost"
    [ ! -e "$mnt/$name.new" ] || fail "$name.new on a full disk: a file is left"
done <<EOF
$rows
EOF
# sidepack's unpack: its files go into a new directory; the manifest, last,
# does not stay behind half written.
count=$((count + 1))
run unpacked "sidepack unpack sample.fds @"
status=$?
[ "$status" -eq 3 ] || fail "unpack on a full disk: exit $status, not 3"
[ ! -e "$mnt/unpacked/disk.json" ] || fail "unpack on a full disk: disk.json is left"
leftovers "a run on a full disk"

if [ "$failures" -gt 0 ]; then
    echo "$failures faults in $count runs on a full disk and those before"
    exit 1
fi
echo "$count runs on a full disk left their outputs as they were, and those before were whole"
