#!/bin/sh
# The real program under Weston's kiosk shell, which shows a window without an owner full screen
# and a window with one at its own size, centred: each window that stops the work until it is
# answered or closed, opened as a user opens it, must lie whole on the output, and a click on the
# main window must not leave the main window blocked by a window no one sees.
#   - Settings (F8) and Check for Update (the "?" menu): whole on the output; Ctrl+Q then ends
#     the program with status 0.
#   - About (F2), closed by its own key: a key for the main window then opens Settings, at once
#     where the compositor gives the main window the keyboard back (see the case below).
#   - The translation editor (the "?" menu) and the input file dialog ("..." beside Input XML):
#     whole on the output; after a click on the main window beside it, it is on top again, and
#     for the file dialog Escape cancels it (it has the keyboard); Ctrl+Q then ends the program
#     with status 0.
#   - A box of the job's (its input skin gone by the time it runs): whole on the output, on top
#     again after a click on the main window, Return answers it, and Ctrl+Q then ends the
#     program with status 0.
#   - The output file dialog ("..." beside Output XML) given the path of a file that exists: the
#     box in which the dialog asks whether to replace it shows, over the dialog, whole on the
#     output; after a click on the dialog behind it, it is on top again, and its "Yes" takes the
#     file: the dialog opened again starts at that file, and its Return asks again; "No"
#     (Return) leaves the dialog waiting, Escape cancels it.
# The main window is found where the compositor shows it, menus are gone through with the keys,
# and boxes answered with them. Run under run_under_weston.sh --kiosk, on an X server (xvfb-run);
# screenshots are left in <rendered-folder>/kiosk-<window>.png.
#   kiosk_modal_test.sh <program> <rendered-folder> <examples-folder>
# Exits 77 (skipped) when its tools are missing.
program=$1
rendered=$2
examples=$3
. "$(dirname "$0")/kiosk.sh"

# start [argument...]: the program, its start-up notice answered (Return) so that the main
# window is alone on the screen, with the keyboard; with the NAME=value words of $start_env in
# its environment.
start_env=
start() {
    # shellcheck disable=SC2086 # one word for each NAME=value
    launch $start_env "$program" "$@"
    wait_views 2 "the main window and the start-up notice were not on the screen"
    # The notice is over the main window, at its own size, when it has the keyboard.
    tries=0
    while :; do
        settled || fail "the views did not settle (within 30 s)"
        [ "$(size_of "$(sed -n 1p "$runtime/order")")" != "$full" ] && break
        tries=$((tries + 1))
        [ "$tries" -gt 100 ] && fail "the start-up notice was not over the main window"
        sleep 0.1
    done
    find_output
    xdotool mousemove --window "$output" $((output_width / 2)) $((output_height / 2)) key Return
    wait_views 1 "the start-up notice did not close at Return"
    main_surface=$(surface_of "$(views)")
    # The keyboard to the main window, as a user's click on it gives it.
    in_main_beside
}

# on_top <title> <what> [<size>]: until the window titled <title>, not the main window (a box may
# carry its title), nor a window of <size> ("<width>x<height>") when one is given, is on top and
# lies whole on the output; the views are left in $runtime/order.
# The program brings a window back by showing it again, and its view can lie elsewhere, or be
# of another size, until the shell has placed it: a quiet tenth of a second on a busy machine
# can fall in between, so the wait is for the placed window itself. Fails after a minute (a
# busy machine's bound), saying that the window lies partly off the output when it was on top
# and never whole.
on_top() {
    tries=0
    while :; do
        views >"$runtime/order"
        top=$(sed -n 1p "$runtime/order")
        off=
        if [ "$(title_of "$top")" = "$1" ] && [ "$(surface_of "$top")" != "$main_surface" ] &&
            [ "$(size_of "$top")" != "${3:-}" ]; then
            fits "$top" && break
            off=$top
        fi
        alive
        tries=$((tries + 1))
        if [ "$tries" -gt 600 ]; then
            [ -n "$off" ] && fail "$1 lies partly off the output: $off"
            fail "$1 $2 (within 60 s)"
        fi
        sleep 0.1
    done
}

