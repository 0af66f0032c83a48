#pragma once

#include <functional>

/// Quitting the program, by the Quit command, the main window's close box or a stop signal:
/// what the shell does when the windows ask for it (platform::RequestQuit) or a signal comes.
namespace App {

/// Ends the program with `status`: the installed window closer closes every window of ours
/// (the others front to back, the main window last, each told that the application quits),
/// and when none refuses, the event loop ends with `status`. A refusal keeps the program
/// running. While a job runs, the rule for a close during a job decides (close_rule.h): the
/// job is ended at its next yield and the quit is tried again once the job has ended, so that
/// nothing closes under the job's feet.
///
/// After a stop signal (signals.h) the status is the signal's (128 + N) and the quit ends the
/// program from wherever it waits, before the main loop or in any box: every box and dialog
/// is answered as its close box would answer it, and one shown later answers at once (its text
/// goes to standard error). Work under way (a job, a batch job) ends first, at its next yield,
/// as a failure would, and a window-mode job says on standard error that the signal stopped
/// it, or that it had failed before the signal came (platform::JobEndLine). Then the windows close,
/// refusals or not, so that the settings are written as at a close, and the installed process ender
/// ends the program with the status.
void Quit(int status);
/// What ends the program at a stop signal's quit: by default it flushes the standard streams
/// and exits at once (the quit may come from inside a box's loop, before the main loop runs).
/// Tests install one that records the status. Returns the previous one.
using ProcessEnder = std::function<void(int status)>;
ProcessEnder SetProcessEnder(ProcessEnder ender);
/// Installs what Quit runs to close the windows (true when all closed); main() installs it
/// once the windows exist. Returns the previous one.
using WindowCloser = std::function<bool()>;
WindowCloser SetWindowCloser(WindowCloser closer);

}  // namespace App
