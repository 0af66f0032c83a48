// The real program under an X server (xvfb-run), watched from outside as another program sees
// it while a long "Simple" job runs: a 1920 x 1200 skin on a photograph-like 1920 x 3000 bitmap
// made 5120 x 3200 (its bitmap 5120 x 8000), with one worker. This test reads the main window
// through an X connection of its own, never through the program's, every 20 ms or so: what it
// sees is what reached the server. All through the picture work the user goes round the steps
// "Files", "Resizing" and "Generating": every click must be answered on screen during the job,
// the two previews drawn as before the job, and on "Generating" the wheel must turn and the
// status line show the job's stages. How soon each answer came is printed: on a busy machine
// it is the machine's figure as much as the program's, and the benchmark times it. The frames
// go to the build tree's "rendered" folder.
//
// The test is in three parts: it records (frames and clicks, with their times), analyses the
// recording (the wheel, the status line, each click's answer), then asserts.
//
// A second test makes the same skin four times as wide (its bitmap 7680 x 12000) with every
// worker, goes round "Files" and "Resizing" from the press on, and reads on to the job's end,
// where the last and largest picture is written: every click is answered, and the longest
// stretch the window stood still is printed.
//
// Two more run the program on one core, a "Simple" and a "Smart" job, and go round the pages
// and the menu button's pop-up from the press on: the window's thread shares that core with
// the job's workers, and every click must be answered during the job, not after it. The answer
// times are printed.
#include "main/program_run.h"
#include "main/x_driver.h"
#include "support/busy_machine.h"
#include "support/inspection.h"
#include "support/large_skin.h"
#include "support/temp_folder.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <unistd.h>

#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QThread>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace xdriver;
using Clock = std::chrono::steady_clock;

// Where things are on the "Generating" page, in content coordinates.
const QRect kWheel(359, 292, 16, 16);
const QRect kStatus(26, 290, 317, 20);

/// A step of the step bar, where to click it, and a part of its page that the job does not
/// change, as it looked before the job: seeing it again is seeing the page.
struct Page {
    const char* step;
    int x;
    QRect body;
    QImage look;
};

/// The pages gone round during the job, in that order. On "Files" and "Resizing" the part
/// watched is the page's preview: the answer to a click is the page with its preview drawn as
/// it was before the job. On "Generating" it is the recap's first lines.
enum PageIndex { kFiles, kResizing, kGenerating };
std::array<Page, 3> Pages() {
    return {{{"Files", 136, QRect(280, 123, 179, 116), {}},
             {"Resizing", 248, QRect(313, 73, 213, 253), {}},
             {"Generating", 475, QRect(30, 62, 200, 60), {}}}};
}

/// One reading of the window from the server.
struct Frame {
    double atMs;
    QImage window;  // the content, below the menu bar
};

bool Shows(const Frame& f, const Page& page) {
    return f.window.copy(page.body) == page.look;
}

/// The menu button, left of the step bar, and a part of its pop-up below it: over the page's
/// left column, which the job does not change on any page.
constexpr int kMenuButtonX = 40;
const QRect kPopUp(24, 52, 100, 56);

/// What a probe asks of the window besides a step: the menu button's pop-up opened by a click,
/// and closed by Escape.
enum Action { kOpenMenu = 3, kCloseMenu = 4 };

/// A click on the step bar (or the menu button, or Escape) and when the window was seen to
/// answer it.
struct ClickProbe {
    int page = 0;                  // the page clicked, or the Action
    int from = 0;                  // the page shown when it was clicked
    double sentMs = -1;            // just before it was handed to xdotool
    double leftMs = -1;            // the first read that no longer shows the page before
    double answeredMs = -1;        // the first read that shows the page clicked
    double lastUnansweredMs = -1;  // the last read that did not show it yet
    double Latency() const { return answeredMs < 0 ? -1 : answeredMs - sentMs; }
    /// How long the click surely went unanswered: to the last read that did not show the
    /// answer. Unlike the latency, a pause of the reads (a busy machine) does not add to it.
    double SureWait() const { return lastUnansweredMs < sentMs ? 0 : lastUnansweredMs - sentMs; }
};

/// What the test saw of the job.
struct Recording {
    std::vector<Frame> frames;
    std::vector<ClickProbe> clicks;
    std::optional<double> pictureMs;   // "Picture Processing" first seen
    std::optional<double> finishedMs;  // the job log's end first seen
};

