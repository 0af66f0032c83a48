#!/bin/sh
# Runs "$@" as a client of a headless Weston of its own: a runtime folder of mode 700, a socket
# of its own, nothing of X. Exits 77 (skipped) when Weston is missing or does not start here,
# else with the command's status; Weston is ended in every case. Every wait is bounded.
. "$(dirname "$0")/weston_socket.sh"
runtime=$(mktemp -d) || exit 1
chmod 700 "$runtime"
socket=malvoren-weston-$$
cleanup() {
    if [ -n "${weston:-}" ]; then
        kill "$weston" 2>/dev/null
        wait "$weston" 2>/dev/null
    fi
    rm -rf "$runtime"
}
skip() {
    echo "$1: not run"
    [ -f "$runtime/weston.log" ] && tail -n 20 "$runtime/weston.log"
    cleanup
    exit 77
}
command -v weston >/dev/null 2>&1 || skip "weston is missing (scripts/install-deps.sh)"
XDG_RUNTIME_DIR=$runtime timeout 1800 weston --backend=headless-backend.so --socket="$socket" \
    --width=1920 --height=1080 --idle-time=0 >"$runtime/weston.log" 2>&1 &
weston=$!
wait_for_weston_socket "$runtime" "$socket" "$weston"
env -u DISPLAY -u MALVOREN_HEADLESS -u QT_SCALE_FACTOR -u QT_SCREEN_SCALE_FACTORS \
    XDG_RUNTIME_DIR="$runtime" WAYLAND_DISPLAY="$socket" QT_QPA_PLATFORM=wayland "$@"
status=$?
cleanup
exit "$status"
