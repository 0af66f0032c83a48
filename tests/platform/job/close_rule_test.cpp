#include "platform/job/close_rule.h"

#include "platform/job/event_yield.h"
#include "platform/job/signals.h"
#include "platform/job/thread.h"

#include <gtest/gtest.h>

#include <csignal>
#include <optional>
#include <string>

using namespace platform;

namespace {

// ---- The rule: what a close by each route does, with a job under way or none. ----

struct DecideCase {
    const char* name;
    CloseRoute route;
    bool job;
    bool windowClosesSurely;  // nothing could refuse the close of the job's window
    CloseSteps steps;
};

const DecideCase kDecideCases[] = {
    // clang-format off
    // During a job every route stops it and waits for its end, and nothing the job asks until its
    // next step waits for the user; the boxes that wait now are answered only where the close
    // cannot wait (a signal, a close over the box itself).
    {.name = "QuitDuringAJobStopsItAndWaits",
     .route = CloseRoute::Quit, .job = true, .windowClosesSurely = true,
     .steps = {.stopJob = true, .afterJob = true, .answerLaterBoxes = true,
               .hideWhileJobEnds = true}},
    {.name = "CloseOverABoxDuringAJobAnswersTheBoxes",
     .route = CloseRoute::CloseOverABox, .job = true, .windowClosesSurely = true,
     .steps = {.stopJob = true, .answerBoxes = true, .afterJob = true, .answerLaterBoxes = true,
               .hideWhileJobEnds = true}},
    {.name = "SignalDuringAJobAnswersTheBoxes",
     .route = CloseRoute::StopSignal, .job = true, .windowClosesSurely = true,
     .steps = {.stopJob = true, .answerBoxes = true, .afterJob = true, .answerLaterBoxes = true,
               .overrideRefusals = true, .hideWhileJobEnds = true}},
    // The job's window stays in sight where its close could still be refused: hidden, it would
    // stay so for good.
    {.name = "QuitDuringAJobKeepsARefusableWindowInSight",
     .route = CloseRoute::Quit, .job = true, .windowClosesSurely = false,
     .steps = {.stopJob = true, .afterJob = true, .answerLaterBoxes = true}},
    {.name = "SignalDuringAJobKeepsARefusableWindowInSight",
     .route = CloseRoute::StopSignal, .job = true, .windowClosesSurely = false,
     .steps = {.stopJob = true, .answerBoxes = true, .afterJob = true, .answerLaterBoxes = true,
               .overrideRefusals = true}},
    // Without a job the windows close now, and nothing is hidden first; a signal's close
    // overrides their refusals and waits for no box, and a close over a box is dropped, as Qt
    // drops it.
    {.name = "QuitWithoutAJobClosesNow",
     .route = CloseRoute::Quit, .job = false, .windowClosesSurely = true,
     .steps = {.closeNow = true}},
    {.name = "CloseOverABoxWithoutAJobDoesNothing",
     .route = CloseRoute::CloseOverABox, .job = false, .windowClosesSurely = true,
     .steps = {}},
    {.name = "SignalWithoutAJobClosesOverRefusals",
     .route = CloseRoute::StopSignal, .job = false, .windowClosesSurely = true,
     .steps = {.answerBoxes = true, .closeNow = true, .answerLaterBoxes = true,
               .overrideRefusals = true}},
    // clang-format on
};

class DecideCloseTest : public ::testing::TestWithParam<DecideCase> {};

TEST_P(DecideCloseTest, DecidesTheStepsByRouteAndJob) {
    const DecideCase& c = GetParam();
    EXPECT_EQ(DecideClose(c.route, c.job, c.windowClosesSurely), c.steps);
}

INSTANTIATE_TEST_SUITE_P(Rule, DecideCloseTest, ::testing::ValuesIn(kDecideCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- The record: what the close under way answers to those that act on it. ----

// What happened before the record is read, and what it answers then (a record of none has the
// first route).
struct RecordCase {
    const char* name;
    std::optional<CloseRoute> begun;  // the close begun, if any
    bool job = false;                 // a job runs as it begins and as the record is read
    bool windowRefuses = false;       // the job's window has a handler that may refuse its close
    bool signal = false;              // a stop signal was received (SIGTERM)
    bool workFinal = false;           // the job's result was made final before the read
    bool jobEnded = false;            // the job's end cleared its stop before the read
    bool underWay = false;
    CloseRoute route = CloseRoute::Quit;
    bool answerLaterBoxes = false;
    bool overrideRefusals = false;
    bool hideWhileJobEnds = false;
    int hides = 0;  // how often the close begun took the job's window from sight
};

const RecordCase kRecordCases[] = {
    // clang-format off
    {.name = "NoCloseNoneUnderWay", .begun = std::nullopt},
    {.name = "ACloseWithoutAJobIsOverAsItBegins", .begun = CloseRoute::Quit},
    {.name = "AQuitDuringAJobAnswersLaterBoxes", .begun = CloseRoute::Quit, .job = true,
     .underWay = true, .route = CloseRoute::Quit, .answerLaterBoxes = true,
     .hideWhileJobEnds = true, .hides = 1},
    {.name = "ACloseOverABoxDuringAJobIsRecorded", .begun = CloseRoute::CloseOverABox, .job = true,
     .underWay = true, .route = CloseRoute::CloseOverABox, .answerLaterBoxes = true,
     .hideWhileJobEnds = true, .hides = 1},
    {.name = "AWindowThatMayRefuseStaysInSight", .begun = CloseRoute::Quit, .job = true,
     .windowRefuses = true,
     .underWay = true, .route = CloseRoute::Quit, .answerLaterBoxes = true},
    // The job's result stands once final: what it shows then is read by the user.
    {.name = "AFinalResultsBoxesWaitForTheUser", .begun = CloseRoute::Quit, .job = true,
     .workFinal = true,
     .underWay = true, .route = CloseRoute::Quit, .hideWhileJobEnds = true, .hides = 1},
    {.name = "TheJobsEndEndsTheClose", .begun = CloseRoute::Quit, .job = true, .jobEnded = true,
     .hides = 1},
    // The handler records only the signal: its close is under way before the quit begins it,
    // and a signal's close waits for no box, even after the job's work is final.
    {.name = "ASignalIsACloseBeforeTheQuitBeginsIt", .begun = std::nullopt, .signal = true,
     .underWay = true, .route = CloseRoute::StopSignal, .answerLaterBoxes = true,
     .overrideRefusals = true},
    {.name = "ASignalDuringAJobHidesItsWindow", .begun = std::nullopt, .job = true, .signal = true,
     .underWay = true, .route = CloseRoute::StopSignal, .answerLaterBoxes = true,
     .overrideRefusals = true, .hideWhileJobEnds = true},
    {.name = "ASignalOverAFinalResultAnswersBoxes", .begun = std::nullopt, .job = true,
     .signal = true, .workFinal = true,
     .underWay = true, .route = CloseRoute::StopSignal, .answerLaterBoxes = true,
     .overrideRefusals = true, .hideWhileJobEnds = true},
    {.name = "ASignalOutranksTheQuitBegunBefore", .begun = CloseRoute::Quit, .job = true,
     .signal = true,
     .underWay = true, .route = CloseRoute::StopSignal, .answerLaterBoxes = true,
     .overrideRefusals = true, .hideWhileJobEnds = true, .hides = 1},
    // clang-format on
};

class CloseRecordTest : public ::testing::TestWithParam<RecordCase> {
protected:
    void SetUp() override {
        Forget();
        // The job's window, as the windows install it: it closes surely unless the case gives
        // it a handler that may refuse.
        m_before = SetJobWindow({[] { return !GetParam().windowRefuses; }, [this] { ++hides; }});
    }
    void TearDown() override {
        SetJobWindow(std::move(m_before));
        Forget();
    }
    // The stop and the signal of the test before, and the close it began (one without a job
    // stops nothing, and so records none under way).
    static void Forget() {
        ClearStopSignal();
        ClearKill();
        BeginClose(CloseRoute::Quit, {});
    }

    int hides = 0;

private:
    JobWindow m_before;
};

TEST_P(CloseRecordTest, AnswersWhatTheCloseUnderWayDoes) {
    const RecordCase& c = GetParam();
    std::optional<JobRunningScope> job;
    if (c.job)
        job.emplace();
    const StoppableSpan span;
    if (c.begun)
        BeginClose(*c.begun, {});
    if (c.signal)
        NoteStopSignal(SIGTERM);
    if (c.workFinal)
        MarkWorkFinal();
    if (c.jobEnded)
        ClearKill();
    const CloseRecord close = CurrentClose();
    EXPECT_EQ(close.underWay, c.underWay);
    EXPECT_EQ(close.route, c.route);
    EXPECT_EQ(close.steps.answerLaterBoxes, c.answerLaterBoxes);
    EXPECT_EQ(close.steps.overrideRefusals, c.overrideRefusals);
    EXPECT_EQ(close.steps.hideWhileJobEnds, c.hideWhileJobEnds);
    EXPECT_EQ(hides, c.hides);
}

INSTANTIATE_TEST_SUITE_P(Record, CloseRecordTest, ::testing::ValuesIn(kRecordCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
