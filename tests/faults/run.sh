#!/usr/bin/env bash
# I/O fault injection over whole runs of the built programs. For a few
# representative runs of each program, every I/O system call the run makes
# after start-up (read, write, open, close, mkdir, chdir, fsync, rename,
# unlink) is made to fail in turn, one call per run, with strace: EIO for
# reads, closes, fsyncs and renames, ENOSPC for writes and mkdir, EACCES for
# opens, chdir and unlinks. Then the preloaded shim cuts
# each fread short in turn (the file ended after its size was checked) and
# fails each fclose in turn after the close. Every such run is judged:
#   - no crash, no sanitizer report, no hang;
#   - the inputs unchanged, an appended listing still holding what it held;
#   - an output that was there before a run that fails still as it was (a
#     failed run that changes it has lost the user's data), and no
#     temporary file left beside it;
#   - exit 0 only when every file written, and sidereel's listing, equals
#     the clean run's byte for byte; else a report on standard error;
#   - a failed close of a file the run wrote (its data may never have
#     reached the disk, whatever the file holds) ends with the program's
#     own exit code for it, never with 0.
# Among the failures no test can provoke otherwise: a side of the image that
# reads short after the size check, a failed close of the image or of any
# input, a base directory made but not enterable, a failed "..".
#
# Usage: run.sh shim=PATH samplegen=PATH fdsgen=PATH runs=PATH <program>=PATH...
#   runs= names the table of runs (runs.txt beside this script, whose head
#   tells its columns); every program given has rows there, and every row's
#   program is given.
# Exits 77 (skipped) without strace, or 1 when KIT_FAULTS_REQUIRED=1 says
# the run must happen (CI). KIT_FAULTS_VERBOSE=1 shows every run.
set -uo pipefail

declare -A path
programs=()
for arg in "$@"; do
    name=${arg%%=*}
    path[$name]=$(realpath -- "${arg#*=}")
    case $name in shim | samplegen | fdsgen | runs) ;; *) programs+=("$name") ;; esac
done
for name in shim samplegen fdsgen runs "${programs[@]}"; do
    [ -x "${path[$name]:-}" ] || [ "$name" = shim -a -f "${path[$name]:-}" ] ||
        [ "$name" = runs -a -f "${path[$name]:-}" ] || {
        echo "run.sh: no $name= given, or not found" >&2
        exit 2
    }
done
[ ${#programs[@]} -gt 0 ] || { echo "run.sh: no program given" >&2; exit 2; }
skip() {
    echo "$1: fault injection skipped"
    [ "${KIT_FAULTS_REQUIRED:-0}" = 1 ] && exit 1
    exit 77
}
command -v strace >/dev/null || skip "strace is not installed"
strace -o /dev/null true 2>/dev/null || skip "strace cannot trace here (no ptrace)"

work=$(mktemp -d "${TMPDIR:-/tmp}/kit-faults-XXXXXX")
trap 'rm -rf "$work"' EXIT

# LeakSanitizer cannot work under ptrace; every other report still aborts.
export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
limit=60  # seconds a run may take before it counts as hung

# (open and mkdir are the older calls, which not every architecture has.)
traced=read,write,?open,openat,close,?mkdir,mkdirat,chdir,fsync,?fdatasync,?rename,renameat,?renameat2,?unlink,unlinkat
errno_of() {
    case $1 in
        read | close | fsync | fdatasync | rename | renameat | renameat2) echo EIO ;;
        write | mkdir | mkdirat) echo ENOSPC ;;
        open | openat | chdir | unlink | unlinkat) echo EACCES ;;
    esac
}

# A program with the ASan runtime needs it first in the preload list.
preload_for() {
    local runtime
    runtime=$(ldd "$1" 2>/dev/null | awk '/libasan/ { print $3 }')
    echo "${runtime:+$runtime }${path[shim]}"
}

# ---- fixtures ----------------------------------------------------------

