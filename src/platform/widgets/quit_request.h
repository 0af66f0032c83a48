#pragma once

#include <functional>

/// Quitting as the windows ask for it: the File menu's Quit (Ctrl+Q) and the close box of a
/// window whose close box quits (the main window). The shell installs what a quit does
/// (`App::Quit`, which follows the rule for a close during a job, close_rule.h); the windows
/// only ask.
namespace platform {

/// Ends the application: runs the installed quit handler (none installed, nothing happens).
void RequestQuit();
/// Installs the quit handler; returns the previous one.
std::function<void()> SetQuitHandler(std::function<void()> handler);

}  // namespace platform
