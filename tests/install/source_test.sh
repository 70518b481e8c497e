#!/bin/sh
# Checks the source archive as a packager meets it: made by
# `cpack --config <build dir>/CPackSourceConfig.cmake`, it holds the files
# that git does not ignore (when the tree is a git checkout) and no build
# directory or version control; unpacked elsewhere, it builds and passes
# its tests.
#
#   source_test.sh <build dir> <scratch dir>
set -u
build=$1 scratch=$2
root=$(cd "$(dirname "$0")/../.." && pwd)
case $scratch in
"" | /) echo "source_test.sh: refusing scratch directory '$scratch'"; exit 2 ;;
esac
rm -rf "$scratch"
mkdir -p "$scratch"

if ! cpack --config "$build/CPackSourceConfig.cmake" -B "$scratch" >"$scratch/cpack.log" 2>&1; then
    cat "$scratch/cpack.log"
    echo "FAIL: cpack of the source archive"
    exit 1
fi
set -- "$scratch"/famikit-*.tar.gz
[ $# -eq 1 ] && [ -f "$1" ] || { echo "FAIL: not one famikit-VERSION.tar.gz made:" "$@"; exit 1; }
archive=$1
name=$(basename "$archive" .tar.gz)

tar -tzf "$archive" | grep -v '/$' | sort >"$scratch/archived"
if grep -vq "^$name/" "$scratch/archived"; then
    echo "FAIL: files outside $name/:"
    grep -v "^$name/" "$scratch/archived"
    exit 1
fi
if grep -Eq "^$name/(build/|\.git)" "$scratch/archived"; then
    echo "FAIL: the archive holds a build directory or version control:"
    grep -E "^$name/(build/|\.git)" "$scratch/archived" | head
    exit 1
fi
if git -C "$root" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    # Version control's own files aside, exactly the files git does not
    # ignore: the tracked ones and any new one not yet added.
    git -C "$root" ls-files --cached --others --exclude-standard | grep -v '^\.git' | sort -u |
        while IFS= read -r f; do [ -f "$root/$f" ] && echo "$name/$f"; done >"$scratch/tracked"
    if ! diff "$scratch/tracked" "$scratch/archived" >"$scratch/diff"; then
        echo "FAIL: the archive differs from the tree's files (< tree only, > archived only):"
        cat "$scratch/diff"
        exit 1
    fi
fi

tar -xzf "$archive" -C "$scratch"
if ! (cd "$scratch/$name" && cmake --workflow --preset test) >"$scratch/build.log" 2>&1; then
    tail -n 60 "$scratch/build.log"
    echo "FAIL: the unpacked archive did not build and pass its tests"
    exit 1
fi
echo "$name.tar.gz: $(wc -l <"$scratch/archived") files; builds and passes its tests"
