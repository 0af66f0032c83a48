#!/bin/sh
# The real program's window under a limit on its memory: `ulimit -v` from 100 to 300 MB in steps
# of 10 MB, with Qt's own theme and again with Qt's GTK 3 theme (QT_QPA_PLATFORMTHEME=gtk3), whose
# start takes twice the room (those rows are left out, saying so, where its plugin is not
# installed), then a control group's memory limit (memory.max, or cgroup v1's limit_in_bytes) of
# 60 and of 105 MB where the machine lets the test make a group of its own (that row is left
# out, saying so, where it does not). Each start shows the main window, or ends with status 2 and
# one line that names the memory, within 25 seconds: never a hang, an abort, a crash, or the X
# server blamed. A window shown said nothing of memory on the way (Qt's "QImage: out of memory"
# is a window drawn with null pictures), and is then ended with SIGTERM, which ends it in turn.
#   memory_limits_test.sh <program> <Qt's GTK 3 theme plugin, where it lies once installed>
program=$1
gtk_plugin=$2
. "$(dirname "$0")/smoke_harness.sh"
need xdotool
need_x

# A row's outcome is due within this many seconds of its start.
bound=25
group=

on_fail() {
    [ -n "$group" ] && rmdir "$group" 2>/dev/null
}

# Waits, at most `bound` seconds from the row's start, until the program ended or showed its
# main window, and sets `result` to which ("ended" or "window"), or "hung". In this shell, which
# alone sees the program end (a subshell would see it as a process not yet waited for).
outcome() {
    deadline=$(($(date +%s) + bound))
    while [ "$(date +%s)" -lt "$deadline" ]; do
        result=ended
        ended && return
        result=window
        [ -n "$(windows_named "Malvoren Tool" 560)" ] && return
        sleep 0.1
    done
    result=hung
}

# check_row <row's name>: the program started as `tool` shows its window or ends as it should.
check_row() {
    case=$1
    outcome
    case $result in
        hung) fail "neither the window nor an end within $bound s" ;;
        window)
            kill -TERM "$tool"
            deadline=$(($(date +%s) + bound))
            while ! ended && [ "$(date +%s)" -lt "$deadline" ]; do sleep 0.1; done
            ended || fail "SIGTERM did not end the program within $bound s"
            wait "$tool"
            status=$?
            tool=
            # 143: SIGTERM's orderly end; 2: memory ran out on the way, said as below.
            [ "$status" -eq 143 ] || [ "$status" -eq 2 ] ||
                fail "the window's program ended with status $status after SIGTERM"
            if [ "$status" -eq 2 ]; then
                said_memory_alone
            elif grep -qi "out of memory\|cannot allocate memory\|not enough memory" "$home/said"; then
                fail "the window's start ran short of memory on the way"
            fi
            echo "$case: the window"
            ;;
        ended)
            wait "$tool"
            status=$?
            tool=
            [ "$status" -eq 2 ] || fail "ended with status $status, not 2"
            said_memory_alone
            echo "$case: status 2, $(cat "$home/said")"
            ;;
    esac
}

# The program said one line, its own, naming the memory and not the display.
said_memory_alone() {
    [ "$(wc -l <"$home/said")" -eq 1 ] || fail "said more than one line"
    grep -q "^malvoren: .*not enough memory" "$home/said" || fail "its line names no memory"
    grep -qi "X server\|DISPLAY" "$home/said" && fail "its line blames the display"
    return 0
}

# limit_rows [<theme>]: the table of `ulimit -v`, with Qt's platform theme <theme> where named.
limit_rows() {
    kib=$((100 * 1024))
    while [ "$kib" -le $((300 * 1024)) ]; do
        settings ""
        start_program MALVOREN_OFFLINE=1 ${1:+QT_QPA_PLATFORMTHEME=$1} \
            sh -c 'ulimit -v "$0" && exec "$@"' "$kib" "$program"
        check_row "ulimit -v $kib${1:+, Qt's theme $1}"
        kib=$((kib + 10 * 1024))
    done
}

limit_rows
if [ -f "$gtk_plugin" ]; then
    limit_rows gtk3
else
    echo "ulimit -v with Qt's GTK 3 theme: not run ($gtk_plugin is not installed: scripts/install-deps.sh)"
fi

# A control group of the test's own: cgroup v1's memory hierarchy, or the unified one where it
# offers the memory controller.
make_group() {
    if [ -f /sys/fs/cgroup/memory/cgroup.procs ]; then
        group=/sys/fs/cgroup/memory/malvoren-memory-row-$$
        mkdir "$group" 2>/dev/null || return 1
        echo "$1" >"$group/memory.limit_in_bytes" 2>/dev/null &&
            [ "$(cat "$group/memory.limit_in_bytes")" = "$1" ] && return 0
    elif grep -qw memory /sys/fs/cgroup/cgroup.subtree_control 2>/dev/null; then
        group=/sys/fs/cgroup/malvoren-memory-row-$$
        mkdir "$group" 2>/dev/null || return 1
        echo "$1" >"$group/memory.max" 2>/dev/null && return 0
    fi
    [ -n "$group" ] && rmdir "$group" 2>/dev/null
    group=
    return 1
}

for mb in 60 105; do
    if ! make_group $((mb * 1024 * 1024)); then
        echo "a control group's memory limit of $mb MB: not run (no control group with a memory limit can be made here)"
        continue
    fi
    settings ""
    start_program MALVOREN_OFFLINE=1 sh -c 'echo $$ >"$0/cgroup.procs" && exec "$@"' "$group" \
        "$program"
    check_row "a control group's memory limit of $mb MB"
    rmdir "$group" 2>/dev/null
    group=
done
cleanup
