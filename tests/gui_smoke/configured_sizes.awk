# Reads a Wayland client's protocol log (WAYLAND_DEBUG=client) and prints each commit of a
# surface whose window geometry differs from the size of the configure it acknowledged last,
# where that configure gave a size and held a state. Weston's desktop shell configures a size
# with the maximised or full-screen state and holds the window to it; it suggests one in the
# normal state too, but then with no state, or with the activated one alone where a seat gives
# the keyboard (the X backend's): there a normal configure is taken for a large one when it
# comes with a size, which the shell sends only as a person drags an edge, and the smokes that
# read this never do.
#   awk -f configured_sizes.awk <log>
# One line a fault: "<time> <xdg_surface> geometry <w>x<h> under a configure of <w>x<h>".
function id(text, kind,    at) {
    at = index(text, kind "@")
    if (!at)
        return ""
    text = substr(text, at + length(kind) + 1)
    match(text, /^[0-9]+/)
    return substr(text, 1, RLENGTH)
}
function arguments(text) {
    sub(/^[^(]*\(/, "", text)
    sub(/\).*$/, "", text)
    gsub(/ /, "", text)
    return text
}
/get_xdg_surface\(new id xdg_surface@/ {
    split($0, halves, "new id")
    surface = id(halves[2], "xdg_surface")
    wl = id(halves[2], "wl_surface")
    xdg_of_wl[wl] = surface
    acked[surface] = ""
    geometry[surface] = ""
    next
}
/get_toplevel\(new id xdg_toplevel@/ {
    split($0, halves, "new id")
    xdg_of_toplevel[id(halves[2], "xdg_toplevel")] = id(halves[1], "xdg_surface")
    next
}
# The log shows a configure's states only as the bytes they take ("array[8]"): a configure
# with none is the normal state, whatever size it suggests.
/ xdg_toplevel@[0-9]+\.configure\(/ && !/->/ {
    split(arguments($0), size, ",")
    states = size[3]
    gsub(/[^0-9]/, "", states)
    pending[xdg_of_toplevel[id($0, "xdg_toplevel")]] = states + 0 > 0 ? size[1] "x" size[2] : "0x0"
    next
}
/ xdg_surface@[0-9]+\.configure\(/ && !/->/ {
    surface = id($0, "xdg_surface")
    sized[surface, arguments($0)] = pending[surface]
    next
}
/-> xdg_surface@[0-9]+\.ack_configure\(/ {
    surface = id($0, "xdg_surface")
    acked[surface] = sized[surface, arguments($0)]
    next
}
/-> xdg_surface@[0-9]+\.set_window_geometry\(/ {
    split(arguments($0), box, ",")
    geometry[id($0, "xdg_surface")] = box[3] "x" box[4]
    next
}
/-> wl_surface@[0-9]+\.commit\(/ {
    surface = xdg_of_wl[id($0, "wl_surface")]
    if (surface != "" && acked[surface] != "" && acked[surface] != "0x0" &&
        geometry[surface] != "" && geometry[surface] != acked[surface])
        print $1, "xdg_surface@" surface, "geometry", geometry[surface], "under a configure of",
            acked[surface]
}
