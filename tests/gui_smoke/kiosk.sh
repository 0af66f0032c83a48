# Sourced by the scripts that drive the real program under Weston's kiosk shell, which
# run_under_weston.sh --kiosk starts (its runtime folder and socket in XDG_RUNTIME_DIR and
# WAYLAND_DISPLAY). The script sets `program` and `rendered` (the folder for screenshots), and
# `case` names what it is checking for the failure line. Every wait is for a state, and bounded.
. "$(dirname "$0")/smoke_harness.sh"
runtime=$XDG_RUNTIME_DIR
socket=$WAYLAND_DISPLAY
output=
case=start
# The end: a log of the protocol may run to thousands of lines.
said_lines=300
on_fail() {
    screenshot "kiosk-failed-$case.png"
    [ -f "$runtime/scene" ] && cat "$runtime/scene"
}
need weston-debug weston-screenshooter xdotool

# The output's size, as run_under_weston.sh --kiosk gives it.
output_width=1280
output_height=800
full=${output_width}x$output_height

# The program's top-level views, top first (the scene graph lists the layers and the views in
# each from the top; the kiosk shell keeps the windows it does not show in a layer below), one
# line each: "<layer> <surface id> <left> <top> <right> <bottom> <title>".
views() {
    # weston-debug adds to its file.
    rm -f "$runtime/scene"
    timeout 10 weston-debug -o "$runtime/scene" scene-graph >/dev/null 2>&1 || return
    awk -v pid="$tool" '
        /^Layer / { layer = $2 }
        /role xdg_toplevel/ && index($0, "PID " pid ",") {
            surface = $0
            sub(/.*surface ID /, "", surface)
            sub(/,.*/, "", surface)
            title = $0
            sub(/.*top-level window \047/, "", title)
            sub(/\047 of .*/, "", title)
            view = 1
            next
        }
        view && /position:/ {
            gsub(/[(),]/, " ")
            print layer, surface, $2, $3, $5, $6, title
            view = 0
        }' "$runtime/scene"
}
# The title of a view line, its surface and its size ("<width>x<height>").
title_of() {
    echo "$1" | sed 's/^[^ ]* [^ ]* [^ ]* [^ ]* [^ ]* [^ ]* //'
}
surface_of() {
    echo "$1" | awk '{ print $2 }'
}
size_of() {
    echo "$1" | awk '{ print ($5 - $3) "x" ($6 - $4) }'
}
# fits <view line>: the view lies whole on the output.
fits() {
    echo "$1" | awk -v w="$output_width" -v h="$output_height" \
        '{ exit !($3 >= 0 && $4 >= 0 && $5 <= w && $6 <= h) }'
}
screenshot() {
    (cd "$runtime" && timeout 10 weston-screenshooter >/dev/null 2>&1) &&
        mkdir -p "$rendered" && mv "$runtime"/wayland-screenshot-*.png "$rendered/$1"
}
# alive: fails the case when the program has ended.
alive() {
    kill -0 "$tool" 2>/dev/null || fail "the program ended"
}
# await_alive <what> <command...>: runs the command until it succeeds, every tenth of a second,
# while the program lives; fails the case with <what> after 60 s. Call it in the script's own
# shell, not in a command substitution, where a failure would end only that subshell.
await_alive() {
    what=$1
    shift
    tries=0
    until "$@"; do
        alive
        tries=$((tries + 1))
        [ "$tries" -gt 600 ] && fail "$what (within 60 s)"
        sleep 0.1
    done
}
# wait_views <count> <what>: until the program has exactly that many views on the screen.
views_counted() {
    [ "$(views | wc -l)" -eq "$1" ]
}
wait_views() {
    await_alive "$2" views_counted "$1"
}
# settled [<title>]: until two reads of the views a tenth of a second apart agree (the kiosk
# shell may still be stacking), and the top one is titled <title> when one is given; the views
# are left in $runtime/order. Returns 1 after 30 s.
settled() {
    tries=0
    while :; do
        views >"$runtime/order"
        if [ -z "${1:-}" ] || [ "$(title_of "$(sed -n 1p "$runtime/order")")" = "$1" ]; then
            sleep 0.1
            views >"$runtime/again"
            cmp -s "$runtime/order" "$runtime/again" && return 0
        fi
        alive
        tries=$((tries + 1))
        [ "$tries" -gt 300 ] && return 1
        sleep 0.1
    done
}

# launch [NAME=value...] <program> [argument...]: the program on the kiosk's Wayland, never on
# X, with fresh settings of its own; an update address where nothing listens, so that a check
# fails at once.
launch() {
    # A settings file, so that no first-start box comes; the start-up notice still does.
    settings ""
    start_program -u DISPLAY -u MALVOREN_SCREEN -u QT_SCALE_FACTOR QT_QPA_PLATFORM=wayland \
        MALVOREN_UPDATE_URL=http://127.0.0.1:9 "$@"
}
# Weston's window on the X server, into which xdotool types and clicks as a user would.
find_output() {
    [ -n "$output" ] && return
    output=$(xdotool search --class 'Weston Compositor' 2>/dev/null | head -n 1)
    [ -n "$output" ] || fail "no window of Weston's on the X server"
}
# click <x> <y>: a click at that point of the output.
click() {
    xdotool mousemove --window "$output" "$1" "$2" click 1
}

# The main window's fixed size: 560 x 376 of content under a menu bar 19 high (560 x 395 in
# all, as it says when it keeps its size). The kiosk shell gives it the whole output, and it
# centres itself on it.
main_width=560
main_height=395
main_bar=19
# main_origin: sets main_left and main_top, the top left of the main window's content below
# its menu bar on the output, from where the compositor shows the main window: the view titled
# "Malvoren Tool" as large as the output.
main_origin() {
    line=$(views | awk -v w="$output_width" -v h="$output_height" \
        '$5 - $3 == w && $6 - $4 == h' | head -n 1)
    [ -n "$line" ] || fail "the main window was not on the output"
    main_left=$(echo "$line" | awk -v w="$main_width" '{ print $3 + int(($5 - $3 - w) / 2) }')
    main_top=$(echo "$line" | awk -v h="$main_height" -v bar="$main_bar" \
        '{ print $4 + int(($6 - $4 - h) / 2) + bar }')
}
# click_main <x> <y>: a click at that point of the main window's content (the pixels of its
# layout, below the menu bar, as the X smokes click them).
click_main() {
    main_origin
    click $((main_left + $1)) $((main_top + $2))
}
# in_main_beside: a click on the main window's content beside any window over it: the kiosk
# shell centres the others, and the output's bottom left corner is the main window's.
in_main_beside() {
    click 1 $((output_height - 1))
}
