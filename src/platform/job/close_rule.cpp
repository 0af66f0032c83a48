#include "platform/job/close_rule.h"

#include "platform/job/event_yield.h"
#include "platform/job/thread.h"

#include <utility>

namespace platform {

CloseSteps DecideClose(CloseRoute route, bool jobRunning) noexcept {
    CloseSteps steps;
    // A signal ends the program from wherever it waits, and a close over a box is the user's
    // answer to that box: neither waits for an answer that may never come.
    const bool cannotWait = route == CloseRoute::StopSignal || route == CloseRoute::CloseOverABox;
    if (jobRunning) {
        steps.stopJob = true;
        steps.answerBoxes = cannotWait;
        steps.afterJob = true;
        return steps;
    }
    // No job waits for the box: the close over it is dropped, as Qt drops it.
    if (route == CloseRoute::CloseOverABox)
        return steps;
    steps.answerBoxes = route == CloseRoute::StopSignal;
    steps.closeNow = true;
    return steps;
}

CloseSteps BeginClose(CloseRoute route, std::function<void()> again) {
    const CloseSteps steps = DecideClose(route, JobRunning());
    if (steps.stopJob)
        RequestKill();
    if (steps.afterJob && again)
        WhenJobEnds(std::move(again));
    return steps;
}

}  // namespace platform
