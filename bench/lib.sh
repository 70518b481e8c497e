# Sourced by the benchmarks (POSIX sh).

# bench_setup <program below build/default> [program given by the user]:
# sets $root and $bin, the program to time, checks the tools every
# benchmark needs, and moves into a scratch directory removed on exit.
bench_setup() {
    root=$(cd "$(dirname "$0")/.." && pwd)
    bin=${2:-$root/build/default/$1}
    case $bin in /*) ;; *) bin=$(pwd)/$bin ;; esac
    if [ ! -x "$bin" ]; then
        echo "no program at $bin (build it first)" >&2
        exit 1
    fi
    for tool in hyperfine /usr/bin/time; do
        command -v "$tool" >/dev/null || { echo "$0 needs $tool (Debian packages hyperfine, time)" >&2; exit 1; }
    done
    work=$(mktemp -d)
    trap 'rm -rf "$work"' EXIT INT TERM
    cd "$work"
}

# bench_ratio <hyperfine csv> <name> <other name>: the first's mean time
# over the other's.
bench_ratio() {
    awk -F, -v a="$2" -v b="$3" '$1 == a { x = $2 } $1 == b { y = $2 } END { printf "%.2f", x / y }' "$1"
}

# bench_difference <csv> <a> <b>: how many milliseconds a's mean takes
# longer than b's.
bench_difference() {
    awk -F, -v a="$2" -v b="$3" '$1 == a { x = $2 } $1 == b { y = $2 } END { printf "%.1f", (x - y) * 1000 }' "$1"
}

# bench_peak <command...>: its peak resident memory in KiB, by GNU time;
# what the command prints is dropped.
bench_peak() {
    /usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -n 1
}
