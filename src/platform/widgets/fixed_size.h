#pragma once

#include <QSize>
#include <Qt>

#include <cstdint>
#include <functional>

class QWidget;

namespace platform {

/// What a window's title bar offers besides its title.
struct TitleButtons {
    bool close = true;
    bool minimise = false;
    bool maximise = false;
};

/// `flags` (a window kind, with or without hints) with exactly `buttons` in the title bar that
/// the desktop or Qt's own decoration draws: without CustomizeWindowHint a desktop adds the
/// buttons it likes.
Qt::WindowFlags WithTitleButtons(Qt::WindowFlags flags, TitleButtons buttons);

/// Watches the top-level `window` so that it keeps the size FixWindowSize gives it, whatever
/// the desktop asks: a maximised or full-screen state that comes anyway (Qt's own Wayland title
/// bar, a compositor's shortcuts) is answered on X by asking for the normal state again, and the
/// fixed size comes back once the desktop reports it. On Wayland the window never asks: a
/// request of the client's that crosses the compositor's own state changes can leave the
/// compositor configuring a large state that no size matches, which ends the program;
/// the window stays in the state until the compositor ends it (the person presses the key or
/// the button again). Meanwhile the window takes the size the desktop gives, its content at the
/// fixed size inside, because a Wayland client that commits another size in a maximised or
/// full-screen state is disconnected; the normal state counts as back only once the compositor
/// has configured it (Qt's title bar reports a minimise of its own before that). Once the normal
/// state is back the window's size is sent to the compositor anew, whatever size Qt had recorded:
/// on Wayland what counts is the window geometry the compositor last had with a commit. The first
/// such window on Wayland lets the compositor's frame callbacks come late for all of the process's
/// windows, since Qt sends no window geometry for a window it takes for hidden. Safe to call more
/// than once; the watch lives as long as the window. With MALVOREN_ASK_MAXIMISE=1 (tests) each such
/// window asks to be maximised once it is first on the screen (on Wayland then for the normal
/// state, as a person would), and writes a line on stdout whenever it has its size back.
void KeepFixedSize(QWidget& window);

/// Gives `window` the fixed size `size` and returns true, or records it for later and returns
/// false while the desktop has the window maximised or full screen: it takes the size with the
/// normal state. On X the window's minimum and maximum sizes are `size` (which also tells the
/// desktop not to offer a maximise). On Wayland the window has no size limits at all: Qt
/// clamps a size the compositor configures to them before the program hears of the state, and
/// the compositor disconnects a client whose maximised surface has another size than it
/// configured; the window goes back to `size` by itself instead (a configure at another size
/// in the normal state included), its content laid out at `size` meanwhile.
bool FixWindowSize(QWidget& window, QSize size);

/// Lets `window` be resized again.
void UnfixWindowSize(QWidget& window);

/// The size FixWindowSize last gave `window`, or an invalid size for a window that resizes.
QSize FixedSizeOf(const QWidget& window);

/// Whether `window` is between a maximise or full screen that KeepFixedSize refuses and the
/// desktop's report of the normal state (tests).
bool UndoingMaximise(const QWidget& window);

/// The most passes DeliverUntilSettled makes: a compositor that answers every commit with a
/// configure (each acknowledged at the end of the paint that a pass holds) never lets a pass
/// go quiet. A handful of passes takes in the configures a state change brings; each one is a
/// nested event loop in the middle of the window's own handling.
inline constexpr int kMostSettlingPasses = 8;

/// Calls `deliver` (a pass of the events waiting) until a pass during which `acknowledged` (a
/// count of the configures acknowledged to the compositor) stayed the same, until `deliver`
/// returns false (the window went), or for kMostSettlingPasses passes; returns the number of
/// passes. Each configure acknowledged before a pass has had its state reported by its end, so
/// after a quiet last pass a window's reported state is the one the compositor holds it to.
/// Used by the windows of fixed size before they take their size back; here for tests.
int DeliverUntilSettled(const std::function<std::uint64_t()>& acknowledged,
                        const std::function<bool()>& deliver);

}  // namespace platform
