#pragma once

#include <functional>

/// The one rule for a close during a job, whatever the route. Nothing may be deleted under the
/// job's feet, so a close never happens while a job runs: the job ends at its next step, as a
/// failure would, and the close runs again once it has ended (the settings are then written as
/// at any close). The routes differ only in what cannot wait for the user.
///
/// The watchdog, which ends the process from inside a signal handler where nothing but an
/// atomic may be touched, stands outside the rule (signals.h).
namespace platform {

enum class CloseRoute {
    /// The File menu's Quit, Ctrl+Q, the main window's close box (it quits), and the quit's
    /// close of the job's window: the user's own input, so a box that waits keeps waiting.
    Quit,
    /// The close box of the job's window while a box blocks it (X: heard by the native filter;
    /// Wayland: the boxes' own blocking lets it through): the user's answer to that box.
    CloseOverABox,
    /// SIGTERM, SIGINT or SIGHUP: ends the program from wherever it waits.
    StopSignal,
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
    /// The job's window goes from sight at once while the job ends, so that the user sees the
    /// close take; only where nothing could refuse its close, which would leave it hidden.
    bool hideWhileJobEnds = false;

    bool operator==(const CloseSteps&) const = default;
};

/// The rule itself: what a close by `route` does while a job runs (`jobRunning`) or not;
/// `jobWindowClosesSurely` as JobWindow::closesSurely answers.
CloseSteps DecideClose(CloseRoute route, bool jobRunning, bool jobWindowClosesSurely) noexcept;

/// The window that owns the job, as the rule asks and tells it. The window installs it: the
/// windows stand above this floor.
struct JobWindow {
    /// True when the window is open and nothing could refuse its close: no handler of its own
    /// that may say no, no other open window of ours whose refusal would stop the quit.
    std::function<bool()> closesSurely;
    /// Takes it from sight.
    std::function<void()> hide;
};

/// Installs the window that owns the job; returns the one installed before.
JobWindow SetJobWindow(JobWindow window);

/// The close under way, as the rule began it.
struct CloseRecord {
    /// False when no close is under way: the steps are then all false.
    bool underWay = false;
    CloseRoute route = CloseRoute::Quit;
    CloseSteps steps;

    bool operator==(const CloseRecord&) const = default;
};

/// Decides a close by `route` on the job that runs now, records it, and takes the job's part
/// of it: asks the job to stop, takes the job's window from sight, and has `again` run from the
/// loop once the job has ended, as the steps say. The caller answers the boxes and closes.
CloseSteps BeginClose(CloseRoute route, std::function<void()> again);

/// The close under way, which what acts on a close reads rather than deciding again (the boxes,
/// the closing of the windows): a stop signal's from the moment it was received (its handler
/// records only the signal; its close is the signal's whether or not the quit has begun it
/// yet), else the close that stopped the running job, while that stop stands. Once the job's
/// work is final (signals.h) its result stands, and what it shows from then on is no longer
/// answered unseen. No close under way otherwise: a close that finds no job ends at once.
CloseRecord CurrentClose() noexcept;

}  // namespace platform
