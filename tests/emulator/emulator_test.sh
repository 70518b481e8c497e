#!/bin/sh
# Runs one of this folder's Node scripts, skipped (77) where Node is
# missing, unless KIT_EMULATOR_REQUIRED=1 makes that a failure.
if ! command -v node >/dev/null 2>&1; then
    if [ "${KIT_EMULATOR_REQUIRED:-}" = 1 ]; then
        echo "missing node: failed"
        exit 1
    fi
    echo "missing node: skipped"
    exit 77
fi
exec node "$@"