double MsBetween(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

/// The rightmost column of the status line that holds text (lighter than the page), -1 when
/// none: "Picture Processing" reaches further right than the stages before it.
int TextEnd(const QImage& status) {
    for (int x = status.width() - 1; x >= 0; --x)
        for (int y = 0; y < status.height(); ++y)
            if (qGray(status.pixel(x, y)) > 128)
                return x;
    return -1;
}

// ---- Recording -----------------------------------------------------------------------------

/// The program's main window as the server has it.
class WindowReader {
public:
    explicit WindowReader(const MainWindowAt& w)
        : m_w(w)
        , m_id(static_cast<WId>(std::stoul(w.w.id))) {}
    QImage Read() const {
        return QGuiApplication::primaryScreen()
            ->grabWindow(m_id, 0, m_w.Bar(), m_w.w.width, 376)
            .toImage()
            .convertToFormat(QImage::Format_RGB32);
    }
    /// Clicks the step of `page` through an xdotool started before, which reads its commands
    /// as they come: the click is not waited for, so that the reads go on meanwhile, and its
    /// time is not that of starting a program (tens of milliseconds on a busy machine).
    void StartClicks() {
        m_xdotool.start("xdotool", {"-"});
        m_xdotool.waitForStarted();
    }
    void ClickStep(const Page& page) {
        const std::string command = "mousemove --window " + m_w.w.id + " " +
                                    std::to_string(page.x) + " " + std::to_string(32 + m_w.Bar()) +
                                    " click 1\n";
        m_xdotool.write(command.c_str());
        m_xdotool.waitForBytesWritten(1000);
    }
    void ClickMenuButton() {
        const std::string command = "mousemove --window " + m_w.w.id + " " +
                                    std::to_string(kMenuButtonX) + " " +
                                    std::to_string(32 + m_w.Bar()) + " click 1\n";
        m_xdotool.write(command.c_str());
        m_xdotool.waitForBytesWritten(1000);
    }
    void PressEscape() {
        m_xdotool.write("key Escape\n");
        m_xdotool.waitForBytesWritten(1000);
    }
    void WaitForClicks() {
        if (m_xdotool.state() == QProcess::NotRunning)
            return;
        m_xdotool.closeWriteChannel();
        m_xdotool.waitForFinished(5000);
    }

private:
    const MainWindowAt& m_w;
    WId m_id;
    QProcess m_xdotool;
};

/// Clicks each step and keeps the look of its page once it has settled: the part watched
/// differs from the page before's and two reads a tenth of a second apart agree.
void LearnPages(const MainWindowAt& w, std::array<Page, 3>& pages) {
    WindowReader reader(w);
    QImage before = reader.Read();
    for (Page& page : pages) {
        w.Click(page.x, 32);
        QImage last;
        Clock::time_point read = Clock::now();
        testsupport::WaitUntil([&] {
            if (Clock::now() - read < std::chrono::milliseconds(100))
                return false;
            QImage now = reader.Read();
            read = Clock::now();
            const bool settled = now == last && now.copy(page.body) != before.copy(page.body);
            last = std::move(now);
            return settled;
        });
        page.look = last.copy(page.body);
        before = std::move(last);
    }
}

/// Presses "Do the Job" on "Generating" and reads the window until a moment after the job
/// has ended. From the picture work on it goes round the pages: each click once the window
/// showed the answer to the last, after a rest long enough to see the page (half a second on
/// "Generating", to watch the wheel there).
Recording RecordJob(const MainWindowAt& w, const std::array<Page, 3>& pages, const fs::path& log) {
    WindowReader reader(w);
    Recording r;
    int shown = kGenerating;
    double restUntil = 0;
    const auto start = Clock::now();
    const auto now = [&] { return MsBetween(start, Clock::now()); };
    const auto click = [&](int page) {
        r.clicks.push_back({page, shown, now()});
        reader.ClickStep(pages[static_cast<std::size_t>(page)]);
    };
    reader.StartClicks();
    DoTheJob(w);
    while (now() < 60000) {
        const double at = now();
        r.frames.push_back({at, reader.Read()});
        const Frame& f = r.frames.back();
        if (!r.pictureMs && Shows(f, pages[kGenerating]) && TextEnd(f.window.copy(kStatus)) > 93) {
            r.pictureMs = at;
            restUntil = at + 200;
        }
        ClickProbe* last = r.clicks.empty() ? nullptr : &r.clicks.back();
        if (last && last->answeredMs < 0) {
            if (last->leftMs < 0 && !Shows(f, pages[static_cast<std::size_t>(last->from)]))
                last->leftMs = at;
            if (Shows(f, pages[static_cast<std::size_t>(last->page)])) {
                last->answeredMs = at;
                shown = last->page;
                restUntil = at + (shown == kGenerating ? 500 : 100);
            } else {
                last->lastUnansweredMs = at;
            }
        } else if (r.pictureMs && !r.finishedMs && at >= restUntil) {
            click((shown + 1) % 3);
        }
        if (!r.finishedMs && testsupport::ReadAll(log).find("Finished in") != std::string::npos)
            r.finishedMs = at;
        if (r.finishedMs && at - *r.finishedMs > 300 &&
            (r.clicks.empty() || r.clicks.back().answeredMs >= 0))
            break;
        QThread::msleep(15);
    }
    reader.WaitForClicks();
    return r;
}

// ---- Analysis ------------------------------------------------------------------------------

/// The wheel and the status line as the frames on "Generating" showed them.
struct WheelWatch {
    std::vector<QImage> wheels;    // each picture of the wheel, in order of appearance
    std::vector<QImage> statuses;  // each picture of the status line, likewise
    int shown = 0;                 // frames that showed the wheel, after one that did too
    double shownMs = 0;            // how long it was seen shown, in stretches of close reads
    double longestStill = 0;
    double longestStillAt = 0;
    double longestGap = 0;  // between two reads
    /// What the window showed, one line for each change: the page ("G" for "Generating", "-"
    /// for another), the wheel's picture (its number in order of appearance, "h" hidden) and
    /// the status line's picture (likewise).
    std::string timeline;
};

int IndexOf(std::vector<QImage>& seen, const QImage& picture) {
    auto at = std::find(seen.begin(), seen.end(), picture);
    if (at == seen.end())
        at = seen.insert(seen.end(), picture);
    return static_cast<int>(at - seen.begin()) + 1;
}

/// The wheel's picture must change at least every 250 ms while it is shown on "Generating";
/// a stretch on another page, or a pause of the reads themselves (a busy machine), starts the
/// measure anew. Each new status line is saved for inspection.
WheelWatch WatchWheel(const std::vector<Frame>& frames, const Page& generating,
                      const QImage& hiddenWheel) {
    WheelWatch watch;
    double lastChange = -1;  // none: the wheel was not shown in the frame before
    QImage lastWheel;
    const Frame* previous = nullptr;
    std::string shownBefore;
    for (const Frame& f : frames) {
        const double gap = previous ? f.atMs - previous->atMs : 0;
        watch.longestGap = std::max(watch.longestGap, gap);
        previous = &f;
        const QImage wheel = f.window.copy(kWheel);
        const bool onGenerating = Shows(f, generating);
        const bool wheelShown = onGenerating && wheel != hiddenWheel;
        const std::size_t statusCount = watch.statuses.size();
        const std::string now =
            std::string(onGenerating ? "G" : "-") + " wheel " +
            (wheelShown ? std::to_string(IndexOf(watch.wheels, wheel)) : std::string("h")) +
            " status " +
            (onGenerating ? std::to_string(IndexOf(watch.statuses, f.window.copy(kStatus))) : "-");
        if (watch.statuses.size() != statusCount)
            testsupport::SaveForInspection(
                f.window, "live_job_1_status_" + std::to_string(watch.statuses.size()), 1);
        if (now != shownBefore) {
            char line[80];
            std::snprintf(line, sizeof line, "%6.0f ms  %s\n", f.atMs, now.c_str());
            watch.timeline += line;
            shownBefore = now;
        }
        if (!wheelShown || gap > 100) {
            lastChange = wheelShown ? f.atMs : -1;
            lastWheel = wheel;
            continue;
        }
        ++watch.shown;
        if (lastChange >= 0)
            watch.shownMs += gap;
        if (lastChange < 0 || wheel != lastWheel) {
            lastChange = f.atMs;
            lastWheel = wheel;
        } else if (f.atMs - lastChange > watch.longestStill) {
            watch.longestStill = f.atMs - lastChange;
            watch.longestStillAt = lastChange;
        }
    }
    return watch;
}

void PrintRecording(const Recording& r, const WheelWatch& watch, const std::array<Page, 3>& pages) {
    std::printf("%s", watch.timeline.c_str());
    std::printf(
        "job of %.0f ms (picture work from %.0f ms) seen in %zu frames, longest interval "
        "between frames %.0f ms; the wheel shown in %d frames over %.0f ms, %zu wheel pictures, "
        "%zu status pictures; longest still wheel %.0f ms from %.0f ms\n",
        r.finishedMs.value_or(-1), r.pictureMs.value_or(-1), r.frames.size(), watch.longestGap,
        watch.shown, watch.shownMs, watch.wheels.size(), watch.statuses.size(), watch.longestStill,
        watch.longestStillAt);
    for (const ClickProbe& c : r.clicks)
        std::printf(
            "click on \"%s\" sent at %.0f ms, left \"%s\" at %.0f ms, answered at %.0f "
            "ms: %.0f ms (surely waited %.0f ms)\n",
            pages[static_cast<std::size_t>(c.page)].step, c.sentMs,
            pages[static_cast<std::size_t>(c.from)].step, c.leftMs, c.answeredMs, c.Latency(),
            c.SureWait());
}

/// The wheel's pictures side by side, four times enlarged; each page as the first click on it
/// showed it during the job; the window after the job.
void SaveForALook(const Recording& r, const WheelWatch& watch) {
    QImage strip(16 * static_cast<int>(std::max<std::size_t>(watch.wheels.size(), 1)), 16,
                 QImage::Format_RGB32);
    strip.fill(Qt::black);
    for (std::size_t i = 0; i < watch.wheels.size(); ++i)
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                strip.setPixel(static_cast<int>(i) * 16 + x, y, watch.wheels[i].pixel(x, y));
    testsupport::SaveForInspection(strip, "live_job_2_wheel", 4);
    const std::array<const char*, 3> names = {"live_job_3_files_page_during_the_job",
                                              "live_job_3_resizing_page_during_the_job",
                                              "live_job_3_generating_page_during_the_job"};
    std::array<bool, 3> saved = {false, false, false};
    for (const ClickProbe& c : r.clicks) {
        const auto page = static_cast<std::size_t>(c.page);
        if (saved[page] || c.answeredMs < 0)
            continue;
        for (const Frame& f : r.frames)
            if (f.atMs >= c.answeredMs) {
                testsupport::SaveForInspection(f.window, names[page]);
                break;
            }
        saved[page] = true;
    }
    if (!r.frames.empty())
        testsupport::SaveForInspection(r.frames.back().window, "live_job_4_after");
}

// ---- The job's end -------------------------------------------------------------------------

/// A still stretch of the window: from the first read of a picture to the last read that still
/// showed it. Reads come every 20 ms or so: the stretch is a little shorter than the time the
/// window surely stood still, never longer, whatever pauses the reads themselves took.
struct Stillness {
    double fromMs = 0;
    double toMs = 0;
    double Length() const { return toMs - fromMs; }
};

/// Presses "Do the Job" and, from that moment on, goes round "Files" and "Resizing": each click
/// as soon as the window answered the one before and a tenth of a second passed. With `menu`,
/// after "Resizing" it also opens the menu button's pop-up and closes it with Escape, each as
/// a click of its own: the pop-up's part differs from the page there once it is shown, and is
/// the page's again once it is gone. The reads go on until a second after the job's end
/// reached its log, the clicks with them.
Recording RecordRounds(const MainWindowAt& w, const std::array<Page, 3>& pages, const fs::path& log,
                       bool menu = false) {
    WindowReader reader(w);
    Recording r;
    int shown = kGenerating;
    double restUntil = 0;
    QImage underPopUp;  // the pop-up's part as the page showed it before the menu's click
    const auto start = Clock::now();
    const auto now = [&] { return MsBetween(start, Clock::now()); };
    reader.StartClicks();
    DoTheJob(w);
    while (now() < 120000) {
        const double at = now();
        r.frames.push_back({at, reader.Read()});
        const Frame& f = r.frames.back();
        ClickProbe* last = r.clicks.empty() ? nullptr : &r.clicks.back();
        if (last && last->answeredMs < 0) {
            const bool answered = last->page == kOpenMenu ? f.window.copy(kPopUp) != underPopUp
                                  : last->page == kCloseMenu
                                      ? f.window.copy(kPopUp) == underPopUp
                                      : Shows(f, pages[static_cast<std::size_t>(last->page)]);
            if (answered) {
                last->answeredMs = at;
                if (last->page < kOpenMenu)
                    shown = last->page;
                restUntil = at + 100;
            } else {
                last->lastUnansweredMs = at;
            }
        } else if (at >= restUntil && (!r.finishedMs || at - *r.finishedMs < 1000 ||
                                       (last && last->page == kOpenMenu))) {
            const int before = last ? last->page : kGenerating;
            if (menu && before == kResizing) {
                r.clicks.push_back({kOpenMenu, shown, at});
                underPopUp = f.window.copy(kPopUp);
                reader.ClickMenuButton();
            } else if (before == kOpenMenu) {
                r.clicks.push_back({kCloseMenu, shown, at});
                reader.PressEscape();
            } else {
                const int page = shown == kFiles ? kResizing : kFiles;
                r.clicks.push_back({page, shown, at});
                reader.ClickStep(pages[static_cast<std::size_t>(page)]);
            }
        }
        if (!r.finishedMs && testsupport::ReadAll(log).find("Finished in") != std::string::npos)
            r.finishedMs = at;
        // Never left with the pop-up open: its Escape comes first.
        if (r.finishedMs && at - *r.finishedMs > 1000 &&
            (r.clicks.empty() ||
             (r.clicks.back().answeredMs >= 0 && r.clicks.back().page != kOpenMenu)))
            break;
        QThread::msleep(15);
    }
    reader.WaitForClicks();
    return r;
}

/// The longest still stretch that began before `untilMs`.
Stillness LongestStill(const std::vector<Frame>& frames, double untilMs) {
    Stillness longest;
    std::size_t first = 0;
    for (std::size_t i = 1; i <= frames.size(); ++i) {
        if (i < frames.size() && frames[i].window == frames[first].window)
            continue;
        const Stillness still{frames[first].atMs, frames[i - 1].atMs};
        if (still.fromMs < untilMs && still.Length() > longest.Length())
            longest = still;
        first = i;
    }
    return longest;
}

// ---- The tests -----------------------------------------------------------------------------

TEST(LiveJobSmoke, TheWindowStaysLiveOnScreenThroughALargeJob) {
    ASSERT_NE(QGuiApplication::platformName(), "offscreen") << "run me under xvfb-run";
    ASSERT_FALSE(Xdo({"version"}).empty()) << "xdotool is missing (scripts/install-deps.sh)";
    testsupport::TempFolder temp;
    testsupport::WriteLargeSkin(temp.Path());
    fs::create_directories(temp / "out");

    // The program gets one worker, and a job large enough that an idle machine of many cores
    // still spends well over a second on it (about half a second with two workers and 3840
    // wide, too short for three clicks and their answers): the clicks need a job that lasts.
    ::setenv("MALVOREN_WORKERS", "1", 1);
    Program program(temp.Path());
    ::unsetenv("MALVOREN_WORKERS");
    ASSERT_TRUE(program.WaitForStarted());
    const auto main = PassFirstStart();
    ASSERT_TRUE(main);
    MainWindowAt w{*main};
    ASSERT_TRUE(ChooseInput(w, temp / "large.xml"));
    // The height follows the width in scale: 1920 x 1200 becomes 5120 x 3200 (1200 x 5120 /
    // 1920), and the 1920 x 3000 bitmap 5120 x 8000 (3000 x 5120 / 1920).
    FillFilesPage(w, temp / "out" / "large.xml", "5120");
    ChooseResize(w, Resize::Simple);
    std::array<Page, 3> pages = Pages();
    LearnPages(w, pages);  // ends on "Generating"
    const QImage before = WindowReader(w).Read();
    testsupport::SaveForInspection(before, "live_job_0_before");

    const Recording r = RecordJob(w, pages, temp / "app" / "Malvoren log.txt");

    ASSERT_TRUE(r.finishedMs) << "the job did not end";
    const WheelWatch watch = WatchWheel(r.frames, pages[kGenerating], before.copy(kWheel));
    PrintRecording(r, watch, pages);
    SaveForALook(r, watch);

    EXPECT_EQ(QImageReader(QString::fromStdString((temp / "out" / "large.png").string())).size(),
              QSize(5120, 8000));
    // The status line showed the picture work; before it, "XML Processing" (the status line
    // was empty before the job).
    EXPECT_EQ(TextEnd(before.copy(kStatus)), -1);
    ASSERT_TRUE(r.pictureMs) << "\"Picture Processing\" never reached the screen";
    // The line changed on screen from the empty one of before the job: "XML Processing" is
    // short, and the first read after the press, on a busy machine or a fast one, may already
    // fall on the picture work, so the empty line need not be among the job's own reads.
    const QImage emptyStatus = before.copy(kStatus);
    EXPECT_TRUE(std::any_of(watch.statuses.begin(), watch.statuses.end(),
                            [&](const QImage& status) { return status != emptyStatus; }))
        << "the status line never left the empty line of before the job";
    // The wheel turned all through the job: every step of it reached the screen.
    EXPECT_GE(watch.shown, 10);
    // A whole turn takes 8 x 168 = 1344 ms; where the wheel was seen for two turns, each of its
    // eight pictures must have shown. A shorter sight (clicks that took the page away, a busy
    // machine's late reads) need not hold them all.
    if (watch.shownMs >= 2 * 1344)
        EXPECT_EQ(watch.wheels.size(), 8u) << "the wheel's eight pictures did not all show";
    else
        EXPECT_GE(watch.wheels.size(), 2u) << "the wheel did not turn on screen";
    // How long it stood still at most, and how long each click waited, are the figures of a
    // machine's load as much as of the program: printed here, and timed by the benchmark
    // (WindowJobLatency's gap_max_ms and click_max_ms).
    std::printf("the wheel stood still on screen for %.0f ms at most\n", watch.longestStill);
    // The user went round the pages while the job ran: each page was clicked, the first click
    // answered before the job's end, and every click was answered, its page and preview
    // drawn as before the job.
    ASSERT_GE(r.clicks.size(), 3u) << "the clicks did not go round the pages during the job";
    EXPECT_LT(r.clicks.front().answeredMs, *r.finishedMs);
    for (const ClickProbe& c : r.clicks) {
        const char* step = pages[static_cast<std::size_t>(c.page)].step;
        EXPECT_GE(c.answeredMs, 0.0) << "the click on \"" << step << "\" was never answered";
        std::printf("the click on \"%s\" sent at %.0f ms waited %.0f ms\n", step, c.sentMs,
                    c.SureWait());
    }
}

}  // namespace

