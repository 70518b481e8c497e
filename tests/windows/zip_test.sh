#!/bin/sh
# The Windows ZIP as a user meets it: made by cpack and unzipped, it holds
# the kit's programs, README.md, LICENSE when the project has one, and the man
# pages as text, nothing else; each program runs from there alone, with no
# DLL beside it, and prints its usage line.
#
#   zip_test.sh <cpack> <build dir> <source dir> <scratch dir> <version> <programs> <command that runs an .exe>...
# <programs> is the kit's list of programs, separated by blanks.
set -u
cpack=$1 build=$2 source=$3 scratch=$4 version=$5 programs=$6
shift 6

case $scratch in
"" | /) echo "zip_test.sh: refusing scratch directory '$scratch'"; exit 2 ;;
esac
rm -rf "$scratch"
mkdir -p "$scratch"
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

top=famikit-$version-win64
if ! "$cpack" -G ZIP -B "$scratch" --config "$build/CPackConfig.cmake" >"$scratch/log" 2>&1; then
    cat "$scratch/log"
    echo "FAIL: cpack"
    exit 1
fi
[ -f "$scratch/$top.zip" ] || { echo "FAIL: no $top.zip"; ls "$scratch"; exit 1; }

{
    for p in $programs; do echo "$top/$p.exe"; done
    echo "$top/README.md"
    [ -f "$source/LICENSE" ] && echo "$top/LICENSE"
    echo "$top/man/"
    for p in $programs; do echo "$top/man/$p.txt"; done
} | sort >"$scratch/expected"
unzip -Z1 "$scratch/$top.zip" | sort >"$scratch/listed"
diff "$scratch/expected" "$scratch/listed" >"$scratch/diff" || { cat "$scratch/diff"; fail "the ZIP holds other files than these"; }

mkdir "$scratch/unzipped"
(cd "$scratch/unzipped" && unzip -q "../$top.zip") || fail "unzip"
# Every line of the texts ends with CR LF, for Notepad.
for f in README.md LICENSE; do
    text=$scratch/unzipped/$top/$f
    [ -f "$text" ] || continue
    [ "$(tr -cd '\n' <"$text" | wc -c)" = "$(grep -c "$(printf '\r')\$" "$text")" ] ||
        fail "$f has a line without CR LF"
done
for p in $programs; do
    page=$scratch/unzipped/$top/man/$p.txt
    grep -q "^$(echo "$p" | tr a-z A-Z)(1)" "$page" || fail "$p.txt is not the rendered man page"
    grep -q "$(printf '[^\r]$')" "$page" && fail "$p.txt has a line without CR LF"
    out=$(cd "$scratch/unzipped/$top" && "$@" "$p.exe" 2>&1)
    status=$?
    [ "$status" -eq 0 ] || fail "$p.exe alone exits with $status: $out"
    case $out in
    "$p "*) ;;
    *) fail "$p.exe alone does not print its usage line: $out" ;;
    esac
done

if [ "$failures" -gt 0 ]; then
    echo "$failures failure(s)"
    exit 1
fi
echo "ZIP $top.zip checked"
