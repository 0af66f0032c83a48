#include "platform/event_yield.h"

#include "platform/clock.h"
#include "platform/dispatch.h"
#include "platform/parallel.h"
#include "platform/thread.h"
#include "platform/timer.h"

#include <dlfcn.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QTimer>
#include <QtGui/qguiapplication_platform.h>

#include <cstdint>
#include <functional>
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
/// only with the next immediate repaint. The X library's flush is taken from the copy that
/// Qt's X platform loaded, so that the program links no X library and runs where there is none.
void FlushDisplay() {
    auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    auto* x11 = gui ? gui->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection())
        return;
    using XcbFlush = int (*)(xcb_connection_t*);
    static const XcbFlush flush = []() -> XcbFlush {
        void* library = ::dlopen("libxcb.so.1", RTLD_LAZY | RTLD_NOLOAD);
        return library ? reinterpret_cast<XcbFlush>(::dlsym(library, "xcb_flush")) : nullptr;
    }();
    if (flush)
        flush(x11->connection());
}

void ProcessEventsThrottled() {
    if (!g_jobRunning || !QCoreApplication::instance())
        return;
    const std::int64_t now = Milliseconds();
    if (!ManualTimersInstalled() && g_lastProcessed && now - *g_lastProcessed < kYieldIntervalMs)
        return;
    g_lastProcessed = now;
    QCoreApplication::processEvents();
    // The job was started from a posted call, and a loop run inside that call's handler does
    // not deliver what was posted meanwhile: the widgets' requests to repaint (the wheel's
    // steps, a page chosen by a click) would wait for the job's end.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
    FlushDisplay();
}

}  // namespace

void InstallEventYield() {
    SetYieldHook(ProcessEventsThrottled);
    g_windowMode = true;
}

void SetJobRunning(bool running) noexcept {
    g_jobRunning = running;
    g_lastProcessed.reset();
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
