#pragma once

class QMessageBox;
class QWidget;

namespace platform {

/// Qt's own dialogs of fixed size (its colour chooser, the message boxes of its file dialog: a
/// name that does not exist, a file to replace) fix their size as a minimum and a maximum, again
/// whenever their content asks for a new layout: limits that Qt clamps a compositor's configured
/// size to, so that a maximised or full-screen window of Wayland's commits another size than it
/// was given, and the compositor ends the connection. Such a dialog keeps its size as our own
/// windows do (FixWindowSize) once Qt has given it; while the desktop holds it larger, its
/// content stays laid out at that size in the top left corner, the dialog's background around.
/// `dialog`, sized by Qt now, keeps that size from here on.
void TakeOverFixedSize(QWidget& dialog);
/// `box`, one of Qt's message boxes, keeps the size Qt gives it as it shows.
void TakeOverFixedSizeOnceShown(QMessageBox& box);

}  // namespace platform
