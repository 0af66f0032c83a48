#pragma once

/// The watches over every window of the program that keep the waiting room's rules where Qt
/// alone would not.
namespace platform {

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
