#include "platform/base/dispatch.h"
#include "platform/base/timer.h"
#include "platform/job/event_yield.h"
#include "platform/job/fiber.h"
#include "platform/job/thread.h"
#include "platform/widgets/window.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

using namespace platform;

namespace {

/// Posts `fn` to the loop, as an event (a click, a close box) that arrives during the job.
template <typename F>
void Post(F fn) {
    QMetaObject::invokeMethod(qApp, fn, Qt::QueuedConnection);
}

class JobRunnerTest : public ::testing::Test {
protected:
    void SetUp() override {
        InstallEventYield();
        job.SetRunningFlag(&threadRunning);
    }
    void TearDown() override {
        SetYieldHook({});
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(KillRequested());
        EXPECT_FALSE(JobRunning());
    }
    /// Logs the flag and the runner's state as the job sees them.
    void LogState(const std::string& where) {
        log.push_back(where + (threadRunning ? " flag" : " noflag") +
                      (job.IsRunning() ? " running" : ""));
    }

    ScopedManualTimers timers;  // every yield of the job processes events
    Thread job;
    bool threadRunning = false;
    std::vector<std::string> log;
};

/// A loop opened by an event that arrives during the job (a pop-up menu, a file dialog), which
/// the user closes once `answered` holds; after kPatience turns of the loop without it, the user
/// gives up, so that a job held under the loop fails the test instead of hanging it.
class UserLoop {
public:
    static constexpr int kPatience = 10000;

    /// Runs the loop; true when it closed because `answered` held.
    bool Run(const std::function<bool()>& answered) {
        QEventLoop loop;
        QTimer user;
        user.setInterval(0);
        bool held = false;
        QObject::connect(&user, &QTimer::timeout, [&] {
            if (answered() || ++m_turns >= kPatience) {
                held = answered();
                loop.quit();
            }
        });
        user.start();
        loop.exec();
        return held;
    }
    int Turns() const { return m_turns; }

private:
    int m_turns = 0;
};

class ClosingWindow : public Window {
public:
    explicit ClosingWindow(std::vector<std::string>& log)
        : m_log(log) {}

protected:
    void Event_Close() override { m_log.push_back("window.Close"); }

private:
    std::vector<std::string>& m_log;
};

}  // namespace

TEST_F(JobRunnerTest, RunStartsTheJobFromTheLoopWithTheFlagRaisedExactlyWhileItRuns) {
    job.RunEvent = [this] {
        LogState("job");
        job.Run();  // a second start while the job runs does nothing
        EXPECT_FALSE(job.IsPending());
    };
    job.Run();
    LogState("after Run");  // not yet: the job starts once the current event has ended
    EXPECT_TRUE(job.IsPending());
    job.Run();  // nor while it waits to start
    QCoreApplication::processEvents();
    LogState("after the loop");
    EXPECT_EQ(log, (std::vector<std::string>{"after Run noflag", "job flag running",
                                             "after the loop noflag"}));
}

TEST_F(JobRunnerTest, KillEndsTheJobAtItsNextYield) {
    job.RunEvent = [this] {
        for (int step = 0; step < 5; ++step) {
            LogState("step " + std::to_string(step));
            if (step == 1)
                Post([this] { job.Kill(); });  // the kill arrives from the loop
            Yield();
        }
        log.push_back("never reached");
    };
    job.Run();
    QCoreApplication::processEvents();
    // Step 1's yield ran the kill, then threw; the runner caught the end quietly.
    EXPECT_EQ(log, (std::vector<std::string>{"step 0 flag running", "step 1 flag running"}));
    EXPECT_FALSE(threadRunning);
    EXPECT_FALSE(job.IsRunning());

    // A killed job's runner starts the next job as usual.
    log.clear();
    job.RunEvent = [this] {
        Yield();
        LogState("next job");
    };
    job.Run();
    QCoreApplication::processEvents();
    EXPECT_EQ(log, (std::vector<std::string>{"next job flag running"}));
}

TEST_F(JobRunnerTest, KillBeforeTheStartCancelsItAndKillWithoutAJobDoesNothing) {
    job.Kill();
    EXPECT_FALSE(KillRequested());  // a stray kill must not end the next job at once
    job.RunEvent = [this] { LogState("job"); };
    job.Run();
    job.Kill();
    QCoreApplication::processEvents();
    EXPECT_TRUE(log.empty());
}

TEST_F(JobRunnerTest, AFailureThatLeavesTheJobIsReportedAndTheFlagStillFalls) {
    std::vector<std::string> reports;
    auto old = SetExceptionReport([&](const std::exception& e) { reports.push_back(e.what()); });
    job.RunEvent = [] { throw IOException(28, "disk full"); };
    job.Run();
    QCoreApplication::processEvents();
    SetExceptionReport(std::move(old));
    EXPECT_EQ(reports, (std::vector<std::string>{"disk full"}));
    EXPECT_FALSE(threadRunning);
    EXPECT_FALSE(job.IsRunning());
}

