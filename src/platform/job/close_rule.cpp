#include "platform/job/close_rule.h"

#include "platform/job/event_yield.h"
#include "platform/job/signals.h"
#include "platform/job/thread.h"

#include <utility>

namespace platform {
namespace {

// The last close begun; what it says holds only while the stop it asked for stands.
CloseRecord g_begun;
JobWindow g_jobWindow;

bool JobWindowClosesSurely() {
    return g_jobWindow.closesSurely && g_jobWindow.closesSurely();
}

}  // namespace

CloseSteps DecideClose(CloseRoute route, bool jobRunning, bool jobWindowClosesSurely) noexcept {
    CloseSteps steps;
    // A signal ends the program from wherever it waits, and a close over a box is the user's
    // answer to that box: neither waits for an answer that may never come.
    const bool signal = route == CloseRoute::StopSignal;
    const bool cannotWait = signal || route == CloseRoute::CloseOverABox;
    // The program ends at a signal whatever its windows say.
    steps.overrideRefusals = signal;
    if (jobRunning) {
        steps.stopJob = true;
        steps.answerBoxes = cannotWait;
        steps.afterJob = true;
        // Until the job's next step nothing it asks may wait for the user, who asked to close.
        steps.answerLaterBoxes = true;
        steps.hideWhileJobEnds = jobWindowClosesSurely;
        return steps;
    }
    // No job waits for the box: the close over it is dropped, as Qt drops it.
    if (route == CloseRoute::CloseOverABox)
        return steps;
    steps.answerBoxes = signal;
    steps.answerLaterBoxes = signal;
    steps.closeNow = true;
    return steps;
}

JobWindow SetJobWindow(JobWindow window) {
    JobWindow previous = std::move(g_jobWindow);
    g_jobWindow = std::move(window);
    return previous;
}

CloseSteps BeginClose(CloseRoute route, std::function<void()> again) {
    const CloseSteps steps = DecideClose(route, JobRunning(), JobWindowClosesSurely());
    g_begun = CloseRecord{true, route, steps};
    if (steps.stopJob)
        RequestKill();
    if (steps.hideWhileJobEnds && g_jobWindow.hide)
        g_jobWindow.hide();
    if (steps.afterJob && again)
        WhenJobEnds(std::move(again));
    return steps;
}

CloseRecord CurrentClose() noexcept {
    if (StopSignal() != 0)
        return CloseRecord{
            true, CloseRoute::StopSignal,
            DecideClose(CloseRoute::StopSignal, JobRunning(), JobWindowClosesSurely())};
    // The job runner clears the stop at the job's end: a close that stopped an earlier job is
    // over, and one that found no job was over as it began.
    if (!g_begun.steps.stopJob || !JobRunning() || !KillRequested())
        return CloseRecord{};
    CloseRecord close = g_begun;
    if (WorkFinal())
        close.steps.answerLaterBoxes = false;
    return close;
}

}  // namespace platform
