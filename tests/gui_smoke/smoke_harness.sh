# Sourced by the shell smokes that drive the real program from outside it, as a user does: what
# every one of them needs, so that a smoke keeps only what it checks. Every wait is for a state,
# bounded for a busy machine.
#
# It makes a scratch folder, `home`, and leaves these to the smoke:
#   - tool, manager, holder, weston: the processes the smoke started (the program, the window
#     manager, a helper that holds a state while it runs, a compositor), which `cleanup` ends in
#     that order, and last the client that need_x keeps connected to the X server (keeper);
#   - case: what the smoke is checking, named in the failure line when set;
#   - on_fail, on_skip: functions it may define anew to say more before a failure or a skip
#     ends it (what the screen shows, the compositor's log);
#   - said_lines: how much of the end of the program's output ($home/said) a failure shows (20
#     lines unless set; "+1" for all of it).
home=$(mktemp -d) || exit 1
tool=
manager=
holder=
keeper=
weston=
case=
said_lines=20
on_fail() { :; }
on_skip() { :; }

# Ends every process the smoke started, each waited for, and removes the scratch folder.
cleanup() {
    for pid in ${tool:-} ${manager:-} ${holder:-} ${weston:-} ${keeper:-}; do
        kill "$pid" 2>/dev/null
        wait "$pid" 2>/dev/null
    done
    rm -rf "$home"
}
# skip <why>: the smoke cannot run here; exits 77, which CTest reports as skipped.
skip() {
    echo "$1: not run"
    on_skip
    cleanup
    exit 77
}
# fail <what>: says what went wrong and what the program said at its end, and exits 1.
fail() {
    echo "FAILED${case:+ ($case)}: $1"
    on_fail
    [ -f "$home/said" ] && tail -n "$said_lines" "$home/said"
    cleanup
    exit 1
}
# need <command...>: skips the smoke when one of the commands is not installed.
need() {
    for needed in "$@"; do
        command -v "$needed" >/dev/null 2>&1 || skip "$needed is missing (scripts/install-deps.sh)"
    done
}
# need_x: skips the smoke without an X server; else keeps a client of its own connected to it
# until the smoke ends. An X server resets as its last client leaves, and refuses connections
# while it does: a short client (xprop, xdotool) that came and went before the window manager or
# the program had connected would make them fail to open the display.
need_x() {
    [ -n "${DISPLAY:-}" ] || skip "no X server"
    need xprop
    wait_until keeping || fail "no client could connect to the X server: $(cat "$home/keeper")"
}
# Connected: the keeper has said what the root window holds and is still there; one that ended
# (it came as the server reset) is started again.
keeping() {
    if [ -z "$keeper" ] || ! kill -0 "$keeper" 2>/dev/null; then
        xprop -root -spy _NET_SUPPORTING_WM_CHECK >"$home/keeper" 2>&1 &
        keeper=$!
        return 1
    fi
    [ -s "$home/keeper" ]
}

# wait_until <command...>: runs the command until it succeeds, every tenth of a second, for at
# most two minutes; returns 1 when it never did.
wait_until() {
    tries=0
    while ! "$@"; do
        tries=$((tries + 1))
        [ "$tries" -ge 1200 ] && return 1
        sleep 0.1
    done
}

# window_manager <name>|none: starts that window manager on the X server (none: nothing), and
# returns once it manages the screen (it has named itself on the root window,
# _NET_SUPPORTING_WM_CHECK). It gets a home of its own: it reads the system's configuration
# and writes nothing of the user's. Fails, with its log, when it ends first or does not manage
# the screen within two minutes.
window_manager() {
    [ "$1" = none ] && return 0
    mkdir -p "$home/wm"
    HOME="$home/wm" XDG_CONFIG_HOME="$home/wm/config" XDG_CACHE_HOME="$home/wm/cache" \
        "$1" --sm-disable >"$home/wm/log" 2>&1 &
    manager=$!
    wait_until managing || fail "$1 did not take the screen: $(cat "$home/wm/log")"
}
managing() {
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && return 0
    kill -0 "$manager" 2>/dev/null || fail "the window manager ended: $(cat "$home/wm/log")"
    return 1
}

