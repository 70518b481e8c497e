#!/bin/sh
# The kit's patches applied by another applier, and another maker's patches
# applied by the kit: patchpairs/ holds apply_ref.py (an applier of IPS and
# BPS written apart from the kit), make_pairs.py (the pairs, always the same
# bytes) and the patches Flips made of them. For every pair and format:
# apply_ref.py turns the kit's patch into the modified file, the kit turns
# Flips' patch into it, and the kit's patch is no larger than Flips'.
#
#   reference_test.sh BYTEPATCH
# Exits 77 (skipped) without python3.
set -u
bytepatch=$1
here=$(cd "$(dirname "$0")" && pwd)
command -v python3 >/dev/null || { echo "python3 is not installed: skipped"; exit 77; }
work=$(mktemp -d "${TMPDIR:-/tmp}/kit-patchpairs.XXXXXX")
trap 'rm -rf "$work"' EXIT
python3 "$here/patchpairs/make_pairs.py" "$work" >/dev/null || { echo "FAIL: make_pairs.py"; exit 1; }
failed=0
fail() { echo "FAIL: $*"; failed=1; }
for pair in rom64k:rom64k.orig:rom64k.mod rom1m:rom1m.orig:rom1m.mod \
    disk16m:disk16m.orig.fds:disk16m.mod.fds disk16m.raw:disk16m.orig.raw.fds:disk16m.mod.raw.fds \
    fds2:fds2.orig.fds:fds2.mod.fds fds2.raw:fds2.orig.raw.fds:fds2.mod.raw.fds \
    nes32k:nes32k.orig.nes:nes32k.mod.nes nes32k.bin:nes32k.orig.bin:nes32k.mod.bin; do
    IFS=: read -r name orig mod <<EOF2
$pair
EOF2
    for format in ips bps; do
        patch=$work/$name.$format
        "$bytepatch" create "$work/$orig" "$work/$mod" "$patch" >/dev/null || { fail "create $name.$format"; continue; }
        python3 "$here/patchpairs/apply_ref.py" "$patch" "$work/$orig" "$work/out" ||
            fail "apply_ref.py refused the kit's $name.$format"
        cmp -s "$work/out" "$work/$mod" || fail "apply_ref.py made other bytes of the kit's $name.$format"
        rm -f "$work/out"
        flips=$here/patchpairs/flips/$name.$format
        "$bytepatch" apply "$flips" "$work/$orig" "$work/out" >/dev/null || fail "the kit refused Flips' $name.$format"
        cmp -s "$work/out" "$work/$mod" || fail "the kit made other bytes of Flips' $name.$format"
        rm -f "$work/out"
        ours=$(wc -c <"$patch") theirs=$(wc -c <"$flips")
        [ "$ours" -le "$theirs" ] || fail "$name.$format: $ours bytes, Flips' $theirs"
        echo "$name.$format: $ours bytes (Flips: $theirs)"
    done
done
exit $failed
