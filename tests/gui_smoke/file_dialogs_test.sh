#!/bin/sh
# The real program's file dialogs (the "..." beside Input XML and beside Output XML) wait until
# their user answers them, and the file chosen is the one each held as it was accepted:
#   - under a window manager, the input dialog minimised by the desktop (its owner goes with it)
#     is still there once the main window is restored, and answers;
#   - a name in the dialog's name field, then Return with three more keys behind it at once (as
#     keys queue behind a busy program), three rounds: the input dialog's skin is taken (no box
#     says "This isn't an XML file"), and the output dialog opened again starts at the name
#     typed, never with the keys joined to it (its name field read through the clipboard);
#   - once each dialog has closed, with the pointer away from every window, the keyboard is the
#     main window's again: F2 opens About, and Ctrl+Q at the end ends the program with status 0.
# Run on an X server (xvfb-run), under openbox or with no window manager at all.
#   file_dialogs_test.sh <program> <rendered-folder> <examples-folder> openbox|none
# A screenshot of the input dialog back after its minimise is left in
# <rendered-folder>/file-dialogs-openbox-restored.png. Exits 77 (skipped) when a tool is
# missing. Every wait is for a state, bounded for a busy machine.
program=$1
rendered=$2
examples=$3
wm=$4
rounds=3
. "$(dirname "$0")/smoke_harness.sh"
on_fail() {
    echo "the keyboard is on window $(xdotool getwindowfocus 2>/dev/null); the windows shown:"
    xdotool search --onlyvisible --name "." getwindowname %@ 2>/dev/null
    shoot_screen "file-dialogs-$wm-failed.png"
}
need xdotool xwininfo xprop xclip
[ "$wm" = none ] || need "$wm"
need_x

# A box of the program's over the main window (untitled, it carries the program's name), as
# "id": "This isn't an XML file" when the keys behind the Return joined the input's name.
box() {
    for id in $(xdotool search --onlyvisible --name "^Malvoren Tool\$" 2>/dev/null); do
        [ "$id" != "$main" ] && echo "$id" && return 0
    done
    return 1
}
# Away from every window the program opens: keys must not reach a window for being under it.
away() {
    xdotool mousemove 1279 799
}
# click_main <x> <y>: a click at that point of the main window's layout, below its menu bar.
main_bar=19
click_main() {
    xdotool mousemove --window "$main" "$1" $(($2 + main_bar)) click 1
}
# The text of the focused field, copied into the clipboard with its keys; sets `text`. The
# clipboard is emptied first: the copy is the state waited for.
copied() {
    printf '' | xclip -selection clipboard
    xdotool key ctrl+a ctrl+c
    wait_until sh -c '[ -n "$(xclip -o -selection clipboard 2>/dev/null)" ]' ||
        fail "the field's text never reached the clipboard"
    text=$(xclip -o -selection clipboard)
}
# accepted <title> <keys after>: Return in the dialog titled <title>, whose name field has the
# focus, with the keys behind it at once; the dialog must close, and the keyboard come back to
# the main window.
accepted() {
    # shellcheck disable=SC2086 # one key each
    xdotool key --delay 0 Return $2
    wait_until gone "$dialog" || fail "$1 stayed after Return"
    away
    wait_until focused "$main" || fail "the keyboard did not come back to the main window after $1"
}
# Once the keyboard is back on the main window, F2 opens About, unless a box of the program's
# came first (then the main window's keys go to the box): "This isn't an XML file" when the
# keys behind the Return joined the input's name. About is closed by its key, and the keyboard
# is the main window's again.
no_box() {
    xdotool key F2
    tries=0
    until about=$(window_named "About Malvoren Tool"); do
        b=$(box) && fail "round $round: a box came after the input dialog: $1"
        tries=$((tries + 1))
        [ "$tries" -ge 1200 ] && fail "About never opened at F2"
        sleep 0.1
    done
    wait_until focused "$about" || fail "About never took the keyboard"
    xdotool key Return
    wait_until gone "$about" || fail "About stayed"
    away
    wait_until focused "$main" || fail "the keyboard did not come back to the main window after About"
}

