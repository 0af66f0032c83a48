// The real program under an X server (xvfb-run), driven as a user would with xdotool: the main
// window's close box pressed while a box of the job waits for an answer (Qt drops a close for a
// window that a box blocks). The box goes as its Cancel would, the job stops at its next step
// with the earlier pair of the output's name kept (into a new output, with no file of it left),
// and the program ends, its settings written, with no word of a job error on standard error.
#include "main/x_driver.h"
#include "support/busy_machine.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QProcess>

#include <filesystem>
#include <set>
#include <string>

namespace {

namespace fs = std::filesystem;
using namespace xdriver;

// The program ends within this of the close; the job's next step comes at once.
constexpr int kEndAfterCloseMs = testsupport::kBusyMachineWaitMs;

// With an earlier pair of the output's name, or into a new output.
class CloseOverBoxSmoke : public ::testing::TestWithParam<bool> {};

TEST_P(CloseOverBoxSmoke, TheCloseBoxOverTheJobsDialogStopsTheJobAndEndsTheProgram) {
    const bool earlierPair = GetParam();
    const std::string shots = earlierPair ? "close_over_box_" : "close_over_box_new_";
    ASSERT_NE(QGuiApplication::platformName(), "offscreen") << "run me under xvfb-run";
#ifndef MALVOREN_HAVE_XCB
    GTEST_SKIP() << "no xcb headers: the close box cannot be pressed";
#endif
    ASSERT_FALSE(Xdo({"version"}).empty()) << "xdotool is missing (scripts/install-deps.sh)";
    testsupport::TempFolder temp;
    const fs::path skins = temp / "skins";
    const fs::path output = temp / "output";
    fs::create_directories(skins);
    fs::create_directories(output);
    for (const char* name : {"tidewater.xml", "tidewater.png"})
        fs::copy_file(fs::path(MALVOREN_SOURCE_DIR) / "examples" / name, skins / name);
    const std::string earlierSkin = "<skin>the earlier skin</skin>\n";
    const std::string earlierBitmap = "the earlier bitmap";
    if (earlierPair) {
        temp.Write("output/out.xml", earlierSkin);
        temp.Write("output/out.png", earlierBitmap);
    }

    const fs::path errors = temp / "errors.txt";
    Program program(temp.Path(), {}, {}, errors);
    ASSERT_TRUE(program.WaitForStarted());
    const auto main = PassFirstStart();
    ASSERT_TRUE(main);
    MainWindowAt w{*main};
    ASSERT_TRUE(ChooseInput(w, skins / "tidewater.xml"));
    // The bitmap goes after the choice: the job asks for one with its own open dialog.
    fs::rename(skins / "tidewater.png", temp / "tidewater.png");
    FillFilesPage(w, output / "out.xml", "1280");
    ChooseResize(w, Resize::Simple);
    const std::set<std::string> before = Ids();
    DoTheJob(w);
    const auto dialog = WaitForWindow("", 0, before);
    ASSERT_TRUE(dialog) << "the job asked for no bitmap";
    Shot(shots, "1_the_jobs_open_dialog");

    ASSERT_TRUE(CloseBox(main->id)) << "the main window takes no close request";
    const bool ended = program.Process().waitForFinished(kEndAfterCloseMs);
    if (!ended)
        Shot(shots, "2_still_running_after_the_close");
    ASSERT_TRUE(ended) << "the close over the job's dialog was lost";
    EXPECT_EQ(program.Process().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.Process().exitCode(), 0);

    if (earlierPair) {
        EXPECT_EQ(testsupport::ReadAll(output / "out.xml"), earlierSkin);
        EXPECT_EQ(testsupport::ReadAll(output / "out.png"), earlierBitmap);
    } else {
        EXPECT_FALSE(fs::exists(output / "out.xml"));
        EXPECT_FALSE(fs::exists(output / "out.png"));
    }
    for (const auto& entry : fs::directory_iterator(output))
        EXPECT_NE(entry.path().filename().string().front(), '.') << entry.path();
    EXPECT_TRUE(fs::exists(temp / "cfg" / "Malvoren Tool" / "Config.ini"));
    // A close is the user's way out, no failure of the job: the failure that the dialog's
    // cancel made says nothing on standard error.
    const std::string said = testsupport::ReadAll(errors);
    EXPECT_EQ(said.find("An error occured"), std::string::npos) << said;
    EXPECT_EQ(said.find("please retry"), std::string::npos) << said;
}

INSTANTIATE_TEST_SUITE_P(Outputs, CloseOverBoxSmoke, ::testing::Bool(), [](const auto& info) {
    return std::string(info.param ? "OverAnEarlierPair" : "New");
});

}  // namespace
