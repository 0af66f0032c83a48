#!/bin/sh
# A copy of the real program beside a qt.conf whose plugin folder holds X's platform plugin and
# not Wayland's, on a Wayland session (a headless Weston of the test's own, which serves) with X
# serving (xvfb-run's): Qt will load its plugins from that folder, so the window must come up on
# X, not end with "the Wayland compositor ... answered in a way Qt cannot use". Without X, its
# one line names that folder as the one without Wayland's plugin.
#   qt_conf_platform_test.sh <program> <Qt's X platform plugin>
# Exits 77 (skipped) when Weston is missing or does not start here. Every wait is bounded.
. "$(dirname "$0")/smoke_harness.sh"
. "$(dirname "$0")/weston_socket.sh"
program=$1
xcb_plugin=$2
# The program's one line is short: all of it.
said_lines=+1
runtime=$home/runtime
mkdir -m 700 "$runtime" || exit 1
socket=malvoren-qtconf-$$
on_skip() {
    [ -f "$runtime/weston.log" ] && tail -n 20 "$runtime/weston.log"
}
need weston xdotool
need_x
XDG_RUNTIME_DIR=$runtime timeout 300 weston --backend=headless-backend.so --socket="$socket" \
    --width=1280 --height=800 --idle-time=0 >"$runtime/weston.log" 2>&1 &
weston=$!
wait_for_weston_socket "$runtime" "$socket" "$weston"

# The bundle: the program, its qt.conf, and X's platform plugin alone in the folder it names.
bundle=$home/bundle
mkdir -p "$bundle/qt/plugins/platforms"
cp "$program" "$bundle/malvoren"
ln -s "$xcb_plugin" "$bundle/qt/plugins/platforms/"
printf '[Paths]\nPrefix=qt\nPlugins=plugins\n' >"$bundle/qt.conf"
# A settings file, so that no first-start box comes.
settings ""

# With no X to fall back on, the one line says the Wayland plugin is not in the folder qt.conf
# names, where Qt looks, and not that its package is missing: it may well be installed.
start_program -u QT_QPA_PLATFORM -u QT_PLUGIN_PATH -u QT_QPA_PLATFORM_PLUGIN_PATH -u DISPLAY \
    XDG_RUNTIME_DIR="$runtime" WAYLAND_DISPLAY="$socket" XDG_SESSION_TYPE=wayland \
    XDG_CURRENT_DESKTOP=KDE MALVOREN_OFFLINE=1 timeout 60 "$bundle/malvoren"
wait "$tool"
status=$?
tool=
[ "$status" -eq 2 ] || fail "without X the window ended with status $status, not 2"
grep -qF "(\"wayland\") is not in $bundle/qt/plugins/platforms." "$home/said" ||
    fail "the line does not name the folder qt.conf names"
grep -q "qt6-wayland" "$home/said" && fail "the line blames the package"

# A KDE Wayland session, where Wayland comes first.
start_program -u QT_QPA_PLATFORM -u QT_PLUGIN_PATH -u QT_QPA_PLATFORM_PLUGIN_PATH \
    XDG_RUNTIME_DIR="$runtime" WAYLAND_DISPLAY="$socket" XDG_SESSION_TYPE=wayland \
    XDG_CURRENT_DESKTOP=KDE MALVOREN_OFFLINE=1 "$bundle/malvoren"

# The program's window on X's screen.
tries=0
until xdotool search --onlyvisible --pid "$tool" >/dev/null 2>&1; do
    kill -0 "$tool" 2>/dev/null || {
        wait "$tool"
        status=$?
        tool=
        fail "the program ended with status $status and no window on X"
    }
    tries=$((tries + 1))
    [ "$tries" -gt 600 ] && fail "no window of the program on X within 60 s"
    sleep 0.1
done
kill -TERM "$tool"
wait "$tool"
status=$?
tool=
[ "$status" -eq 143 ] || fail "SIGTERM ended the window with status $status, not 143"
grep -q "cannot open" "$home/said" && fail "the program said its window cannot open"
echo "the window came up on X"
cleanup
exit 0
