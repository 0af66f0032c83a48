#pragma once

#include <QPoint>
#include <Qt>

#include <optional>

class QWidget;

namespace platform {

/// Where the content of `window` (a top-level window) opens over `owner`: centred over the
/// owner's frame on the owner's monitor, inside that monitor's available area (CentredOver in
/// screen.h), its own frame taken as wide as the owner's. In screen coordinates.
QPoint CentredOverOwner(const QWidget& window, const QWidget& owner);

/// As PlaceUnshown on X; elsewhere does nothing and returns false.
bool PlaceUnshownOnX(QWidget& window, QPoint at);

/// Puts `window`, a top-level window not yet shown, with its content's origin at `at` (screen
/// coordinates) without a position that a window manager takes for the user's: on X the window
/// is made and moved on the server, its size hints carrying no position, so that a window
/// manager places it as it places a program's dialogs (over its owner) and, with none, it opens
/// at `at`. Elsewhere the window is simply put there (Wayland places windows itself).
void PlaceUnshown(QWidget& window, QPoint at);

/// The flags a top-level window takes when it is shown over or within another window of ours:
/// a window of the plain kind becomes a dialog, keeping its title bar's buttons and its frame.
/// On X a window manager learns a window's owner only from WM_TRANSIENT_FOR, which Qt writes
/// for dialogs and not for plain windows; a window without it is placed and stacked as a window
/// of its own (a click on the owner raises the owner over it). Other kinds stay as they are.
Qt::WindowFlags OwnedWindowFlags(Qt::WindowFlags flags);

/// On X, the window that has the keyboard as the X server has it now (0 for none, or the
/// screen's root); nullopt elsewhere. Qt hears of a move of the keyboard later than the server
/// makes it: a press on a window of ours moves it there at once (Qt asks for it, a window
/// manager gives it), and the release that closes the window may come before Qt knows.
std::optional<unsigned long> KeyboardWindowOnX();

/// Where the keyboard is as a window of ours closes.
enum class KeyboardAt {
    ClosingWindow,  // with the window that closes, or with a box or dialog of its own
    NoWindow,       // with none of our windows (a desktop left it to the screen)
    OtherWindow,    // with another window of ours, which the user turned to
};

/// Who takes the keyboard when a window closes.
enum class KeyboardHeir { Owner, MainWindow, Nobody };

/// The rule for the keyboard at a close: it goes back to the window the closing one belongs
/// to (the one it was shown over or within), else to the main window, when the closing window
/// or nothing of ours has it; where the user went to another window, it stays there. `ownerOpen`
/// and `mainOpen` say whether each is on the screen and is not the closing window.
KeyboardHeir KeyboardHeirAtClose(KeyboardAt at, bool ownerOpen, bool mainOpen);

}  // namespace platform
