/*
 * Connects to a Wayland socket, reports the compositor's process id from the socket's peer
 * credentials when asked, makes one round trip, disconnects, and sorts the result into
 * unreachable, refused or answered.
 */
#include "platform/desktop/wayland_handshake.h"

#include <sys/socket.h>
#include <wayland-client-core.h>

#include <cerrno>
#include <cstring>

namespace platform {

WaylandHandshakeResult WaylandFirstRoundTrip(const std::string& name,
                                             const std::function<void(pid_t)>& connected) {
    using Outcome = WaylandHandshakeResult::Outcome;
    wl_display* display = wl_display_connect(name.c_str());
    if (!display)
        return {Outcome::Unreachable,
                std::string("wl_display_connect failed: ") + std::strerror(errno)};
    if (connected) {
        ucred peer{};
        socklen_t size = sizeof peer;
        // A getsockopt that fails leaves the pid unknown, reported as 0.
        const bool known =
            ::getsockopt(wl_display_get_fd(display), SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0;
        connected(known ? peer.pid : 0);
    }
    const int answered = wl_display_roundtrip(display);
    // Read before the disconnect, which frees the display that holds the error.
    const int error = wl_display_get_error(display);
    wl_display_disconnect(display);
    if (answered < 0)
        return {Outcome::Refused,
                std::string("the first round trip failed: ") + std::strerror(error)};
    return {Outcome::Answered, "the first round trip was answered"};
}

}  // namespace platform
