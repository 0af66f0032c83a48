// The real program's window under an X server (xvfb-run), sent a stop signal: with no job it
// quits as a close does, settings written, with status 128 + N; during a large job it ends the
// job, leaving the earlier pair of the output's name whole (into a new output, no pair at all)
// and no hidden file, then quits the same way, also while the menu button's pop-up is held open;
// over a box or dialog that waits for an answer (the first start's box before the main loop, batch
// mode's box after a failed job, the file dialog) one signal ends it too. The window's own quit
// (Ctrl+Q) during the job ends it at its next step the same way. Screenshots go to the build tree's
// "rendered" folder.
#include "main/x_driver.h"
#include "support/busy_machine.h"
#include "support/large_skin.h"
#include "support/temp_folder.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QProcess>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace xdriver;

class SignalSmoke : public ::testing::Test {
public:
    void SetUp() override {
        ASSERT_NE(QGuiApplication::platformName(), "offscreen") << "run me under xvfb-run";
        ASSERT_FALSE(Xdo({"version"}).empty()) << "xdotool is missing (scripts/install-deps.sh)";
    }
    fs::path Settings() const { return temp / "cfg" / "Malvoren Tool" / "Config.ini"; }
    /// Sends `signal` and waits for the end; the exit status, or -1 when the program crashed
    /// or did not end within ten seconds.
    static int StopWith(Program& program, int signal) {
        ::kill(static_cast<pid_t>(program.Process().processId()), signal);
        if (!program.Process().waitForFinished(testsupport::kBusyMachineWaitMs) ||
            program.Process().exitStatus() != QProcess::NormalExit)
            return -1;
        return program.Process().exitCode();
    }

    testsupport::TempFolder temp;
};

TEST_F(SignalSmoke, WithNoJobTheWindowQuitsAndWritesItsSettings) {
    Program program(temp.Path());
    ASSERT_TRUE(program.WaitForStarted());
    ASSERT_TRUE(PassFirstStart());
    std::error_code ec;
    fs::remove(Settings(), ec);
    EXPECT_EQ(StopWith(program, SIGHUP), 129);  // 128 + 1
    EXPECT_TRUE(fs::is_regular_file(Settings()));
}

/// How a job is stopped once it has begun to write.
enum class Stop {
    Signal,  // SIGTERM
    Quit,    // Ctrl+Q, the menu's "Quit", as the close box: the window's own close
};

