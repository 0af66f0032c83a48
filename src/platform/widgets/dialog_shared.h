#pragma once

#include <QPoint>

#include <functional>

class QDialog;
class QMessageBox;
class QWidget;

namespace platform {

struct ScreenRect;

/// What the runners of the program's dialogs share (the message window, Qt's file dialogs and
/// colour chooser): whom a dialog belongs to, whether it may wait for the user at all, where it
/// opens, and how Qt's own dialogs keep their size.

/// The window a dialog belongs to: its owner's, else the main window, which runs the job and the
/// start-up. Never the active window: that may be another check's or another window's, which
/// closes and deletes its children while this dialog still waits.
QWidget* OwnerWindow(QWidget* owner);

/// The close under way says that no box may wait for the user (close_rule.h).
bool Stopping();

/// What a box answered unseen would have said goes to standard error after a stop signal, which
/// ends the program from outside and may leave no one who saw the window. A close is the user's
/// own way out: the boxes of the job it ends (the failure that the close's cancelled dialog
/// made) tell of no error of the job, and say nothing.
void SayUnseen(const std::function<void()>& say);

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
