// The real program as a Wayland client, its main window closed while the job's open dialog
// waits for a bitmap. Qt drops a close for a window under its own modal box, so the job would go
// on and replace the earlier pair; here the dialog goes as its Cancel would, the job stops at its
// next step with the earlier pair kept, and the program ends with status 0, its settings written.
//
// The preload (close_over_box_preload.cpp) presses "Do the Job" through Qt's input path for the
// window. Then the close comes one of two ways:
// - the compositor's: on a headless Weston (run_under_weston.sh), which has no seat, the preload
//   hands the compositor's xdg_toplevel.close to Qt's own handler of it;
// - the user's: on a Weston of the test's own drawn into the X server of xvfb-run, with X's
//   pointer as its seat, xdotool moves the box off the main window's title bar (the desktop's
//   Super+drag) and presses the close button of Qt's own title bar on it. Each step waits for
//   what the screen shows: the box under the drag's start, then the box where the drag left it.
#include "support/busy_machine.h"
#include "support/program_output.h"
#include "support/screen_from_outside.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>

namespace {

namespace fs = std::filesystem;

// Beyond this the close was lost: the job's next step comes at once.
constexpr int kEndAfterCloseMs = testsupport::kBusyMachineWaitMs;

QString Q(const fs::path& p) {
    return QString::fromStdString(p.string());
}

class WaylandCloseOverBox : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(skins);
        fs::create_directories(output);
        for (const char* name : {"tidewater.xml", "tidewater.png"})
            fs::copy_file(fs::path(MALVOREN_SOURCE_DIR) / "examples" / name, skins / name);
        temp.Write("output/out.xml", kEarlierSkin);
        temp.Write("output/out.png", kEarlierBitmap);
        // Settings with the start-up notice seen: the main window is the program's first window.
        fs::create_directories(settings.parent_path());
        temp.Write("cfg/Malvoren Tool/Config.ini", "[Params]\nRunOnce=1*\n");
        fs::create_directories(temp / "app");
    }

    void TearDown() override {
        for (QProcess* process : {&program, &weston}) {
            if (process->state() != QProcess::NotRunning) {
                process->kill();
                process->waitForFinished();
            }
        }
    }

    // Starts the program on the Wayland display `display` of the runtime folder `runtime`.
    void Start(const QString& runtime, const QString& display, bool closeFromOutside) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_RUNTIME_DIR", runtime);
        env.insert("WAYLAND_DISPLAY", display);
        env.insert("QT_QPA_PLATFORM", "wayland");
        env.remove("DISPLAY");
        env.insert("XDG_CONFIG_HOME", Q(temp / "cfg"));
        env.insert("XDG_DATA_HOME", Q(temp / "data"));
        env.insert("MALVOREN_APP_DIR", Q(temp / "app"));
        env.insert("MALVOREN_OFFLINE", "1");
        env.remove("MALVOREN_SCREEN");
        // The window comes up with the job's values, as after a batch run that went on to it.
        env.insert("MALVOREN_WINDOW_AFTER_BATCH", "1");
        env.insert("MALVOREN_JOB_INPUT", Q(skins / "tidewater.xml"));
        env.insert("MALVOREN_JOB_OUTPUT", Q(output / "out.xml"));
        env.insert("MALVOREN_JOB_WIDTH", "1280");
        env.insert("MALVOREN_JOB_METHOD", "simple");
        env.insert("MALVOREN_TEST_MOVE_AWAY", Q(skins / "tidewater.png"));
        if (closeFromOutside)
            env.insert("MALVOREN_TEST_CLOSE_FROM_OUTSIDE", "1");
        env.insert("LD_PRELOAD", MALVOREN_CLOSE_OVER_BOX_PRELOAD);
        // Qt 6.4's Wayland input method asks the seat's text input when it paints a focused
        // line (the file dialog's name), and a headless Weston has no seat: no input method.
        env.insert("QT_IM_MODULE", "none");
        program.setProcessEnvironment(env);
        program.setProcessChannelMode(QProcess::MergedChannels);
        program.start(MALVOREN_EXE, {});
        ASSERT_TRUE(program.waitForStarted());
    }

    // Reads what the program says until `line` comes, it ends or a minute passes.
    bool WaitToSay(const std::string& line) {
        const bool came = testsupport::ReadUntilSaid(program, said, line);
        if (!came)
            std::printf("status %d, the program said:\n%s\n", program.exitCode(), said.c_str());
        return came;
    }

    void ExpectItEndsInOrder(const QElapsedTimer& sinceClose) {
        const bool ended = program.waitForFinished(kEndAfterCloseMs);
        const qint64 endedMs = sinceClose.elapsed();
        said += program.readAll().toStdString();
        std::printf("the program said:\n%s\nended %lld ms after the close\n", said.c_str(),
                    static_cast<long long>(endedMs));
        ASSERT_TRUE(ended) << "the close over the job's dialog was lost";
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.exitCode(), 0);
        EXPECT_NE(said.find("blocking on its own"), std::string::npos) << said;
        EXPECT_EQ(said.find("Protocol error"), std::string::npos);
        // A close is the user's way out, no failure of the job: the failure that the dialog's
        // cancel made says nothing.
        EXPECT_EQ(said.find("An error occured"), std::string::npos);
        EXPECT_EQ(said.find("please retry"), std::string::npos);

        EXPECT_EQ(testsupport::ReadAll(output / "out.xml"), kEarlierSkin);
        EXPECT_EQ(testsupport::ReadAll(output / "out.png"), kEarlierBitmap);
        for (const auto& entry : fs::directory_iterator(output))
            EXPECT_NE(entry.path().filename().string().front(), '.') << entry.path();
        // It held the notice's mark alone before: the close wrote the window's settings.
        EXPECT_NE(testsupport::ReadAll(settings).find("[Position]"), std::string::npos);
    }

    const std::string kEarlierSkin = "<skin>the earlier skin</skin>\n";
    const std::string kEarlierBitmap = "the earlier bitmap";
    testsupport::TempFolder temp;
    const fs::path skins = temp / "skins";
    const fs::path output = temp / "output";
    const fs::path settings = temp / "cfg" / "Malvoren Tool" / "Config.ini";
    QProcess program;
    QProcess weston;
    std::string said;
};

