#pragma once

/// Qt drops the close box of a window that a modal box or dialog blocks. The main window's
/// close during a job must not be lost that way (the job would go on and replace the earlier
/// pair, the window stay open): on X, the window manager's close request for one of our
/// windows under a box is heard here, before Qt drops it, and goes to that window's
/// `Window::CloseOverABox` from the event loop. (On Wayland nothing comes before Qt's drop: the
/// boxes block by themselves there, waiting.h.)
namespace platform {

/// Starts listening, once, when the application runs on X; elsewhere it does nothing.
void WatchClosesOverBoxes();

}  // namespace platform
