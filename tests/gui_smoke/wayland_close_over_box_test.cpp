// The real program as a client of a headless Weston of the test's own (run_under_weston.sh): the
// compositor closes the main window while the job's open dialog waits for a bitmap. Qt drops a
// close for a window under its own modal box, so the job would go on and replace the earlier
// pair; here the dialog goes as its Cancel would, the job stops at its next step with the earlier
// pair kept, and the program ends with status 0, its settings written.
//
// A headless Weston has no seat: the preload (close_over_box_preload.cpp) presses "Do the Job"
// through Qt's input path for the window and hands the compositor's xdg_toplevel.close to Qt's
// own handler of it, the way every close of a Wayland window comes in (the compositor's, or a
// press on the close button of Qt's title bar, which Qt turns into the same close).
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>

#include <cstdio>
#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

// Beyond this the close was lost: the job's next step comes at once.
constexpr int kEndAfterCloseMs = 10000;

TEST(WaylandCloseOverBox, TheCompositorsCloseOverTheJobsDialogStopsTheJobAndEndsTheProgram) {
    testsupport::TempFolder temp;
    const fs::path skins = temp / "skins";
    const fs::path output = temp / "output";
    fs::create_directories(skins);
    fs::create_directories(output);
    for (const char* name : {"tidewater.xml", "tidewater.png"})
        fs::copy_file(fs::path(MALVOREN_SOURCE_DIR) / "examples" / name, skins / name);
    const std::string earlierSkin = "<skin>the earlier skin</skin>\n";
    const std::string earlierBitmap = "the earlier bitmap";
    temp.Write("output/out.xml", earlierSkin);
    temp.Write("output/out.png", earlierBitmap);
    // Settings with the start-up notice seen: the main window is the program's first window.
    const fs::path settings = temp / "cfg" / "Malvoren Tool" / "Config.ini";
    fs::create_directories(settings.parent_path());
    temp.Write("cfg/Malvoren Tool/Config.ini", "[Params]\nRunOnce=1*\n");
    fs::create_directories(temp / "app");

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    const auto path = [](const fs::path& p) { return QString::fromStdString(p.string()); };
    env.insert("XDG_CONFIG_HOME", path(temp / "cfg"));
    env.insert("XDG_DATA_HOME", path(temp / "data"));
    env.insert("MALVOREN_APP_DIR", path(temp / "app"));
    env.insert("MALVOREN_OFFLINE", "1");
    env.remove("MALVOREN_SCREEN");
    // The window comes up with the job's values, as after a batch run that went on to it.
    env.insert("MALVOREN_WINDOW_AFTER_BATCH", "1");
    env.insert("MALVOREN_JOB_INPUT", path(skins / "tidewater.xml"));
    env.insert("MALVOREN_JOB_OUTPUT", path(output / "out.xml"));
    env.insert("MALVOREN_JOB_WIDTH", "1280");
    env.insert("MALVOREN_JOB_METHOD", "simple");
    env.insert("MALVOREN_TEST_MOVE_AWAY", path(skins / "tidewater.png"));
    env.insert("LD_PRELOAD", MALVOREN_CLOSE_OVER_BOX_PRELOAD);
    // Qt 6.4's Wayland input method asks the seat's text input when it paints a focused line
    // (the file dialog's name), and a headless Weston has no seat: no input method here.
    env.insert("QT_IM_MODULE", "none");
    QProcess program;
    program.setProcessEnvironment(env);
    program.setProcessChannelMode(QProcess::MergedChannels);
    program.start(MALVOREN_EXE, {});
    ASSERT_TRUE(program.waitForStarted());

    std::string said;
    const std::string closing = "compositor: closing the main window";
    QDeadlineTimer deadline(60000);
    while (said.find(closing) == std::string::npos && program.state() == QProcess::Running &&
           !deadline.hasExpired()) {
        program.waitForReadyRead(static_cast<int>(deadline.remainingTime()));
        said += program.readAll().toStdString();
    }
    QElapsedTimer sinceClose;
    sinceClose.start();
    ASSERT_NE(said.find(closing), std::string::npos)
        << "never got to the job's box (status " << program.exitCode() << "):\n"
        << said;
    EXPECT_NE(said.find("driver: the job's box"), std::string::npos) << said;
    const bool ended = program.waitForFinished(kEndAfterCloseMs);
    const qint64 endedMs = sinceClose.elapsed();
    said += program.readAll().toStdString();
    std::printf("the program said:\n%s\nended %lld ms after the close\n", said.c_str(),
                static_cast<long long>(endedMs));
    if (!ended) {
        program.kill();
        program.waitForFinished();
    }
    ASSERT_TRUE(ended) << "the close over the job's dialog was lost";
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
    EXPECT_EQ(said.find("Protocol error"), std::string::npos);

    EXPECT_EQ(testsupport::ReadAll(output / "out.xml"), earlierSkin);
    EXPECT_EQ(testsupport::ReadAll(output / "out.png"), earlierBitmap);
    for (const auto& entry : fs::directory_iterator(output))
        EXPECT_NE(entry.path().filename().string().front(), '.') << entry.path();
    // It held the notice's mark alone before: the close wrote the window's settings.
    EXPECT_NE(testsupport::ReadAll(settings).find("[Position]"), std::string::npos);
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    QCoreApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