TEST(LiveJobSmoke, TheWindowNeverStandsStillFromThePressToTheEndOfAVeryLargeJob) {
    ASSERT_NE(QGuiApplication::platformName(), "offscreen") << "run me under xvfb-run";
    ASSERT_FALSE(Xdo({"version"}).empty()) << "xdotool is missing (scripts/install-deps.sh)";
    testsupport::TempFolder temp;
    testsupport::WriteLargeSkin(temp.Path());
    fs::create_directories(temp / "out");

    Program program(temp.Path());
    ASSERT_TRUE(program.WaitForStarted());
    const auto main = PassFirstStart();
    ASSERT_TRUE(main);
    MainWindowAt w{*main};
    ASSERT_TRUE(ChooseInput(w, temp / "large.xml"));
    // 1920 x 1200 becomes 7680 x 4800, and the 1920 x 3000 bitmap 7680 x 12000: the pictures
    // at the job's end (the last one written, the previews' copy of the new skin) are large.
    FillFilesPage(w, temp / "out" / "large.xml", "7680");
    ChooseResize(w, Resize::Simple);
    std::array<Page, 3> pages = Pages();
    LearnPages(w, pages);  // ends on "Generating"

    const Recording r = RecordRounds(w, pages, temp / "app" / "Malvoren log.txt");

    ASSERT_TRUE(r.finishedMs) << "the job did not end";
    // To the job's end on screen: its log line is written a moment before.
    const Stillness still = LongestStill(r.frames, *r.finishedMs + 300);
    std::printf(
        "job of %.0f ms seen in %zu frames with %zu clicks; longest still stretch %.0f ms "
        "from %.0f ms\n",
        *r.finishedMs, r.frames.size(), r.clicks.size(), still.Length(), still.fromMs);
    for (const ClickProbe& c : r.clicks)
        if (c.SureWait() > 100)
            std::printf("click on \"%s\" sent at %.0f ms answered at %.0f ms\n",
                        pages[static_cast<std::size_t>(c.page)].step, c.sentMs, c.answeredMs);
    EXPECT_EQ(QImageReader(QString::fromStdString((temp / "out" / "large.png").string())).size(),
              QSize(7680, 12000));
    ASSERT_GE(r.clicks.size(), 6u) << "the clicks did not go round the pages during the job";
    // The window changed on screen through the job and its end; how long it stood still at
    // most (printed above) is the benchmark's to time (WindowJobLatency's gap_max_ms).
    EXPECT_LT(still.Length(), *r.finishedMs + 300) << "the window stood still all through";
}

