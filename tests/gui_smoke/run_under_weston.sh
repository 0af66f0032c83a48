#!/bin/sh
# Runs a command as a client of a Weston of its own: a runtime folder of mode 700, a socket of
# its own. Exits 77 (skipped) when Weston is missing or does not start here, else with the
# command's status; Weston is ended in every case. Every wait is bounded.
#   run_under_weston.sh <command...>
#       A headless Weston at 1920x1080; the command sees nothing of X.
#   run_under_weston.sh --kiosk <command...>
#       Weston's kiosk shell at 1280x800 on Weston's X backend, in the X server of DISPLAY (the
#       kiosk shell needs the seat that backend gives, the headless one has none and shows
#       nothing), with its debug protocol (kiosk.sh reads the scene graph through it). The
#       command keeps DISPLAY, for xdotool to type into Weston's window; the program it starts
#       is to be kept off X (kiosk.sh's start_program).
#   run_under_weston.sh --desktop <command...>
#       The same with Weston's desktop shell, whose windows have the title bars Qt draws and a
#       person presses.
# The command finds the runtime folder and the socket in XDG_RUNTIME_DIR and WAYLAND_DISPLAY.
. "$(dirname "$0")/weston_socket.sh"
on_x=false
shell=
case "${1:-}" in
--kiosk) shell=kiosk-shell.so ;;
--desktop) shell=desktop-shell.so ;;
esac
if [ -n "$shell" ]; then
    on_x=true
    shift
fi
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
if $on_x; then
    [ -n "${DISPLAY:-}" ] || skip "no X server for Weston's X backend"
    XDG_RUNTIME_DIR=$runtime timeout 900 weston --backend=x11-backend.so --use-pixman --debug \
        --shell="$shell" --socket="$socket" --width=1280 --height=800 --idle-time=0 \
        >"$runtime/weston.log" 2>&1 &
else
    XDG_RUNTIME_DIR=$runtime timeout 1800 weston --backend=headless-backend.so \
        --socket="$socket" --width=1920 --height=1080 --idle-time=0 >"$runtime/weston.log" 2>&1 &
fi
weston=$!
wait_for_weston_socket "$runtime" "$socket" "$weston"
if $on_x; then
    env -u MALVOREN_HEADLESS -u QT_SCALE_FACTOR -u QT_SCREEN_SCALE_FACTORS \
        XDG_RUNTIME_DIR="$runtime" WAYLAND_DISPLAY="$socket" "$@"
else
    env -u DISPLAY -u MALVOREN_HEADLESS -u QT_SCALE_FACTOR -u QT_SCREEN_SCALE_FACTORS \
        XDG_RUNTIME_DIR="$runtime" WAYLAND_DISPLAY="$socket" QT_QPA_PLATFORM=wayland "$@"
fi
status=$?
cleanup
exit "$status"
