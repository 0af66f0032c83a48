#pragma once

class QObject;

/// Qt drops the close box of a window that a modal box or dialog blocks. The main window's
/// close during a job must not be lost that way (the job would go on and replace the earlier
/// pair, the window stay open): on X, the window manager's close request for one of our
/// windows under a box is heard here, before Qt drops it, and goes to that window's
/// `Window::CloseOverABox` from the event loop. (On Wayland nothing comes before Qt's drop: the
/// boxes block by themselves there, waiting.h.)
namespace platform {

/// The native filter that listens, for WatchFromWindowModeOn (waiting/watches.h) to install on
/// the application as a native event filter; nullptr where the application does not run on X.
QObject* NewCloseOverBoxWatch();

}  // namespace platform