# opened <title>: the window titled <title> is on the screen, on top and whole on the output.
opened() {
    wait_views 2 "$1 did not open"
    on_top "$1" "was not over the main window"
    echo "$1 open, top first (layer surface left top right bottom title):"
    cat "$runtime/order"
}

# again <title>: after a click on the main window, the window titled <title> is on top again,
# still whole on the output.
again() {
    in_main_beside
    on_top "$1" "was not brought back over the main window"
    echo "after a click on the main window, top first" \
        "(layer surface left top right bottom title):"
    cat "$runtime/order"
}

# help_item <n>: the menu bar's "?" menu, clicked as a user does, then its n-th item (Translate
# the first, Check for Update the second) chosen with the keys.
help_item() {
    # "?" is the third title of the menu bar, above the content.
    click_main 102 $((8 - main_bar))
    tries=0
    until views >/dev/null && grep -q "role xdg_popup, PID $tool," "$runtime/scene"; do
        alive
        tries=$((tries + 1))
        [ "$tries" -gt 300 ] && fail "the \"?\" menu did not open (within 30 s)"
        sleep 0.1
    done
    i=0
    while [ "$i" -lt "$1" ]; do
        xdotool key Down
        i=$((i + 1))
    done
    xdotool key Return
}

case=settings
start
xdotool key F8
opened "Settings"
screenshot kiosk-settings.png
quits "Settings blocks the main window"
echo "Settings fits the output, and Ctrl+Q quits"

case=about
# About closed by its own key (Return: its Close button), and then a key for the main window
# (F8, which opens Settings) without a click: the keyboard must be back on the main window. On
# Wayland only the compositor gives it: Weston 10's kiosk shell looks for the window that takes
# it, when one goes, only among the windows it hides, and leaves it with no window when an
# owned window goes from over its owner (a click on the main window then gives it back). Which
# of the two happened, the program's own log of the protocol says: its events come in the order
# the compositor sent them, so a click on the main window after F8 (which gives the keyboard to
# the main window there) comes after F8's key, whoever had it. F8 that reached the program must
# open Settings; F8 that reached no window must once the click has given the keyboard back.
start_env=WAYLAND_DEBUG=client
start
start_env=
xdotool key F2
opened "About Malvoren Tool"
screenshot kiosk-about-open.png
xdotool key Return
wait_views 1 "Return did not close About"
from=$(($(wc -l <"$home/said") + 1))
xdotool key F8
in_main_beside
tries=0
until tail -n +"$from" "$home/said" | grep -q 'wl_pointer@[0-9]*\.button('; do
    alive
    tries=$((tries + 1))
    [ "$tries" -gt 600 ] && fail "the click on the main window did not reach the program (60 s)"
    sleep 0.1
done
# F8's key (evdev 66) pressed, before the click's button.
if tail -n +"$from" "$home/said" | sed '/wl_pointer@[0-9]*\.button(/q' |
    grep -q 'wl_keyboard@[0-9]*\.key([0-9]*, [0-9]*, 66, 1)'; then
    echo "after About closed, the keyboard was back on the main window at once"
else
    echo "after About closed, the compositor gave the keyboard to no window (Weston 10's kiosk" \
        "shell does); F8 again, after the click"
    xdotool key F8
fi
opened "Settings"
screenshot kiosk-after-about.png
quits "Settings after About blocks the main window"
echo "About closes at Return, F8 then opens Settings, and Ctrl+Q quits"

case=update
start
help_item 2
opened "Check for update"
screenshot kiosk-update.png
quits "Check for Update blocks the main window"
echo "Check for Update fits the output, and Ctrl+Q quits"

case=translate
start
help_item 1
opened "Translate"
again "Translate"
screenshot kiosk-translate.png
quits "the translation editor blocks the main window"
echo "the translation editor fits the output and comes back at a click on the main window;" \
    "Ctrl+Q quits"

