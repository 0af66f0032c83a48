#!/bin/sh
# The real program under Weston's kiosk shell, which shows every window full screen, one at a
# time: the start-up notice must be on top of the main window, not behind it. Then About (F2)
# and a click on the main window, after which the kiosk shell may stack About below the main
# window: no window of ours may be left blocking the main window there, so Ctrl+Q still quits
# (status 0). Run on an X server (xvfb-run): Weston's X backend gives the kiosk shell the seat it
# needs to show windows at all (its headless backend has none, and shows nothing), and xdotool
# types and clicks into Weston's window on it. Weston's debug scene graph says the order of the
# views; screenshots are left in <rendered-folder>/kiosk-notice.png and kiosk-about.png.
#   kiosk_notice_test.sh <program> <rendered-folder>
# Exits 77 (skipped) when Weston, its X backend or its tools are missing or Weston does not
# start here. Every wait is bounded.
. "$(dirname "$0")/weston_socket.sh"
program=$1
rendered=$2
runtime=$(mktemp -d) || exit 1
chmod 700 "$runtime"
home=$(mktemp -d) || exit 1
socket=malvoren-kiosk-$$
cleanup() {
    for pid in ${tool:-} ${weston:-}; do
        kill "$pid" 2>/dev/null
        wait "$pid" 2>/dev/null
    done
    rm -rf "$runtime" "$home"
}
skip() {
    echo "$1: not run"
    [ -f "$runtime/weston.log" ] && tail -n 20 "$runtime/weston.log"
    cleanup
    exit 77
}
fail() {
    echo "FAILED: $1"
    [ -f "$runtime/scene" ] && cat "$runtime/scene"
    [ -f "$home/said" ] && cat "$home/said"
    cleanup
    exit 1
}
for needed in weston weston-debug weston-screenshooter xdotool; do
    command -v "$needed" >/dev/null 2>&1 || skip "$needed is missing (scripts/install-deps.sh)"
done
[ -n "${DISPLAY:-}" ] || skip "no X server for Weston's X backend"
XDG_RUNTIME_DIR=$runtime timeout 300 weston --backend=x11-backend.so --use-pixman --debug \
    --shell=kiosk-shell.so --socket="$socket" --width=1280 --height=800 --idle-time=0 \
    >"$runtime/weston.log" 2>&1 &
weston=$!
wait_for_weston_socket "$runtime" "$socket" "$weston"

# A settings file, so that no first-start box comes; the start-up notice still does.
mkdir -p "$home/cfg/Malvoren Tool" "$home/app"
: >"$home/cfg/Malvoren Tool/Config.ini"
env -u DISPLAY -u MALVOREN_HEADLESS -u MALVOREN_SCREEN -u QT_SCALE_FACTOR \
    XDG_RUNTIME_DIR="$runtime" WAYLAND_DISPLAY="$socket" QT_QPA_PLATFORM=wayland \
    XDG_CONFIG_HOME="$home/cfg" XDG_DATA_HOME="$home/data" MALVOREN_APP_DIR="$home/app" \
    MALVOREN_OFFLINE=1 "$program" >"$home/said" 2>&1 &
tool=$!

# The program's top-level views, top first (the scene graph lists the layers and the views in
# each from the top), one line each: "<layer> <width>x<height>".
views() {
    # weston-debug adds to its file.
    rm -f "$runtime/scene"
    XDG_RUNTIME_DIR=$runtime WAYLAND_DISPLAY=$socket timeout 10 \
        weston-debug -o "$runtime/scene" scene-graph >/dev/null 2>&1 || return
    awk -v pid="$tool" '
        /^Layer / { layer = $2 }
        /role xdg_toplevel/ && index($0, "PID " pid ",") { view = 1; next }
        view && /position:/ {
            gsub(/[(),]/, " ")
            print layer, ($5 - $2) "x" ($6 - $3)
            view = 0
        }' "$runtime/scene"
}