TEST_F(WaylandCloseOverBox, TheCompositorsCloseOverTheJobsDialogStopsTheJobAndEndsTheProgram) {
    const QString display = qEnvironmentVariable("WAYLAND_DISPLAY");
    if (display.isEmpty())
        GTEST_SKIP() << "run me under run_under_weston.sh";
    Start(qEnvironmentVariable("XDG_RUNTIME_DIR"), display, false);
    ASSERT_TRUE(WaitToSay("compositor: closing the main window"));
    QElapsedTimer sinceClose;
    sinceClose.start();
    ExpectItEndsInOrder(sinceClose);
}

// Runs xdotool on the X server's display with `arguments`.
bool Xdo(const QStringList& arguments) {
    QProcess xdo;
    xdo.start(QStringLiteral("xdotool"), arguments);
    return xdo.waitForFinished(testsupport::kBusyMachineWaitMs) && xdo.exitCode() == 0;
}

// Where the job's open dialog shows on the screen: the top row of its file list, the one white
// stretch of 100 rows or more down the column x = 200 (the main window's content is dark, its
// bars short). Nothing while no such stretch shows.
std::optional<int> BoxListTop(const QImage& screen) {
    constexpr int kX = 200;
    constexpr int kLongest = 100;
    if (screen.isNull() || screen.width() <= kX)
        return std::nullopt;
    int run = 0;
    for (int y = 0; y < screen.height(); ++y) {
        run = screen.pixel(kX, y) == qRgb(255, 255, 255) ? run + 1 : 0;
        if (run == kLongest)
            return y - kLongest + 1;
    }
    return std::nullopt;
}

