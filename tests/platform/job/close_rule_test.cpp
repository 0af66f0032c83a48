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
    CloseSteps steps;
};

// The columns of the steps, in order: stopJob, answerBoxes, afterJob, closeNow,
// answerLaterBoxes, overrideRefusals, hideWhileJobEnds.
const DecideCase kDecideCases[] = {
    // clang-format off
    // During a job every route stops it and waits for its end, the job's window hidden meanwhile,
    // and nothing the job asks until its next step waits for the user; the boxes that wait now
    // are answered only where the close cannot wait (a signal, a close over the box itself).
    {"CloseBoxDuringAJobStopsItAndWaits",      CloseRoute::CloseBox,      true,  {true,  false, true,  false, true,  false, true}},
    {"QuitDuringAJobStopsItAndWaits",          CloseRoute::Quit,          true,  {true,  false, true,  false, true,  false, true}},
    {"CloseOverABoxDuringAJobAnswersTheBoxes", CloseRoute::CloseOverABox, true,  {true,  true,  true,  false, true,  false, true}},
    {"SignalDuringAJobAnswersTheBoxes",        CloseRoute::StopSignal,    true,  {true,  true,  true,  false, true,  true,  true}},
    // Without a job the windows close now; a signal's close overrides their refusals and waits
    // for no box, and a close over a box is dropped, as Qt drops it.
    {"CloseBoxWithoutAJobClosesNow",           CloseRoute::CloseBox,      false, {false, false, false, true,  false, false, false}},
    {"QuitWithoutAJobClosesNow",               CloseRoute::Quit,          false, {false, false, false, true,  false, false, false}},
    {"CloseOverABoxWithoutAJobDoesNothing",    CloseRoute::CloseOverABox, false, {false, false, false, false, false, false, false}},
    {"SignalWithoutAJobClosesOverRefusals",    CloseRoute::StopSignal,    false, {false, true,  false, true,  true,  true,  false}},
    // clang-format on
};

class DecideCloseTest : public ::testing::TestWithParam<DecideCase> {};

TEST_P(DecideCloseTest, DecidesTheStepsByRouteAndJob) {
    const DecideCase& c = GetParam();
    EXPECT_EQ(DecideClose(c.route, c.job), c.steps);
}

INSTANTIATE_TEST_SUITE_P(Rule, DecideCloseTest, ::testing::ValuesIn(kDecideCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- The record: what the close under way answers to those that act on it. ----

// What happened before the record is read.
struct RecordCase {
    const char* name;
    std::optional<CloseRoute> begun;  // the close begun, if any
    bool job;                         // a job runs as it begins and as the record is read
    bool signal;                      // a stop signal was received (SIGTERM)
    bool workFinal;                   // the job's result was made final before the read
    bool jobEnded;                    // the job's end cleared its stop before the read
    // What the record answers (a record of none has the first route).
    bool underWay;
    CloseRoute route;
    bool answerLaterBoxes;
    bool overrideRefusals;
    bool hideWhileJobEnds;
};

const RecordCase kRecordCases[] = {
    // clang-format off
    {"NoCloseNoneUnderWay",                      std::nullopt,              false, false, false, false, false, CloseRoute::CloseBox,   false, false, false},
    {"ACloseWithoutAJobIsOverAsItBegins",        CloseRoute::Quit,          false, false, false, false, false, CloseRoute::CloseBox,   false, false, false},
    {"ACloseBoxDuringAJobAnswersLaterBoxes",     CloseRoute::CloseBox,      true,  false, false, false, true,  CloseRoute::CloseBox,   true,  false, true},
    {"AQuitDuringAJobAnswersLaterBoxes",         CloseRoute::Quit,          true,  false, false, false, true,  CloseRoute::Quit,       true,  false, true},
    {"ACloseOverABoxDuringAJobIsRecorded",       CloseRoute::CloseOverABox, true,  false, false, false, true,  CloseRoute::CloseOverABox, true, false, true},
    // The job's result stands once final: what it shows then is read by the user.
    {"AFinalResultsBoxesWaitForTheUser",         CloseRoute::CloseBox,      true,  false, true,  false, true,  CloseRoute::CloseBox,   false, false, true},
    {"TheJobsEndEndsTheClose",                   CloseRoute::CloseBox,      true,  false, false, true,  false, CloseRoute::CloseBox,   false, false, false},
    // The handler records only the signal: its close is under way before the quit begins it,
    // and a signal's close waits for no box, even after the job's work is final.
    {"ASignalIsACloseBeforeTheQuitBeginsIt",     std::nullopt,              false, true,  false, false, true,  CloseRoute::StopSignal, true,  true,  false},
    {"ASignalDuringAJobHidesItsWindow",          std::nullopt,              true,  true,  false, false, true,  CloseRoute::StopSignal, true,  true,  true},
    {"ASignalOverAFinalResultAnswersBoxes",      std::nullopt,              true,  true,  true,  false, true,  CloseRoute::StopSignal, true,  true,  true},
    {"ASignalOutranksTheCloseBoxBegunBefore",    CloseRoute::CloseBox,      true,  true,  false, false, true,  CloseRoute::StopSignal, true,  true,  true},
    // clang-format on
};

class CloseRecordTest : public ::testing::TestWithParam<RecordCase> {
protected:
    void SetUp() override { Forget(); }
    void TearDown() override { Forget(); }
    // The stop and the signal of the test before, and the close it began (one without a job
    // stops nothing, and so records none under way).
    static void Forget() {
        ClearStopSignal();
        ClearKill();
        BeginClose(CloseRoute::Quit, {});
    }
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
}

INSTANTIATE_TEST_SUITE_P(Record, CloseRecordTest, ::testing::ValuesIn(kRecordCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