# settings [<Config.ini's text>]: fresh settings, data and program folder for the next
# start_program, nothing left from a start before. With a text (an empty one too) the settings
# file holds it, so that no first-start box comes (the start-up notice still does); with none
# there is no settings file, and the first start's box comes first.
settings() {
    rm -rf "$home/cfg" "$home/data" "$home/app"
    mkdir -p "$home/cfg" "$home/app"
    if [ $# -gt 0 ]; then
        mkdir -p "$home/cfg/Malvoren Tool"
        printf '%s' "$1" >"$home/cfg/Malvoren Tool/Config.ini"
    fi
}
# start_program [-u NAME]... [NAME=value]... <program> [argument...]: the program in the
# background, as `tool`, with the folders `settings` made, never headless, without the
# variables named after -u and with the ones given; what it says goes to $home/said.
start_program() {
    unset_words=
    while [ "${1:-}" = -u ]; do
        unset_words="$unset_words -u $2"
        shift 2
    done
    # shellcheck disable=SC2086 # two words for each variable unset
    env -u MALVOREN_HEADLESS $unset_words XDG_CONFIG_HOME="$home/cfg" \
        XDG_DATA_HOME="$home/data" MALVOREN_APP_DIR="$home/app" "$@" >"$home/said" 2>&1 &
    tool=$!
}
ended() {
    ! kill -0 "$tool" 2>/dev/null
}
# quits <what>: Ctrl+Q, to the window that has the keyboard, ends the program with status 0;
# else the smoke fails saying <what>.
quits() {
    xdotool key ctrl+q
    wait_until ended || fail "Ctrl+Q did not end the program: $1"
    wait "$tool"
    status=$?
    tool=
    [ "$status" -eq 0 ] || fail "the program ended with status $status after Ctrl+Q: $1"
}

# The visible windows titled exactly $1 (and $2 pixels wide, when given), as ids.
windows_named() {
    for id in $(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null); do
        if [ -z "${2:-}" ] || [ "$(xwininfo -id "$id" | awk '/Width:/ {print $2}')" = "$2" ]; then
            echo "$id"
        fi
    done
}
# The first of them; fails when there is none.
window_named() {
    found=$(windows_named "$@" | head -n 1)
    [ -n "$found" ] && echo "$found"
}
# await <variable> <title> [<width>]: waits for that window and stores its id in the variable.
await() {
    wait_until window_named "$2" "${3:-}" >/dev/null || fail "no window \"$2\"${3:+ $3 wide}"
    eval "$1=\$(window_named \"\$2\" \"\${3:-}\")"
}
# "x y width height" of the window's content on the screen.
geometry() {
    xwininfo -id "$1" | awk '/Absolute upper-left X/ {x = $4} /Absolute upper-left Y/ {y = $4}
        /Width:/ {w = $2} /Height:/ {h = $2} END {print x, y, w, h}'
}
viewable() {
    xwininfo -id "$1" 2>/dev/null | grep -q "IsViewable"
}
gone() {
    ! viewable "$1"
}
# Whole on the screen: the window's frame (its parent, where a window manager drew one) holds all
# of it. Openbox's animation of a minimise or its undoing draws the frame smaller than the window,
# which stays viewable at its full size meanwhile: a click at a point of the window then lands on
# the desktop behind it, and a screenshot shows title bars.
whole() {
    parent=$(xwininfo -children -id "$1" 2>/dev/null | awk '/Parent window id/ {print $4}')
    [ -n "$parent" ] || return 1
    set -- $(geometry "$1") $(geometry "$parent")
    [ "$5" -le "$1" ] && [ "$6" -le "$2" ] && [ $(($5 + $7)) -ge $(($1 + $3)) ] &&
        [ $(($6 + $8)) -ge $(($2 + $4)) ]
}
focused() {
    [ "$(xdotool getwindowfocus 2>/dev/null)" = "$1" ]
}
# shoot_screen <file>: the whole X screen into <file> in $rendered, for a person to look at,
# where ImageMagick's import is installed.
shoot_screen() {
    mkdir -p "$rendered"
    command -v import >/dev/null 2>&1 && import -window root "$rendered/$1" 2>/dev/null
}