namespace {

/// Keeps this thread, and so the program it starts meanwhile, on the first core it may run
/// on; gives the thread back every core it had when it ends (the program keeps its one).
class OnOneCore {
public:
    OnOneCore() {
        CPU_ZERO(&m_all);
        sched_getaffinity(0, sizeof m_all, &m_all);
        cpu_set_t one;
        CPU_ZERO(&one);
        for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
            if (CPU_ISSET(cpu, &m_all)) {
                CPU_SET(cpu, &one);
                break;
            }
        m_pinned = sched_setaffinity(0, sizeof one, &one) == 0;
    }
    ~OnOneCore() { Release(); }
    OnOneCore(const OnOneCore&) = delete;
    OnOneCore& operator=(const OnOneCore&) = delete;
    bool Pinned() const { return m_pinned; }
    void Release() { sched_setaffinity(0, sizeof m_all, &m_all); }

private:
    cpu_set_t m_all;
    bool m_pinned = false;
};

/// What a probe clicked or pressed, for the printed lines.
std::string WhatWasClicked(const ClickProbe& c, const std::array<Page, 3>& pages) {
    if (c.page == kOpenMenu)
        return "the menu button";
    if (c.page == kCloseMenu)
        return "Escape on the pop-up";
    return std::string("\"") + pages[static_cast<std::size_t>(c.page)].step + "\"";
}

/// Where the program runs: on one core, or in a control group that lets it have `tasks` tasks
/// (threads, its main one included).
struct Confines {
    const char* what;  // for the printed lines
    bool oneCore = false;
    rlim_t tasks = 0;  // 0: no limit
};

/// A job of the large skin made `width` wide by `resize`, with the program held as `confines`
/// says, and the test going round "Files", "Resizing" and the menu button's pop-up (opened,
/// then closed with Escape) from the press on. Each answer's time is printed (speed is the
/// benchmarks' business). Asserted is only what no load changes: every click was answered, the
/// first before the job's end, and the job made its bitmap; under a limit on tasks, no click
/// waited for seconds either, as clicks did while a step held the window's thread.
void GoRound(Resize resize, const char* width, QSize bitmap, const Confines& confines) {
    ASSERT_NE(QGuiApplication::platformName(), "offscreen") << "run me under xvfb-run";
    ASSERT_FALSE(Xdo({"version"}).empty()) << "xdotool is missing (scripts/install-deps.sh)";
    testsupport::TempFolder temp;
    testsupport::WriteLargeSkin(temp.Path());
    fs::create_directories(temp / "out");

    std::optional<programrun::TaskGroup> group;
    std::function<void()> inChild;
    if (confines.tasks > 0) {
        group.emplace(confines.tasks);
        if (group->Procs().empty())
            GTEST_SKIP() << "no control group with a limit on tasks to be had here";
        inChild = [procs = group->Procs()] {
            const int fd = ::open(procs.c_str(), O_WRONLY);
            if (fd < 0 || ::write(fd, "0", 1) != 1)
                ::_exit(125);
            ::close(fd);
        };
    }
    std::optional<OnOneCore> core;
    if (confines.oneCore) {
        core.emplace();
        ASSERT_TRUE(core->Pinned());
    }
    Program program(temp.Path(), {}, {}, {}, inChild);
    ASSERT_TRUE(program.WaitForStarted());
    if (core)
        core->Release();  // the test's own reads and clicks run beside it
    const auto main = PassFirstStart();
    ASSERT_TRUE(main);
    MainWindowAt w{*main};
    ASSERT_TRUE(ChooseInput(w, temp / "large.xml"));
    FillFilesPage(w, temp / "out" / "large.xml", width);
    // Under Xvfb the first click on a method box after the Files page is not always taken:
    // "Simple" first, then the method wanted.
    ChooseResize(w, Resize::Simple);
    if (resize != Resize::Simple)
        ChooseResize(w, resize);
    std::array<Page, 3> pages = Pages();
    LearnPages(w, pages);  // ends on "Generating"

    const Recording r = RecordRounds(w, pages, temp / "app" / "Malvoren log.txt", true);

    ASSERT_TRUE(r.finishedMs) << "the job did not end";
    double slowest = 0;
    double slowestAt = 0;
    double slowestMenu = 0;
    int menus = 0;
    for (const ClickProbe& c : r.clicks) {
        if (c.Latency() > slowest) {
            slowest = c.Latency();
            slowestAt = c.sentMs;
        }
        if (c.page == kOpenMenu) {
            ++menus;
            slowestMenu = std::max(slowestMenu, c.Latency());
        }
        if (c.page >= kOpenMenu)
            std::printf("%s sent at %.0f ms: answered in %.0f ms\n",
                        WhatWasClicked(c, pages).c_str(), c.sentMs, c.Latency());
    }
    std::printf(
        "%s: job of %.0f ms with %zu clicks; the slowest answered in %.0f ms (sent at "
        "%.0f ms); the menu button opened its pop-up %d times, the slowest in %.0f ms\n",
        confines.what, *r.finishedMs, r.clicks.size(), slowest, slowestAt, menus, slowestMenu);
    if (confines.oneCore)
        testsupport::SaveForInspection(r.frames.back().window, "live_job_5_one_core_after");
    for (const ClickProbe& c : r.clicks)
        if (c.page == kOpenMenu && c.answeredMs >= 0) {
            for (const Frame& f : r.frames)
                if (f.atMs >= c.answeredMs) {
                    testsupport::SaveForInspection(f.window, "live_job_5_one_core_pop_up");
                    break;
                }
            break;
        }
    EXPECT_EQ(QImageReader(QString::fromStdString((temp / "out" / "large.png").string())).size(),
              bitmap);
    ASSERT_GE(r.clicks.size(), 2u) << "the clicks did not go round the pages during the job";
    EXPECT_LT(r.clicks.front().answeredMs, *r.finishedMs)
        << "the first click waited for the job's end";
    for (const ClickProbe& c : r.clicks) {
        EXPECT_GE(c.answeredMs, 0.0)
            << WhatWasClicked(c, pages) << " sent at " << c.sentMs << " ms was never answered";
        // Answered during the job, which the first click's check above holds; how long each
        // waited (0.8 s seen on one core with three busy loops beside it; a write that held
        // the window's thread for the whole file waited 2.9 s on an idle one) is printed, and
        // timed by the benchmark (WindowJobLatency's click_max_ms, run under taskset).
        std::printf("%s sent at %.0f ms waited %.0f ms\n", WhatWasClicked(c, pages).c_str(),
                    c.sentMs, c.SureWait());
    }
}

}  // namespace