window_manager "$wm"
away
mkdir -p "$home/skins"
cp "$examples/tidewater.xml" "$examples/tidewater.png" "$home/skins/"
# A settings file, so that no first-start box comes (the start-up notice still does), which
# opens the file dialogs in the skins' folder.
settings "[Params]
Open=$home/skins/
"
start_program MALVOREN_OFFLINE=1 "$program"

await main "Malvoren Tool" 560
await notice "Malvoren Tool" 367
wait_until focused "$notice" || fail "the start-up notice never took the keyboard"
xdotool key Return
wait_until gone "$notice" || fail "the start-up notice stayed"
away
wait_until focused "$main" || fail "the main window did not get the keyboard back from the notice"

input_title="Select an XML Skin file"
output_title="Select a FileName for the XML output"
if [ "$wm" != none ]; then
    # Minimised by the desktop, the dialog takes its owner with it; the owner restored, the
    # dialog is back and still waits.
    click_main 499 137
    await dialog "$input_title"
    xdotool windowminimize "$dialog"
    wait_until gone "$dialog" || fail "the input dialog was not minimised"
    wait_until gone "$main" || fail "the main window did not go with its dialog"
    xdotool windowactivate "$main"
    wait_until viewable "$main" || fail "the main window was not restored"
    wait_until viewable "$dialog" || fail "the input dialog did not come back with the main window"
    # Until openbox's animation of the restore has ended, a click meant for the main window
    # would land on the desktop.
    wait_until whole "$main" || fail "the main window never came back whole"
    wait_until whole "$dialog" || fail "the input dialog never came back whole"
    wait_until focused "$dialog" || fail "the input dialog back did not take the keyboard"
    shoot_screen "file-dialogs-$wm-restored.png"
    xdotool key Escape
    wait_until gone "$dialog" || fail "the input dialog back did not answer Escape"
    away
    wait_until focused "$main" || fail "the keyboard did not come back after the input dialog"
    echo "the input dialog minimised with the main window is back with it, and answers"
fi

# The input dialog starts in the skins' folder (the settings' open folder): its one skin is the
# list's first row, which puts its name in the name field; a path typed there instead (with the
# completion list over it) is covered by the dialog's in-process tests.
round=1
while [ "$round" -le "$rounds" ]; do
    click_main 499 137
    await dialog "$input_title"
    wait_until focused "$dialog" || fail "the input dialog never took the keyboard"
    height=$(xwininfo -id "$dialog" | awk '/Height:/ {print $2}')
    xdotool mousemove --window "$dialog" 158 70 click 1
    # The name field, over the dialog's lower edge.
    xdotool mousemove --window "$dialog" 450 $((height - 55)) click 1
    copied
    [ "$text" = tidewater.xml ] || fail "round $round: the skin's row gave the name \"$text\""
    accepted "the input dialog" "A b 1"
    no_box "the keys behind the Return joined the skin's name"

    # The output dialog starts in the same folder with a name of its own, which the path typed
    # replaces (no file there begins with its letter: no completion is offered).
    click_main 499 299
    await dialog "$output_title"
    wait_until focused "$dialog" || fail "the output dialog never took the keyboard"
    xdotool key ctrl+a
    xdotool type --delay 0 "q$round.xml"
    accepted "the output dialog" "C d 2"
    # The output dialog opened again starts at the file chosen, its name in the name field.
    click_main 499 299
    await dialog "$output_title"
    wait_until focused "$dialog" || fail "the output dialog never took the keyboard again"
    copied
    [ "$text" = "q$round.xml" ] || fail "round $round: the output chosen was \"$text\""
    xdotool key Escape
    wait_until gone "$dialog" || fail "the output dialog did not answer Escape"
    away
    wait_until focused "$main" || fail "the keyboard did not come back after the output dialog"
    echo "round $round: the names chosen are the names the dialogs held; the keyboard came back"
    round=$((round + 1))
done

away
quits "from the main window"
echo "file dialogs: ok ($wm)"
cleanup
