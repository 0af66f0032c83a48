#!/bin/sh
# The real program under Weston's kiosk shell, which shows a window without an owner full screen
# and a window with one at its own size, centred: each window that stops the work until it is
# answered or closed, opened as a user opens it, must lie whole on the output, and a click on the
# main window must not leave the main window blocked by a window no one sees.
#   - Settings (F8) and Check for Update (the "?" menu): whole on the output; Ctrl+Q then ends
#     the program with status 0.
#   - The translation editor (the "?" menu) and the input file dialog ("..." beside Input XML):
#     whole on the output; after a click on the main window beside it, it is on top again, and
#     for the file dialog Escape cancels it (it has the keyboard); Ctrl+Q then ends the program
#     with status 0.
# Run on an X server (xvfb-run): Weston's X backend gives the kiosk shell the seat it needs, and
# xdotool types and clicks into Weston's window. Weston's debug scene graph says where the views
# are; screenshots are left in <rendered-folder>/kiosk-<window>.png.
#   kiosk_modal_test.sh <program> <rendered-folder>
# Exits 77 (skipped) when Weston, its X backend or its tools are missing or Weston does not start
# here. Every wait is for a state, and bounded.
. "$(dirname "$0")/weston_socket.sh"
program=$1
rendered=$2
runtime=$(mktemp -d) || exit 1
chmod 700 "$runtime"
home=$(mktemp -d) || exit 1
socket=malvoren-kiosk-modal-$$
tool=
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
    echo "FAILED ($case): $1"
    screenshot "kiosk-failed-$case.png"
    [ -f "$runtime/scene" ] && cat "$runtime/scene"
    [ -f "$home/said" ] && cat "$home/said"
    cleanup
    exit 1
}
for needed in weston weston-debug weston-screenshooter xdotool; do
    command -v "$needed" >/dev/null 2>&1 || skip "$needed is missing (scripts/install-deps.sh)"
done
[ -n "${DISPLAY:-}" ] || skip "no X server for Weston's X backend"
XDG_RUNTIME_DIR=$runtime timeout 600 weston --backend=x11-backend.so --use-pixman --debug \
    --shell=kiosk-shell.so --socket="$socket" --width=1280 --height=800 --idle-time=0 \
    >"$runtime/weston.log" 2>&1 &
weston=$!
wait_for_weston_socket "$runtime" "$socket" "$weston"
output=

# The program's top-level views, top first (the scene graph lists the layers and the views in
# each from the top; the kiosk shell keeps the windows it does not show in a layer below), one
# line each: "<left> <top> <right> <bottom> <title>".
views() {
    # weston-debug adds to its file.
    rm -f "$runtime/scene"
    XDG_RUNTIME_DIR=$runtime WAYLAND_DISPLAY=$socket timeout 10 \
        weston-debug -o "$runtime/scene" scene-graph >/dev/null 2>&1 || return
    awk -v pid="$tool" '
        /role xdg_toplevel/ && index($0, "PID " pid ",") {
            title = $0
            sub(/.*top-level window \047/, "", title)
            sub(/\047 of .*/, "", title)
            view = 1
            next
        }
        view && /position:/ {
            gsub(/[(),]/, " ")
            print $2, $3, $5, $6, title
            view = 0
        }' "$runtime/scene"
}
screenshot() {
    (cd "$runtime" && XDG_RUNTIME_DIR=$runtime WAYLAND_DISPLAY=$socket timeout 10 \
        weston-screenshooter >/dev/null 2>&1) &&
        mkdir -p "$rendered" && mv "$runtime"/wayland-screenshot-*.png "$rendered/$1"
}
# wait_views <count> <what>: until the program has exactly that many views on the screen.
wait_views() {
    tries=0
    until [ "$(views | wc -l)" -eq "$1" ]; do
        kill -0 "$tool" 2>/dev/null || fail "the program ended"
        tries=$((tries + 1))
        [ "$tries" -gt 600 ] && fail "$2 (within 60 s)"
        sleep 0.1
    done
}
# wait_top <title> <what>: until the top view is the window titled <title>, read twice alike.
wait_top() {
    tries=0
    while :; do
        views >"$runtime/order"
        if [ "$(sed -n '1s/^[^ ]* [^ ]* [^ ]* [^ ]* //p' "$runtime/order")" = "$1" ]; then
            sleep 0.1
            views >"$runtime/again"
            cmp -s "$runtime/order" "$runtime/again" && return
        fi
        kill -0 "$tool" 2>/dev/null || fail "the program ended"
        tries=$((tries + 1))
        [ "$tries" -gt 300 ] && fail "$2 (within 30 s)"
        sleep 0.1
    done
}
# fits <view line>: the view lies whole on the 1280x800 output.
fits() {
    echo "$1" | awk '{ exit !($1 >= 0 && $2 >= 0 && $3 <= 1280 && $4 <= 800) }'
}
# Ctrl+Q ends the program with status 0.
quits() {
    xdotool key ctrl+q
    tries=0
    while kill -0 "$tool" 2>/dev/null; do
        tries=$((tries + 1))
        [ "$tries" -gt 300 ] && fail "Ctrl+Q did not end the program within 30 s: $1"
        sleep 0.1
    done
    wait "$tool"
    status=$?
    tool=
    [ "$status" -eq 0 ] || fail "the program ended with status $status after Ctrl+Q"
}

