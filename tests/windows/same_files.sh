#!/bin/sh
# The Windows programs write the very files the Linux ones write: the demo
# (samples/demo.sh) runs once with programs built for this host and once
# with the .exe files under Wine, and the two trees it leaves must match
# name for name and byte for byte. Each console line of the Windows run
# ends in one CR LF, never more.
#
#   same_files.sh <source dir> <host build dir> <scratch dir> <windows build dir> <programs> <command that runs an .exe>...
# <programs> is the kit's list of programs, separated by blanks; the demo
# runs each of them (samples/demo.txt).
set -u
source=$1 host=$2 scratch=$3 windows=$4
programs="samplegen $5"
shift 5

case $scratch in
"" | /) echo "same_files.sh: refusing scratch directory '$scratch'"; exit 2 ;;
esac
rm -rf "$scratch"
mkdir -p "$scratch/shims"

# Programs for this host, built from the same sources without the tests.
if ! { env -u CXX -u CXXFLAGS -u CMAKE_TOOLCHAIN_FILE cmake -S "$source" -B "$host" -DBUILD_TESTING=OFF -DCMAKE_BUILD_TYPE=Release &&
    cmake --build "$host" --parallel 4 --target $programs; } >"$scratch/host.log" 2>&1; then
    cat "$scratch/host.log"
    echo "FAIL: building the host programs"
    exit 1
fi

# One shim for each program, so that demo.sh finds the .exe by its name.
quoted=
for arg in "$@"; do quoted="$quoted '$arg'"; done
for p in $programs; do
    exe=$(find "$windows" -name "$p.exe" -not -path '*/_CPack_Packages/*' | head -n 1)
    [ -n "$exe" ] || { echo "FAIL: no $p.exe in $windows"; exit 1; }
    printf '#!/bin/sh\nexec%s "%s" "$@"\n' "$quoted" "$exe" >"$scratch/shims/$p"
    chmod +x "$scratch/shims/$p"
done

host_dirs=
for p in $programs; do host_dirs="$host_dirs $(dirname "$(find "$host" -name "$p" -type f -perm -u+x | head -n 1)")"; done
# shellcheck disable=SC2086
sh "$source/samples/demo.sh" "$scratch/linux" $host_dirs >"$scratch/linux.log" 2>&1 || {
    cat "$scratch/linux.log"
    echo "FAIL: the demo with the host programs"
    exit 1
}
sh "$source/samples/demo.sh" "$scratch/windows" "$scratch/shims" >"$scratch/windows.log" 2>&1 || {
    cat "$scratch/windows.log"
    echo "FAIL: the demo with the Windows programs"
    exit 1
}

failures=0
if ! diff -r "$scratch/linux" "$scratch/windows"; then
    echo "FAIL: the Windows programs wrote other files than the Linux ones"
    failures=1
fi
if grep -q "$(printf '\r\r')" "$scratch/windows.log"; then
    echo "FAIL: a console line of the Windows programs ends in more than one CR"
    failures=1
fi
count=$(cd "$scratch/linux" && find . -type f | wc -l)
[ "$failures" -eq 0 ] && echo "$count files alike"
exit "$failures"
