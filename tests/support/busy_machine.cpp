#include "support/busy_machine.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <thread>

namespace testsupport {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::chrono::milliseconds kShortestPause{10};

// Serves this thread's events for `pause`, or sleeps as long when it has no event loop. Events
// are taken as they come, so a state that an event makes is seen at the end of the pause.
void Pause(std::chrono::milliseconds pause) {
    QAbstractEventDispatcher* const loop = QAbstractEventDispatcher::instance();
    if (!loop) {
        std::this_thread::sleep_for(pause);
        return;
    }
    // The timer wakes the loop when no event comes: a state another thread makes posts none.
    QTimer wake;
    wake.setSingleShot(true);
    wake.setTimerType(Qt::PreciseTimer);
    wake.start(pause);
    while (wake.isActive()) {
        loop->processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

}  // namespace

bool WaitUntil(const std::function<bool()>& reached, std::chrono::milliseconds bound) {
    const Clock::time_point end = Clock::now() + bound;
    for (;;) {
        const Clock::time_point lookedAt = Clock::now();
        if (reached())
            return true;
        const Clock::time_point now = Clock::now();
        if (now >= end)
            return false;
        const auto look = std::chrono::ceil<std::chrono::milliseconds>(now - lookedAt);
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(end - now);
        Pause(std::min(std::max(kShortestPause, look), left));
    }
}

}  // namespace testsupport