case=file
start
click_main 500 137 # "..." beside Input XML
opened "Select an XML Skin file"
again "Select an XML Skin file"
screenshot kiosk-file.png
xdotool key Escape
wait_views 1 "Escape did not cancel the file dialog"
# The keyboard back to the main window, as a user's click gives it.
in_main_beside
quits "the file dialog's end left the main window blocked"
echo "the file dialog fits the output and comes back at a click on the main window; Escape" \
    "cancels it, and Ctrl+Q quits"

case=job-box
mkdir -p "$home/skins"
cp "$examples/tidewater.xml" "$examples/tidewater.png" "$home/skins/"
# A command line whose job is refused ("Border" cannot make a skin smaller) brings the window up
# with its values, the input skin among them; the skin then goes away, and the window's job,
# which reads it first, says so in a box.
start -w 640 -r border "$home/skins/tidewater.xml" "$home/skins/small.xml"
mv "$home/skins/tidewater.xml" "$home/skins/tidewater.xml.away"
click_main 475 32  # "Generating"
click_main 436 333 # "Do the Job"
# Untitled, the box shows the program's name.
box="Malvoren Tool"
opened "$box"
again "$box"
screenshot kiosk-job-box.png
xdotool key Return
wait_views 1 "Return did not answer the job's box"
in_main_beside
quits "the job's box left the main window blocked"
echo "the job's box fits the output and comes back at a click on the main window; Return" \
    "answers it, and Ctrl+Q quits"

case=replace
output_title="Select a FileName for the XML output"
mkdir -p "$home/out"
: >"$home/out/taken.xml"
# opened_output: the output dialog is open, on top; its size, which tells it from the box that
# carries its title, goes to $dialog_size.
opened_output() {
    opened "$output_title"
    dialog_size=$(size_of "$(sed -n 1p "$runtime/order")")
}
# replace_box: after Return in the output dialog, the box that asks whether to replace the file
# is on the screen over the dialog (it carries the dialog's title), whole on the output.
replace_box() {
    wait_views 3 "the box asking whether to replace the file did not show"
    on_top "$output_title" "was not over the output dialog" "$dialog_size"
    echo "the box asking whether to replace the file, top first" \
        "(layer surface left top right bottom title):"
    cat "$runtime/order"
}
start
click_main 500 299 # "..." beside Output XML
opened_output
xdotool key ctrl+a
xdotool type --delay 0 "$home/out/taken.xml"
xdotool key Return
replace_box
screenshot kiosk-replace.png
# A click on the dialog behind the box (its list's empty part, below the box): the kiosk shell
# gives the dialog the top, and the box, which blocks it, comes back over it and is answered.
click $((output_width / 2)) $((output_height * 3 / 4))
on_top "$output_title" "was not brought back over the output dialog after a click on it" \
    "$dialog_size"
echo "after a click on the output dialog, top first (layer surface left top right bottom title):"
cat "$runtime/order"
screenshot kiosk-replace-again.png
xdotool key alt+y
wait_views 1 "\"Yes\" did not close the box and the dialog"
# The dialog again starts at the file chosen: its Return asks about that file again.
click_main 500 299
opened_output
xdotool key Return
replace_box
# "No", the box's default: the dialog stays, and Escape cancels it.
xdotool key Return
wait_views 2 "\"No\" did not leave the output dialog alone on the main window"
on_top "$output_title" "was not on the screen after \"No\""
# The keyboard to the dialog, as a user's click on it gives it (Weston 10's kiosk shell may give
# it to no window as the box goes): a click on its list's empty part, then Escape.
click $((output_width / 2)) $((output_height * 3 / 4))
xdotool key Escape
wait_views 1 "Escape did not cancel the output dialog"
in_main_beside
quits "the output dialog's end left the main window blocked"
echo "the box asking whether to replace a file shows over the output dialog; \"Yes\" takes the" \
    "file, \"No\" leaves the dialog waiting, and Ctrl+Q quits"
cleanup
exit 0
