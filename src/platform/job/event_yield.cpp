#include "platform/job/event_yield.h"

#include "platform/base/clock.h"
#include "platform/base/dispatch.h"
#include "platform/base/timer.h"
#include "platform/desktop/x_requests.h"
#include "platform/job/fiber.h"
#include "platform/job/parallel.h"
#include "platform/job/signals.h"
#include "platform/job/thread.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QThread>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <memory>
#include <new>
#include <optional>
#include <utility>
#include <vector>

namespace platform {
namespace {

bool g_jobRunning = false;
bool g_windowMode = false;
std::optional<std::int64_t> g_lastProcessed;

constexpr std::int64_t kYieldIntervalMs = 10;

// The window's job while it runs on its own stack, and the loop level it was last resumed at:
// it leaves its stack only from there, so that loops opened on either stack end in the order
// they began.
Fiber* g_jobFiber = nullptr;
int g_resumeLevel = 0;

int LoopLevel() {
    return QThread::currentThread()->loopLevel();
}

std::vector<std::function<void()>>& AfterJob() {
    static std::vector<std::function<void()>> actions;
    return actions;
}

void Post(std::function<void()> action) {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return;
    QTimer::singleShot(0, app, [action = std::move(action)] { Dispatch(action); });
}

/// Sends what the loop painted to the display now. Qt's X connection sends its queued
/// requests only when the loop is about to block, which a loop served from a job's yields
/// never is: without this, the wheel and a clicked page would be painted but reach the screen
/// only with the next immediate repaint.
void FlushDisplay() {
    XFlush();
}

/// The widgets' requests to repaint, sent now, and what they painted, sent to the display.
void ServeRepaints() {
    // The job was started from a posted call, and a loop run inside that call's handler does
    // not deliver what was posted meanwhile: the widgets' requests to repaint (the wheel's
    // steps, a page chosen by a click) would wait for the job's end.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
    FlushDisplay();
}

/// True when a yield now is due to serve the loop, and marks it served.
bool TakeTurn() {
    const std::int64_t now = Milliseconds();
    if (!ManualTimersInstalled() && g_lastProcessed && now - *g_lastProcessed < kYieldIntervalMs)
        return false;
    g_lastProcessed = now;
    return true;
}

void ProcessEventsThrottled() {
    if (!g_jobRunning || !QCoreApplication::instance())
        return;
    if (g_jobFiber) {
        // Only the job's own code leaves its stack, where it began or was last resumed: a
        // handler on its stack (a paint inside the job's box) belongs to a loop that serves
        // the window already, and on the window's stack the loop is being served.
        if (Fiber::Current() != g_jobFiber || HandlerDepth() != 0 || LoopLevel() != g_resumeLevel)
            return;
        if (TakeTurn())
            Fiber::Suspend();
        return;
    }
    if (!TakeTurn())
        return;
    QCoreApplication::processEvents();
    ServeRepaints();
}

/// Switches into the job's stack until its next yield or its end.
void ResumeJob(Fiber& fiber, QTimer& resumer) {
    // The job's own boxes run loops on its stack; its timer has nothing to resume meanwhile.
    resumer.stop();
    struct Back {
        Fiber& fiber;
        QTimer& resumer;
        int depth = HandlerDepth();
        ~Back() {
            SetHandlerDepth(depth);
            if (!fiber.Ended())
                resumer.start();
            else if (g_jobFiber == &fiber)
                g_jobFiber = nullptr;
        }
    } back{fiber, resumer};
    SetHandlerDepth(0);
    g_resumeLevel = LoopLevel();
    const BackInTheJob jobsOwnStack;
    fiber.Resume();
}

}  // namespace

void InstallEventYield() {
    SetYieldHook(ProcessEventsThrottled);
    g_windowMode = true;
}

void RunOnJobStack(const std::function<void()>& job) {
    std::unique_ptr<Fiber> fiber;
    if (g_windowMode && QCoreApplication::instance() && !g_jobFiber && !Fiber::Current())
        fiber = Fiber::Make(job);
    if (!fiber) {
        job();
        return;
    }
    const int level = LoopLevel();
    QTimer resumer;
    resumer.setInterval(0);
    QObject::connect(&resumer, &QTimer::timeout, [&] {
        // Only a loop opened above this one: at this level, the loop below serves the job.
        if (Fiber::Current() || !fiber->Suspended() || LoopLevel() <= level)
            return;
        Dispatch([&] { ResumeJob(*fiber, resumer); });
        ServeRepaints();
    });
    g_jobFiber = fiber.get();
    ResumeJob(*fiber, resumer);
    while (!fiber->Ended()) {
        QCoreApplication::processEvents();
        ServeRepaints();
        if (fiber->Suspended())
            ResumeJob(*fiber, resumer);
    }
}

void SetJobRunning(bool running) noexcept {
    g_jobRunning = running;
    // A job starts from the loop, which has just served the window: its first turn comes an
    // interval later, as every other one, and mostly finds the job waiting for its workers,
    // who go on while the window paints the press.
    g_lastProcessed.reset();
    if (running)
        g_lastProcessed = Milliseconds();
    if (!running && !AfterJob().empty()) {
        std::vector<std::function<void()>> actions;
        actions.swap(AfterJob());
        try {
            for (std::function<void()>& action : actions)
                Post(std::move(action));
        } catch (const std::bad_alloc&) {
            // No memory for the posted call: what waited is dropped, as a lost event would be.
        }
    }
    // The job's pixel work and long file work run on other threads while the job's own
    // thread, the window's, goes on serving the loop.
    if (g_windowMode) {
        try {
            SetWaitHook(running ? std::function<void()>(ServeEvents) : std::function<void()>());
        } catch (const std::bad_alloc&) {
            // Without the hook the job only waits: slower to answer, never wrong.
        }
    }
}

bool JobRunning() noexcept {
    return g_jobRunning;
}

void WhenJobEnds(std::function<void()> action) {
    if (g_jobRunning)
        AfterJob().push_back(std::move(action));
    else
        Post(std::move(action));
}

}  // namespace platform
