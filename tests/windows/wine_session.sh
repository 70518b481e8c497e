#!/bin/sh
# One Wine session for a whole test run. Wine ends a prefix's session (its
# services and devices) shortly after the last of its programs exits, and
# boots it again for the next one; a program started while the session
# goes down or comes up waits for seconds and may fail with no output.
# Test discovery runs the tests' .exe files at the end of a first build, so
# the first tests would start into that window. Here the prefix's server is
# ended, started again to stay, and its session booted once before any
# test; `stop` ends it after the last.
#
#   wine_session.sh start|stop <wineserver> <command that runs an .exe>...
set -u
action=$1 wineserver=$2
shift 2
prefix=
for arg in "$@"; do
    case $arg in WINEPREFIX=*) prefix=${arg#WINEPREFIX=} ;; esac
done
[ -n "$prefix" ] || { echo "wine_session.sh: no WINEPREFIX in the command: $*"; exit 2; }
WINEPREFIX=$prefix
export WINEPREFIX

# Ends the prefix's server, its session with it, and waits until it has.
stop_server() {
    "$wineserver" -k 2>/dev/null
    "$wineserver" -w
}

case $action in
start)
    # Whatever server the prefix has (the build's test discovery, an
    # earlier run) ends first.
    stop_server
    # The server and the session's programs stay: none may hold the test's
    # output open, or the test would not end.
    "$wineserver" -p </dev/null >/dev/null 2>&1 || { echo "wine_session.sh: the Wine server did not start"; exit 1; }
    log=$(mktemp)
    "$@" cmd /c exit 0 </dev/null >"$log" 2>&1
    status=$?
    if [ "$status" -ne 0 ]; then
        echo "wine_session.sh: the Wine session did not boot (exit status $status):"
        cat "$log"
        rm -f "$log"
        exit 1
    fi
    rm -f "$log"
    echo "Wine session of $prefix up"
    ;;
stop)
    stop_server
    echo "Wine session of $prefix ended"
    ;;
*)
    echo "wine_session.sh: start or stop, not '$action'"
    exit 2
    ;;
esac
