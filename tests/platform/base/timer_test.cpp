/*
 * Tests Timer against the ManualTimerDriver that a ScopedManualTimers installs for its scope.
 * Advance moves the manual clock and fires each timer as its due time is passed, so firing moments
 * are exact. Recorder logs each firing as "name@elapsed ms".
 */
#include "platform/base/timer.h"

#include "platform/base/clock.h"
#include "platform/base/dispatch.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace platform;

namespace {

/// Records the moment of every firing, in driver milliseconds since the test began.
struct Recorder {
    // start holds the driver's time at construction, so every logged moment is relative to it.
    explicit Recorder(ManualTimerDriver& d)
        : driver(d)
        , start(d.NowMs()) {}
    // The action captures this, so the Recorder must outlive any firing of the timer; the name is
    // captured by copy.
    void Attach(Timer& t, std::string name) {
        t.Action = [this, name] {
            firings.push_back(name + "@" + std::to_string(driver.NowMs() - start));
        };
    }
    ManualTimerDriver& driver;
    std::int64_t start;
    std::vector<std::string> firings;
};

}  // namespace

TEST(TimerTest, MultipleFiresEveryPeriodAndSingleOnceThenTurnsOff) {
    ScopedManualTimers timers;
    Recorder rec(*timers);
    Timer every, once;
    rec.Attach(every, "every");
    rec.Attach(once, "once");
    every.SetPeriod(168);
    every.SetMode(Timer::kModeMultiple);
    once.SetPeriod(200);
    once.SetMode(Timer::kModeSingle);

    // Advancing 500 from 0 passes 168, 200 and 336 but stops short of 504.
    timers->Advance(500);
    // 168, 336 and 504 (> 500); the single one at 200, between the first two.
    EXPECT_EQ(rec.firings, (std::vector<std::string>{"every@168", "once@200", "every@336"}));
    // A single-mode timer switches itself off once it has fired.
    EXPECT_EQ(once.Mode(), Timer::kModeOff);
    timers->Advance(4);
    EXPECT_EQ(rec.firings.back(), "every@504");
}

// Only turning a timer on, re-enabling it or changing its period starts a new count; time spent
// off or disabled does not count.
TEST(TimerTest, OffOrDisabledNeverFiresAndChangesRestartTheCount) {
    ScopedManualTimers timers;
    Recorder rec(*timers);
    Timer t;
    rec.Attach(t, "t");
    t.SetPeriod(100);
    EXPECT_EQ(t.Mode(), Timer::kModeOff);  // a new timer is off
    timers->Advance(250);
    EXPECT_TRUE(rec.firings.empty());

    t.SetMode(Timer::kModeMultiple);  // counts from 250
    t.SetEnabled(false);
    timers->Advance(300);
    EXPECT_TRUE(rec.firings.empty());

    t.SetEnabled(true);  // counts from 550
    timers->Advance(60);
    t.SetPeriod(100);  // restarts at 610
    timers->Advance(100);
    EXPECT_EQ(rec.firings, (std::vector<std::string>{"t@710"}));
}

// b was set going before a, so at each equal due time b fires first. At 50 b and a fire; at 100
// b's push makes the third entry and b turns itself off, then a fires; at 150 only a fires.
TEST(TimerTest, EqualDueTimesFireInScheduleOrderAndAnActionMayStopItsTimer) {
    ScopedManualTimers timers;
    std::vector<std::string> order;
    Timer a, b;
    a.SetPeriod(50);
    b.SetPeriod(50);
    b.SetMode(Timer::kModeMultiple);
    a.SetMode(Timer::kModeMultiple);
    a.Action = [&] { order.push_back("a"); };
    b.Action = [&] {
        order.push_back("b");
        if (order.size() >= 3)
            b.SetMode(Timer::kModeOff);
    };
    timers->Advance(150);
    EXPECT_EQ(order, (std::vector<std::string>{"b", "a", "b", "a", "a"}));
}

TEST(TimerTest, TicksAndDatesFollowTheManualClock) {
    ScopedManualTimers timers;
    const std::int64_t ticks = Ticks();
    const DateTime before = Now();
    timers->Advance(1000);
    // The same 1000 ms also moves Now() by exactly one second.
    EXPECT_EQ(Ticks() - ticks, 60);  // 1000 ms are 60 ticks of 1/60 s
    EXPECT_EQ(Now().second, (before.second + 1) % 60);
}

// Each throw from the action reaches the installed report, and the timer keeps its schedule: 30 ms
// at a 10 ms period gives three runs and three reports. The old report is put back at the end.
TEST(TimerTest, AFailingActionReachesTheReportAndTheTimerGoesOn) {
    ScopedManualTimers timers;
    std::vector<std::string> reports;
    auto old = SetExceptionReport([&](const std::exception& e) { reports.push_back(e.what()); });
    Timer t;
    t.SetPeriod(10);
    t.SetMode(Timer::kModeMultiple);
    int runs = 0;
    t.Action = [&] {
        ++runs;
        throw OutOfBoundsException("index 9");
    };
    timers->Advance(30);
    EXPECT_EQ(runs, 3);
    EXPECT_EQ(reports, (std::vector<std::string>(3, "index 9")));
    SetExceptionReport(std::move(old));
}

TEST(TimerTest, ATimerThatOutlivesItsDriverIsUnhooked) {
    auto t = std::make_unique<Timer>();
    {
        ScopedManualTimers timers;
        t->SetPeriod(10);
        t->SetMode(Timer::kModeMultiple);
        // Setting a mode schedules the timer with the driver; when the driver's scope ends first,
        // it must have unhooked the timer, or the reset below would touch freed memory.
        EXPECT_EQ(timers->ScheduledCount(), 1u);
    }
    t.reset();  // must not reach the gone driver
    SUCCEED();
}
