#!/usr/bin/env bash
# Builds the fuzz targets with clang and runs each for a bounded time, from
# the seed corpus and the kept regression inputs. Fails on any crash, leak,
# hang, failed check or sanitizer report, and prints how many inputs each
# target ran.
#
#   fuzz/run.sh [seconds per target]
#
# Environment: KIT_FUZZ_SECONDS  seconds per target when no argument is given (180)
#              KIT_FUZZ_JOBS     targets run at once (the cores, at most 4)
#              KIT_FUZZ_BUILD    build directory (build/fuzz)
#              KIT_FUZZ_OUT      where corpora, logs and crash inputs go (a fresh temporary directory)
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
seconds=${1:-${KIT_FUZZ_SECONDS:-180}}
build=${KIT_FUZZ_BUILD:-$root/build/fuzz}
jobs=${KIT_FUZZ_JOBS:-$(nproc)}
[ "$jobs" -gt 4 ] && [ -z "${KIT_FUZZ_JOBS:-}" ] && jobs=4
# (libFuzzer takes 0 seconds as no limit at all.)
case $seconds in '' | *[!0-9]* | 0) echo "run.sh: seconds must be a whole number above 0, not '$seconds'" >&2; exit 2 ;; esac

out=${KIT_FUZZ_OUT:-}
[ -n "$out" ] || out=$(mktemp -d "${TMPDIR:-/tmp}/kit-fuzz-run.XXXXXX")
mkdir -p "$out"

# The compiler and flags are the fuzz preset's.
(cd "$root" && cmake --preset fuzz -B "$build") > "$out/configure.log" 2>&1 ||
    { cat "$out/configure.log"; exit 1; }
cmake --build "$build" -j "$(nproc)" > "$out/build.log" 2>&1 || { cat "$out/build.log"; exit 1; }

# Every target the build made: <core>_fuzz.
targets=()
for f in "$build"/fuzz/*_fuzz; do
    [ -x "$f" ] && { t=${f##*/}; targets+=("${t%_fuzz}"); }
done
[ ${#targets[@]} -gt 0 ] || { echo "run.sh: no fuzz target was built" >&2; exit 1; }

# The targets' scratch directories go below this one, removed at the end
# even when a crash kept a target from cleaning up after itself.
scratch=$(mktemp -d "$( [ -d /dev/shm ] && echo /dev/shm || echo "${TMPDIR:-/tmp}")/kit-fuzz-scratch.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
export KIT_FUZZ_TMP=$scratch
export ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

# Each target writes the seeds it keeps beside the description of its input.
for t in "${targets[@]}"; do
    KIT_FUZZ_SEEDS=$out/seeds/$t "$build/fuzz/${t}_fuzz" > "$out/$t.seeds.log" 2>&1 ||
        { cat "$out/$t.seeds.log"; echo "run.sh: $t did not write its seeds" >&2; exit 1; }
done

# Each target in the background: a fresh corpus from the seeds, the kept
# regression inputs read along, crash inputs kept as <target>-crash-... in $out.
run_one() {
    local t=$1 corpus=$out/corpus/$1 regressions=$here/regressions/$1 rc=0
    mkdir -p "$corpus"
    cp "$out/seeds/$t/"* "$corpus/"
    local dirs=("$corpus")
    [ -d "$regressions" ] && dirs+=("$regressions")
    "$build/fuzz/${t}_fuzz" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=4096 -len_control=0 \
        -detect_leaks=1 -print_final_stats=1 -artifact_prefix="$out/$t-" "${dirs[@]}" > "$out/$t.log" 2>&1 || rc=$?
    echo $rc > "$out/$t.rc"
}

started=0
for t in "${targets[@]}"; do
    if [ $started -ge "$jobs" ]; then wait -n || true; fi
    echo "fuzzing $t for $seconds s"
    run_one "$t" &
    started=$((started + 1))
done
wait

failed=0
printf '\n%-10s %14s  %s\n' target executions result
for t in "${targets[@]}"; do
    log=$out/$t.log
    rc=$(cat "$out/$t.rc" 2>/dev/null || echo '?')
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
    result=ok
    if [ "$rc" != 0 ]; then
        result="FAILED (exit $rc)"
    elif grep -qE 'ERROR: (AddressSanitizer|LeakSanitizer|UndefinedBehaviorSanitizer|libFuzzer)|runtime error:|fuzz check failed' "$log"; then
        result="FAILED (sanitizer report)"
    elif [ -z "$runs" ]; then
        result="FAILED (no final stats)"
    fi
    printf '%-10s %14s  %s\n' "$t" "${runs:-?}" "$result"
    if [ "$result" != ok ]; then
        failed=1
        echo "---- $log (last 40 lines)"
        tail -n 40 "$log"
        ls "$out/$t-"* 2>/dev/null | sed 's/^/input kept: /' || true
        echo "----"
    fi
done
echo "logs and corpora: $out"
exit $failed
