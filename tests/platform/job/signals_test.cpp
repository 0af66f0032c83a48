#include "platform/job/signals.h"

#include "platform/base/exceptions.h"
#include "platform/files/atomic_file.h"
#include "platform/files/pair_commit.h"
#include "platform/job/thread.h"
#include "support/core_app.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QEventLoop>

#include <csignal>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

using namespace platform;

namespace {

// Forgets the signal of the test before and after it.
class SignalsTest : public ::testing::Test {
protected:
    void SetUp() override { ClearStopSignal(); }
    void TearDown() override { ClearStopSignal(); }
};

}  // namespace

TEST_F(SignalsTest, ASignalEndsTheWorkAtItsNextYieldOnlyInsideTheSpan) {
    NoteStopSignal(SIGTERM);
    // Painting and the settings written on the way out go on.
    EXPECT_NO_THROW(Yield());
    EXPECT_NO_THROW(ThrowIfStopped());
    {
        const StoppableSpan job;
        EXPECT_TRUE(StopRequested());
        EXPECT_THROW(Yield(), ThreadEndException);
        EXPECT_THROW(ThrowIfStopped(), ThreadEndException);
        {
            const StoppableSpan nested;
            EXPECT_THROW(Yield(), ThreadEndException);
        }
        // The inner span's end does not end the outer one.
        EXPECT_THROW(Yield(), ThreadEndException);
    }
    EXPECT_FALSE(StopRequested());
    EXPECT_NO_THROW(Yield());
}

// A close of the job's window asks for the same stop as a signal: every step that reads the
// stop condition sees it, on any thread, until the runner clears it; it ends no program.
TEST_F(SignalsTest, AStopAskedForByACloseIsTheSameConditionAsASignal) {
    ClearStopAsked();
    {
        const StoppableSpan job;
        AskStop();
        EXPECT_TRUE(StopRequested());
        EXPECT_TRUE(KillRequested());
        EXPECT_EQ(StopSignal(), 0);
        EXPECT_THROW(ThrowIfStopped(), ThreadEndException);
        bool seenAside = false;
        std::thread worker([&] { seenAside = StopRequested(); });
        worker.join();
        EXPECT_TRUE(seenAside);
        ClearKill();
        EXPECT_FALSE(StopRequested());
        EXPECT_NO_THROW(ThrowIfStopped());
        RequestKill();
        EXPECT_TRUE(StopAsked());
        EXPECT_THROW(Yield(), ThreadEndException);
    }
    // Outside a job's span only the yields of a job see it.
    EXPECT_FALSE(StopRequested());
    ClearStopAsked();
    EXPECT_NO_THROW(Yield());
}

// Once the work's result is final (a job's pair in place), neither a signal nor a close, come
// before or after, ends it; the next job's span starts stoppable again.
// Work that is no part of the job (the settings written as the window closes) goes on through
// a stop, on its own thread only: the job's own workers still see it.
TEST_F(SignalsTest, WorkOutsideTheJobIsNotStopped) {
    NoteStopSignal(SIGTERM);
    const StoppableSpan job;
    {
        const OutsideTheJob settings;
        EXPECT_FALSE(StopRequested());
        EXPECT_NO_THROW(ThrowIfStopped());
        EXPECT_NO_THROW(Yield());
        bool workerSees = false;
        std::thread([&workerSees] { workerSees = StopRequested(); }).join();
        EXPECT_TRUE(workerSees);
        {
            // The job's own stack, switched to from here (a box's loop resumes it).
            const BackInTheJob resumed;
            EXPECT_TRUE(StopRequested());
            EXPECT_THROW(Yield(), ThreadEndException);
        }
        EXPECT_FALSE(StopRequested());
    }
    EXPECT_TRUE(StopRequested());
    EXPECT_THROW(Yield(), ThreadEndException);
}

TEST_F(SignalsTest, NothingStopsWorkWhoseResultIsFinal) {
    ClearStopAsked();
    {
        const StoppableSpan job;
        AskStop();
        MarkWorkFinal();
        NoteStopSignal(SIGTERM);
        EXPECT_TRUE(WorkFinal());
        EXPECT_FALSE(StopRequested());
        EXPECT_NO_THROW(Yield());
        EXPECT_NO_THROW(ThrowIfStopped());
        {
            const StoppableSpan nested;
            EXPECT_NO_THROW(Yield());
        }
        EXPECT_TRUE(WorkFinal());
        bool seenAside = true;
        std::thread worker([&] { seenAside = StopRequested(); });
        worker.join();
        EXPECT_FALSE(seenAside);
    }
    EXPECT_FALSE(WorkFinal());
    {
        const StoppableSpan nextJob;
        EXPECT_TRUE(StopRequested());
        EXPECT_THROW(Yield(), ThreadEndException);
    }
    ClearStopAsked();
    // Outside any span there is no work to make final.
    MarkWorkFinal();
    EXPECT_FALSE(WorkFinal());
}

