#pragma once

#include <functional>

class QWidget;

namespace platform {

/// What the runners of the program's dialogs share (the message window, Qt's file dialogs and
/// colour chooser): whom a dialog belongs to and whether it may wait for the user
/// at all.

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

}  // namespace platform
