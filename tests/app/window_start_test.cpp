#include "app/window_start.h"

#include "app/app.h"
#include "messages/line_terminator.h"
#include "platform/base/child_environment.h"
#include "support/scoped_env.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

std::optional<std::string> Env(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::optional<std::string>(value) : std::nullopt;
}

// Every variable the start reads or writes is put back, and what it installs is dropped.
class WindowStartTest : public ::testing::Test {
protected:
    // A window start that an earlier test of this process left pending is not this run's.
    void SetUp() override { App::SetWindowStart(std::nullopt); }
    void TearDown() override {
        App::ResetState();
        App::SetWindowStart(std::nullopt);
        platform::ForgetUserEnvironment();
        Variables::RC = m_rc;
    }
    ScopedEnv m_qpa{"QT_QPA_PLATFORM", std::nullopt};
    ScopedEnv m_x11{"DISPLAY", std::nullopt};
    ScopedEnv m_wayland{"WAYLAND_DISPLAY", std::nullopt};
    ScopedEnv m_marker{"MALVOREN_WINDOW_AFTER_BATCH", std::nullopt};
    ScopedEnv m_input{"MALVOREN_JOB_INPUT", std::nullopt};
    const std::string m_rc = Variables::RC;
};

struct RunCase {
    const char* name;
    std::vector<std::string> args;
    bool startedAgain;  ///< the marker of the program started again for the window is set
    bool batch;
    bool afterBatch;
};

const RunCase kRuns[] = {
    // clang-format off
    {"NoArgumentOpensTheWindow",       {"malvoren"},                       false, false, false},
    {"ArgumentsAreABatchJob",          {"malvoren", "in.xml", "1024x768"}, false, true,  false},
    {"TheDesktopMarkerOpensTheWindow", {"malvoren", "-psn_0_4711"},        false, false, false},
    {"StartedAgainOpensTheWindowOnly", {"malvoren", "in.xml", "1024x768"}, true,  false, true},
    // clang-format on
};

class RunKindTest : public WindowStartTest, public ::testing::WithParamInterface<RunCase> {};

TEST_P(RunKindTest, TheRunsKindComesFromArgumentsAndMarker) {
    const RunCase& c = GetParam();
    if (c.startedAgain)
        ::setenv("MALVOREN_WINDOW_AFTER_BATCH", "1", 1);
    ::setenv("MALVOREN_JOB_INPUT", "/skins/in.xml", 1);
    const App::RunKind run = App::TakeRunKind(c.args);
    EXPECT_EQ(run.batch, c.batch);
    EXPECT_EQ(run.afterBatch, c.afterBatch);
    // Neither the marker nor the job's values reach the programs the window starts.
    EXPECT_EQ(Env("MALVOREN_WINDOW_AFTER_BATCH"), std::nullopt);
    EXPECT_EQ(Env("MALVOREN_JOB_INPUT"), std::nullopt);
    // Only the window a job sent the run on to comes up with the job's values.
    const std::optional<App::WindowStart> start = App::TakeWindowStart();
    ASSERT_EQ(start.has_value(), c.afterBatch);
    if (start) {
        EXPECT_EQ(start->inputXml, "/skins/in.xml");
    }
}

INSTANTIATE_TEST_SUITE_P(Runs, RunKindTest, ::testing::ValuesIn(kRuns),
                         [](const auto& info) { return std::string(info.param.name); });

struct PlatformCase {
    const char* name;
    bool batch;
    std::optional<std::string> userQpa;  ///< QT_QPA_PLATFORM as the user set it
    std::optional<std::string> x11;      ///< DISPLAY
    std::optional<int> endStatus;
    const char* qpa;  ///< what Qt is given, in the choice and in QT_QPA_PLATFORM
    const char* failureLine;
};

const char* const kVncLine =
    "malvoren: the main window cannot open: Qt could not start its platform plugin \"vnc\" "
    "(QT_QPA_PLATFORM).";

// No case here names a live display: a check of one is the real program's (tests/main).
const PlatformCase kPlatforms[] = {
    // clang-format off
    {"ABatchJobRunsOffscreenWhateverTheDisplay", true,  std::nullopt,    ":77",        std::nullopt, "offscreen",     ""},
    {"ABatchJobSetsTheDisplaysPlatformAside",    true,  "xcb",           ":77",        std::nullopt, "offscreen",     ""},
    {"ABatchJobKeepsAPlatformWithoutDisplay",    true,  "minimal",       std::nullopt, std::nullopt, "minimal",       ""},
    {"ABatchJobKeepsOffscreensOptions",          true,  "offscreen:x=1", std::nullopt, std::nullopt, "offscreen:x=1", ""},
    {"AWindowWithNoDisplayNamedIsHeadless",      false, std::nullopt,    std::nullopt, std::nullopt, "offscreen",     ""},
    {"AWindowOnMinimalNeedsNoLine",              false, "minimal",       std::nullopt, std::nullopt, "minimal",       ""},
    {"AWindowOnThePlatformNamedMayFailToStart",  false, "vnc",           std::nullopt, std::nullopt, "vnc",           kVncLine},
    {"AWindowOnAPlatformQtLacksEndsTheRun",      false, "bogus",         std::nullopt, 2,            "",              ""},
    // clang-format on
};

class PlatformChoiceTest : public WindowStartTest,
                           public ::testing::WithParamInterface<PlatformCase> {};

TEST_P(PlatformChoiceTest, TheChoiceIsAValueAndQtIsToldOfIt) {
    const PlatformCase& c = GetParam();
    if (c.userQpa)
        ::setenv("QT_QPA_PLATFORM", c.userQpa->c_str(), 1);
    if (c.x11)
        ::setenv("DISPLAY", c.x11->c_str(), 1);
    App::RunKind run;
    run.batch = c.batch;
    const App::PlatformChoice chosen = App::ChoosePlatform(run, {"malvoren"});
    EXPECT_EQ(chosen.endStatus, c.endStatus);
    EXPECT_EQ(chosen.qpa, c.qpa);
    EXPECT_EQ(chosen.failureLine, c.failureLine);
    EXPECT_EQ(chosen.heldDisplay, nullptr) << "no X display was checked";
    if (!c.endStatus) {
        EXPECT_EQ(Env("QT_QPA_PLATFORM"), std::optional<std::string>(c.qpa));
    }
}

INSTANTIATE_TEST_SUITE_P(Platforms, PlatformChoiceTest, ::testing::ValuesIn(kPlatforms),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
