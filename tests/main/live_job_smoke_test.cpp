// The real program under an X server (xvfb-run), watched from outside as another program sees
// it while a long "Simple" job runs: a 1920 x 1200 skin on a photograph-like 1920 x 3000 bitmap
// made 3840 x 2400 (its bitmap 3840 x 6000), with two workers. This test reads the main window
// through an X connection of its own, never through the program's, every 20 ms or so: what it
// sees is what reached the server. The wheel must turn (its picture changes at least every
// 250 ms while it is shown), the status line must show the job's stages, and clicks on the step
// bar all through the picture work ("Files", then back to "Generating") must be answered at
// once. The frames go to the build tree's "rendered" folder.
#include "main/x_driver.h"
#include "support/inspection.h"
#include "support/large_skin.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace xdriver;
using Clock = std::chrono::steady_clock;

using testsupport::WriteLargeSkin;

/// One reading of the window from the server.
struct Frame {
    double atMs;
    QImage window;  // the content, below the menu bar
};

// Where things are on the "Generating" page, in content coordinates.
const QRect kWheel(359, 292, 16, 16);
const QRect kStatus(26, 290, 317, 20);
// A part of the page that the job does not change: the recap's first lines. Another page
// shows something else there.
const QRect kPageBody(30, 62, 200, 60);

