#!/bin/sh
# The demo as a newcomer runs it (samples/demo.sh with the built programs):
# it ends with 0, and beside seamwalk's source of the eight arguments, which
# no assembler reads as it is, it leaves source that ca65 assembles back
# into the sample's bytes, with the command its first line gives. Without
# ca65 and ld65 the assembling is skipped (exit 77), unless
# KIT_ROUNDTRIP_REQUIRED=1 or CI=true.
#
#   demo_test.sh <scratch dir> <directory of programs>...
set -u
scratch=$1
shift
root=$(cd "$(dirname "$0")/../.." && pwd)
case $scratch in
"" | /) echo "demo_test.sh: refusing scratch directory '$scratch'"; exit 2 ;;
esac
rm -rf "$scratch"
mkdir -p "$scratch"
demo=$scratch/demo
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}
cr=$(printf '\r')

if ! sh "$root/samples/demo.sh" "$demo" "$@" >"$scratch/log" 2>&1; then
    cat "$scratch/log"
    echo "FAIL: the demo"
    exit 1
fi

# The lines each source begins with, its CR cut off; a row a file.
while IFS='|' read -r file first; do
    found=$(head -n 1 "$demo/$file" 2>/dev/null | tr -d "$cr")
    case $found in
    "$first"*) ;;
    *) fail "$file begins with '$found', not '$first'" ;;
    esac
done <<'EOF'
sample.asm|	$ = $8000
sample.s|; assemble with ca65 sample.s
EOF
[ "$failures" -eq 0 ] || exit 1

if ! command -v ca65 >/dev/null 2>&1 || ! command -v ld65 >/dev/null 2>&1; then
    echo "ca65 or ld65 missing (Debian: cc65): the demo's source is not assembled"
    if [ "${KIT_ROUNDTRIP_REQUIRED:-0}" = 1 ] || [ "${CI:-}" = true ]; then exit 1; fi
    exit 77
fi
command=$(head -n 1 "$demo/sample.s" | tr -d "$cr" | sed 's/^; assemble with //')
(cd "$demo" && sh -c "$command") >"$scratch/assembled.log" 2>&1 || {
    cat "$scratch/assembled.log"
    fail "'$command' in the demo's directory"
}
# The sample's bytes follow its 16-byte header.
tail -c +17 "$demo/sample.rom" | cmp -s - "$demo/sample.bin" ||
    fail "sample.s assembles into other bytes than the sample's"

if [ "$failures" -ne 0 ]; then
    echo "$failures failure(s)"
    exit 1
fi
echo "the demo's sources checked"