samples=$work/samples
mkdir "$samples"
"${path[samplegen]}" "$samples" >/dev/null || { echo "run.sh: samplegen failed" >&2; exit 2; }
# Two sides of three files each, the first name twice on each side.
"${path[fdsgen]}" "$samples/disk.fds" 2 3 4 2 || { echo "run.sh: fdsgen failed" >&2; exit 2; }
# The disk unpacked, for the runs that pack it.
"${path[sidepack]}" unpack "$samples/disk.fds" "$samples/tree" >/dev/null || { echo "run.sh: sidepack unpack failed" >&2; exit 2; }
# Tiles, a sheet of them, a nametable and palette RAM, cut from the disk.
head -c 49152 "$samples/disk.fds" | tail -c 16384 >"$samples/tiles.chr"
head -c 4096 "$samples/tiles.chr" >"$samples/tiles4k.chr"
head -c 1024 "$samples/disk.fds" >"$samples/nt.bin"
head -c 32 "$samples/tiles.chr" >"$samples/pal.bin"
"${path[tilesheet]}" export "$samples/tiles.chr" "$samples/sheet.png" --width 32 >/dev/null ||
    { echo "run.sh: tilesheet export failed" >&2; exit 2; }
# The disk with a few bytes changed, and its patches in both formats.
cp "$samples/disk.fds" "$samples/disk2.fds"
printf 'EDITED' | dd of="$samples/disk2.fds" bs=1 seek=300 conv=notrunc status=none
for format in ips bps; do
    "${path[bytepatch]}" create "$samples/disk.fds" "$samples/disk2.fds" "$samples/disk.$format" >/dev/null ||
        { echo "run.sh: bytepatch create failed" >&2; exit 2; }
done
sed 's/$/\r/' "$samples/spans.lst" >"$samples/spans-crlf.lst"
sed 's/$/\r/' "$samples/tables.lst" >"$samples/tables-crlf.lst"
printf '; kept from before\r\n' >"$samples/old.asm"
printf 'echo kept from before\r\n' >"$samples/old.sh"
printf 'an image kept from before' >"$samples/old.fds"
# The sample's code and its log, doubled until they pass two read blocks.
tail -c 42 "$samples/sample.rom" >"$samples/big.rom"
cp "$samples/sample.cdl" "$samples/big.cdl"
for _ in 1 2 3 4 5 6 7 8 9 10 11; do
    for f in big.rom big.cdl; do cat "$samples/$f" "$samples/$f" >"$work/double" && mv "$work/double" "$samples/$f"; done
done

# The runs, "program.name|program|inputs|listing|replaced|short reads|close fails|arguments"
# each, from the table's rows.
runs=()
while IFS='|' read -r program name rest; do
    case $program in '' | '#'*) continue ;; esac
    [ -n "${path[$program]:-}" ] || { echo "run.sh: $program has runs in the table but no $program= given" >&2; exit 2; }
    IFS='|' read -r _ _ _ _ closing _ <<<"$rest"
    case $closing in
    '' | *[!0-9]*) echo "run.sh: $program|$name gives no exit code for a failed close (the seventh column)" >&2; exit 2 ;;
    esac
    runs+=("$program.$name|$program|$rest")
done <"${path[runs]}"

fresh() { # dir files...
    rm -rf "$1"
    mkdir "$1"
    local dir=$1
    shift
    for f in "$@"; do cp -R "$samples/$f" "$dir/"; done
}

# ---- judging -----------------------------------------------------------

failures=0
fail() {
    echo "FAULT $*" >&2
    failures=$((failures + 1))
}