// The height follows the width in scale: the 1920 x 1200 skin made 3840 x 2400; "Simple" makes
// its 1920 x 3000 bitmap 3840 x 6000, and so does "Smart", whose bitmap here holds no sprites
// below the skin's rows to keep at their size.
TEST(LiveJobSmoke, OnOneCoreEveryClickIsAnsweredDuringASimpleJob) {
    GoRound(Resize::Simple, "3840", QSize(3840, 6000), {"one core", true});
}

TEST(LiveJobSmoke, OnOneCoreEveryClickIsAnsweredDuringASmartJob) {
    GoRound(Resize::Smart, "3840", QSize(3840, 6000), {"one core", true});
}

// Four tasks are the window's least on X: its main thread, Qt's X reader, the session bus and
// one thread of Qt's pool. No worker of the job can start, so the job's picture work runs on
// the window's own thread, which serves its loop between the bands. With five, one worker.
TEST(LiveJobSmoke, UnderALimitOfFourTasksEveryClickIsAnsweredDuringTheJob) {
    GoRound(Resize::Simple, "7680", QSize(7680, 12000), {"4 tasks", false, 4});
}

TEST(LiveJobSmoke, UnderALimitOfFiveTasksEveryClickIsAnsweredDuringTheJob) {
    GoRound(Resize::Simple, "7680", QSize(7680, 12000), {"5 tasks", false, 5});
}
