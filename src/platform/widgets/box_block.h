#pragma once

class QDialog;
class QWidget;
class QWindow;

/// A box that waits for its answer (a message box, a file dialog) keeps the user's input from
/// the windows it blocks. Qt's own modality does that, but it also drops the close request of a
/// blocked window before anything of ours hears it, so a close of the main window over one of
/// the job's boxes would be lost. On X a native filter hears the window manager's request first
/// (blocked_close.h); on Wayland nothing public comes before Qt's drop, so there a box is shown
/// without Qt's modality, transient for its window as before, and blocks the other windows'
/// input itself, as Qt would, except their close requests: these reach the window's closeEvent.
namespace platform {

/// Shows `box` and runs until it ends (or is deleted), as QDialog::exec does; returns its
/// result (0 when it was deleted). The box's modality says what it blocks: window-modal its
/// window and the windows that window is transient for, else every window but its own.
int RunBox(QDialog& box);

/// True when a box that RunBox runs without Qt's modality blocks `window`'s input.
bool BlockedByABox(const QWindow* window);
bool BlockedByABox(const QWidget& widget);

/// Whether RunBox blocks by itself rather than through Qt's modality: on Wayland. Tests choose
/// either way with ForceOwnBoxBlocking (true or false), and give the choice back to the platform
/// with ResetBoxBlocking.
bool BoxesBlockOnTheirOwn();
void ForceOwnBoxBlocking(bool own);
void ResetBoxBlocking();
/// On Wayland, from now on: a window that a box or modal window blocks, once the compositor
/// gives it the keyboard (a click on it), brings the blocking window back on top; and a box or
/// modal window shown over its owner that the compositor makes larger than it first placed it
/// is shown anew at that size, so that the compositor places it whole on the output. Nothing
/// elsewhere; safe to call more than once.
void BringBackBlockingWindows();
/// On X, from now on: the keyboard that lands on a window a box or modal window blocks goes on
/// to the window that blocks it, so that keys never go to a window that drops them. Nothing
/// elsewhere; safe to call more than once.
void KeepTheKeyboardOffBlockedWindows();

}  // namespace platform