/// A large job stopped once it has begun to write; with `popUp`, the menu button's pop-up was
/// opened just after the press and is still open. The job ends at its next step and leaves the
/// earlier pair; a stop that comes as the pair is being renamed (the job's last moment) may find
/// the new pair in place instead, whole. Either way no hidden file is left and the program ends
/// in order, its settings written. Without `earlierPair` the output is new, and the stop waits
/// for its bitmap to be under way, the new skin written whole and held beside its name: the job
/// leaves no pair at all, never that skin alone.
void StopAJob(SignalSmoke& test, bool popUp, Stop stop, bool earlierPair = true) {
    const fs::path skins = test.temp / "skins";
    fs::create_directories(skins);
    testsupport::WriteLargeSkin(skins);
    if (earlierPair) {
        test.temp.Write("skins/out.xml", "the earlier skin");
        test.temp.Write("skins/out.png", "the earlier bitmap");
    }
    const std::string writingPrefix = earlierPair ? ".out." : ".out.png.part";

    // One worker, and 5120 wide (the skin 5120 x 3200, its 1920 x 3000 bitmap 5120 x 8000): on
    // an idle machine of many cores the 3840-wide job with every worker ended in a fifth of a
    // second, before a look could find it writing.
    ::setenv("MALVOREN_WORKERS", "1", 1);
    Program program(test.temp.Path());
    ::unsetenv("MALVOREN_WORKERS");
    ASSERT_TRUE(program.WaitForStarted());
    const auto main = PassFirstStart();
    ASSERT_TRUE(main);
    MainWindowAt w{*main};
    ASSERT_TRUE(ChooseInput(w, skins / "large.xml"));
    FillFilesPage(w, skins / "out.xml", "5120");
    ChooseResize(w, Resize::Simple);
    Shot("signal_smoke_", "1_recap_before_the_job");
    std::error_code ec;
    fs::remove(test.Settings(), ec);
    const std::set<std::string> before = Ids();
    DoTheJob(w);
    if (popUp)
        w.Click(40, 32);
    // The job has begun to write: its skin stands hidden beside the output. On one core shared
    // with other windows' tests and a build, a job of a second or two here has been seen to
    // take over twenty.
    bool writing = false;
    bool ended = false;
    testsupport::WaitUntil([&] {
        for (const std::string& name : testsupport::HiddenNames(skins))
            writing = writing || name.starts_with(writingPrefix);
        if (!writing)
            ended = program.Process().waitForFinished(1);
        return writing || ended;
    });
    if (!writing) {
        // What the window and the job's log showed instead, for the person who reads it.
        Shot("signal_smoke_", "no_writing");
        std::printf("%s; its log:\n%s\n", ended ? "the program ended" : "the program still runs",
                    testsupport::ReadAll(test.temp / "app" / "Malvoren log.txt").c_str());
    }
    ASSERT_TRUE(writing) << "the job wrote nothing";
    if (popUp) {
        EXPECT_GT(Ids().size(), before.size()) << "the pop-up was not open";
        Shot("signal_smoke_", "2_pop_up_during_the_job");
    }
    if (stop == Stop::Signal) {
        EXPECT_EQ(SignalSmoke::StopWith(program, SIGTERM), 143);  // 128 + 15
    } else {
        // The pop-up takes the keys while it is open: Escape closes it first.
        if (popUp)
            Keys({"Escape"});
        // Timed from the moment xdotool has handed the key to the server: on one busy core,
        // starting xdotool alone can take a good part of the half second.
        Keys({"ctrl+q"});
        const auto asked = std::chrono::steady_clock::now();
        EXPECT_TRUE(WaitUntilGone(main->id));
        const double goneMs =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - asked)
                .count();
        std::printf("the main window was gone %.0f ms after Ctrl+Q\n", goneMs);
        // Hidden at once, whatever step of the job cannot be cut. The time is printed for
        // the reader; the bound only catches a window kept up for seconds, and leaves room
        // for a machine as busy as a test run may make it.
        EXPECT_LE(goneMs, 3000.0);
        EXPECT_TRUE(program.Process().waitForFinished(testsupport::kBusyMachineWaitMs));
        EXPECT_EQ(program.Process().exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.Process().exitCode(), 0);
    }
    const std::string skin = testsupport::ReadAll(skins / "out.xml");
    const std::string bitmap = testsupport::ReadAll(skins / "out.png");
    if (!earlierPair && !fs::exists(skins / "out.png")) {
        // Stopped before its pair's commit: no file of the output's name is left.
        EXPECT_FALSE(fs::exists(skins / "out.xml")) << "the new skin stands without its bitmap";
    } else if (skin == "the earlier skin") {
        EXPECT_EQ(bitmap, "the earlier bitmap");
    } else {
        // The stop came as the new pair was renamed into place: it is whole.
        std::printf("the stop came as the pair was renamed: the new pair stands\n");
        EXPECT_NE(skin.find("5120"), std::string::npos);
        EXPECT_EQ(QImageReader(QString::fromStdString((skins / "out.png").string())).size(),
                  QSize(5120, 8000));
    }
    EXPECT_EQ(testsupport::HiddenNames(skins), std::vector<std::string>{});
    // Written by the orderly way out, which the watchdog's is not.
    EXPECT_TRUE(fs::is_regular_file(test.Settings()));
}

