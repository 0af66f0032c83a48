#pragma once

#include <QPoint>
#include <Qt>

#include <optional>

class QDialog;
class QWidget;

namespace platform {

struct ScreenRect;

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

/// Room kept for a window manager's frame (title bar and borders) around a dialog, in pixels.
inline constexpr int kFrameWidth = 16;
inline constexpr int kFrameHeight = 48;

/// Where a window of width × height opens: centred over the window it belongs to, on that
/// window's monitor (CentredOverOwner), else centred in `area`; wholly inside that monitor's
/// available area (or `area`), room left for a window manager's frame, which the sizes leave.
QPoint PlaceFor(const QWidget& dialog, const ScreenRect& area, int width, int height);

/// Qt's own dialog (a file dialog, the colour chooser), not yet shown, with its content at `at`
/// (PlaceFor): on X with no position a window manager keeps as the user's (PlaceUnshownOnX), so
/// that it places the dialog over its owner as its own, and kept there: QDialog's first show
/// would move a dialog whose position Qt does not know to its own centre, through Qt, as the
/// user's. Elsewhere the frame goes to `at`, as the room PlaceFor leaves for it says.
void PlaceQtDialog(QDialog& dialog, QPoint at);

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

/// On X, whether the left button is held as the X server has it now; nullopt elsewhere. A
/// release the server has already had may still wait in Qt's queue behind the motion being
/// handled (a tap on a touchpad, a busy machine).
std::optional<bool> LeftButtonHeldOnX();

}  // namespace platform
