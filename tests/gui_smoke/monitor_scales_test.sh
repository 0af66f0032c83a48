#!/bin/sh
# The real program on a desktop whose monitors have each their own scale (QT_SCREEN_SCALE_FACTORS,
# as KDE Plasma sets it on X) looks on its monitor as it does when every monitor has that scale
# (QT_SCALE_FACTOR, one scale for all, which Qt gets right): the box that names F8, the start-up
# notice over the main window, and the main window are taken from the screen, from outside the
# program, and must be the same pixels at the same places. The X screen (3200 x 1080) is cut into
# two RandR monitors, LEFT 1280x1024+0+0 and RIGHT 1920x1080+1280+0, the primary, where the
# program opens; RIGHT at 2 with LEFT at 1, then RIGHT at 1 with LEFT at 2. Worked out by hand,
# at RIGHT's ratio r: the main window is 560 r wide, the notice 367 r (their widths at 100 %),
# every window lies wholly on RIGHT, the main window has no child window of its own (its menu
# bar and content are drawn in its surface), its menu bar runs to its right end (at 550 r, 5 r)
# and ends above the content (at 550 r, 30 r: the menu bar is 19 pixels high at 100 %). Moved
# onto LEFT (by the test, as a person drags it), the main window takes LEFT's ratio and looks as
# it does at that scale for all.
#   monitor_scales_test.sh <program> <randr_monitors> <rendered-folder> openbox|none
# Leaves the shots in <rendered-folder>/monitor-scales-<wm>-<case>-{box,notice,main,moved}.png. Exits 77
# (skipped) when a tool is missing or the X server has no RandR monitors. Every wait is for a
# state, bounded for a busy machine.
program=$1
monitors=$2
rendered=$3
wm=$4
. "$(dirname "$0")/smoke_harness.sh"
need xdotool xwininfo xprop import convert compare identify
[ "$wm" = none ] || need "$wm"
need_x
mkdir -p "$rendered"

# Takes the screen and cuts the window $1 out of it into the file $2.
shoot() {
    set -- "$1" "$2" $(geometry "$1")
    import -window root "$home/screen.png" 2>/dev/null &&
        convert "$home/screen.png" -crop "${5}x${6}+${3}+${4}" +repage "$2"
}
# "r g b" of the pixel at $2, $3 of the picture $1.
pixel() {
    convert "$1" -format "%[fx:int(255*p{$2,$3}.r+0.5)] %[fx:int(255*p{$2,$3}.g+0.5)] %[fx:int(255*p{$2,$3}.b+0.5)]" info:
}
light() {
    set -- $(pixel "$@")
    [ "$1" -gt 200 ] && [ "$2" -gt 200 ] && [ "$3" -gt 200 ]
}
dark() {
    set -- $(pixel "$@")
    [ "$1" -lt 100 ] && [ "$2" -lt 100 ] && [ "$3" -lt 100 ]
}
# The window $1 (called $2) lies wholly on RIGHT.
on_right() {
    set -- "$1" "$2" $(geometry "$1")
    [ "$3" -ge 1280 ] && [ "$4" -ge 0 ] && [ $(($3 + $5)) -le 3200 ] && [ $(($4 + $6)) -le 1080 ] ||
        fail "$2 is not wholly on RIGHT: at $3,$4 ($5x$6)"
}
# Painted: the box's grey at its top left, the main window's menu bar at its right end and the
# notice's own grey (51, 53, 56) at its top left, on the shots $1 (box) or $1 (main), $2 (notice).
box_painted() {
    shoot "$box" "$1" && light "$1" $((4 * r)) $((4 * r))
}
both_painted() {
    shoot "$main" "$1" && shoot "$notice" "$2" && light "$1" $((550 * r)) $((5 * r)) &&
        [ "$(pixel "$2" $((4 * r)) $((4 * r)))" = "51 53 56" ]
}
# The main window alone, painted again where the notice was: its own grey (55 to 70 in each
# channel, the notice's is 51, 53, 56) at its middle, 280, 197, on the shot $1.
main_uncovered() {
    shoot "$main" "$1" || return 1
    set -- $(pixel "$1" $((280 * r)) $((197 * r)))
    for level in "$@"; do
        [ "$level" -ge 55 ] && [ "$level" -le 70 ] || return 1
    done
}
# The number of pixels in which the pictures $1 and $2 differ by more than half the range (all
# when their sizes differ).
differing() {
    compare -fuzz 50% -metric AE "$1" "$2" null: 2>&1 | awk '{print int($1)}'
}