double MsBetween(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

/// A click on the step bar and when the window was seen to answer it.
struct ClickProbe {
    std::string step;
    double sentMs = -1;            // xdotool started
    double answeredMs = -1;        // the first read that shows the other page
    double lastUnansweredMs = -1;  // the last read that did not show it yet
    double Latency() const { return answeredMs < 0 ? -1 : answeredMs - sentMs; }
    /// How long the click surely went unanswered: to the last read that did not show the
    /// answer. Unlike the latency, a pause of the reads (a busy machine) does not add to it.
    double SureWait() const { return lastUnansweredMs < sentMs ? 0 : lastUnansweredMs - sentMs; }
};

/// The rightmost column of the status line that holds text (lighter than the page), -1 when
/// none: "Picture Processing" reaches further right than the stages before it.
int TextEnd(const QImage& status) {
    for (int x = status.width() - 1; x >= 0; --x)
        for (int y = 0; y < status.height(); ++y)
            if (qGray(status.pixel(x, y)) > 128)
                return x;
    return -1;
}

TEST(LiveJobSmoke, TheWindowStaysLiveOnScreenThroughALargeJob) {
    ASSERT_NE(QGuiApplication::platformName(), "offscreen") << "run me under xvfb-run";
    ASSERT_FALSE(Xdo({"version"}).empty()) << "xdotool is missing (scripts/install-deps.sh)";
    testsupport::TempFolder temp;
    WriteLargeSkin(temp.Path());
    fs::create_directories(temp / "out");

    // The program gets two workers, as on a small machine.
    ::setenv("MALVOREN_WORKERS", "2", 1);
    Program program(temp.Path());
    ::unsetenv("MALVOREN_WORKERS");
    ASSERT_TRUE(program.WaitForStarted());
    const auto main = PassFirstStart();
    ASSERT_TRUE(main);
    MainWindowAt w{*main};
    ASSERT_TRUE(ChooseInput(w, temp / "large.xml"));
    // The height follows the width in scale: 1920 x 1200 becomes 3840 x 2400, and the
    // 1920 x 3000 bitmap 3840 x 6000.
    FillFilesPage(w, temp / "out" / "large.xml", "3840");
    ChooseResize(w, Resize::Simple);

    QScreen* screen = QGuiApplication::primaryScreen();
    const WId id = static_cast<WId>(std::stoul(main->id));
    const int bar = w.Bar();
    const auto read = [&] {
        return screen->grabWindow(id, 0, bar, main->width, 376)
            .toImage()
            .convertToFormat(QImage::Format_RGB32);
    };
    QThread::msleep(300);
    const QImage before = read();
    testsupport::SaveForInspection(before, "live_job_0_before");
    const QImage hiddenWheel = before.copy(kWheel);
    const QImage generatingBody = before.copy(kPageBody);
    const int processingEnd = TextEnd(before.copy(kStatus));

    const fs::path log = temp / "app" / "Malvoren log.txt";
    std::vector<Frame> frames;
    // Clicks are sent by an xdotool of their own, not waited for, so that the reads go on
    // meanwhile; a click's time is the moment xdotool is started, so its answer includes
    // xdotool's own start.
    std::vector<std::unique_ptr<QProcess>> xdotools;
    std::vector<ClickProbe> clicks;
    const auto click = [&](const char* step, int x, double at) {
        xdotools.push_back(std::make_unique<QProcess>());
        xdotools.back()->start("xdotool",
                               {"mousemove", "--window", QString::fromStdString(main->id),
                                QString::number(x), QString::number(32 + bar), "click", "1"});
        clicks.push_back({step, at, -1});
    };
    const auto start = Clock::now();
    DoTheJob(w);
    std::optional<double> finishedMs;
    std::optional<double> pictureMs;
    double restUntil = 0;
    // The job ends when its log says so; a few frames after that show the window at rest.
    while (MsBetween(start, Clock::now()) < 60000) {
        const double at = MsBetween(start, Clock::now());
        frames.push_back({at, read()});
        const Frame& f = frames.back();
        const bool onGenerating = f.window.copy(kPageBody) == generatingBody;
        if (!pictureMs && onGenerating && TextEnd(f.window.copy(kStatus)) > 93) {
            pictureMs = at;
            restUntil = at + 200;
        }
        // Through the picture work the user goes to "Files" and back again, over and over:
        // each click once the window showed the answer to the last, after a rest on
        // "Generating" long enough to watch the wheel there.
        ClickProbe* last = clicks.empty() ? nullptr : &clicks.back();
        if (last && last->answeredMs < 0) {
            if (onGenerating == (last->step == "Generating")) {
                last->answeredMs = at;
                if (last->step == "Generating")
                    restUntil = at + 500;
                else if (!finishedMs)
                    click("Generating", 475, MsBetween(start, Clock::now()));
            } else {
                last->lastUnansweredMs = at;
            }
        } else if (pictureMs && !finishedMs && onGenerating && at >= restUntil) {
            click("Files", 136, MsBetween(start, Clock::now()));
        }
        if (!finishedMs && testsupport::ReadAll(log).find("Finished in") != std::string::npos)
            finishedMs = at;
        if (finishedMs && at - *finishedMs > 300 &&
            (clicks.empty() || clicks.back().answeredMs >= 0))
            break;
        QThread::msleep(15);
    }
    for (auto& x : xdotools)
        x->waitForFinished(5000);
    ASSERT_TRUE(finishedMs) << "the job did not end";
    EXPECT_EQ(QImageReader(QString::fromStdString((temp / "out" / "large.png").string())).size(),
              QSize(3840, 6000));

    // The frames while the wheel was shown on the "Generating" page: its picture must change
    // at least every 250 ms (it steps every 168 ms). A stretch on another page, or a pause of
    // the reads themselves (a busy machine), starts the measure anew.
    std::vector<QImage> wheels;
    std::vector<QImage> statuses;
    double longestStill = 0;
    double longestStillAt = 0;
    double longestGap = 0;
    double lastChange = -1;  // none: the wheel was not shown in the frame before
    QImage lastWheel;
    const Frame* previous = nullptr;
    int shown = 0;
    double shownMs = 0;  // how long the wheel was seen shown, in stretches of close reads
    // What the window showed, one line for each change: the page ("G" for "Generating",
    // "-" for another), the wheel's picture (its number in order of appearance, "h" hidden)
    // and the status line's picture (likewise).
    std::string timeline;
    std::string shownBefore;
    const auto indexOf = [](std::vector<QImage>& seen, const QImage& picture) {
        auto at = std::find(seen.begin(), seen.end(), picture);
        if (at == seen.end())
            at = seen.insert(seen.end(), picture);
        return static_cast<int>(at - seen.begin()) + 1;
    };
    for (const Frame& f : frames) {
        const double gap = previous ? f.atMs - previous->atMs : 0;
        longestGap = std::max(longestGap, gap);
        previous = &f;
        const QImage wheel = f.window.copy(kWheel);
        const bool onGenerating = f.window.copy(kPageBody) == generatingBody;
        const bool wheelShown = onGenerating && wheel != hiddenWheel;
        const std::size_t statusCount = statuses.size();
        const std::string now =
            std::string(onGenerating ? "G" : "-") + " wheel " +
            (wheelShown ? std::to_string(indexOf(wheels, wheel)) : std::string("h")) + " status " +
            (onGenerating ? std::to_string(indexOf(statuses, f.window.copy(kStatus))) : "-");
        if (statuses.size() != statusCount)
            testsupport::SaveForInspection(
                f.window, "live_job_1_status_" + std::to_string(statuses.size()), 1);
        if (now != shownBefore) {
            char line[80];
            std::snprintf(line, sizeof line, "%6.0f ms  %s\n", f.atMs, now.c_str());
            timeline += line;
            shownBefore = now;
        }
        if (!wheelShown || gap > 100) {
            lastChange = wheelShown ? f.atMs : -1;
            lastWheel = wheel;
            continue;
        }
        ++shown;
        if (lastChange >= 0)
            shownMs += gap;
        if (lastChange < 0 || wheel != lastWheel) {
            lastChange = f.atMs;
            lastWheel = wheel;
        } else if (f.atMs - lastChange > longestStill) {
            longestStill = f.atMs - lastChange;
            longestStillAt = lastChange;
        }
    }
    std::printf("%s", timeline.c_str());
    std::printf(
        "job of %.0f ms (picture work from %.0f ms) seen in %zu frames, longest interval "
        "between frames %.0f ms; the wheel shown in %d frames over %.0f ms, %zu wheel pictures, "
        "%zu status pictures; longest still wheel %.0f ms from %.0f ms\n",
        *finishedMs, pictureMs.value_or(-1), frames.size(), longestGap, shown, shownMs,
        wheels.size(), statuses.size(), longestStill, longestStillAt);
    double longestWait = 0;
    for (const ClickProbe& c : clicks) {
        std::printf(
            "click on \"%s\" sent at %.0f ms, answered at %.0f ms: %.0f ms (surely "
            "waited %.0f ms)\n",
            c.step.c_str(), c.sentMs, c.answeredMs, c.Latency(), c.SureWait());
        longestWait = std::max(longestWait, c.SureWait());
    }

    // The wheel's pictures side by side, four times enlarged, and the Files page as a click
    // showed it during the job.
    QImage strip(16 * static_cast<int>(std::max<std::size_t>(wheels.size(), 1)), 16,
                 QImage::Format_RGB32);
    strip.fill(Qt::black);
    for (std::size_t i = 0; i < wheels.size(); ++i)
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                strip.setPixel(static_cast<int>(i) * 16 + x, y, wheels[i].pixel(x, y));
    testsupport::SaveForInspection(strip, "live_job_2_wheel", 4);
    for (const Frame& f : frames)
        if (!clicks.empty() && clicks.front().answeredMs >= 0 &&
            f.atMs >= clicks.front().answeredMs) {
            testsupport::SaveForInspection(f.window, "live_job_3_files_page_during_the_job");
            break;
        }
    testsupport::SaveForInspection(frames.back().window, "live_job_4_after");

    // The status line showed the picture work; before it, "XML Processing" (the status line
    // was empty before the job).
    EXPECT_EQ(processingEnd, -1);
    ASSERT_TRUE(pictureMs) << "\"Picture Processing\" never reached the screen";
    EXPECT_GE(statuses.size(), 3u);
    // The wheel turned all through the job: every step of it reached the screen.
    EXPECT_GE(shown, 10);
    // A whole turn takes 8 x 168 = 1344 ms; where the wheel was seen for two turns, each of its
    // eight pictures must have shown. A shorter sight (a click that took the page away, a busy
    // machine's late reads) need not hold them all.
    if (shownMs >= 2 * 1344)
        EXPECT_EQ(wheels.size(), 8u) << "the wheel's eight pictures did not all reach the screen";
    else
        EXPECT_GE(wheels.size(), 2u) << "the wheel did not turn on screen";
    EXPECT_LE(longestStill, 250.0) << "the wheel stood still on screen";
    // Every click was answered on screen, the first ones while the job ran, and soon.
    ASSERT_GE(clicks.size(), 2u) << "no click went out during the picture work";
    EXPECT_LT(clicks.front().answeredMs, *finishedMs);
    for (const ClickProbe& c : clicks)
        EXPECT_GE(c.answeredMs, 0.0) << "the click on \"" << c.step << "\" was never answered";
    // No click waited for a stretch of the picture work (which takes half a second or more).
    EXPECT_LE(longestWait, 250.0) << "a click waited";
}

}  // namespace
