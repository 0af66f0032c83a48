#include "platform/job/thread.h"

#include "platform/base/dispatch.h"
#include "platform/base/exceptions.h"
#include "platform/job/event_yield.h"
#include "platform/job/signals.h"

#include <QTimer>

#include <atomic>
#include <thread>

namespace platform {
namespace {

bool g_inHook = false;
// The thread that installed the hook, the only one whose yields serve the loop: the job's
// steps that run aside (a picture's save waiting for its folder) yield for the stop checks.
std::atomic<std::thread::id> g_hookThread{};

std::function<void()>& Hook() {
    static std::function<void()> hook;
    return hook;
}

}  // namespace

namespace {

// A kill asked for outside a span (none should be) ends the job all the same; nothing ends a
// job whose work is final.
bool YieldEnds() noexcept {
    if (OutsideTheJobHere())
        return false;
    return (StopAsked() && !WorkFinal()) || StopRequested();
}

}  // namespace

void Yield() {
    if (YieldEnds())
        throw ThreadEndException();
    ServeEvents();
    if (YieldEnds())
        throw ThreadEndException();
}

void ServeEvents() {
    if (std::this_thread::get_id() != g_hookThread.load(std::memory_order_acquire))
        return;
    // A yield reached from an event that a yield dispatched returns at once.
    if (g_inHook || !Hook())
        return;
    g_inHook = true;
    try {
        Hook()();
    } catch (...) {
        g_inHook = false;
        throw;
    }
    g_inHook = false;
}

void RequestKill() noexcept {
    AskStop();
}

void ClearKill() noexcept {
    ClearStopAsked();
}

bool InsideYield() noexcept {
    return g_inHook;
}

bool KillRequested() noexcept {
    return StopAsked();
}

std::function<void()> SetYieldHook(std::function<void()> hook) {
    auto old = std::move(Hook());
    Hook() = std::move(hook);
    g_hookThread.store(std::this_thread::get_id(), std::memory_order_release);
    return old;
}

}  // namespace platform

namespace platform {

Thread::Thread() = default;

Thread::~Thread() = default;

void Thread::Run() {
    if (m_running || m_pending || JobRunning())
        return;
    m_pending = true;
    QTimer::singleShot(0, &m_context, [this] {
        if (!m_pending)
            return;
        m_pending = false;
        Dispatch([this] { Start(); });
    });
}

void Thread::Kill() noexcept {
    m_pending = false;
    if (m_running)
        RequestKill();
}

void Thread::Start() {
    // Another runner's job may have started between the Run and now.
    if (JobRunning())
        return;
    // In window mode on a stack of its own, so that a loop opened meanwhile (a pop-up, a file
    // dialog) does not hold it. Nothing here touches the runner once the job has ended: the
    // window that owns it may close while a loop opened during the job is still open.
    RunOnJobStack([this] { RunJob(); });
}

void Thread::RunJob() {
    ClearKill();
    m_running = true;
    if (m_flag)
        *m_flag = true;
    struct EndOfJob {
        Thread& runner;
        ~EndOfJob() {
            runner.m_running = false;
            if (runner.m_flag)
                *runner.m_flag = false;
            // A kill that ended the job is spent; what asked for it (a close) was posted
            // again and now finds no job.
            ClearKill();
        }
    } endOfJob{*this};
    NoteJobCutBySignal(0);
    JobRunningScope span;
    const StoppableSpan stoppable;
    try {
        Event_Run();
        // A signal that came over one of the job's boxes (a notice, a dialog) answered the box,
        // and the job ended on its own way, before its work was final: the signal cut it short
        // all the same, and the quit says so; or says that the job had failed, where the box
        // was the report of a failure that came first.
        if (StopSignal() != 0 && !WorkFinal())
            NoteJobCutBySignal(StopSignal(), WorkFailed());
    } catch (const ThreadEndException&) {
        // The job was killed and ended at a yield: the normal end of a killed job.
        NoteJobCutBySignal(StopSignal(), WorkFailed());
    }
}

}  // namespace platform