# One run of the program with the environment "$@", RIGHT at ratio $r: its box, notice and main
# window taken into $rendered/monitor-scales-$run-*.png and checked.
run_case() {
    settings
    start_program -u QT_SCALE_FACTOR -u QT_SCREEN_SCALE_FACTORS -u MALVOREN_SCREEN \
        -u MALVOREN_SCREENS "$@" MALVOREN_OFFLINE=1 "$program"
    out="$rendered/monitor-scales-$wm-$run"
    # No settings yet: the first window is the box that names F8, before the main window.
    await box "Malvoren Tool"
    on_right "$box" "the box that names F8"
    wait_until box_painted "$out-box.png" || fail "the box was never painted ($run)"
    echo "$run: the box at $(geometry "$box")"
    geometry "$box" >"$out-box.at"
    xdotool key Return
    wait_until gone "$box" || fail "the box stayed ($run)"
    await main "Malvoren Tool" $((560 * r))
    await notice "Malvoren Tool" $((367 * r))
    on_right "$main" "the main window"
    on_right "$notice" "the start-up notice"
    echo "$run: the main window at $(geometry "$main"), the notice at $(geometry "$notice")"
    geometry "$main" >"$out-main.at"
    geometry "$notice" >"$out-notice.at"
    xwininfo -children -id "$main" | grep -q "^ *0 children" ||
        fail "the main window has windows of its own inside ($run): $(xwininfo -children -id "$main" | grep -A3 children)"
    wait_until both_painted "$home/under-notice.png" "$out-notice.png" ||
        fail "the main window and the notice were never painted whole ($run)"
    dark "$home/under-notice.png" $((550 * r)) $((30 * r)) ||
        fail "the menu bar reaches into the content at 550, 30 ($run): $(pixel "$home/under-notice.png" $((550 * r)) $((30 * r)))"
    xdotool key Return
    wait_until gone "$notice" || fail "the notice stayed ($run)"
    wait_until main_uncovered "$out-main.png" ||
        fail "the main window was never painted where the notice was ($run)"
    # Moved onto LEFT, at ratio $moved, the main window takes that ratio: 560 times it wide.
    if [ -n "${moved:-}" ]; then
        xdotool windowmove "$main" 100 100
        r=$moved
        wait_until sh -c "xwininfo -id $main | grep -q 'Width: $((560 * r))\$'" ||
            fail "the main window moved onto LEFT is not $((560 * r)) wide ($run): $(geometry "$main")"
        wait_until main_uncovered "$out-moved.png" ||
            fail "the main window moved onto LEFT was never painted ($run)"
        light "$out-moved.png" $((550 * r)) $((5 * r)) && dark "$out-moved.png" $((550 * r)) $((30 * r)) ||
            fail "the main window moved onto LEFT has no whole menu bar ($run)"
        geometry "$main" >"$out-moved.at"
        echo "$run: moved onto LEFT, the main window at $(geometry "$main")"
    fi
    quits "$run"
}

# The per-monitor case $1 shows the same pictures as the one-scale case $2 for each window named
# after them (moved=main: its moved main window against the other's main window), and at the
# same places: but for at most 2 % of a window's pixels. With a scale anywhere Qt draws text
# without hinting, whose glyph edges then fall a pixel off those of hinted text at 100 % (up to
# 0.9 % of the notice, all text); a window drawn at another ratio, or cut, differs in a third to
# a half of its pixels.
same_as() {
    first=$1
    second=$2
    shift 2
    for part in "$@"; do
        mine=${part%%=*}
        theirs=${part#*=}
        one="$rendered/monitor-scales-$wm-$first-$mine.png"
        n=$(differing "$one" "$rendered/monitor-scales-$wm-$second-$theirs.png")
        allowed=$(identify -format "%w %h" "$one" | awk '{print int($1 * $2 / 50)}')
        [ "$n" -le "$allowed" ] ||
            fail "the $mine at each monitor's scale ($first) differs from one scale for all ($second) in $n pixels (at most $allowed)"
        echo "the $mine at each monitor's scale ($first) looks as at one scale ($second): $n pixels differ"
        [ "$mine" = "$theirs" ] || continue
        # At the same place: a window manager places what it is not told a place for (with
        # one scale) up to its title bar off the place the program computes for it.
        set -- $(cat "$rendered/monitor-scales-$wm-$first-$mine.at") \
            $(cat "$rendered/monitor-scales-$wm-$second-$theirs.at")
        off=$(($1 - $5))
        down=$(($2 - $6))
        room=0
        [ "$wm" = none ] || room=24
        [ "${off#-}" -le "$room" ] && [ "${down#-}" -le "$room" ] && [ "$3" = "$7" ] &&
            [ "$4" = "$8" ] ||
            fail "the $mine at each monitor's scale ($first) is at $1,$2 ($3x$4), at one scale ($second) at $5,$6 ($7x$8)"
    done
}

"$monitors" RIGHT=1920x1080+1280+0 LEFT=1280x1024+0+0 >"$home/monitors" 2>&1 &
holder=$!
monitors_set() {
    grep -q "monitors set" "$home/monitors" && return 0
    kill -0 "$holder" 2>/dev/null && return 1
    wait "$holder"
    [ $? -eq 77 ] && skip "$(cat "$home/monitors")"
    fail "the monitors could not be set: $(cat "$home/monitors")"
}
wait_until monitors_set || fail "the monitors were never set"
window_manager "$wm"
# The pointer on LEFT, away from every window the program opens.
xdotool mousemove 10 1000

r=2
run=all2
moved=
run_case QT_SCALE_FACTOR=2
r=2
run=right2
moved=1
run_case "QT_SCREEN_SCALE_FACTORS=LEFT=1;RIGHT=2"
r=1
run=all1
moved=
run_case
r=1
run=right1
moved=2
run_case "QT_SCREEN_SCALE_FACTORS=LEFT=2;RIGHT=1"
same_as right2 all2 box notice main
same_as right1 all1 box notice main
# Moved onto LEFT, it looks as at LEFT's scale for all (RIGHT's place in the one-scale run is
# not LEFT's: its place is left out).
same_as right2 all1 moved=main
same_as right1 all2 moved=main
echo "each monitor's scale: ok ($wm)"
cleanup
