#pragma once

#include <QSize>
#include <Qt>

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

/// Keeps the top-level `window` at its size while its minimum and maximum sizes are equal,
/// whatever the desktop asks: a maximised or full-screen state that comes (Qt's own Wayland
/// title bar draws a maximise button on every window, a compositor has shortcuts) is answered
/// by asking for the normal state again. Meanwhile the window takes the size the desktop gives,
/// because a Wayland client that answers a maximised state with another size is disconnected.
/// The fixed size comes back once the desktop reports the normal state. Safe to call more than
/// once; the watch lives as long as the window. With MALVOREN_ASK_MAXIMISE=1 (tests) each such
/// window asks to be maximised once it is first on the screen, and writes a line on stdout
/// when it has its size back.
void KeepFixedSize(QWidget& window);

/// While KeepFixedSize undoes a maximise of `window`, records `size` as the size it takes back
/// with the normal state and returns true: until then the window keeps the size the desktop
/// gave, since a Wayland client that commits another size in the maximised state is
/// disconnected. False, recording nothing, at any other time.
bool KeepSizeForLater(QWidget& window, QSize size);

/// Whether `window` is between a maximise request that KeepFixedSize refuses and the desktop's
/// report of the normal state (tests).
bool UndoingMaximise(const QWidget& window);

}  // namespace platform
