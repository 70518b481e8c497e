#!/bin/sh
# Checks what a user gets from an install, the way the user would meet it:
# every program on the list, and nothing else, in bin/, each one running
# from there and answering --version and --help; every man page rendering
# without a groff warning and showing in its synopsis the usage line that
# its program prints; the licence, copyright file and changelog beside them.
#
#   install_test.sh tree <cmake> <build dir> <scratch dir> <program>...
#       installs the build with `cmake --install` under a scratch prefix;
#   install_test.sh deb <cpack> <build dir> <scratch dir> <program>...
#       builds the Debian package, checks its control fields and owners,
#       its programs stripped and hardened, lintian's verdict, and unpacks
#       it.
#
# KIT_CONFIG names the configuration of a multi-config build; KIT_VERSION is
# the version the package must carry; KIT_HARDENED is 1 for a hardened build,
# whose package must then show it, and KIT_COMPILER the compiler's CMake id.
set -u
mode=$1 tool=$2 build=$3 scratch=$4
shift 4

failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

case $scratch in
"" | /) echo "install_test.sh: refusing scratch directory '$scratch'"; exit 2 ;;
esac
if ! command -v groff >/dev/null 2>&1; then
    echo "FAIL: groff is needed to render the man pages (Debian: groff-base)"
    exit 1
fi
rm -rf "$scratch"
mkdir -p "$scratch/run"
log=$scratch/log

case $mode in
tree)
    if ! "$tool" --install "$build" --prefix "$scratch/root" ${KIT_CONFIG:+--config "$KIT_CONFIG"} >"$log" 2>&1; then
        cat "$log"
        echo "FAIL: cmake --install"
        exit 1
    fi
    prefix=$scratch/root
    page_forms='.1.gz .1'
    ;;