# Both windows on the screen: the main window full screen, the notice at its own size.
full=1280x800
tries=0
until [ "$(views | wc -l)" -ge 2 ]; do
    kill -0 "$tool" 2>/dev/null || fail "the program ended"
    tries=$((tries + 1))
    [ "$tries" -gt 600 ] && fail "the program's two windows were not on the screen within 60 s"
    sleep 0.1
done
# The kiosk shell may still be stacking the second window: the order it settles on, once two
# reads a tenth of a second apart agree and the notice is on top (a minute at most; past it,
# the checks below say what stood).
views >"$runtime/order"
tries=0
while [ "$tries" -lt 600 ]; do
    sleep 0.1
    views >"$runtime/again"
    if cmp -s "$runtime/order" "$runtime/again" &&
        [ "$(sed -n '1s/^[^ ]* //p' "$runtime/order")" != "$full" ]; then
        break
    fi
    mv "$runtime/again" "$runtime/order"
    tries=$((tries + 1))
done
echo "views, top first (layer size):"
cat "$runtime/order"
(cd "$runtime" && XDG_RUNTIME_DIR=$runtime WAYLAND_DISPLAY=$socket timeout 10 \
    weston-screenshooter >/dev/null 2>&1) &&
    mkdir -p "$rendered" && mv "$runtime"/wayland-screenshot-*.png "$rendered/kiosk-notice.png"

top=$(sed -n 1p "$runtime/order")
below=$(sed -n 2p "$runtime/order")
# The notice on top, at its own size; the main window right under it, in the same layer (the
# kiosk shell keeps the windows it does not show in a layer of their own, below).
[ "${top#* }" != "$full" ] || fail "the top window is the full-screen main window"
[ "${below#* }" = "$full" ] || fail "the window under the notice is not the main window"
[ "${top% *}" = "${below% *}" ] || fail "the main window is in another layer than the notice"
kill -0 "$tool" 2>/dev/null || fail "the program ended"
echo "the notice is over the main window"

# Weston's window on the X server, into which xdotool types and clicks as a user would.
output=$(xdotool search --class 'Weston Compositor' 2>/dev/null | head -n 1)
[ -n "$output" ] || fail "no window of Weston's on the X server"
screenshot() {
    (cd "$runtime" && XDG_RUNTIME_DIR=$runtime WAYLAND_DISPLAY=$socket timeout 10 \
        weston-screenshooter >/dev/null 2>&1) &&
        mkdir -p "$rendered" && mv "$runtime"/wayland-screenshot-*.png "$rendered/$1"
}
# F2 in the notice, which has the keyboard: the menu bar's commands reach the main window from
# any window of ours.
xdotool mousemove --window "$output" 640 400 key F2
tries=0
until [ "$(views | wc -l)" -ge 3 ]; do
    kill -0 "$tool" 2>/dev/null || fail "the program ended"
    tries=$((tries + 1))
    [ "$tries" -gt 300 ] && fail "About was not on the screen within 30 s of F2"
    sleep 0.1
done
# A click on the main window beside the two smaller windows (the kiosk shell centres them), then
# the quit command to the window that the click gave the keyboard.
xdotool mousemove --window "$output" 20 780 click 1
sleep 0.5
views >"$runtime/order"
echo "views after the click on the main window, top first (layer size):"
cat "$runtime/order"
screenshot kiosk-about.png
xdotool key ctrl+q
# The quit ends the program within seconds; a main window that About still blocks never hears it.
tries=0
while kill -0 "$tool" 2>/dev/null; do
    tries=$((tries + 1))
    [ "$tries" -gt 300 ] && fail "Ctrl+Q did not end the program within 30 s: About blocks the main window"
    sleep 0.1
done
wait "$tool"
status=$?
tool=
[ "$status" -eq 0 ] || fail "the program ended with status $status after Ctrl+Q"
echo "after About and a click on the main window, Ctrl+Q ended the program with status 0"
cleanup
exit 0
