#!/bin/sh
# After a first start's boxes and its first file dialog, the main window has its keys, every
# start: the program starts with no settings (the first-start box, then the start-up notice),
# each box is answered, the input's file dialog is opened by a click on its "..." and closed,
# as a user does; with the pointer away from every window, F2 then opens About, and Ctrl+Q from
# About's owner ends the program with status 0. Nothing answered may end the program. The starts
# take turns at the ways a user answers (the table at "way"): a box by Return once it has the
# keyboard or by a click on its button at once, the dialog by Escape or by a click on Cancel,
# so that each box closes both with the keyboard and without it. Run on an X server (xvfb-run),
# with no window manager at all.
#   first_start_keys_test.sh <program> [starts]
# Exits 77 (skipped) when a tool is missing. Every wait is for a state, bounded for a busy
# machine.
program=$1
starts=${2:-20}
. "$(dirname "$0")/smoke_harness.sh"
on_fail() {
    echo "start $start: the keyboard is on window $(xdotool getwindowfocus 2>/dev/null);" \
        "the windows shown:"
    xdotool search --onlyvisible --name "." getwindowname %@ 2>/dev/null
}
need xdotool xwininfo xprop
need_x

# Away from every window the program opens: keys must not reach a window for being under it.
away() {
    xdotool mousemove 1279 799
}
# The program is still there: a box answered never ends it.
running() {
    kill -0 "$tool" 2>/dev/null || fail "the program ended after $1"
}
# A box of the program's (untitled, it carries the program's name) other than the main window,
# as "id".
box() {
    for id in $(xdotool search --onlyvisible --name "^Malvoren Tool\$" 2>/dev/null); do
        [ "$id" != "${main:-}" ] && echo "$id" && return 0
    done
    return 1
}
# click_at <window> <right> <bottom>: a click at that many pixels from the window's right and
# bottom edges (where a box's buttons stand, whatever its text's size), then the pointer away.
click_at() {
    # shellcheck disable=SC2046 # four words: x, y, width and height
    set -- "$1" $(geometry "$1") "$2" "$3"
    xdotool mousemove $(($2 + $4 - $6)) $(($3 + $5 - $7)) click 1
    away
}
# answer <what> return|click <right> <bottom>: the box is answered, with Return once it has the
# keyboard or with a click on its button (right and bottom as click_at's) at once, and goes; the
# program stays.
answer() {
    wait_until box >/dev/null || fail "no $1"
    shown=$(box)
    if [ "$2" = return ]; then
        wait_until focused "$shown" || fail "the $1 never took the keyboard"
        xdotool key Return
    else
        click_at "$shown" "$3" "$4"
    fi
    wait_until gone "$shown" || fail "the $1 stayed after its $2"
    running "the $1"
}

start=1
while [ "$start" -le "$starts" ]; do
    # The way of this start, in turn:
    # | way | first-start box | start-up notice | input dialog       |
    # |-----|-----------------|-----------------|--------------------|
    # | 0   | Return          | Return          | Escape             |
    # | 1   | click on OK     | click on Ok     | click on Cancel    |
    # | 2   | Return          | click on Ok     | click on Cancel    |
    # | 3   | click on OK     | Return          | Escape             |
    way=$(((start - 1) % 4))
    case $way in
        0) first=return notice=return input=escape ;;
        1) first=click notice=click input=cancel ;;
        2) first=return notice=click input=cancel ;;
        3) first=click notice=return input=escape ;;
    esac
    away
    settings
    start_program MALVOREN_OFFLINE=1 "$program"
    # The first-start box comes before the main window. Its OK stands 57, 28 from its
    # bottom-right corner, the notice's Ok 78, 35, the dialog's Cancel 51, 24.
    answer "first-start box" "$first" 57 28
    await main "Malvoren Tool" 560
    answer "start-up notice" "$notice" 78 35
    away
    wait_until focused "$main" || fail "the main window did not get the keyboard after the boxes"
    # The input's "..." (its layout's 499, 137, below the menu bar of 19 rows).
    xdotool mousemove --window "$main" 499 156 click 1
    await dialog "Select an XML Skin file"
    if [ "$input" = escape ]; then
        wait_until focused "$dialog" || fail "the input dialog never took the keyboard"
        xdotool key Escape
    else
        click_at "$dialog" 51 24
    fi
    wait_until gone "$dialog" || fail "the input dialog did not answer its $input"
    running "the input dialog"
    away
    wait_until focused "$main" || fail "the keyboard did not come back after the input dialog"
    xdotool key F2
    await about "About Malvoren Tool"
    wait_until focused "$about" || fail "About never took the keyboard"
    xdotool key Return
    wait_until gone "$about" || fail "About stayed"
    away
    wait_until focused "$main" || fail "the keyboard did not come back after About"
    quits "start $start"
    echo "start $start (way $way): F2 opened About after the first start's boxes and file dialog"
    start=$((start + 1))
done
echo "first start keys: ok ($starts starts)"
cleanup
