#!/bin/bash
# The Windows programs on a full drive: a small tmpfs, filled up and mapped
# as a drive letter of the Wine prefix, takes every output they write. Each
# run must end with a non-zero exit code and the program's own report on
# standard error, never with a success message.
#
#   full_disk.sh <scratch dir> <program>=<.exe>... -- <command that runs an .exe>...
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
shift

skip() {
    echo "$1: the full-drive test is skipped"
    [ "${KIT_FULL_DISK_REQUIRED:-0}" = 1 ] && exit 1
    exit 77
}

prefix=
for arg in "$@"; do
    case $arg in WINEPREFIX=*) prefix=${arg#WINEPREFIX=} ;; esac
done
[ -n "$prefix" ] && [ -d "$prefix/dosdevices" ] || { echo "FAIL: no Wine prefix in the command: $*"; exit 1; }
case $scratch in
"" | /) echo "full_disk.sh: refusing scratch directory '$scratch'"; exit 2 ;;
esac

[ "$(id -u)" = 0 ] || skip "not root, so no tmpfs can be mounted"
rm -rf "$scratch"
mkdir -p "$scratch/mnt" "$scratch/work"
mount -t tmpfs -o size=1m tmpfs "$scratch/mnt" 2>"$scratch/mount.log" ||
    skip "mount refused a tmpfs ($(cat "$scratch/mount.log"))"
drive=
cleanup() {
    [ -n "$drive" ] && rm -f "$prefix/dosdevices/$drive:"
    umount "$scratch/mnt"
}
trap cleanup EXIT
for letter in t u v w x y; do
    if ln -s "$scratch/mnt" "$prefix/dosdevices/$letter:" 2>/dev/null; then
        drive=$letter
        break
    fi
done
[ -n "$drive" ] || { echo "FAIL: no free drive letter in $prefix/dosdevices"; exit 1; }
T=$(echo "$drive" | tr a-z A-Z):

# The inputs, and the programs beside them as a user unzips them.
work=$scratch/work
for p in samplegen fdsgen "${!exe[@]}"; do
    [ -f "${exe[$p]:-}" ] || { echo "FAIL: no $p.exe given"; exit 1; }
done
for p in "${!exe[@]}"; do cp "${exe[$p]}" "$work/$p.exe"; done
cd "$work" || exit 1
"$@" samplegen.exe . >/dev/null && "$@" fdsgen.exe big.fds 1 1 20000 >/dev/null || { echo "FAIL: making the inputs"; exit 1; }
"$@" sidepack.exe unpack sample.fds unpacked >/dev/null || { echo "FAIL: unpacking the sample"; exit 1; }
head -c 8192 /dev/zero >big.rom
head -c 65536 big.fds | tail -c 32768 >big.chr
head -c 1024 big.fds >nt.bin
head -c 4096 big.chr >t4k.chr
"$@" tilesheet.exe export big.chr sheet.png >/dev/null || { echo "FAIL: exporting the tiles"; exit 1; }
"$@" bytepatch.exe create sample.fds big.fds p.bps >/dev/null || { echo "FAIL: making a patch"; exit 1; }
head -c 8192 /dev/zero >big.cdl

# Full: whatever is written next fails for want of room.
dd if=/dev/zero of="$scratch/mnt/filler" bs=64k 2>/dev/null
[ "$(df --output=avail "$scratch/mnt" | tail -n 1)" -eq 0 ] || { echo "FAIL: the tmpfs did not fill up"; exit 1; }

# name | exit code (as sh sees it) | how standard error begins | command line
# Each output goes to the full drive; the last row redirects sidereel's
# listing there through cmd, as a user would.
rows="\
seamwalk, written at the close|3|Error closing files!|seamwalk.exe sample.rom 10 sample.cdl 0 2A $T\\sample.asm n 8000
seamwalk, written midway|3|Error closing files!|seamwalk.exe big.rom 0 big.cdl 0 2000 $T\\big.asm y 0
rowdump|5|Error closing files at the very end of program!|rowdump.exe sample.rom $T\\spans.asm 7FF0 8000 801E 1 8
rowdump2|5|Error closing files at the very end of program!|rowdump2.exe sample.rom $T\\tables.asm 7FF0 801E 8026 Palette 1 8
spanlist|5|Error closing files!|spanlist.exe spans.lst $T\\spans.bat
spanlist2|5|Error closing files!|spanlist2.exe tables.lst $T\\tables.bat
sidereel -o, small files|255|Ouch, error while closing out file|sidereel.exe sample.fds -o $T\\small
sidereel -o, a file larger than a buffer|255|Ouch, error while closing out file|sidereel.exe big.fds -o $T\\big
sidereel's listing redirected|6|Error writing to standard output!|cmd /c sidereel.exe sample.fds >$T\\listing.txt
sidepack unpack|3|sidepack: cannot write|sidepack.exe unpack sample.fds $T\\unpacked
sidepack pack|3|sidepack: cannot write|sidepack.exe pack unpacked $T\\packed.fds
tilesheet export|3|tilesheet: cannot write|tilesheet.exe export big.chr $T\\sheet.png
tilesheet import|3|tilesheet: cannot write|tilesheet.exe import sheet.png $T\\new.chr
tilesheet screen|3|tilesheet: cannot write|tilesheet.exe screen nt.bin t4k.chr $T\\screen.png
bytepatch create|3|bytepatch: cannot write|bytepatch.exe create sample.fds big.fds $T\\p.ips
bytepatch apply|3|bytepatch: cannot write|bytepatch.exe apply p.bps sample.fds $T\\out.fds
textpack dump|3|textpack: cannot write|textpack.exe dump text.bin text.tbl $T\\text.txt --pointers 0 --count 3 --at 6000:0
textpack search|3|textpack: cannot write|textpack.exe search text.bin HELLO --write-table $T\\draft.tbl"

# Every program given has its rows here.
for p in "${!exe[@]}"; do
    case $p in samplegen | fdsgen) continue ;; esac
    case $rows in
    *"|$p.exe "* | *"|cmd /c $p.exe "*) ;;
    *) echo "FAIL: $p has no run on the full drive: add its rows to full_disk.sh"; exit 1 ;;
    esac
done

failures=0
count=0
while IFS='|' read -r name code report command; do
    count=$((count + 1))
    # shellcheck disable=SC2086
    "$@" $command >out 2>err </dev/null
    status=$?
    problems=
    [ "$status" -eq "$code" ] || problems="$problems; exit code $status, not $code"
    case $(cat err) in
    "$report"*) ;;
    *) problems="$problems; standard error does not begin with \"$report\"" ;;
    esac
    grep -q -e 'Success!' -e 'successful!' -e 'Finished!' -e '^Unpacked' -e '^Packed' -e '^Exported' -e '^Imported' -e '^Drew' out && problems="$problems; a success message"
    if [ -n "$problems" ]; then
        echo "FAIL: $name:${problems#;}"
        echo "  standard output:"
        sed 's/^/    /' out | tail -n 5
        echo "  standard error:"
        sed 's/^/    /' err
        failures=$((failures + 1))
    fi
done <<EOF
$rows
EOF

if [ "$failures" -gt 0 ]; then
    echo "$failures of $count runs on a full drive were not failures"
    exit 1
fi
echo "$count runs on a full drive $T, each a failure with its report"
