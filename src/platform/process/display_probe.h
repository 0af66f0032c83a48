#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <utility>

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
    Overloaded,    ///< no answer by the ceiling, though the server or the check spent so much
                   ///< of it waiting for a processor that the time allowed had not passed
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
/// behind a tunnel is given a few seconds, as an X client would wait. Counted as time in which
/// the display could have answered: the time its server (when it is a process on this machine)
/// and the check's own process spent waiting for a processor is not counted (display_wait.h),
/// so that a busy machine never makes a live server look silent.
inline constexpr std::chrono::milliseconds kDisplayAnswerTime{3000};

/// However the time is counted, no check waits longer than this many times its time allowed
/// (30 seconds for the 3 above): a server that spins without answering is always runnable.
inline constexpr int kDisplayCeilingFactor = 10;

/// The handshake with the display `name` of `kind` (DISPLAY's or WAYLAND_DISPLAY's form), run in
/// a child process that is killed once it has not answered in `limit`, counted as above, or at
/// `limit` x kDisplayCeilingFactor in any case: the caller never waits longer, whatever the
/// other end does. The child ends by itself at that ceiling too, and with the caller however the
/// caller ends, and holds none of its standard streams. X is tried as Qt's plugin will connect:
/// libxcb's set-up, whose reply is read field by field within its length (the screen asked for, its
/// size, its root window and root visual), a round trip, then the X library's own connection with a
/// round trip, made while the first stays open; the first is then kept open in `held`. Run it
/// before any thread exists (before the application object), as a child of a threaded process may
/// find a lock taken for ever. A stop signal during the wait ends it with `Stopped`.
DisplayCheck CheckDisplay(DisplayKind kind, const std::string& name,
                          std::chrono::milliseconds limit = kDisplayAnswerTime);

}  // namespace platform
