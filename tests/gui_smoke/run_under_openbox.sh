#!/bin/sh
# Runs "$@" on this X server (xvfb-run's) under openbox, a real window manager: the windows the
# command shows get frames, are placed, stacked and given the keyboard by it, as on a user's
# desktop. The command starts once openbox manages the screen. Exits 77 (skipped) when openbox
# or xprop is missing, else with the command's status; openbox is ended in every case. Every
# wait is bounded.
#   run_under_openbox.sh <command...>
. "$(dirname "$0")/smoke_harness.sh"
need openbox xprop
need_x
window_manager openbox
"$@"
status=$?
cleanup
exit "$status"
