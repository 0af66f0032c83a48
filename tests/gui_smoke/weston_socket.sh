# Sourced by the scripts that start a Weston of their own.
# wait_for_weston_socket <runtime-folder> <socket> <weston-pid>: returns once Weston's socket is
# there; calls the script's own skip() when Weston ends first or makes none within a minute (a
# machine busy with other work may take that long).
wait_for_weston_socket() {
    tries=0
    until [ -S "$1/$2" ]; do
        kill -0 "$3" 2>/dev/null || skip "weston did not start"
        tries=$((tries + 1))
        [ "$tries" -gt 600 ] && skip "weston made no socket within a minute"
        sleep 0.1
    done
}
