#!/bin/sh
# Starts or stops the Wine prefix that the Windows cases run in.
# Usage: wine-prefix.sh start|stop WINESERVER WINELOADER PREFIX SETARCH
set -eu
action=$1 server=$2 loader=$3 setarch=$5
WINEPREFIX=$4
WINEDEBUG=-all
WINEDLLOVERRIDES=mscoree,mshtml=
export WINEPREFIX WINEDEBUG WINEDLLOVERRIDES

case $action in
start)
    mkdir -p "$WINEPREFIX"
    # A server left by an earlier run may be on its way out and would take
    # the first cases with it: end it and wait, then start one that stays.
    # Every stream on /dev/null: what Wine leaves running must hold none of
    # the test runner's pipes.
    "$server" -k </dev/null >/dev/null 2>&1 || true
    "$server" -w </dev/null >/dev/null 2>&1
    "$server" -p </dev/null >/dev/null 2>&1
    "$setarch" x86_64 -R "$loader" wineboot --init </dev/null >/dev/null 2>&1
    ;;
stop)
    "$server" -k </dev/null >/dev/null 2>&1 || true
    "$server" -w </dev/null >/dev/null 2>&1
    ;;
*)
    echo "usage: $0 start|stop WINESERVER WINELOADER PREFIX SETARCH" >&2
    exit 2
    ;;
esac
