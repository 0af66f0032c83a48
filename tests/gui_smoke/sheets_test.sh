#!/bin/sh
# The real program's windows that belong to the main window (the start-up notice, About on F2,
# Settings on F8) open centred over it, on its monitor, with no position that a window manager
# keeps as the user's (WM_NORMAL_HINTS "user specified location"); F8 over About opens nothing
# (About is modal within the main window); and once About is closed with the pointer away from
# every window, F8 still reaches the main window: the keyboard came back to it. Run on an X
# server (xvfb-run), under openbox or with no window manager at all.
#   sheets_test.sh <program> <rendered-folder> one|two openbox|none
# "one": the X screen is one monitor. "two": the program is told of two monitors side by side
# (LEFT 1280x1024+0+0, RIGHT 1920x1080+1280+0, the primary), on an X screen of 3200x1080; with
# no window manager the main window is then moved onto LEFT, by the edge the monitors share, and
# Settings must open on LEFT too. Under openbox a screenshot of About over the main window is
# left in <rendered-folder>/sheets-<layout>-openbox-about.png. Exits 77 (skipped) when a tool is
# missing. Every wait is for a state, bounded for a busy machine.
program=$1
rendered=$2
layout=$3
wm=$4
. "$(dirname "$0")/smoke_harness.sh"
need xdotool xwininfo xprop
[ "$wm" = none ] || need "$wm"
need_x

# The sheet $1 (called $2) sits centred over the main window, a few pixels given for frames, and
# its size hints carry no position of the user's; with monitors, it lies wholly on the monitor
# "left top right bottom" of $3.
check_sheet() {
    hints=$(xprop -id "$1" WM_NORMAL_HINTS)
    echo "$hints" | grep -q "user specified location" &&
        fail "$2 carries a user-specified position: $hints"
    set -- "$1" "$2" "${3:-}" $(geometry "$1") $(geometry "$main")
    # $4..$7: the sheet; $8..$11: the main window.
    dx=$(($4 * 2 + $6 - $8 * 2 - ${10}))
    dy=$(($5 * 2 + $7 - $9 * 2 - ${11}))
    echo "$2 at $4,$5 ($6x$7), the main window at $8,$9 (${10}x${11})"
    if [ -n "$3" ]; then
        set -- "$@" $3
        # ${12}..${15}: the monitor.
        [ "$4" -ge "${12}" ] && [ "$5" -ge "${13}" ] && [ $(($4 + $6)) -le "${14}" ] &&
            [ $(($5 + $7)) -le "${15}" ] || fail "$2 is not wholly on the main window's monitor"
    else
        # Centres within 8 pixels of each other (the differences are of doubled coordinates).
        [ "${dx#-}" -le 16 ] && [ "${dy#-}" -le 16 ] || fail "$2 is not centred over the main window"
    fi
}

window_manager "$wm"
screens=
pointer="1599 999"
if [ "$layout" = two ]; then
    screens="1920x1080+1280+0,1280x1024+0+0"
    pointer="3199 1079"
fi
# Away from every window the program opens: keys must not reach a window for being under it.
xdotool mousemove $pointer

# A settings file, so that no first-start box comes; the start-up notice still does.
settings ""
start_program ${screens:+MALVOREN_SCREENS=$screens} MALVOREN_OFFLINE=1 "$program"

await main "Malvoren Tool" 560
await notice "Malvoren Tool" 367
check_sheet "$notice" "the start-up notice"
# The main window opens on the primary monitor, RIGHT; so must what belongs to it.
[ "$layout" = two ] && check_sheet "$notice" "the start-up notice" "1280 0 3200 1080"
# Its "Ok", at its lower right; then the pointer goes back where no window is.
set -- $(geometry "$notice")
xdotool mousemove --window "$notice" $(($3 - 60)) $(($4 - 35)) click 1
wait_until gone "$notice" || fail "the start-up notice stayed"
xdotool mousemove $pointer
wait_until focused "$main" || fail "the main window did not get the keyboard back from the notice"

xdotool key F2
await about "About Malvoren Tool"
check_sheet "$about" "About"
[ "$layout" = two ] && check_sheet "$about" "About" "1280 0 3200 1080"
wait_until focused "$about" || fail "About never took the keyboard"
# About is modal within the main window: the main window's menu keys open nothing from it, as
# its clicks do nothing. F8 comes before the click that closes About, so it has been handled once
# About is gone.
xdotool key F8
[ "$wm" = none ] || shoot_screen "sheets-$layout-$wm-about.png"
# About's "Close" (its content at 118, 262, 80 x 29), then the pointer back where no window is:
# only the program can give the keyboard back to the main window now.
xdotool mousemove --window "$about" 158 276 click 1
wait_until gone "$about" || fail "About stayed"
[ -z "$(windows_named Settings)" ] || fail "F8 over About opened Settings"
xdotool mousemove $pointer
wait_until focused "$main" || fail "the keyboard did not come back to the main window after About"

if [ "$layout" = two ] && [ "$wm" = none ]; then
    # The main window onto LEFT, by the edge the monitors share: centred over it, Settings would
    # reach onto RIGHT.
    xdotool windowmove "$main" 900 300
    wait_until sh -c "xwininfo -id $main | grep -q 'Absolute upper-left X:  900'" ||
        fail "the main window did not move onto LEFT"
fi
xdotool key F8
await settings "Settings"
if [ "$layout" = two ] && [ "$wm" = none ]; then
    check_sheet "$settings" "Settings" "0 0 1280 1024"
elif [ "$layout" = two ]; then
    check_sheet "$settings" "Settings"
    check_sheet "$settings" "Settings" "1280 0 3200 1080"
else
    check_sheet "$settings" "Settings"
fi

wait_until focused "$settings" || fail "Settings never took the keyboard"
quits "from Settings"
echo "sheets over the main window: ok ($layout, $wm)"
cleanup
