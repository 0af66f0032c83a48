#pragma once

#include <string_view>

/// The one desktop fact: which of Qt's platforms shows the windows, and what it offers there.
/// Qt's platform name is read here and nowhere else (a check of the sources says so); every
/// place that behaves differently on X, on Wayland or without a display asks TheDesktop().
namespace platform {

enum class DesktopKind {
    X,          ///< Qt's "xcb": an X server, whose window manager draws the title bars
    Wayland,    ///< "wayland" and its kin ("wayland-egl"): a compositor, which never tells a
                ///< window its place and lets no client raise a window of its own
    NoDisplay,  ///< "offscreen", "minimal": nothing reaches a screen
    Other,      ///< any other platform, or none named yet
};

struct Desktop {
    DesktopKind kind = DesktopKind::Other;
    /// Qt's Wayland platform draws the windows' title bars itself: it does unless
    /// QT_WAYLAND_DISABLE_WINDOWDECORATION is set. A compositor that draws its own instead is
    /// not told apart: Qt 6.4 does not say which it chose.
    bool qtDrawsTitleBars = false;
    /// A window's opacity can be set (X); elsewhere Qt says on stderr at every call that it
    /// cannot.
    bool setsWindowOpacity = false;
};

/// The desktop of Qt's platform `name`, as QT_QPA_PLATFORM or Qt names it (options after ':'
/// left aside), with Qt's Wayland title bars switched off when `decorationsOff`.
Desktop DesktopOf(std::string_view name, bool decorationsOff) noexcept;

/// This run's desktop. Once a GUI application exists: the platform Qt started, read at the first
/// ask and kept for the run. Before: the platform that QT_QPA_PLATFORM names, which Qt will be
/// given (main sets it when it chooses), read at each ask; Other when it names none.
Desktop TheDesktop();

}  // namespace platform
