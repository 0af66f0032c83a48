#pragma once

#include <functional>

/// The one rule for a close during a job, whatever the route: the close box of the job's
/// window, the Quit command, the close box pressed while a box blocks the window (X: heard by
/// the native filter; Wayland: the boxes' own blocking lets it through), or a stop signal.
/// Nothing may be deleted under the job's feet, so a close never happens while a job runs: the
/// job is asked to end at its next step, as a failure would, and the close runs again once it
/// has ended (the settings are then written as at any close). The routes differ only in what
/// cannot wait for the user: a stop signal, and a close over a box (the user asked to close the
/// very window the box holds), answer every box and dialog that waits as its close box would;
/// the Quit command and the close box come from the window's own input, which no box blocks
/// then, and a box the job shows meanwhile answers at once. Without a job, a close over a box
/// does nothing, as Qt has it for a window under a box; the other routes close now.
///
/// Callers: `App::Quit` (Quit, the main window's close box, a stop signal) and
/// `platform::Window` (a close of the window that owns the job, a close over a box).
namespace platform {

enum class CloseRoute {
    CloseBox,       ///< the close box of the window that owns the job, no box in the way
    Quit,           ///< the File menu's Quit, Ctrl+Q
    CloseOverABox,  ///< the close box of the job's window while a box blocks it
    StopSignal,     ///< SIGTERM, SIGINT or SIGHUP
};

/// What a close does.
struct CloseSteps {
    /// The running job is asked to end at its next step.
    bool stopJob = false;
    /// Every box and dialog that waits is answered as its close box would answer it.
    bool answerBoxes = false;
    /// The close waits for the job's end and runs again then.
    bool afterJob = false;
    /// The windows close now (without a job).
    bool closeNow = false;

    bool operator==(const CloseSteps&) const = default;
};

/// The rule itself: what a close by `route` does while a job runs (`jobRunning`) or not.
CloseSteps DecideClose(CloseRoute route, bool jobRunning) noexcept;

/// Decides a close by `route` on the job that runs now, and takes the job's part of it: asks
/// the job to stop, and has `again` run from the loop once the job has ended (when the steps
/// say `afterJob`). The caller answers the boxes and closes, as the steps say.
CloseSteps BeginClose(CloseRoute route, std::function<void()> again);

}  // namespace platform
