#pragma once

#include "platform/widgets/waiting/wait.h"

/// The watches over every window of the program that keep the waiting room's rules where Qt
/// alone would not. Each is installed once, the first time its moment comes, and only where
/// the desktop's answer asks for it (the table in watches.cpp); every call after that does
/// nothing.
namespace platform {

/// As a window starts to wait, by its row (ShowWaiting): the program's block of the user's
/// input to the windows it keeps, unless Qt's modality blocks them; and, on Wayland, the
/// bring-back (BringBackWatch): a window that a box or modal window blocks, once the compositor
/// gives it the keyboard (a click on it), brings the blocking window back on top, and a box or
/// modal window shown over its owner that the compositor makes larger than it first placed it
/// is shown anew at that size, so that the compositor places it whole on the output.
void WatchAsAWindowWaits(WaitBlock row);

/// As a window of ours shows: the minimise watch (minimise.h, BringsBackFromMinimise).
void WatchAsAWindowShows();

/// As window mode starts: KeepTheKeyboardOffBlockedWindows, and on X the close request of a
/// window under a box, heard before Qt drops it (blocked_close.h).
void WatchFromWindowModeOn();

/// On X, from now on: the keyboard that lands on a window a box or modal window blocks goes on
/// to the window that blocks it, so that keys never go to a window that drops them; a minimised
/// blocker is left alone. Nothing elsewhere.
void KeepTheKeyboardOffBlockedWindows();

}  // namespace platform
