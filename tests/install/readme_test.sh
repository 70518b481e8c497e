#!/bin/sh
# The README as a newcomer meets it: its first screen (24 lines) says what
# the kit is for before the two commands that work on a fresh clone, the
# demo and the tests, and leaves CI to the contributors' section, which
# names every step of .ci/run. Every workflow it tells to run is one of the
# presets.
#
#   readme_test.sh <cmake> <source dir>
set -u
cmake=$1 source=$2
readme=$source/README.md
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

screen=$(head -n 24 "$readme")
for command in "cmake --workflow --preset demo" "cmake --workflow --preset test"; do
    printf '%s\n' "$screen" | grep -Fq -- "$command" || fail "the first screen lacks '$command'"
done
printf '%s\n' "$screen" | grep -Fq ".ci/run" && fail "the first screen speaks of .ci/run"
# Under the title, words come first, not a command.
first=$(printf '%s\n' "$screen" | sed -n '2,$p' | grep -m 1 -v '^$')
case $first in
'```'* | '    '* | '$ '*) fail "under the title comes '$first', not what the kit is for" ;;
esac

presets=$(cd "$source" && "$cmake" --list-presets=workflow | sed -n 's/^ *"\(.*\)"$/\1/p')
[ -n "$presets" ] || fail "cmake --list-presets=workflow listed none"
for preset in $(grep -o 'cmake --workflow --preset [A-Za-z0-9_-]*' "$readme" | sed 's/.* //' | sort -u); do
    printf '%s\n' "$presets" | grep -Fxq "$preset" || fail "the README runs the workflow '$preset', which is no preset"
done

contributing=$(sed -n '/^## Contributing$/,/^## /p' "$readme")
if [ -z "$contributing" ]; then
    fail "no section '## Contributing'"
else
    steps=$(sed -n '/^steps=($/,/^)$/p' "$source/.ci/run" | sed -n 's/^ *\([a-z_0-9]*\)$/\1/p')
    [ -n "$steps" ] || fail "no steps=( ... ) list in .ci/run"
    for step in $steps; do
        printf '%s\n' "$contributing" | grep -Fq "\`$step\`" || fail "the contributors' section does not name the CI step '$step'"
    done
fi

if [ "$failures" -ne 0 ]; then
    echo "$failures failure(s)"
    exit 1
fi
echo "README's first screen and contributors' section checked"
