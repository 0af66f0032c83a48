#!/bin/sh
# The real program under Weston's desktop shell, whose windows wear the title bar Qt draws:
# a person presses its maximise button, then, once the window is maximised, its minimise
# button. Qt's title bar then asks to leave the maximised state and to be minimised, and
# reports the minimise itself at once; the compositor answers the first request later, and a
# window that commits its own size before that answer is disconnected ("does not match the
# configured maximized state") and the program with it. On the start-up notice, the main
# window, About (F2) and Settings (F8), <rounds> rounds each (20 unless given), each round a
# start of its own: the window gets its size back once the compositor has answered, the
# program lives on, and a hang-up ends it in order, its settings written. Run under
# run_under_weston.sh --desktop, on an X server (xvfb-run); a screenshot of the first round's
# maximised window of each is left in <rendered-folder>/title-bar-<target>.png.
#   title_bar_test.sh <program> <rendered-folder> [<rounds>]
# Exits 77 (skipped) when its tools are missing.
program=$1
rendered=$2
rounds=${3:-20}
. "$(dirname "$0")/kiosk.sh"

# The area the desktop shell maximises a window to: the output below its panel.
panel=32
maximised=${output_width}x$((output_height - panel))

# The buttons of Qt's title bar, from a view's right edge and top ("left top right bottom" of
# the view as views() gives it): minimise, maximise and close, 18 pixels wide, 5 apart, 3 from
# the frame's right edge, in a bar 30 high (the screenshot shows them at these places).
button() {
    echo "$2" | awk -v from_right="$1" '{ print $5 - from_right, $4 + 14 }'
}
minimise_of() { button 63 "$1"; }
maximise_of() { button 40 "$1"; }
# The title's middle, where a click gives the window the keyboard and presses nothing.
title_of_view() {
    echo "$1" | awk '{ print int(($3 + $5) / 2), $4 + 14 }'
}

# The view of the program's titled <title> (and, when given, <size> large), or nothing.
view_titled() {
    views | while read -r line; do
        [ "$(title_of "$line")" = "$1" ] || continue
        [ -z "${2:-}" ] || [ "$(size_of "$line")" = "$2" ] || continue
        echo "$line"
        break
    done
}
has_view() {
    [ -n "$(view_titled "$@")" ]
}
no_view() {
    ! has_view "$@"
}
# await_view <title> <size or ""> <what>: until the view is there (60 s at most); `view` is then
# its line.
await_view() {
    await_alive "$3" has_view "$1" "$2"
    view=$(view_titled "$1" "$2")
}
# said_it <text>: the program has said it.
said_it() {
    grep -qF "$1" "$home/said"
}

# The start-up notice and the main window are both titled "Malvoren Tool"; the notice is the
# smaller, the main window 566 x 428 with Qt's frame around its 560 x 395.
notice_size=373x347
main_size=566x428

# round <target> <number>: one start, the target's maximise and minimise, the end.
round() {
    case=$1-$2
    settings ""
    launch MALVOREN_OFFLINE=1 MALVOREN_SAY_KEPT_SIZE=1 WAYLAND_DEBUG=client "$program"
    await_view "Malvoren Tool" "$notice_size" "the notice was not on the screen"
    if [ "$1" = notice ]; then
        title="Malvoren Tool"
        kept="\"Malvoren Tool\" kept its size, 367 x"
    else
        # The notice's Ok, at its bottom right.
        click $(echo "$view" | awk '{ print $5 - 80, $6 - 38 }')
        await_view "Malvoren Tool" "$main_size" "the main window was not on the screen"
        main=$view
        await_alive "the notice stayed after its Ok" no_view "Malvoren Tool" "$notice_size"
        title="Malvoren Tool"
        kept="\"Malvoren Tool\" kept its size, 560 x"
        if [ "$1" != main ]; then
            click $(title_of_view "$main")
            if [ "$1" = about ]; then
                title="About Malvoren Tool"
                key=F2
            else
                title="Settings"
                key=F8
            fi
            kept="\"$title\" kept its size,"
            xdotool key "$key"
            await_view "$title" "" "$title was not on the screen after $key"
        fi
    fi
    click $(maximise_of "$view")
    await_view "$title" "$maximised" "$title was not maximised after its button"
    [ "$2" -eq 1 ] && screenshot "title-bar-$1.png"
    click $(minimise_of "$view")
    # The compositor's answer to the request to leave the maximised state: the window takes its
    # size back then, and says so.
    await_alive "$title did not get its size back after its minimise" said_it "$kept"
    alive
    kill -HUP "$tool"
    wait_until ended || fail "the program did not end after a hang-up"
    wait "$tool"
    status=$?
    tool=
    [ "$status" -eq 129 ] || fail "the program ended with status $status after a hang-up"
    grep -q "Protocol error" "$home/said" && fail "the connection ended with a protocol error"
    # Weston 10 lets a commit at another size than the maximised state's pass; a stricter
    # compositor ends the connection.
    awk -f "$(dirname "$0")/configured_sizes.awk" "$home/said" >"$home/sizes"
    [ -s "$home/sizes" ] && fail "commits at another size than the configure's: $(head -n 5 "$home/sizes")"
    # The settings file was empty before: the end wrote it.
    grep -q '^\[Position\]' "$home/cfg/Malvoren Tool/Config.ini" ||
        fail "the settings were not written at the end"
}

find_output
for target in notice main about settings; do
    n=1
    while [ "$n" -le "$rounds" ]; do
        round "$target" "$n"
        n=$((n + 1))
    done
    echo "$target: $rounds rounds of maximise and minimise, the program lived and wrote its settings"
done
cleanup
exit 0
