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
/// The rule records the close it began (`CurrentClose`), and what acts on a close while it is
/// under way reads it there rather than deciding again: the boxes and dialogs (answered at
/// once), the job's window (hidden while the job ends) and the closing of the windows (a
/// refusal that stops nothing). The watchdog, which ends the process from inside a signal
/// handler where nothing but an atomic may be touched, stands outside the rule (signals.h).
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
    /// A box or dialog shown while the close is under way answers at once, unseen, as its
    /// close box would: the job gets to the step at which it ends, and a program on its way
    /// out waits for no one.
    bool answerLaterBoxes = false;
    /// A window's refusal stops nothing: every window is still asked, once, and the program
    /// ends all the same (its settings written by the main window's close).
    bool overrideRefusals = false;
    /// The job's window goes from sight at once while the job ends, where nothing could
    /// refuse its close, so that the user sees the close take.
    bool hideWhileJobEnds = false;

    bool operator==(const CloseSteps&) const = default;
};

/// The rule itself: what a close by `route` does while a job runs (`jobRunning`) or not.
CloseSteps DecideClose(CloseRoute route, bool jobRunning) noexcept;

/// The close under way, as the rule began it.
struct CloseRecord {
    /// False when no close is under way: the steps are then all false.
    bool underWay = false;
    CloseRoute route = CloseRoute::CloseBox;
    CloseSteps steps;

    bool operator==(const CloseRecord&) const = default;
};

/// Decides a close by `route` on the job that runs now, records it, and takes the job's part
/// of it: asks the job to stop, and has `again` run from the loop once the job has ended (when
/// the steps say `afterJob`). The caller answers the boxes and closes, as the steps say.
CloseSteps BeginClose(CloseRoute route, std::function<void()> again);

/// The close under way: a stop signal's from the moment it was received (its handler records
/// only the signal; its close is the signal's whether or not the quit has begun it yet), else
/// the close that stopped the running job, while that stop stands. Once the job's work is
/// final (signals.h) its result stands, and what it shows from then on is no longer answered
/// unseen. No close under way otherwise: a close that finds no job ends at once.
CloseRecord CurrentClose() noexcept;

}  // namespace platform