// Another program holds the lock on the output's folder (the test's own open of it), so the
// job's commit waits on it; a SIGTERM during that wait ends the job the orderly way: the line on
// standard error, status 143, the earlier pair whole, nothing hidden left, the settings written.
TEST_F(SignalSmoke, DuringTheWaitForTheFoldersLockTheJobEndsAndTheSettingsAreWritten) {
    const fs::path skins = temp / "skins";
    fs::create_directories(skins);
    temp.Write("skins/small.xml",
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
               "<skin name=\"Small\" version=\"8\" width=\"800\" height=\"600\">\n"
               "<button action=\"play\"><pos x=\"10\" y=\"580\"/><size width=\"50\" "
               "height=\"20\"/></button>\n</skin>\n");
    QImage picture(800, 600, QImage::Format_RGB32);
    picture.fill(qRgb(40, 90, 160));
    ASSERT_TRUE(picture.save(QString::fromStdString((skins / "small.png").string()), "png"));
    temp.Write("skins/out.xml", "the earlier skin");
    temp.Write("skins/out.png", "the earlier bitmap");
    const int held = ::open(skins.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
    struct Unlock {
        int fd;
        ~Unlock() { ::close(fd); }
    } unlock{held};

    const fs::path errors = temp / "stderr.txt";
    Program program(temp.Path(), {}, {}, errors);
    ASSERT_TRUE(program.WaitForStarted());
    const auto main = PassFirstStart();
    ASSERT_TRUE(main);
    MainWindowAt w{*main};
    ASSERT_TRUE(ChooseInput(w, skins / "small.xml"));
    // Also lets the window settle after the dialog, before the clicks that type the output.
    Shot("signal_smoke_", "6_skin_chosen_folder_locked");
    FillFilesPage(w, skins / "out.xml", "1600");
    ChooseResize(w, Resize::Simple);
    std::error_code ec;
    DoTheJob(w);
    // The bitmap is written whole (its hidden file stands and has stopped growing): the job has
    // reached its commit and waits for the lock, which it tries for five seconds.
    std::uintmax_t size = 0;
    int still = 0;
    std::optional<std::chrono::steady_clock::time_point> written;
    testsupport::WaitUntil([&] {
        if (program.Process().waitForFinished(5))
            return true;
        std::uintmax_t now = 0;
        for (const std::string& name : testsupport::HiddenNames(skins)) {
            if (name.starts_with(".out.png.part"))
                now = fs::file_size(skins / name, ec);
        }
        if (now > 0 && !written)
            written = std::chrono::steady_clock::now();
        still = now > 0 && now == size ? still + 1 : 0;
        size = now;
        return still >= 20;
    });
    if (still != 20)
        Shot("signal_smoke_", "7_no_bitmap_written");
    ASSERT_EQ(still, 20) << "the job never wrote its bitmap whole";
    Shot("signal_smoke_", "7_waiting_for_the_folders_lock");
    const double waitedMs =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - *written)
            .count();
    // The press wrote them; the orderly way out writes them again, the watchdog's does not.
    fs::remove(Settings(), ec);
    std::printf("SIGTERM sent %.0f ms after the bitmap's hidden file appeared\n", waitedMs);
    EXPECT_EQ(StopWith(program, SIGTERM), 143);  // 128 + 15
    // Sent well within the five seconds, the signal found the job waiting; past them (a machine
    // far too busy) the job had failed by itself and there was no job to stop.
    if (waitedMs < 4000) {
        EXPECT_NE(testsupport::ReadAll(errors).find("The job was stopped by SIGTERM."),
                  std::string::npos)
            << testsupport::ReadAll(errors);
    }
    EXPECT_EQ(testsupport::ReadAll(skins / "out.xml"), "the earlier skin");
    EXPECT_EQ(testsupport::ReadAll(skins / "out.png"), "the earlier bitmap");
    EXPECT_EQ(testsupport::HiddenNames(skins), std::vector<std::string>{});
    EXPECT_TRUE(fs::is_regular_file(Settings()));
}

