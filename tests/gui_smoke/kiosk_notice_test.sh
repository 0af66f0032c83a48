#!/bin/sh
# The real program under Weston's kiosk shell, which shows every window full screen, one at a
# time: the start-up notice must be on top of the main window, not behind it. Run on an X
# server (xvfb-run): Weston's X backend gives the kiosk shell the seat it needs to show windows
# at all (its headless backend has none, and shows nothing). Weston's debug scene graph says the
# order of the views; a screenshot is left in <rendered-folder>/kiosk-notice.png to look at.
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
for needed in weston weston-debug weston-screenshooter; do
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
cleanup
exit 0
