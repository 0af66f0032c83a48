#pragma once

/// What the program does when the desktop minimises one of its windows that belongs to another
/// (a dialog, a box, Qt's file dialog over its owner). A window manager may minimise a dialog
/// together with the window it belongs to and that window's other windows, whichever of them it
/// was asked for; the program cannot tell from the windows whose minimise it was, and does not
/// guess. It reads what the desktop made of the windows, once its answer has settled: an owner
/// that stays on the screen waits for a dialog that no one can see (or keeps a dialog whose title
/// bar offers no minimise out of sight), so the dialog comes back; an owner minimised too went
/// with its dialogs, and they stay down together and come back together.
namespace platform {

/// Where a minimised window's owner is, as Qt reports it once the desktop's answer has settled.
enum class OwnerNow {
    None,       // no owner, or one no longer shown (closed, hidden by the program)
    OnScreen,   // shown and not minimised
    Minimised,  // minimised too: the desktop's minimise took the group
};

/// A window of ours that the desktop minimised, as it stands once the desktop's answer settled.
struct MinimisedWindow {
    bool waits = false;           // its owner, or every window, waits for its answer (modal)
    bool offersMinimise = false;  // its title bar offers a minimise of its own
    OwnerNow owner = OwnerNow::None;
};

/// Whether the window asks for its normal state again: only while its owner stays on the screen,
/// and then when the owner waits for it or its title bar offers no minimise (a button the desktop
/// drew anyway). A window minimised with its owner stays so, whatever it is; a window of its own
/// keeps the desktop's minimise.
bool BringsBackFromMinimise(const MinimisedWindow& window) noexcept;

/// The watch that applies the rule is installed as a window shows (WatchAsAWindowShows, watches.h):
/// after each change of a window's state that the desktop reports (minimised or back), once the
/// events queued by then have been handled, every minimised window of the program that
/// BringsBackFromMinimise names asks for its normal state again. Nothing is asked of the display
/// server for it.

}  // namespace platform