/// A stop at a moment of a job whose picture step is long: "Simple" to 7680 wide, the 1920 x
/// 3000 bitmap scaled four times each way, onto an earlier pair.
struct PictureStepStop {
    const char* name;
    int afterMs;  // after the press on "Do the Job"
    Stop stop;
};

class PictureStepStopSmoke : public SignalSmoke,
                             public ::testing::WithParamInterface<PictureStepStop> {};

// The job's picture work runs in bands that look at the stop between them, so the job ends at
// once wherever the stop finds it, in order: the line that names the signal, the settings
// written, the earlier pair kept (or, past the commit, the new one whole), nothing hidden left.
// How long the end took is printed for the reader; the watchdog, which writes neither the line
// nor the settings, must never be what ended it.
TEST_P(PictureStepStopSmoke, EndsTheJobInOrderWhereverItIs) {
    const PictureStepStop& c = GetParam();
    const fs::path skins = temp / "skins";
    fs::create_directories(skins);
    testsupport::WriteLargeSkin(skins);
    temp.Write("skins/out.xml", "the earlier skin");
    temp.Write("skins/out.png", "the earlier bitmap");
    const fs::path errors = temp / "stderr.txt";
    Program program(temp.Path(), {}, {}, errors);
    ASSERT_TRUE(program.WaitForStarted());
    const auto main = PassFirstStart();
    ASSERT_TRUE(main);
    MainWindowAt w{*main};
    ASSERT_TRUE(ChooseInput(w, skins / "large.xml"));
    FillFilesPage(w, skins / "out.xml", "7680");
    ChooseResize(w, Resize::Simple);
    std::error_code ec;
    fs::remove(Settings(), ec);
    DoTheJob(w);
    const bool endedAlone = program.Process().waitForFinished(c.afterMs);
    ASSERT_FALSE(endedAlone) << "the program ended by itself";
    const auto stopped = std::chrono::steady_clock::now();
    int status = -1;
    if (c.stop == Stop::Signal) {
        status = StopWith(program, SIGTERM);
    } else {
        Keys({"ctrl+q"});
        if (program.Process().waitForFinished(testsupport::kBusyMachineWaitMs) &&
            program.Process().exitStatus() == QProcess::NormalExit)
            status = program.Process().exitCode();
    }
    const double endMs =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - stopped)
            .count();
    std::printf("%s %d ms after the press: the program ended %.0f ms later\n",
                c.stop == Stop::Signal ? "SIGTERM" : "Ctrl+Q", c.afterMs, endMs);
    EXPECT_EQ(status, c.stop == Stop::Signal ? 143 : 0);
    const std::string skin = testsupport::ReadAll(skins / "out.xml");
    if (skin == "the earlier skin") {
        EXPECT_EQ(testsupport::ReadAll(skins / "out.png"), "the earlier bitmap");
        if (c.stop == Stop::Signal) {
            EXPECT_NE(testsupport::ReadAll(errors).find("The job was stopped by SIGTERM."),
                      std::string::npos)
                << testsupport::ReadAll(errors);
        }
    } else {
        std::printf("the stop came after the commit: the new pair stands\n");
        EXPECT_NE(skin.find("7680"), std::string::npos);
    }
    EXPECT_EQ(testsupport::HiddenNames(skins), std::vector<std::string>{});
    EXPECT_TRUE(fs::is_regular_file(Settings()));
}

// clang-format off
const PictureStepStop kPictureStepStops[] = {
    {"SignalHalfASecondIn",   500, Stop::Signal},
    {"SignalOneSecondIn",    1000, Stop::Signal},
    {"SignalTwoSecondsIn",   2000, Stop::Signal},
    {"QuitOneSecondIn",      1000, Stop::Quit},
    {"QuitTwoSecondsIn",     2000, Stop::Quit},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Moments, PictureStepStopSmoke, ::testing::ValuesIn(kPictureStepStops),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SignalSmoke, DuringAJobTheJobEndsAndTheWindowQuits) {
    StopAJob(*this, false, Stop::Signal);
}

