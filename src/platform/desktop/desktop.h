#pragma once

#include <optional>
#include <string_view>

/// The one desktop fact: which of Qt's platforms shows the windows, which Qt runs them, and
/// what they offer there. Qt's platform name and its version are read in this room and nowhere
/// else, and DesktopKind is switched on here alone (tests/platform/check_desktop_fact.cmake says
/// so); every place that behaves differently on X, on Wayland, without a display or on another
/// Qt asks an answer of the room switched by TheDesktop() (window_answers.h, qt_measured.h).
namespace platform {

enum class DesktopKind {
    X,          ///< Qt's "xcb": an X server, whose window manager draws the title bars
    Wayland,    ///< "wayland" and its kin ("wayland-egl"): a compositor, which never tells a
                ///< window its place and lets no client raise a window of its own
    NoDisplay,  ///< "offscreen", "minimal": nothing reaches a screen
    Other,      ///< any other platform, or none named yet
};

/// The Qt that runs the windows, as far as the room's answers go.
enum class QtRelease {
    Measured,  ///< the Qt qt_measured.h was read from, built against and running alike
    Other,     ///< any other, or a test's choice of the plain paths: nothing measured is used
};

struct Desktop {
    DesktopKind kind = DesktopKind::Other;
    QtRelease qt = QtRelease::Other;
    /// Qt's Wayland platform draws the windows' title bars itself: it does unless
    /// QT_WAYLAND_DISABLE_WINDOWDECORATION is set. A compositor that draws its own instead is
    /// not told apart: Qt does not say which it chose (6.4 at least).
    bool qtDrawsTitleBars = false;
    /// A window's opacity can be set (X); elsewhere Qt says on stderr at every call that it
    /// cannot.
    bool setsWindowOpacity = false;
};

/// The desktop of Qt's platform `name`, as QT_QPA_PLATFORM or Qt names it (options after ':'
/// left aside), with Qt's Wayland title bars switched off when `decorationsOff`, run by `qt`.
Desktop DesktopOf(std::string_view name, bool decorationsOff,
                  QtRelease qt = QtRelease::Other) noexcept;

/// This run's desktop: the one value that switches every answer of the room. Once a GUI
/// application exists: the platform Qt started, read at the first ask and kept for the run.
/// Before: the platform that QT_QPA_PLATFORM names, which Qt will be given (main sets it when it
/// chooses), read at each ask; Other when it names none. Its Qt is the one that runs
/// (RunsTheMeasuredQt: qVersion() and the Qt built against), read once at start.
Desktop TheDesktop();

/// For tests of another desktop's answers: while it lives, TheDesktop() is `desktop`, whatever
/// Qt runs on; every answer of the room follows it. Scopes nest, the latest in force, and end
/// in the reverse order.
class ScopedDesktop {
public:
    explicit ScopedDesktop(const Desktop& desktop);
    ~ScopedDesktop();
    ScopedDesktop(const ScopedDesktop&) = delete;
    ScopedDesktop& operator=(const ScopedDesktop&) = delete;

private:
    std::optional<Desktop> m_before;
};

}  // namespace platform