# start: the program with fresh settings, its start-up notice answered (Return) so that the
# main window is alone on the screen.
start() {
    rm -rf "$home/cfg" "$home/data" "$home/app"
    mkdir -p "$home/cfg/Malvoren Tool" "$home/app"
    : >"$home/cfg/Malvoren Tool/Config.ini"
    # An update address where nothing listens: the check fails at once.
    env -u DISPLAY -u MALVOREN_HEADLESS -u MALVOREN_SCREEN -u QT_SCALE_FACTOR \
        XDG_RUNTIME_DIR="$runtime" WAYLAND_DISPLAY="$socket" QT_QPA_PLATFORM=wayland \
        XDG_CONFIG_HOME="$home/cfg" XDG_DATA_HOME="$home/data" MALVOREN_APP_DIR="$home/app" \
        MALVOREN_UPDATE_URL=http://127.0.0.1:9 "$program" >"$home/said" 2>&1 &
    tool=$!
    wait_views 2 "the main window and the start-up notice were not on the screen"
    # The notice is over the main window, at its own size, when it has the keyboard.
    tries=0
    until [ "$(views | sed -n '1s/ .*//p')" != 0 ]; do
        kill -0 "$tool" 2>/dev/null || fail "the program ended"
        tries=$((tries + 1))
        [ "$tries" -gt 300 ] && fail "the start-up notice was not over the main window (30 s)"
        sleep 0.1
    done
    if [ -z "$output" ]; then
        output=$(xdotool search --class 'Weston Compositor' 2>/dev/null | head -n 1)
        [ -n "$output" ] || fail "no window of Weston's on the X server"
    fi
    xdotool mousemove --window "$output" 640 400 key Return
    wait_views 1 "the start-up notice did not close at Return"
    # The keyboard to the main window, as a user's click on it gives it.
    xdotool mousemove --window "$output" 1 799 click 1
}

# opened <title>: the window titled <title> is on the screen, on top and whole on the output.
opened() {
    wait_views 2 "$1 did not open"
    wait_top "$1" "$1 was not over the main window"
    echo "$1 open, top first (left top right bottom title):"
    cat "$runtime/order"
    fits "$(sed -n 1p "$runtime/order")" || fail "$1 lies partly off the output"
}

# again <title>: after a click on the main window, the window titled <title> is on top again,
# still whole on the output.
again() {
    # The main window's bottom left corner, beside the window when it is smaller.
    xdotool mousemove --window "$output" 1 799 click 1
    wait_top "$1" "$1 was not brought back over the main window"
    echo "after a click on the main window, top first (left top right bottom title):"
    cat "$runtime/order"
    fits "$(sed -n 1p "$runtime/order")" || fail "$1 lies partly off the output"
}

# Where the controls are: the main window, of fixed size, has its menu bar and content (560
# pixels wide) centred on the full-screen surface that the kiosk shell gives it, its top left at
# (360, 202) on the output.
# The menu bar's "?" menu, then its item at height $1 on the output (Translate the first at 232,
# Check for Update under it at 254), clicked as a user does.
help_item() {
    xdotool mousemove --window "$output" 462 210 click 1
    tries=0
    until views >/dev/null && grep -q "role xdg_popup, PID $tool," "$runtime/scene"; do
        kill -0 "$tool" 2>/dev/null || fail "the program ended"
        tries=$((tries + 1))
        [ "$tries" -gt 300 ] && fail "the \"?\" menu did not open (within 30 s)"
        sleep 0.1
    done
    xdotool mousemove --window "$output" 520 "$1" click 1
}

case=settings
start
xdotool key F8
opened "Settings"
screenshot kiosk-settings.png
quits "Settings blocks the main window"
echo "Settings fits the output, and Ctrl+Q quits"

case=update
start
help_item 254
opened "Check for update"
screenshot kiosk-update.png
quits "Check for Update blocks the main window"
echo "Check for Update fits the output, and Ctrl+Q quits"

case=translate
start
help_item 232
opened "Translate"
again "Translate"
screenshot kiosk-translate.png
quits "the translation editor blocks the main window"
echo "the translation editor fits the output and comes back at a click on the main window;" \
    "Ctrl+Q quits"

case=file
start
# "..." beside Input XML.
xdotool mousemove --window "$output" 859 358 click 1
opened "Select an XML Skin file"
again "Select an XML Skin file"
screenshot kiosk-file.png
xdotool key Escape
wait_views 1 "Escape did not cancel the file dialog"
# The keyboard back to the main window, as a user's click gives it.
xdotool mousemove --window "$output" 1 799 click 1
quits "the file dialog's end left the main window blocked"
echo "the file dialog fits the output and comes back at a click on the main window; Escape" \
    "cancels it, and Ctrl+Q quits"
cleanup
exit 0
