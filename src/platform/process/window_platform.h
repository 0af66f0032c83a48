#pragma once

#include "platform/process/display_probe.h"

#include <functional>
#include <string>
#include <vector>

/// The platform Qt is given for the main window: the displays the environment names, tried in
/// Qt's order through their checks, and the one line that says why none serves.
namespace platform {

/// What the window's start needs to know of the environment.
struct DisplayEnvironment {
    std::string qpa;          ///< QT_QPA_PLATFORM
    std::string x11;          ///< DISPLAY
    std::string wayland;      ///< WAYLAND_DISPLAY
    std::string sessionType;  ///< XDG_SESSION_TYPE
    std::string desktop;      ///< XDG_CURRENT_DESKTOP and XDG_SESSION_DESKTOP, joined
};
/// The environment of this process.
DisplayEnvironment CurrentDisplayEnvironment();

/// The platform the window is to take.
struct WindowPlatform {
    /// The value for QT_QPA_PLATFORM: one platform whose display passed its check ("xcb",
    /// "wayland"), one that needs none as the user named it, or "offscreen" when no display is
    /// named at all. Empty when no display named can serve.
    std::string qpa;
    /// The displays checked, in order.
    std::vector<DisplayCheck> checks;
    /// True when a stop signal ended the checks.
    bool stopped = false;
    /// The platforms passed over because Qt has no plugin for them ("wayland", "bogus"), in
    /// order.
    std::vector<std::string> withoutPlugin;
    /// The folders Qt was told to look in for its platform plugins (QtPlatformPluginFolders, a
    /// qt.conf's among them), which the refusal names for a plugin passed over; empty when
    /// unknown.
    std::vector<std::string> pluginFolders;
    /// Qt's own folder of platform plugins, where the distribution's packages put them: the
    /// refusal names the package only when Qt looks there.
    std::string installedPluginFolder;

    /// The one line that says why the window cannot open, naming each display tried; empty
    /// when it can.
    std::string Refusal() const;
};

/// Tries the displays `env` names, through `check`, in the order Qt would try them, and stops
/// at the first that serves. A platform that `hasPlugin` says Qt has no plugin for (given its
/// plugin name, "wayland") is passed over before its display is tried: Qt would abort on it
/// (empty: every platform has one). A display that refuses or answers unusably is tried once more
/// before it counts as refusing: a busy server may turn a client away for a moment.
/// QT_QPA_PLATFORM, when set, gives the order (a list "a;b" is tried in turn) and a platform that
/// needs no display is taken as it is; unset, a Wayland session (XDG_SESSION_TYPE=wayland) tries
/// Wayland first where Qt would (QtTriesWaylandFirst: not on a desktop where Qt takes X), every
/// other session X first. No display named and no platform asked for: "offscreen".
WindowPlatform ChooseWindowPlatform(
    const DisplayEnvironment& env,
    const std::function<DisplayCheck(DisplayKind, const std::string&)>& check,
    const std::function<bool(const std::string&)>& hasPlugin = {});

}  // namespace platform
