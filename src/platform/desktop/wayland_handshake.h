#pragma once

#include <sys/types.h>

#include <functional>
#include <string>

/// The display check's handshake with a Wayland compositor, as Qt's Wayland plugin connects:
/// libwayland is spoken to in the desktop's room alone.
namespace platform {

struct WaylandHandshakeResult {
    enum class Outcome {
        Unreachable,  ///< no connection to the socket
        Refused,      ///< connected, but the first round trip failed
        Answered,     ///< the first round trip was answered
    };
    Outcome outcome = Outcome::Unreachable;
    /// What happened, for the check's report.
    std::string detail;
};

/// Connects to the compositor of the socket `name` (WAYLAND_DISPLAY's value), makes the first
/// round trip and disconnects. Once connected, before the round trip waits, `connected` (when
/// given) learns the compositor's process id, or 0 where the socket does not say it.
WaylandHandshakeResult WaylandFirstRoundTrip(const std::string& name,
                                             const std::function<void(pid_t)>& connected = {});

}  // namespace platform
