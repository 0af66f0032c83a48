// The real program under an X server (xvfb-run): a pop-up or a dialog that the user opens during
// a job and holds open does not hold the job. A "Simple" job of a 1920 x 1200 skin on a
// 1920 x 3000 bitmap made 7680 x 4800 runs once untouched, to know how long it takes here, then
// again while the user holds open, from just after the press or a moment later (while the press's
// own work may still run), the menu button's pop-up or the file dialog of the pre-resized
// picture's "..." for ten seconds (longer where the untouched job was slow). The job must reach its
// end (its log line) while the pop-up or the dialog is still open; the delay is printed (on a
// machine at rest it stays under a second; a busy one stretches every job too much to hold it to
// that). Shots of the screen with the loop open go to the build tree's "rendered" folder.
#include "main/x_driver.h"
#include "support/busy_machine.h"
#include "support/large_skin.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <set>
#include <string>

namespace {

namespace fs = std::filesystem;
using namespace xdriver;
using Clock = std::chrono::steady_clock;

constexpr double kHoldMs = 10000;

double MsSince(Clock::time_point from) {
    return std::chrono::duration<double, std::milli>(Clock::now() - from).count();
}

/// How many jobs the log says have ended.
int JobsEnded(const fs::path& log) {
    const std::string text = testsupport::ReadAll(log);
    int count = 0;
    for (std::size_t at = text.find("Finished in"); at != std::string::npos;
         at = text.find("Finished in", at + 1))
        ++count;
    return count;
}

/// Waits at most `limitMs` from `from` for the log to tell of `count` ended jobs; the time from
/// `from` when it did.
std::optional<double> WaitForJobEnd(const fs::path& log, int count, Clock::time_point from,
                                    double limitMs) {
    const double leftMs = limitMs - MsSince(from);
    if (leftMs <= 0)
        return std::nullopt;
    const auto left = std::chrono::milliseconds(static_cast<std::int64_t>(leftMs));
    if (!testsupport::WaitUntil([&] { return JobsEnded(log) >= count; }, left))
        return std::nullopt;
    return MsSince(from);
}

/// What the user opens during the job: where to click, and on which step.
struct LoopCase {
    const char* name;
    int stepX;          // the step bar's step to show first (0: stay on "Generating")
    int x, y;           // then the click that opens the loop, in content coordinates
    const char* title;  // the window it opens ("" for a pop-up, which has none)
    int afterMs;        // how long after the press the loop is opened
};

// clang-format off
const LoopCase kCases[] = {
    {"MenuButtonPopUp",                        0,   40,  32, "",                                   0},
    {"PreResizedPictureFileDialog",            360, 311, 235, "select a resized picture Skin file", 0},
    // While the press's own work (the skin read, checked and analysed) may still run.
    {"MenuButtonPopUpWhileThePressIsAtWork",   0,   40,  32, "",                                   400},
    {"FileDialogWhileThePressIsAtWork",        360, 311, 235, "select a resized picture Skin file", 250},
};
// clang-format on

class LoopDuringJobSmoke : public ::testing::TestWithParam<LoopCase> {};

TEST_P(LoopDuringJobSmoke, TheJobEndsWhileTheLoopIsHeldOpen) {
    const LoopCase& c = GetParam();
    ASSERT_NE(QGuiApplication::platformName(), "offscreen") << "run me under xvfb-run";
    ASSERT_FALSE(Xdo({"version"}).empty()) << "xdotool is missing (scripts/install-deps.sh)";
    testsupport::TempFolder temp;
    testsupport::WriteLargeSkin(temp.Path());
    fs::create_directories(temp / "out");
    const fs::path log = temp / "app" / "Malvoren log.txt";

    Program program(temp.Path());
    ASSERT_TRUE(program.WaitForStarted());
    const auto main = PassFirstStart();
    ASSERT_TRUE(main);
    MainWindowAt w{*main};
    ASSERT_TRUE(ChooseInput(w, temp / "large.xml"));
    FillFilesPage(w, temp / "out" / "large.xml", "7680");
    if (c.stepX != 0) {
        // The "..." of the pre-resized picture is enabled by its box.
        w.Click(c.stepX, 32);
        w.Click(33, 235);
    }
    ChooseResize(w, Resize::Simple);

    // Untouched, to know how long the job takes on this machine now.
    const auto untouchedStart = Clock::now();
    DoTheJob(w);
    const std::optional<double> untouched = WaitForJobEnd(log, 1, untouchedStart, 60000);
    if (!untouched) {
        // What stood on the screen instead, for the person who reads the failure.
        Shot("loop_during_job_", std::string(c.name) + "_first_job_stuck");
        for (const XWindow& v : VisibleWindows())
            std::printf("shown: \"%s\" %d x %d\n", v.name.c_str(), v.width, v.height);
        std::printf("log: %s\n", testsupport::ReadAll(log).c_str());
    }
    ASSERT_TRUE(untouched) << "the first job did not end";
    QThread::msleep(500);

    // Again, with the loop opened at once and held open.
    const std::set<std::string> before = Ids();
    const auto start = Clock::now();
    DoTheJob(w);
    if (c.afterMs > 0)
        QThread::msleep(static_cast<unsigned long>(c.afterMs));
    if (c.stepX != 0)
        w.Click(c.stepX, 32);
    w.Click(c.x, c.y);
    const double openedMs = MsSince(start);
    std::optional<XWindow> loop;
    if (*c.title != '\0') {
        loop = WaitForWindow(c.title, 0, before);
    } else {
        loop = WaitForWindowWhere([&before](const XWindow& v) { return !before.count(v.id); });
    }
    ASSERT_TRUE(loop) << "the pop-up or the dialog did not open";
    Shot("loop_during_job_", c.name);
    // Held for ten seconds, or for three times the untouched job where a busy machine or one
    // core stretches the job itself past that: the test asks whether the loop holds the job,
    // not how fast the machine is.
    const double holdMs = std::max(kHoldMs, 3 * *untouched);
    const std::optional<double> ended = WaitForJobEnd(log, 2, start, openedMs + holdMs);
    const bool stillOpen = Ids().count(loop->id) > 0;
    const double closedMs = MsSince(start);
    Keys({"Escape"});
    EXPECT_TRUE(WaitUntilGone(loop->id));
    // Whatever happened, the job ends once the loop is closed.
    const std::optional<double> endedAtLast = WaitForJobEnd(log, 2, start, closedMs + 60000);

    const double endedMs = ended.value_or(endedAtLast.value_or(-1));
    std::printf(
        "%s: untouched job %.0f ms; with the loop opened at %.0f ms and held to %.0f ms "
        "the job ended at %.0f ms: %.0f ms later than untouched\n",
        c.name, *untouched, openedMs, closedMs, endedMs, endedMs - *untouched);
    EXPECT_TRUE(ended) << "the job waited for the loop to close";
    EXPECT_TRUE(stillOpen) << "the loop closed by itself before the hold ended";
    EXPECT_TRUE(endedAtLast);
}

INSTANTIATE_TEST_SUITE_P(Loops, LoopDuringJobSmoke, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
