#!/bin/sh
# Runs "$@" on this X server (xvfb-run's) under openbox, a real window manager: the windows the
# command shows get frames, are placed, stacked and given the keyboard by it, as on a user's
# desktop. The command starts once openbox manages the screen (it has named itself on the root
# window, _NET_SUPPORTING_WM_CHECK). Exits 77 (skipped) when openbox or xprop is missing, else
# with the command's status; openbox is ended in every case. Every wait is bounded.
#   run_under_openbox.sh <command...>
home=$(mktemp -d) || exit 1
cleanup() {
    if [ -n "${manager:-}" ]; then
        kill "$manager" 2>/dev/null
        wait "$manager" 2>/dev/null
    fi
    rm -rf "$home"
}
skip() {
    echo "$1: not run"
    cleanup
    exit 77
}
for needed in openbox xprop; do
    command -v "$needed" >/dev/null 2>&1 || skip "$needed is missing (scripts/install-deps.sh)"
done
[ -n "${DISPLAY:-}" ] || skip "no X server"
managing() {
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"
}
# A home of its own: openbox reads the system's configuration and writes nothing of the user's.
HOME=$home XDG_CONFIG_HOME=$home/config XDG_CACHE_HOME=$home/cache openbox --sm-disable \
    >"$home/openbox.log" 2>&1 &
manager=$!
# Every tenth of a second, for at most two minutes.
tries=0
while ! managing; do
    tries=$((tries + 1))
    if [ "$tries" -ge 1200 ] || ! kill -0 "$manager" 2>/dev/null; then
        echo "FAILED: openbox did not take the screen"
        cat "$home/openbox.log"
        cleanup
        exit 1
    fi
    sleep 0.1
done
"$@"
status=$?
cleanup
exit "$status"
