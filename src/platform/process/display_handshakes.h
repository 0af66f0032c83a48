#pragma once

#include "platform/process/display_check_child.h"

#include <string>

/// The handshakes a check's child makes with a display, as Qt's plugins will connect to it.
namespace platform {

/// X, as Qt's X plugin connects: libxcb's set-up, whose reply is read field by field within its
/// length, a round trip, then the X library's own connection and a round trip, made while the
/// first stays open; the first is handed on in the finding when the display serves. A
/// connection that breaks in the X library's round trip is reported from there (the library
/// would end the process itself).
Finding XHandshake(const std::string& name);

/// Wayland: the connection and its first round trip.
Finding WaylandHandshake(const std::string& name);

}  // namespace platform