TEST_F(JobRunnerTest, AWindowClosedDuringTheJobClosesAfterTheJobEnded) {
    QPointer<ClosingWindow> w = new ClosingWindow(log);
    w->Build();
    w->SetOwnsJob(true);
    job.RunEvent = [this, w] {
        struct Ended {
            std::function<void()> log;
            ~Ended() { log(); }
        } ended{[this] { LogState("job ended"); }};
        Post([w] { CloseAllWindows(w); });  // a quit's closing of the windows during the job
        for (int step = 0; step < 3; ++step) {
            Yield();
            LogState("after yield " + std::to_string(step));
        }
    };
    job.Run();
    // The job: its first yield takes the close and posts it again, to follow the job's end. The
    // job's yields also deliver the widgets' repaints, so the loop that ran the job may go on to
    // the close before it returns.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_TRUE(w.isNull() || w->IsClosed());  // a closed window may already be deleted
    // The close neither ran inside the job nor let the job take another step.
    EXPECT_EQ(log, (std::vector<std::string>{"job ended flag running", "window.Close"}));
}

TEST_F(JobRunnerTest, TheJobGoesOnUnderALoopOpenedDuringItAndMayEndBeforeTheLoopCloses) {
    bool answered = false;
    job.RunEvent = [this, &answered] {
        // The user opens a pop-up during the job and holds it open until the job is done.
        Post([this, &answered] {
            log.push_back("pop-up opens");
            answered = UserLoop().Run([] { return !JobRunning(); });
            LogState("pop-up closed");
        });
        for (int step = 0; step < 4; ++step) {
            Yield();
            LogState("step " + std::to_string(step));
        }
    };
    job.Run();
    QCoreApplication::processEvents();
    EXPECT_TRUE(answered);
    // Under the old loop in a yield, step 0 would have waited for the pop-up to close.
    EXPECT_EQ(log, (std::vector<std::string>{"pop-up opens", "step 0 flag running",
                                             "step 1 flag running", "step 2 flag running",
                                             "step 3 flag running", "pop-up closed noflag"}));
    EXPECT_FALSE(job.IsRunning());
}

TEST_F(JobRunnerTest, TheJobsOwnBoxHoldsTheJobUntilItIsAnswered) {
    int turnsAtAnswer = -1;
    job.RunEvent = [this, &turnsAtAnswer] {
        Yield();  // the job has left its stack once: the loop below may resume it from now on
        LogState("box opens");
        UserLoop box;
        // The user answers after 20 turns of the box's loop; the job must not move meanwhile.
        box.Run([&box] { return box.Turns() >= 20; });
        turnsAtAnswer = box.Turns();
        Yield();
        LogState("job goes on");
    };
    job.Run();
    QCoreApplication::processEvents();
    EXPECT_EQ(turnsAtAnswer, 20);
    EXPECT_EQ(log,
              (std::vector<std::string>{"box opens flag running", "job goes on flag running"}));
}

TEST_F(JobRunnerTest, AFailureOfAJobResumedUnderAnotherLoopIsReportedAndTheFlagFalls) {
    std::vector<std::string> reports;
    auto old = SetExceptionReport([&](const std::exception& e) { reports.push_back(e.what()); });
    std::size_t reportsBeforeTheClose = 0;
    job.RunEvent = [&reports, &reportsBeforeTheClose] {
        Post([&reports, &reportsBeforeTheClose] {
            UserLoop().Run([] { return !JobRunning(); });
            reportsBeforeTheClose = reports.size();
        });
        Yield();
        Yield();
        throw IOException(28, "disk full");
    };
    job.Run();
    QCoreApplication::processEvents();
    SetExceptionReport(std::move(old));
    EXPECT_EQ(reports, (std::vector<std::string>{"disk full"}));
    EXPECT_EQ(reportsBeforeTheClose, 1u);  // reported by the pop-up's loop, which resumed the job
    EXPECT_FALSE(threadRunning);
    EXPECT_FALSE(job.IsRunning());
}

TEST_F(JobRunnerTest, AKillAskedForUnderALoopOpenedDuringTheJobEndsTheJobThere) {
    job.RunEvent = [this] {
        Post([this] {
            job.Kill();  // a close or a stop signal while the pop-up is open
            UserLoop().Run([] { return !JobRunning(); });
            LogState("pop-up closed");
        });
        for (int step = 0; step < 4; ++step) {
            Yield();
            LogState("step " + std::to_string(step));
        }
    };
    job.Run();
    QCoreApplication::processEvents();
    EXPECT_EQ(log, (std::vector<std::string>{"pop-up closed noflag"}));
    EXPECT_FALSE(KillRequested());
}

TEST_F(JobRunnerTest, ANextJobStartedUnderALoopThatOutlivedTheLastRunsOnAStackOfItsOwn) {
    int jobs = 0;
    std::vector<bool> onOwnStack;
    job.RunEvent = [this, &jobs, &onOwnStack] {
        const int number = ++jobs;
        onOwnStack.push_back(Fiber::Current() != nullptr);
        if (number == 1) {
            // The pop-up stays open past the first job's end; the user starts the next from it.
            Post([this] {
                UserLoop().Run([] { return !JobRunning(); });
                job.Run();
                UserLoop().Run([this] { return log.size() >= 4; });
                LogState("pop-up closed");
            });
        }
        for (int step = 0; step < 2; ++step) {
            Yield();
            LogState("job " + std::to_string(number) + " step " + std::to_string(step));
        }
    };
    job.Run();
    QCoreApplication::processEvents();
    EXPECT_EQ(log,
              (std::vector<std::string>{"job 1 step 0 flag running", "job 1 step 1 flag running",
                                        "job 2 step 0 flag running", "job 2 step 1 flag running",
                                        "pop-up closed noflag"}));
    EXPECT_EQ(onOwnStack, (std::vector<bool>{true, true}));
}
