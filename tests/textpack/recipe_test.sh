#!/bin/bash
# The README's recipe "Translate a disk's text", run as it stands: every
# command of its console block, in a directory that holds the sample disk
# as game.fds, each output compared with the lines the README shows. Then
# the same disk dumped and inserted unedited packs to the same image.
#
#   recipe_test.sh <scratch dir> <README> <samplegen> <sidepack> <textpack> <bytepatch>
set -u
scratch=$1 readme=$2 samplegen=$3
case $scratch in "" | /) echo "recipe_test.sh: refusing scratch directory '$scratch'"; exit 2 ;; esac
rm -rf "$scratch"
mkdir -p "$scratch/bin" "$scratch/work"
ln -s "$4" "$scratch/bin/sidepack"
ln -s "$5" "$scratch/bin/textpack"
ln -s "$6" "$scratch/bin/bytepatch"
export PATH="$scratch/bin:$PATH"
cd "$scratch/work" || exit 1
"$samplegen" . >/dev/null || { echo "FAIL: samplegen"; exit 1; }
cp text.fds game.fds

block=$(sed -n "/^#### Translate a disk's text$/,/^#### /p" "$readme" | sed -n '/^```console$/,/^```$/p' | sed '1d;$d')
[ -n "$block" ] || { echo "FAIL: no console block under \"Translate a disk's text\" in the README"; exit 1; }
failures=0
command= expected=
check() {
    [ -n "$command" ] || return 0
    local got
    got=$(sh -c "$command" 2>&1)
    [ "$got" = "$expected" ] || { echo "FAIL: \$ $command"; printf 'expected:\n%s\ngot:\n%s\n' "$expected" "$got"; failures=$((failures + 1)); }
}
while IFS= read -r line; do
    case $line in
    '$ '*)
        check
        command=${line#\$ } expected=
        ;;
    *) expected=${expected:+$expected$'\n'}$line ;;
    esac
done <<<"$block"
check

textpack dump game/DISK_00/MAIN____.BIN font.tbl again.txt --pointers 0 --count 3 --at 6000:0 >/dev/null
grep -q '^HI THERE<LINE>' again.txt || { echo "FAIL: the packed file does not hold the translation"; failures=$((failures + 1)); }
mkdir same && cd same || exit 1
sidepack unpack ../game.fds game >/dev/null &&
    textpack dump game/DISK_00/MAIN____.BIN ../font.tbl menu.txt --pointers 0 --count 3 --at 6000:0 >/dev/null &&
    textpack insert menu.txt game/DISK_00/MAIN____.BIN >/dev/null &&
    sidepack pack game same.fds >/dev/null || { echo "FAIL: the unedited round"; failures=$((failures + 1)); }
cmp -s same.fds ../game.fds || { echo "FAIL: an unedited script did not pack to the same disk"; failures=$((failures + 1)); }

[ "$failures" -eq 0 ] || { echo "$failures failure(s)"; exit 1; }
echo "the README's translation recipe ran as it stands"
