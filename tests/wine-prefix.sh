#!/bin/sh
# Starts or stops the Wine prefix that the Windows cases run in.
# Usage: wine-prefix.sh start|stop WINESERVER WINELOADER PREFIX
set -eu
action=$1 server=$2 loader=$3
WINEPREFIX=$4
WINEDEBUG=-all
WINEDLLOVERRIDES=mscoree,mshtml=
export WINEPREFIX WINEDEBUG WINEDLLOVERRIDES

case $action in
start)
    mkdir -p "$WINEPREFIX"
    # Every stream on /dev/null: what Wine leaves running must hold none of
    # the test runner's pipes.
    "$server" -p </dev/null >/dev/null 2>&1
    "$loader" wineboot --init </dev/null >/dev/null 2>&1
    ;;
stop)
    "$server" -k </dev/null >/dev/null 2>&1 || true
    ;;
*)
    echo "usage: $0 start|stop WINESERVER WINELOADER PREFIX" >&2
    exit 2
    ;;
esac