# Whether the close that strace made to fail, in the trace $1, was of a
# descriptor opened for writing that the run created, truncated or wrote to
# (a file only opened to learn that it may be written holds nothing of the run).
closed_a_written_file() {
    awk '{ sub(/^[0-9]+ +/, "") }
        /^open(at)?\(/ && / = [0-9]+$/ { flags[$NF] = $0; wrote[$NF] = 0 }
        /^write\(/ { fd = $0; sub(/^write\(/, "", fd); sub(/,.*/, "", fd); wrote[fd] = 1 }
        /^close\(/ && /INJECTED/ { fd = $0; sub(/^close\(/, "", fd); sub(/\).*/, "", fd); if (flags[fd] ~ /O_WRONLY|O_RDWR/ && (flags[fd] ~ /O_CREAT|O_TRUNC/ || wrote[fd])) found = 1 }
        END { exit !found }' "$1"
}

# judge what rc program inputs appended replaced written closing: the run
# in $work/run against the clean run in $work/clean; `written` says whether
# a close of a file it wrote was made to fail, `closing` what the run must
# then end with.
judge() {
    local what=$1 rc=$2 program=$3 inputs=$4 appended=$5 replaced=$6 written=$7 closing=$8
    local dir=$work/run
    [ "$written" = yes ] && written_closes[$program]=$((written_closes[$program] + 1))
    [ -n "${KIT_FAULTS_VERBOSE:-}" ] && echo "$what: exit $rc $(head -c 160 "$work/run.err" | tr '\n' ' ')"
    if [ "$rc" -eq 124 ] || [ "$rc" -eq 137 ]; then fail "$what: hung"; return; fi
    if grep -q '+++ killed by' "$work/run.trace" 2>/dev/null || { [ "$rc" -gt 128 ] && [ "$rc" -lt 255 ]; }; then
        fail "$what: crashed (exit $rc)"
        return
    fi
    if grep -qE 'Sanitizer|runtime error:' "$work/run.err"; then fail "$what: sanitizer report"; return; fi
    for f in $inputs; do
        if [ -d "$samples/$f" ]; then
            diff -r --no-dereference "$samples/$f" "$dir/$f" >/dev/null || fail "$what: input $f changed"
        else
            cmp -s "$samples/$f" "$dir/$f" || fail "$what: input $f changed"
        fi
    done
    if [ "$appended" != - ]; then
        cmp -s -n "$(stat -c %s "$samples/$appended")" "$samples/$appended" "$dir/$appended" ||
            fail "$what: $appended lost what it held"
    fi
    if [ "$rc" -ne 0 ] && [ "$replaced" != - ]; then
        cmp -s "$samples/$replaced" "$dir/$replaced" || fail "$what: data lost: the run failed, yet $replaced changed"
    fi
    # A temporary file is named with a dot first; the clean run has none.
    local left
    left=$(cd "$dir" && find . -name '.?*' | while IFS= read -r f; do
        [ -e "$work/clean/$f" ] || echo "$f"
    done)
    [ -z "$left" ] || fail "$what: left behind: $left"
    if [ "$written" = yes ] && [ "$rc" -ne "$closing" ]; then
        fail "$what: a file it wrote failed to close, but it ended with $rc, not $closing"
    fi
    if [ "$rc" -eq 0 ]; then
        diff -r --no-dereference "$work/clean" "$dir" >/dev/null ||
            fail "$what: exit 0, but the files differ from the clean run's"
        if [ "$program" = sidereel ]; then
            cmp -s "$work/clean.out" "$work/run.out" ||
                fail "$what: exit 0, but the listing differs from the clean run's"
        fi
    elif [ ! -s "$work/run.err" ]; then
        fail "$what: exit $rc without a report"
    fi
}

# The start-up calls (dynamic loader, runtime) of a program: those of a run
# without arguments, less its usage text on standard output.
declare -A startup
calibrate() { # program
    local program=$1 log=$work/startup.$1
    strace -f -q -o "$log.trace" -e trace=$traced "${path[$program]}" >/dev/null 2>&1 </dev/null
    grep -vE '^\+\+\+|^[0-9]+ +\+\+\+|write\(1,' "$log.trace" | calls >"$log"
}
# Each call as its name and the path it names, for comparing runs.
calls() {
    sed -E 's/^[0-9]+ +//; /^\+\+\+/d; s/^(read|write|close)\(.*/\1 /; s/^([a-z0-9_]+)\(([^"]*"([^"]*)")?.*/\1 \3/'
}

count_of() { grep -c "^$1 " "$2"; }

total=0
declare -A by_strace by_shim exit0 nonzero written_closes
for name in "${programs[@]}"; do
    calibrate "$name"
    by_strace[$name]=0 by_shim[$name]=0 exit0[$name]=0 nonzero[$name]=0 written_closes[$name]=0
done
tally() { # program rc counter
    local -n counter=$3
    counter[$1]=$((counter[$1] + 1))
    if [ "$2" -eq 0 ]; then exit0[$1]=$((exit0[$1] + 1)); else nonzero[$1]=$((nonzero[$1] + 1)); fi
}

started=$SECONDS
for entry in "${runs[@]}"; do
    IFS='|' read -r label program inputs appended replaced shorts closing args <<<"$entry"
    exe=${path[$program]}
    read -ra argv <<<"$args"
    files="$inputs"
    [ "$appended" != - ] && files="$files $appended"
    [ "$replaced" != - ] && files="$files $replaced"

    # The clean run, traced the same way.
    fresh "$work/clean" $files
    (cd "$work/clean" && strace -f -q -o "$work/clean.trace" -e trace=$traced "$exe" "${argv[@]}" \
        >"$work/clean.out" 2>"$work/clean.err")
    rc=$?
    if [ $rc -ne 0 ]; then
        fail "$label: the clean run ended with $rc"
        cat "$work/clean.err" >&2
        continue
    fi
    calls <"$work/clean.trace" >"$work/clean.calls"
    head -n "$(wc -l <"$work/startup.$program")" "$work/clean.calls" | cmp -s - "$work/startup.$program" || {
        fail "$label: its start-up calls differ from a run without arguments"
        continue
    }

    for syscall in ${traced//[,?]/ }; do
        before=$(count_of "$syscall" "$work/startup.$program")
        made=$(count_of "$syscall" "$work/clean.calls")
        errno=$(errno_of "$syscall")
        for ((k = before + 1; k <= made; k++)); do
            fresh "$work/run" $files
            (cd "$work/run" && timeout -k 5 $limit strace -f -q -o "$work/run.trace" -e trace=$traced \
                -e inject=$syscall:error=$errno:when=$k "$exe" "${argv[@]}" >"$work/run.out" 2>"$work/run.err")
            rc=$?
            what="$label: $syscall #$((k - before)) failing with $errno"
            grep -q INJECTED "$work/run.trace" || fail "$what: the call was never made"
            written=no
            [ "$syscall" = close ] && closed_a_written_file "$work/run.trace" && written=yes
            judge "$what" $rc "$program" "$inputs" "$appended" "$replaced" $written "$closing"
            tally "$program" $rc by_strace
        done
    done

    # The shim's faults, counted from a clean run of their own.
    fresh "$work/run" $files
    (cd "$work/run" && KIT_FAULT_COUNTS="$work/counts" LD_PRELOAD="$(preload_for "$exe")" "$exe" "${argv[@]}" \
        >/dev/null 2>&1)
    modes=(FCLOSE:fclose)
    [ "$shorts" = yes ] && modes+=(SHORT_FREAD:fread)
    for mode in "${modes[@]}"; do
        made=$(awk -v c="${mode#*:}" '$1 == c { print $2 }' "$work/counts")
        for ((k = 1; k <= made; k++)); do
            fresh "$work/run" $files
            rm -f "$work/run.trace" "$work/fault.log"
            (cd "$work/run" && timeout -k 5 $limit env "KIT_FAULT_${mode%%:*}=$k" KIT_FAULT_LOG="$work/fault.log" \
                LD_PRELOAD="$(preload_for "$exe")" "$exe" "${argv[@]}" >"$work/run.out" 2>"$work/run.err")
            rc=$?
            written=no
            grep -qx written "$work/fault.log" 2>/dev/null && written=yes
            judge "$label: ${mode#*:} #$k $( [ "${mode#*:}" = fread ] && echo cut short || echo failing)" \
                $rc "$program" "$inputs" "$appended" "$replaced" $written "$closing"
            tally "$program" $rc by_shim
        done
    done
done

echo "Calls made to fail, and how the runs ended (told: non-zero exit and a report; whole: exit 0, every output as in the clean run):"
printf '%-10s %9s %7s %5s %5s\n' program by-strace by-shim told whole
for name in "${programs[@]}"; do
    printf '%-10s %9d %7d %5d %5d\n' "$name" "${by_strace[$name]}" "${by_shim[$name]}" "${nonzero[$name]}" \
        "${exit0[$name]}"
    total=$((total + by_strace[$name] + by_shim[$name]))
done
# Every program writes a file in some run: a judge that never saw one of
# those closes fail would pass the fault it is there to catch.
for name in "${programs[@]}"; do
    [ "${written_closes[$name]}" -gt 0 ] || fail "$name: no run had the close of a file it wrote fail"
done
echo "$total calls in $((SECONDS - started)) s; $failures not handled"
[ $failures -eq 0 ]
