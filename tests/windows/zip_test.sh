#!/bin/sh
# The Windows ZIP as a user meets it: made by cpack and unzipped, it holds
# the kit's programs, README.txt, LICENSE when the project has one, and the man
# pages as text, nothing else; each program runs from there alone, with no
# DLL beside it, and prints its usage line. README.txt is the users' README,
# not the developers': it shows every program at work, and each of its
# examples runs as it is written, on the samples under the examples' names,
# and ends with 0; the man pages it names are there.
#
#   zip_test.sh <cpack> <build dir> <source dir> <scratch dir> <version> <programs> <samplegen.exe> <command that runs an .exe>...
# <programs> is the kit's list of programs, separated by blanks.
set -u
cpack=$1 build=$2 source=$3 scratch=$4 version=$5 programs=$6 samplegen=$7
shift 7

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
    echo "$top/README.txt"
    [ -f "$source/LICENSE" ] && echo "$top/LICENSE"
    echo "$top/man/"
    for p in $programs; do echo "$top/man/$p.txt"; done
} | sort >"$scratch/expected"
unzip -Z1 "$scratch/$top.zip" | sort >"$scratch/listed"
diff "$scratch/expected" "$scratch/listed" >"$scratch/diff" || { cat "$scratch/diff"; fail "the ZIP holds other files than these"; }

mkdir "$scratch/unzipped"
(cd "$scratch/unzipped" && unzip -q "../$top.zip") || fail "unzip"
# Every line of the texts ends with CR LF, for Notepad.
for f in README.txt LICENSE; do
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

readme=$scratch/unzipped/$top/README.txt
cr=$(printf '\r')
# The developers' README speaks of building; the users' does not.
for word in cmake .ci/run apt-get; do
    grep -Fq -- "$word" "$readme" && fail "README.txt speaks of '$word', as the developers' README does"
done
for page in $(tr -d "$cr" <"$readme" | grep -o 'man\\[a-z0-9]*\.txt' | sort -u); do
    [ -f "$scratch/unzipped/$top/man/${page#man?}" ] || fail "README.txt names $page, which the ZIP lacks"
done

# The examples, "  C:\games> <program> <arguments>", run in turn in one
# folder that holds their inputs, as with the ZIP's folder on the PATH.
tr -d "$cr" <"$readme" | sed -n 's/^  C:\\games> //p' >"$scratch/examples"
games=$scratch/games
mkdir -p "$games/samples"
(cd "$games/samples" && "$@" "$samplegen" .) || fail "samplegen.exe"
while IFS='|' read -r name sample; do
    cp "$games/samples/$sample" "$games/$name" || fail "no sample $sample for $name"
done <<'EOF'
game.nes|sample.rom
game.cdl|sample.cdl
game.fds|sample.fds
spans.lst|spans.lst
tables.lst|tables.lst
main.bin|text.bin
font.tbl|text.tbl
EOF
# 64 tiles of colour 0.
head -c 1024 /dev/zero >"$games/font.chr"
set -f
while read -r p arguments; do
    case " $programs " in
    *" $p "*) ;;
    *)
        fail "README.txt's example '$p $arguments' runs no program of the kit"
        continue
        ;;
    esac
    # shellcheck disable=SC2086
    out=$(cd "$games" && "$@" "$scratch/unzipped/$top/$p.exe" $arguments </dev/null 2>&1)
    status=$?
    [ "$status" -eq 0 ] || fail "README.txt's example '$p $arguments' exits with $status: $out"
done <"$scratch/examples"
set +f
for p in $programs; do
    grep -q "^$p " "$scratch/examples" || fail "README.txt shows no example of $p"
done

if [ "$failures" -gt 0 ]; then
    echo "$failures failure(s)"
    exit 1
fi
echo "ZIP $top.zip checked"
