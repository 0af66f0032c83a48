#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

/// The check of a display before Qt's platform plugin meets it. Qt's X and Wayland plugins
/// abort the process on a display that refuses the program or has no such screen, and wait for
/// ever on one that accepts a connection and never speaks; so the window's display is tried
/// first with the real handshake, in a child process that is killed when it has not answered
/// in time, and Qt is then told which platform to take.
namespace platform {

enum class DisplayKind { X11, Wayland };

/// What the check of one display found.
enum class DisplayVerdict {
    Usable,        ///< the handshake completed (X: set-up done, the screen exists; Wayland: the
                   ///< first round trip answered)
    Unnamed,       ///< the environment names no display of this kind
    BadName,       ///< the name is no display name
    Unreachable,   ///< nothing accepts a connection there
    Refused,       ///< accepted, then refused or closed (X: no authority to use it)
    NoSuchScreen,  ///< the X server has no screen of the number asked for
    Silent,        ///< accepted and never answered within the time allowed
    Stopped,       ///< a stop signal came while the check waited
    NotChecked,    ///< the check could not be run (no process could be made)
    Unusable,      ///< answered, but not as Qt's own connection needs (X: a set-up reply that
                   ///< does not hold together, a screen without its root visual, one that the
                   ///< X library Qt connects through refuses)
};

/// The check's own connection to an X display that passed, open while this lives: an X server
/// that resets when its last client leaves (a bare Xvfb, one `xinit` started for this program
/// alone) would otherwise reset between the check and Qt's connection, and turn Qt away.
/// Nothing is read or written on it.
class HeldDisplayConnection {
public:
    explicit HeldDisplayConnection(int fd)
        : m_fd(fd) {}
    ~HeldDisplayConnection();
    HeldDisplayConnection(const HeldDisplayConnection&) = delete;
    HeldDisplayConnection& operator=(const HeldDisplayConnection&) = delete;

private:
    int m_fd;
};

/// One display of one kind and what its check found.
struct DisplayCheck {
    DisplayCheck() = default;
    DisplayCheck(DisplayKind k, std::string n, DisplayVerdict v, std::string d = {})
        : kind(k)
        , name(std::move(n))
        , verdict(v)
        , detail(std::move(d)) {}

    DisplayKind kind = DisplayKind::X11;
    std::string name;  ///< as DISPLAY or WAYLAND_DISPLAY gives it
    DisplayVerdict verdict = DisplayVerdict::Unnamed;
    /// For the debug log: which step of the handshake decided the verdict and what it met
    /// ("the set-up reply: screen 0's root visual 0x21 is not among its depth's visuals").
    /// Never shown to the user: the verdict's own clause says enough to act on.
    std::string detail;
    /// X, when usable: the check's connection, left open while a copy of this lives; drop it
    /// once Qt's own connection is made.
    std::shared_ptr<const HeldDisplayConnection> held;

    /// Why the display cannot serve, as a clause for a message naming it: "no X server answers
    /// at DISPLAY=:77". Empty when it is usable.
    std::string Why() const;

    /// The check as one line for the debug log: the display, the verdict and the detail
    /// ("DISPLAY=:102: unusable: libxcb's set-up reply: ...").
    std::string LogLine() const;
};

/// How long a display may take to complete its handshake: a local server answers at once; one
/// behind a tunnel is given a few seconds, as an X client would wait.
inline constexpr std::chrono::milliseconds kDisplayAnswerTime{3000};

/// The handshake with the display `name` of `kind` (DISPLAY's or WAYLAND_DISPLAY's form), run in
/// a child process that is killed after `limit`: the caller never waits longer, whatever the
/// other end does. X is tried as Qt's plugin will connect: libxcb's set-up, whose reply is
/// read field by field within its length (the screen asked for, its size, its root window and
/// root visual), a round trip, then the X library's own connection with a round trip, made
/// while the first stays open; the first is then kept open in `held`. Run it before
/// any thread exists (before the application object), as a child of a threaded process may find a
/// lock taken for ever. A stop signal during the wait ends it with `Stopped`.
DisplayCheck CheckDisplay(DisplayKind kind, const std::string& name,
                          std::chrono::milliseconds limit = kDisplayAnswerTime);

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
/// needs no display is taken as it is; unset, a Wayland session (XDG_SESSION_TYPE=wayland, except
/// on GNOME, where Qt takes X) tries Wayland first, every other session X first. No display named
/// and no platform asked for: "offscreen".
WindowPlatform ChooseWindowPlatform(
    const DisplayEnvironment& env,
    const std::function<DisplayCheck(DisplayKind, const std::string&)>& check,
    const std::function<bool(const std::string&)>& hasPlugin = {});

/// True when `setup`, an X server's whole set-up reply (from its status byte on), holds together
/// within its length and its screen number `screen` is one Qt can open a window on: the screen
/// is listed, has a root window, a size and a depth, and its root visual is among the visuals
/// of its root depth. Only bytes within `setup` are read, whatever its fields claim.
bool XSetupServes(std::string_view setup, int screen);

/// What makes `setup` fail XSetupServes, as a phrase for the debug log ("the reply claims 2
/// screens and ends inside the first"); empty when it serves.
std::string XSetupFault(std::string_view setup, int screen);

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

/// True when an X server accepts a connection for `display` (DISPLAY's form): ":N" (host empty
/// or "unix") through the socket /tmp/.X11-unix/XN or the abstract socket of that name,
/// "host:N" through TCP port 6000 + N (at most a few seconds). Only a connection is made:
/// nothing is sent. It tells a display that is not there from one that refuses.
bool XDisplayReachable(const std::string& display);

}  // namespace platform