TEST_F(SignalsTest, ASpanWithoutASignalGoesOn) {
    const StoppableSpan job;
    EXPECT_FALSE(StopRequested());
    EXPECT_NO_THROW(Yield());
}

TEST_F(SignalsTest, TheFirstSignalDecidesTheStatus) {
    NoteStopSignal(SIGINT);
    NoteStopSignal(SIGTERM);
    EXPECT_EQ(StopSignal(), SIGINT);
    EXPECT_EQ(StopStatus(), 130);  // 128 + 2
}

struct SignalCase {
    const char* name;
    int signal;
    int status;
    const char* text;
};

const SignalCase kSignals[] = {
    // clang-format off
    {"TerminateIs143", SIGTERM, 143, "SIGTERM"},  // 128 + 15
    {"InterruptIs130", SIGINT,  130, "SIGINT"},   // 128 + 2
    {"HangUpIs129",    SIGHUP,  129, "SIGHUP"},   // 128 + 1
    // clang-format on
};

class StopSignalTest : public ::testing::TestWithParam<SignalCase> {
protected:
    void SetUp() override { ClearStopSignal(); }
    void TearDown() override { ClearStopSignal(); }
};

// The real signal, sent to this process: it lives on, the signal is recorded, and the loop's
// watcher hands the status to the quit, on the loop's thread.
TEST_P(StopSignalTest, TheRealSignalIsRecordedAndWakesTheLoop) {
    const SignalCase& c = GetParam();
    testsupport::EnsureCoreApplication();
    std::optional<int> quitWith;
    InstallStopSignals([&](int status) { quitWith = status; });

    ASSERT_EQ(::raise(c.signal), 0);
    EXPECT_EQ(StopSignal(), c.signal);
    EXPECT_EQ(StopStatus(), c.status);
    EXPECT_EQ(StopSignalName(c.signal), c.text);
    for (int i = 0; i < 100 && !quitWith; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(quitWith, c.status);
    InstallStopSignals({});
}

INSTANTIATE_TEST_SUITE_P(Signals, StopSignalTest, ::testing::ValuesIn(kSignals),
                         [](const auto& info) { return std::string(info.param.name); });

// What the watchdog leaves when it ends a program that the orderly way could not end: the bitmap
// already renamed over the output takes back the earlier one kept aside, the skin still being
// written goes, and no hidden file stays.
TEST_F(SignalsTest, TheWatchdogsSweepPutsKeptFilesBackAndRemovesParts) {
    testsupport::TempFolder temp;
    temp.Write("out.png", "the earlier bitmap");
    {
        KeptAside earlier(temp / "out.png");
        ASSERT_TRUE(earlier.Holds());
        AtomicFile bitmap(temp / "out.png");
        bitmap.Write("the new bitmap");
        bitmap.Commit();
        AtomicFile skin(temp / "out.xml");
        skin.Write("<skin/>");
        ASSERT_EQ(testsupport::HiddenNames(temp.Path()).size(), 2u);  // the kept file, the part
        ClearWatchedLeftovers();
        EXPECT_EQ(testsupport::ReadAll(temp / "out.png"), "the earlier bitmap");
        EXPECT_FALSE(std::filesystem::exists(temp / "out.xml"));
        EXPECT_EQ(testsupport::HiddenNames(temp.Path()), std::vector<std::string>{});
        earlier.Release();  // nothing left to let go
    }
    EXPECT_EQ(testsupport::ReadAll(temp / "out.png"), "the earlier bitmap");
}

// Files renamed into place or settled are no business of the watchdog's any more.
TEST_F(SignalsTest, TheWatchdogsSweepLeavesFinishedFilesAlone) {
    testsupport::TempFolder temp;
    temp.Write("out.png", "the earlier bitmap");
    {
        KeptAside earlier(temp / "out.png");
        WriteFileAtomic(temp / "out.png", "the new bitmap");
        WriteFileAtomic(temp / "out.xml", "<skin/>");
        earlier.Release();
        ClearWatchedLeftovers();
    }
    EXPECT_EQ(testsupport::ReadAll(temp / "out.png"), "the new bitmap");
    EXPECT_EQ(testsupport::ReadAll(temp / "out.xml"), "<skin/>");
    EXPECT_EQ(testsupport::HiddenNames(temp.Path()), std::vector<std::string>{});
}

namespace {

// What the job was doing when the watchdog struck.
enum class AtStrike {
    JobUnderWay,
    JobWorkFinal,
    NoJob,
    JobEndedCutShort,
    JobEndedCutShortAndSaid,
    JobFailedThenSignal,
    SignalThenJobFailed,
    JobEndedFailed,
};

struct WatchdogCase {
    const char* name;
    AtStrike at;
    int signal;
    int status;
    const char* said;  // standard error, as a regular expression of the whole
};

const WatchdogCase kWatchdogCases[] = {
    // clang-format off
    {"AJobUnderWaySaysItWasStopped",          AtStrike::JobUnderWay,             SIGTERM, 143, "^The job was stopped by SIGTERM\\.\n$"},  // 128 + 15
    {"AJobStoppedByAnInterruptSaysSo",        AtStrike::JobUnderWay,             SIGINT,  130, "^The job was stopped by SIGINT\\.\n$"},   // 128 + 2
    {"AJobWhoseWorkIsFinalWasNotStopped",     AtStrike::JobWorkFinal,            SIGTERM, 143, "^$"},
    {"WithoutAJobNothingIsSaid",              AtStrike::NoJob,                   SIGHUP,  129, "^$"},                                    // 128 + 1
    {"AJobEndedCutShortBeforeTheQuitSaidIt",  AtStrike::JobEndedCutShort,        SIGHUP,  129, "^The job was stopped by SIGHUP\\.\n$"},
    {"ALineTheQuitHasSaidIsNotSaidTwice",     AtStrike::JobEndedCutShortAndSaid, SIGTERM, 143, "^$"},
    {"AJobThatHadFailedSaysSo",               AtStrike::JobFailedThenSignal,     SIGTERM, 143, "^The job had already failed when SIGTERM ended the program \\(status 143\\)\\.\n$"},
    {"AFailureAfterTheSignalIsTheStops",      AtStrike::SignalThenJobFailed,     SIGINT,  130, "^The job was stopped by SIGINT\\.\n$"},
    {"AJobEndedFailedBeforeTheQuitSaidIt",    AtStrike::JobEndedFailed,          SIGHUP,  129, "^The job had already failed when SIGHUP ended the program \\(status 129\\)\\.\n$"},
    // clang-format on
};

class WatchdogTest : public ::testing::TestWithParam<WatchdogCase> {
protected:
    // The child that the watchdog ends is this binary run again for the one test: no thread of
    // the parent's is copied into it.
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

// Brings the process to the moment the watchdog strikes in the case's state.
void Reach(const WatchdogCase& c, std::optional<StoppableSpan>& job) {
    switch (c.at) {
        case AtStrike::JobUnderWay:
            job.emplace();
            NoteStopSignal(c.signal);
            break;
        case AtStrike::JobWorkFinal:
            job.emplace();
            MarkWorkFinal();
            NoteStopSignal(c.signal);
            break;
        case AtStrike::NoJob:
            NoteStopSignal(c.signal);
            break;
        case AtStrike::JobEndedCutShort:
            NoteStopSignal(c.signal);
            NoteJobCutBySignal(c.signal);
            break;
        case AtStrike::JobEndedCutShortAndSaid:
            NoteStopSignal(c.signal);
            NoteJobCutBySignal(c.signal);
            NoteJobCutBySignal(0);  // what the quit does as it says the line
            break;
        case AtStrike::JobFailedThenSignal:
            job.emplace();
            MarkWorkFailed();
            NoteStopSignal(c.signal);
            break;
        case AtStrike::SignalThenJobFailed:
            job.emplace();
            NoteStopSignal(c.signal);
            MarkWorkFailed();  // perhaps the signal's doing: it does not count
            break;
        case AtStrike::JobEndedFailed:
            NoteStopSignal(c.signal);
            NoteJobCutBySignal(c.signal, true);
            break;
    }
}

}  // namespace

// Every way out of a job says its line, the watchdog's too: a job that the signal cut short says
// so on standard error as the orderly way would have, once; a job whose work was final, or no
// job at all, says nothing. The status is 128 + N either way.
TEST_P(WatchdogTest, SaysTheJobsLineWhereTheOrderlyWayWouldHave) {
    const WatchdogCase& c = GetParam();
    EXPECT_EXIT(
        {
            std::optional<StoppableSpan> job;
            Reach(c, job);
            EndAsTheWatchdogDoes();
        },
        ::testing::ExitedWithCode(c.status), c.said);
}

INSTANTIATE_TEST_SUITE_P(Moments, WatchdogTest, ::testing::ValuesIn(kWatchdogCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The real watchdog: one signal to a job held where no signal reaches (here a loop that waits
// for ever), and the program ends some five seconds later with 128 + 15, the job's line said.
// (What it leaves of the job's files: the sweep's tests above.)
TEST(WatchdogStrikeTest, EndsAJobThatTheOrderlyWayCannotEnd) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            InstallStopSignals({});
            const StoppableSpan job;
            ::raise(SIGTERM);
            for (;;)
                ::pause();
        },
        ::testing::ExitedWithCode(143), "^The job was stopped by SIGTERM\\.\n$");
}