TEST_F(WaylandCloseOverBox, TheTitleBarsCloseButtonOverTheJobsDialogStopsTheJobAndEndsTheProgram) {
    if (qEnvironmentVariable("DISPLAY").isEmpty())
        GTEST_SKIP() << "run me under xvfb-run";
    if (QStandardPaths::findExecutable(QStringLiteral("weston")).isEmpty() ||
        QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        GTEST_SKIP() << "weston or xdotool is missing (scripts/install-deps.sh)";
    // A Weston of the test's own in a window of the X server, as small as the main window: the
    // desktop places a window larger than the space at its top left, so the main window's
    // title bar lies at the top of the screen, its close button at a known place.
    const fs::path runtime = temp / "runtime";
    fs::create_directories(runtime);
    fs::permissions(runtime, fs::perms::owner_all);
    temp.Write("weston.ini", "[shell]\npanel-position=none\nlocking=false\n");
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_RUNTIME_DIR", Q(runtime));
    env.remove("WAYLAND_DISPLAY");
    weston.setProcessEnvironment(env);
    weston.setProcessChannelMode(QProcess::MergedChannels);
    const QString socket = QStringLiteral("malvoren-close-over-box");
    weston.start(QStringLiteral("weston"),
                 {"--backend=x11-backend.so", "--use-pixman", "--config=" + Q(temp / "weston.ini"),
                  "--width=560", "--height=400", "--socket=" + socket, "--idle-time=0"});
    ASSERT_TRUE(weston.waitForStarted());
    testsupport::WaitUntil([&] {
        return QFileInfo::exists(Q(runtime) + "/" + socket) || weston.state() != QProcess::Running;
    });
    if (!QFileInfo::exists(Q(runtime) + "/" + socket))
        GTEST_SKIP() << "Weston did not start on X here:\n" << weston.readAll().toStdString();

    Start(Q(runtime), socket, true);
    ASSERT_TRUE(WaitToSay("driver: waiting for the close"));
    // Weston's X backend takes the place of X's pointer from its entering Weston's window, and
    // follows it from there by the steps it moves. Xvfb's pointer starts in the middle of the
    // screen, 512, 384, inside Weston's window from the start: with no entering, Weston's
    // pointer started at a place of its own and stayed off X's by that much (held at the
    // output's edges), so the drag below missed the box and the press missed the button. The
    // pointer leaves Weston's window (800, 600 lies right of its 560 columns) and comes back
    // into it at the drag's start.
    ASSERT_TRUE(Xdo({"mousemove", "800", "600"}));
    // The drag starts on the box's file list once Weston shows the box: under the load of a
    // busy machine the box's first picture can reach Weston after the program said it is up,
    // and a drag there before it would move the main window instead.
    std::optional<int> listTop;
    ASSERT_TRUE(testsupport::WaitUntil([&] {
        listTop = BoxListTop(testsupport::ScreenFromOutside());
        return listTop && *listTop < 200;
    })) << "the job's box did not show under the drag's start, 300, 200";
    // The box lies over the main window: the user moves it down, as the desktop lets a window
    // be moved from anywhere in it with Super held, then presses the main window's close button
    // (Qt's title bar: 30 pixels high, the button 18 wide, 8 from the right of the window's
    // 3-pixel border: 3 + 560 - 8 - 18 = 537 to 555, its middle at 546, 15).
    ASSERT_TRUE(Xdo({"mousemove", "300", "200", "keydown", "super", "mousedown", "1"}));
    for (const char* y : {"250", "300", "350", "390"})
        ASSERT_TRUE(Xdo({"mousemove", "300", y}));
    ASSERT_TRUE(Xdo({"mouseup", "1", "keyup", "super"}));
    // The box went down with the pointer, 390 - 200 = 190 rows, off the main window's title bar
    // (the box's own title bar, 30 rows above its list at least, now lies below row 190).
    const int movedTop = *listTop + 190;
    ASSERT_TRUE(testsupport::WaitUntil([&] {
        listTop = BoxListTop(testsupport::ScreenFromOutside());
        return listTop == movedTop;
    })) << "the job's box did not move down to its list at row "
        << movedTop << "; it shows at "
        << (listTop ? std::to_string(*listTop) : std::string("no row"));
    QElapsedTimer sinceClose;
    ASSERT_TRUE(Xdo({"mousemove", "546", "15", "click", "1"}));
    sinceClose.start();
    ExpectItEndsInOrder(sinceClose);
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    QCoreApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