// Into an output of a new name, the skin that waits for its bitmap goes with the stopped job.
TEST_F(SignalSmoke, DuringAJobIntoANewOutputTheJobLeavesNoSkinAlone) {
    StopAJob(*this, false, Stop::Signal, false);
}

// The job goes on under the pop-up's loop and ends at the signal, so the program quits in order.
TEST_F(SignalSmoke, DuringAJobUnderAPopUpHeldOpenTheJobEndsAndTheWindowQuits) {
    StopAJob(*this, true, Stop::Signal);
}

// The window's own quit ends the job as the signal does, at its next step, the picture and file
// steps included.
TEST_F(SignalSmoke, DuringAJobTheQuitEndsTheJobAndTheWindowGoes) {
    StopAJob(*this, false, Stop::Quit);
}

}  // namespace

namespace {

TEST_F(SignalSmoke, OverTheFirstStartBoxBeforeTheMainLoopOneSignalEndsTheProgram) {
    Program program(temp.Path());
    ASSERT_TRUE(program.WaitForStarted());
    // The "Press F8" box holds up the opening of the main window.
    const auto box = WaitForWindow("Malvoren Tool");
    ASSERT_TRUE(box) << "no first-start box";
    Shot("signal_smoke_", "2_first_start_box_before_the_signal");
    EXPECT_EQ(StopWith(program, SIGTERM), 143);  // 128 + 15
    EXPECT_TRUE(fs::is_regular_file(Settings()));
}

TEST_F(SignalSmoke, OverTheBoxOfAFailedBatchJobOneSignalEndsTheProgramWithoutTheWindow) {
    // No such skin: with a display, batch mode says so in a box, then would open the window.
    Program program(temp.Path(), {},
                    {"-w", "1280", "-h", "800", "-r", "simple",
                     QString::fromStdString((temp / "missing.xml").string()),
                     QString::fromStdString((temp / "out.xml").string())});
    ASSERT_TRUE(program.WaitForStarted());
    const auto box = WaitForWindow("Malvoren Tool");
    ASSERT_TRUE(box) << "no box for the failed job";
    Shot("signal_smoke_", "3_failed_batch_job_box_before_the_signal");
    EXPECT_EQ(StopWith(program, SIGTERM), 143);
}

TEST_F(SignalSmoke, OverTheFileDialogOneSignalEndsTheProgramAndWritesItsSettings) {
    Program program(temp.Path());
    ASSERT_TRUE(program.WaitForStarted());
    const auto main = PassFirstStart();
    ASSERT_TRUE(main);
    MainWindowAt w{*main};
    std::error_code ec;
    fs::remove(Settings(), ec);
    w.Click(500, 137);  // "..." of the input
    const auto dialog = WaitForWindow("Select an XML Skin file");
    ASSERT_TRUE(dialog) << "no open dialog";
    Shot("signal_smoke_", "4_file_dialog_before_the_signal");
    EXPECT_EQ(StopWith(program, SIGINT), 130);  // 128 + 2
    EXPECT_TRUE(fs::is_regular_file(Settings()));
}

TEST_F(SignalSmoke, OverTheSettingsSheetOneSignalEndsTheProgramAndWritesItsSettings) {
    Program program(temp.Path());
    ASSERT_TRUE(program.WaitForStarted());
    const auto main = PassFirstStart();
    ASSERT_TRUE(main);
    std::error_code ec;
    fs::remove(Settings(), ec);
    MainWindowAt w{*main};
    w.Click(540, 370);  // an empty corner: the main window takes the keyboard
    const std::set<std::string> before = Ids();
    Keys({"ctrl+F8"});
    const auto sheet = WaitForWindow("", 0, before);
    ASSERT_TRUE(sheet) << "no settings sheet";
    Shot("signal_smoke_", "5_settings_sheet_before_the_signal");
    EXPECT_EQ(StopWith(program, SIGTERM), 143);
    EXPECT_TRUE(fs::is_regular_file(Settings()));
}

}  // namespace
