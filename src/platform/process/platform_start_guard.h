#pragma once

#include <string>

/// The making of Qt's platform on a display that passed its check, guarded: a failure then is
/// the program's one line and status, never Qt's abort.
namespace platform {

/// While it lives, a fatal message from Qt (its platform plugin could not connect to the display
/// that passed the check, so no platform could be made) ends the process with `line` on
/// standard error and `status`, instead of Qt's abort; Qt's warnings about it are dropped then.
/// Warnings that come while it lives without a fatal one are passed on when it goes; what the
/// libraries write to standard error themselves meanwhile (Xlib's "Broken initial reply") is
/// dropped. Make it just before the application object and drop it once the object is made.
/// One at a time.
class PlatformStartGuard {
public:
    PlatformStartGuard(std::string line, int status);
    ~PlatformStartGuard();
    PlatformStartGuard(const PlatformStartGuard&) = delete;
    PlatformStartGuard& operator=(const PlatformStartGuard&) = delete;
};

}  // namespace platform
