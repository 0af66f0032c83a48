#pragma once

class QWidget;

/// What the window manager is told of a window of ours that is modal within its owner
/// (ShowWaiting): that it is modal (EWMH's _NET_WM_STATE_MODAL), as Qt tells it of a window
/// under Qt's own modality. Such a window is shown without Qt's modality, which would block the
/// owner's other windows too, and a window manager that does not know it gives the keyboard to
/// the owner whenever the user presses on the owner's frame (its title bar, its minimise
/// button). The program then hands the keyboard on to the modal window by asking the window
/// manager to activate it; asked after a release on the owner's minimise button had minimised
/// the owner and its dialogs, the window manager takes the request as the user's wish to see the
/// modal window and brings the whole group back. Told, the window manager gives the keyboard to
/// the modal window itself, at the press, and nothing is asked of it afterwards.
namespace platform {

/// On X: `blocker`, a top-level window of ours transient for its owner, is modal. Before its
/// first show the hint goes with the window's state; once it is on the screen the window manager
/// is asked, after its request to show the window. Nothing elsewhere.
void SayModalToTheWindowManager(QWidget& blocker);

/// On X: `blocker`, said modal before, is modal no more (shown plainly now, or closing). Nothing
/// for a window never said modal, nor elsewhere.
void SayNoLongerModal(const QWidget& blocker);

}  // namespace platform
