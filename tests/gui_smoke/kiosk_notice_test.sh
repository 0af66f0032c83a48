#!/bin/sh
# The real program under Weston's kiosk shell, which shows every window full screen, one at a
# time: the start-up notice must be on top of the main window, not behind it. Then About (F2)
# and a click on the main window, after which the kiosk shell may stack About below the main
# window: no window of ours may be left blocking the main window there, so Ctrl+Q still quits
# (status 0). Run under run_under_weston.sh --kiosk, on an X server (xvfb-run); screenshots are
# left in <rendered-folder>/kiosk-notice.png and kiosk-about.png.
#   kiosk_notice_test.sh <program> <rendered-folder>
# Exits 77 (skipped) when its tools are missing.
program=$1
rendered=$2
. "$(dirname "$0")/kiosk.sh"

case=notice
launch MALVOREN_OFFLINE=1 "$program"
# Both windows on the screen: the main window full screen, the notice at its own size.
wait_views 2 "the program's two windows were not on the screen"
# The kiosk shell may still be stacking the second window: the order it settles on, with the
# notice on top (a minute at most; past it, the checks below say what stood).
tries=0
while settled && [ "$(size_of "$(sed -n 1p "$runtime/order")")" = "$full" ]; do
    tries=$((tries + 1))
    [ "$tries" -gt 100 ] && break
    sleep 0.1
done
echo "views, top first (layer surface left top right bottom title):"
cat "$runtime/order"
screenshot kiosk-notice.png

top=$(sed -n 1p "$runtime/order")
below=$(sed -n 2p "$runtime/order")
# The notice on top, at its own size; the main window right under it, in the same layer (the
# kiosk shell keeps the windows it does not show in a layer of their own, below).
[ "$(size_of "$top")" != "$full" ] || fail "the top window is the full-screen main window"
[ "$(size_of "$below")" = "$full" ] || fail "the window under the notice is not the main window"
[ "${top%% *}" = "${below%% *}" ] || fail "the main window is in another layer than the notice"
alive
echo "the notice is over the main window"

case=about
find_output
# F2 in the notice, which has the keyboard: the menu bar's commands reach the main window from
# any window of ours.
xdotool mousemove --window "$output" $((output_width / 2)) $((output_height / 2)) key F2
wait_views 3 "About was not on the screen after F2"
# A click on the main window beside the two smaller windows (the kiosk shell centres them), then
# the quit command to the window that the click gave the keyboard, once the shell has stacked
# the windows anew.
in_main_beside
settled || fail "the views did not settle after the click on the main window"
echo "views after the click on the main window, top first" \
    "(layer surface left top right bottom title):"
cat "$runtime/order"
screenshot kiosk-about.png
# The quit ends the program within seconds; a main window that About still blocks never hears it.
quits "About blocks the main window"
echo "after About and a click on the main window, Ctrl+Q ended the program with status 0"
cleanup
exit 0
