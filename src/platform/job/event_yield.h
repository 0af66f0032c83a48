#pragma once

#include <functional>

/// What Yield() does in window mode: while a job runs, it lets the event loop run, so that
/// windows repaint, timers fire and the user can close a window during a long job.
namespace platform {

/// Installs the window mode's yield hook (batch mode installs none). The hook serves the loop
/// at most once every 10 ms of the monotonic clock, the first time 10 ms after the job's start
/// (every time under the manual timer driver, whose clock only tests move), and only while a
/// job runs: a job on its own stack
/// (RunOnJobStack) leaves it for the loop's, any other job processes the pending events where
/// it is. From then on, a job's waits for work on other threads serve the loop too
/// (SetWaitHook).
void InstallEventYield();

/// Runs `job` and returns once it has ended. In window mode it runs on a stack of its own (a
/// Fiber), and its yields at its own level (not those of handlers that run on its stack) switch
/// back to the loop that runs here, which resumes it after a pass over the pending events; any
/// loop opened meanwhile on the window's thread (a pop-up, a modal dialog) resumes it from a
/// timer too, so the job goes on under such a loop and may end before it closes. Loops that the
/// job opens itself (its boxes) run on its stack and hold it as before. While the job's stack is
/// left at a yield, yields elsewhere return at once, as those of events that a yield dispatched.
/// A failure that leaves the job is thrown to whoever resumed it last: here, or the report of
/// the loop that resumed it. In batch mode, without an application or without the memory for a
/// stack, the job runs right here.
void RunOnJobStack(const std::function<void()>& job);

/// The job runner marks the job's span; outside it, yields process no events. In window
/// mode the span also installs the wait hook (ServeEvents) for the calling thread.
void SetJobRunning(bool running) noexcept;
bool JobRunning() noexcept;

/// Runs `action` from the event loop once the job under way has ended, or soon when none runs:
/// what must not happen under a job's feet (a close, a quit) waits there instead of posting
/// itself again and again while the job waits for a box.
void WhenJobEnds(std::function<void()> action);

/// Marks a job's span for the lifetime of this object.
class JobRunningScope {
public:
    JobRunningScope() noexcept { SetJobRunning(true); }
    ~JobRunningScope() { SetJobRunning(false); }
    JobRunningScope(const JobRunningScope&) = delete;
    JobRunningScope& operator=(const JobRunningScope&) = delete;
};

}  // namespace platform