deb)
    if ! "$tool" -G DEB --config "$build/CPackConfig.cmake" -B "$scratch" ${KIT_CONFIG:+-C "$KIT_CONFIG"} >"$log" 2>&1; then
        cat "$log"
        echo "FAIL: cpack -G DEB"
        exit 1
    fi
    count=0
    for f in "$scratch"/*.deb; do
        [ -f "$f" ] || continue
        deb=$f
        count=$((count + 1))
    done
    if [ "$count" -ne 1 ]; then
        echo "FAIL: $count packages made in $scratch, not one"
        exit 1
    fi
    field() { dpkg-deb -f "$deb" "$1"; }
    [ "$(field Package)" = famikit ] || fail "Package is '$(field Package)'"
    [ "$(field Version)" = "${KIT_VERSION:-}" ] || fail "Version is '$(field Version)', not '${KIT_VERSION:-}'"
    # The programs are linked against the C and C++ runtimes.
    case $(field Depends) in
    *libc6*libstdc++6* | *libstdc++6*libc6*) ;;
    *) fail "Depends is '$(field Depends)'" ;;
    esac
    if command -v dpkg >/dev/null 2>&1; then
        [ "$(field Architecture)" = "$(dpkg --print-architecture)" ] || fail "Architecture is '$(field Architecture)'"
    fi
    # Whoever built the package, its files belong to root once installed.
    strangers=$(dpkg-deb -c "$deb" | awk '$2 != "root/root"')
    [ -z "$strangers" ] || fail "files not owned by root: $strangers"
    dpkg-deb -x "$deb" "$scratch/root"
    prefix=$scratch/root/usr
    # What a distribution asks of its packages: stripped programs and, from
    # a hardened build, programs with read-only relocations bound at start,
    # stack protector and fortified calls, and lintian without an error or
    # a warning.
    for p in "$@"; do
        exe=$prefix/bin/$p
        [ -f "$exe" ] || continue
        readelf -SW "$exe" | grep -q '\.symtab' && fail "$p: not stripped"
        [ "${KIT_HARDENED:-0}" = 1 ] || continue
        readelf -dW "$exe" | grep -qE 'BIND_NOW|Flags:.*\bNOW\b' || fail "$p: relocations not bound at start (no BIND_NOW)"
        readelf -lW "$exe" | grep -q 'GNU_RELRO' || fail "$p: no read-only relocations (GNU_RELRO)"
        symbols=$(readelf -sW --dyn-syms "$exe")
        printf '%s\n' "$symbols" | grep -q '__stack_chk_fail' || fail "$p: built without the stack protector"
        # (clang++ fortifies fewer calls; a program may have none of them.)
        [ "${KIT_COMPILER:-}" != GNU ] || printf '%s\n' "$symbols" | grep -qE '__[a-z]+_chk\b' ||
            fail "$p: no fortified libc call"
    done
    if [ "${KIT_HARDENED:-0}" = 1 ] && command -v lintian >/dev/null 2>&1; then
        lintian --fail-on error,warning "$deb" >"$scratch/lintian.log" 2>&1 ||
            fail "lintian: $(grep -E '^[EW]: ' "$scratch/lintian.log")"
    fi
    # Debian keeps man pages compressed.
    page_forms='.1.gz'
    ;;
*)
    echo "install_test.sh: unknown mode $mode"
    exit 2
    ;;
esac

# Only the kit's programs go on the user's PATH: no test or sample tool.
expected=$(for p in "$@"; do echo "$p"; done | sort)
found=$(ls "$prefix/bin" 2>/dev/null | sort)
[ "$found" = "$expected" ] || fail "bin/ holds '$(echo $found)', not '$(echo $expected)'"

for p in "$@"; do
    exe=$prefix/bin/$p
    if [ ! -x "$exe" ]; then
        fail "$p: not installed as a program"
        continue
    fi
    # Called bare, a program prints its usage line, starting with its own
    # name, and ends with 0; it runs in an empty directory, so it has no
    # file to find by accident.
    (cd "$scratch/run" && "$exe" </dev/null >"$scratch/$p.out" 2>"$scratch/$p.err")
    status=$?
    usage=$(head -n 1 "$scratch/$p.out")
    [ "$status" -eq 0 ] || fail "$p: exit status $status without arguments"
    [ ! -s "$scratch/$p.err" ] || fail "$p: wrote to standard error: $(cat "$scratch/$p.err")"
    case $usage in
    "$p "*) ;;
    *) fail "$p: usage line '$usage' does not name the program" ;;
    esac

    # "--version" and "--help", each the only argument, are answered with
    # exit status 0: the program's name and the kit's version, or the usage
    # text of a bare call (a program with options lists them after it). With a second argument "--version" is one
    # of the program's own arguments again.
    (cd "$scratch/run" && "$exe" --version </dev/null >"$scratch/$p.version" 2>"$scratch/$p.err")
    status=$?
    [ "$status" -eq 0 ] || fail "$p --version: exit status $status"
    [ ! -s "$scratch/$p.err" ] || fail "$p --version: wrote to standard error: $(cat "$scratch/$p.err")"
    [ "$(cat "$scratch/$p.version")" = "$p (famikit) ${KIT_VERSION:-}" ] ||
        fail "$p --version printed '$(cat "$scratch/$p.version")', not '$p (famikit) ${KIT_VERSION:-}'"
    (cd "$scratch/run" && "$exe" --help </dev/null >"$scratch/$p.help" 2>"$scratch/$p.err")
    status=$?
    [ "$status" -eq 0 ] || fail "$p --help: exit status $status"
    [ ! -s "$scratch/$p.err" ] || fail "$p --help: wrote to standard error: $(cat "$scratch/$p.err")"
    head -c "$(wc -c <"$scratch/$p.out")" "$scratch/$p.help" | cmp -s - "$scratch/$p.out" ||
        fail "$p --help did not start with the usage text of a bare call:
$(cat "$scratch/$p.help")"
    (cd "$scratch/run" && "$exe" --version -o </dev/null >"$scratch/$p.version" 2>/dev/null)
    ! grep -q '(famikit)' "$scratch/$p.version" || fail "$p --version -o was answered as --version"

    page=
    for form in $page_forms; do
        if [ -f "$prefix/share/man/man1/$p$form" ]; then
            page=$prefix/share/man/man1/$p$form
            break
        fi
    done
    if [ -z "$page" ]; then
        fail "$p: no man page in share/man/man1 (looked for$(printf ' %s' $page_forms))"
        continue
    fi
    source=$scratch/$p.1
    case $page in
    *.gz) gzip -dc "$page" >"$source" || fail "$p: man page is not a gzip file" ;;
    *) cp "$page" "$source" ;;
    esac
    groff -man -ww -z "$source" 2>"$scratch/$p.warnings"
    status=$?
    [ "$status" -eq 0 ] || fail "$p: groff exit status $status"
    [ ! -s "$scratch/$p.warnings" ] || fail "$p: groff warnings:
$(cat "$scratch/$p.warnings")"

    # A line long enough for the whole synopsis, without bold or underline,
    # so that it can be compared with what the program printed.
    groff -man -Tascii -rLL=300n -P-bcou "$source" 2>/dev/null | sed 's/^ *//' >"$scratch/$p.txt"
    title=$(echo "$p" | tr '[:lower:]' '[:upper:]')
    case $(head -n 1 "$scratch/$p.txt") in
    "$title(1) "*) ;;
    *) fail "$p: page is titled '$(head -n 1 "$scratch/$p.txt" | cut -d ' ' -f 1)'" ;;
    esac
    name_line=$(sed -n '/^NAME$/{n;p;q;}' "$scratch/$p.txt")
    case $name_line in
    "$p - "*) ;;
    *) fail "$p: NAME line is '$name_line'" ;;
    esac
    synopsis=$(sed -n '/^SYNOPSIS$/,/^DESCRIPTION$/p' "$scratch/$p.txt")
    printf '%s\n' "$synopsis" | grep -Fxq -- "$usage" ||
        fail "$p: synopsis does not show the usage line '$usage':
$synopsis"
done

# The licence, Debian's copyright file and the changelog go with the programs.
docs=$prefix/share/doc/famikit
cmp -s "$docs/LICENSE" "$(dirname "$0")/../../LICENSE" || fail "share/doc/famikit/LICENSE is not the source tree's LICENSE"
head -n 1 "$docs/copyright" 2>/dev/null | grep -q '^Format: .*copyright-format/1.0/' ||
    fail "share/doc/famikit/copyright is not in Debian's machine-readable form"
grep -q '^License: Expat$' "$docs/copyright" 2>/dev/null || fail "share/doc/famikit/copyright names no Expat (MIT) licence"
if [ -f "$docs/changelog.gz" ]; then
    gzip -dc "$docs/changelog.gz" | head -n 1 | grep -q "^famikit (${KIT_VERSION:-}) " ||
        fail "share/doc/famikit/changelog.gz does not start with version ${KIT_VERSION:-}"
elif [ "$mode" = deb ] || [ ! -f "$docs/changelog" ]; then
    fail "no changelog.gz in share/doc/famikit"
fi

if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed"
    exit 1
fi
echo "checked $# programs and their man pages in $prefix"
