#pragma once

#include <string>
#include <string_view>

/// The set-up reply of an X server, read field by field within its own length, as Qt's X
/// plugin will need it.
namespace platform {

/// What keeps `setup`, an X server's whole set-up reply (from its status byte on), from serving:
/// empty when it holds together within its length and its screen number `screen` is one Qt can
/// open a window on (the screen is listed, has a root window, a size and a depth, and its root
/// visual is among the visuals of its root depth); else a phrase for the debug log ("the reply
/// claims 2 screens and ends inside the first"). Only bytes within `setup` are read, whatever
/// its fields claim.
std::string XSetupFault(std::string_view setup, int screen);

}  // namespace platform
