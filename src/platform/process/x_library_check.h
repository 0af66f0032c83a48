#pragma once

#include <string>

namespace platform {

/// Opens the X display `name` through the X library (Xlib), as Qt's X plugin connects, and makes
/// one round trip. False when the library refuses the display (a set-up reply it cannot read,
/// an answer it does not expect). When the connection breaks in the round trip, `broken` runs
/// and must not return. For the display check's child process only: the connection is left
/// open for the process's end to close. Kept apart from the check because Xlib's header
/// defines names (BadName, Status) as macros.
bool XLibraryOpens(const std::string& name, void (*broken)());

}  // namespace platform
