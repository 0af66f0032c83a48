// The real program under an X server (xvfb-run), driven as a user would with xdotool: a
// "Smart" job on the example skin to 8192 x 5000, with 7000 typed into the output height while
// it runs, makes the same skin and bitmap as batch mode does for 8192 x 5000, and the field
// keeps the 7000 for the next job; a skin whose path is typed into "Input XML" instead of
// chosen makes its pair, and the program lives on and quits in order. Screenshots of the whole
// screen go to the build tree's "rendered" folder.
#include "main/x_driver.h"
#include "support/busy_machine.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImageReader>
#include <QProcess>

#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;
using namespace xdriver;

void Shot(const std::string& name) {
    xdriver::Shot("job_request_smoke_", name);
}

// Clicks into the output height and types `height` over what it holds.
void ReplaceHeight(const MainWindowAt& w, const std::string& height) {
    w.Click(260, 300);
    Keys({"End", "BackSpace", "BackSpace", "BackSpace", "BackSpace", "BackSpace", "BackSpace"});
    Type(height);
}

QSize BitmapSize(const fs::path& path) {
    return QImageReader(QString::fromStdString(path.string())).size();
}

TEST(JobRequestSmoke, AHeightTypedDuringASmartJobChangesNothingOfIt) {
    ASSERT_NE(QGuiApplication::platformName(), "offscreen") << "run me under xvfb-run";
    ASSERT_FALSE(Xdo({"version"}).empty()) << "xdotool is missing (scripts/install-deps.sh)";
    testsupport::TempFolder temp;
    const fs::path skins = temp / "skins";
    fs::create_directories(skins);
    fs::create_directories(temp / "batch");
    fs::create_directories(temp / "window");
    for (const char* name : {"tidewater.xml", "tidewater.png"})
        fs::copy_file(fs::path(MALVOREN_SOURCE_DIR) / "examples" / name, skins / name);

    // Batch mode's skin of the same request, to compare with.
    QProcess batch;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("MALVOREN_APP_DIR", QString::fromStdString((temp / "batch").string()));
    env.insert("XDG_CONFIG_HOME", QString::fromStdString((temp / "batch-cfg").string()));
    batch.setProcessEnvironment(env);
    batch.start(QStringLiteral(MALVOREN_EXE),
                {"-w", "8192", "-h", "5000", "-r", "smart",
                 QString::fromStdString((skins / "tidewater.xml").string()),
                 QString::fromStdString((temp / "batch" / "out.xml").string())});
    ASSERT_TRUE(batch.waitForFinished(120000));
    ASSERT_EQ(batch.exitCode(), 0) << batch.readAllStandardError().toStdString();

    // One worker for the job's pictures: on a machine of many idle cores the job would
    // otherwise end before the height is typed, which then tests nothing. Its skin and bitmap
    // are the same whatever the count.
    Program program(temp.Path(), {{"MALVOREN_WORKERS", "1"}});
    ASSERT_TRUE(program.WaitForStarted());
    const auto main = PassFirstStart();
    ASSERT_TRUE(main);
    MainWindowAt w{*main};
    ASSERT_TRUE(ChooseInput(w, skins / "tidewater.xml"));
    FillFilesPage(w, temp / "window" / "out.xml", "8192");
    w.Click(137, 336);  // "Keep Skin in scale" off
    ReplaceHeight(w, "5000");
    // Under Xvfb the first click on a method box after the Files page is not always taken
    // (seen here, not understood); "Simple" first, then "Smart", as in the program's smoke test.
    ChooseResize(w, Resize::Simple);
    ChooseResize(w, Resize::Smart);
    Shot("1_before_the_job");
    DoTheJob(w);

    // Once the job has begun: back to "Files", and 7000 into the height.
    const fs::path log = temp / "app" / "Malvoren log.txt";
    // The skin is read and analysed before that line: slow on a machine busy with other tests.
    bool started = false;
    for (int i = 0; i < 3 && !started; ++i)
        started = WaitForText(log, "Output Skin is 8192x5000");
    Shot("2_the_job_started");
    ASSERT_TRUE(started) << "the job did not start";
    w.Click(136, 32);  // "Files"
    ReplaceHeight(w, "7000");
    const bool typedWhileTheJobRan =
        testsupport::ReadAll(log).find("Finished in") == std::string::npos;
    Shot("3_height_typed_during_the_job");
    bool finished = false;
    for (int i = 0; i < 12 && !finished; ++i)
        finished = WaitForText(log, "Finished in");
    ASSERT_TRUE(finished) << "the job did not end";
    Shot("4_after_the_job");
    const std::string jobLog = testsupport::ReadAll(log);
    const auto took = jobLog.find("Finished in");
    EXPECT_TRUE(typedWhileTheJobRan) << "the job ended before the height was typed: "
                                     << jobLog.substr(took, jobLog.find('\n', took) - took);

    EXPECT_EQ(testsupport::ReadAll(temp / "window" / "out.xml"),
              testsupport::ReadAll(temp / "batch" / "out.xml"));
    // The skin's 5000 rows, then the icon sprites from row 5000 on.
    EXPECT_EQ(BitmapSize(temp / "batch" / "out.png"), QSize(8192, 8456));
    EXPECT_EQ(BitmapSize(temp / "window" / "out.png"), QSize(8192, 8456));
    EXPECT_NE(
        testsupport::ReadAll(temp / "window" / "out.xml").find("<customicons x=\"0\" y=\"5000\"/>"),
        std::string::npos);
}

// The path typed, not chosen: the press analyses that skin as "..." would, the job log names
// it, and the program goes on after the job and quits with its settings written.
TEST(JobRequestSmoke, ATypedInputPathMakesItsPairAndTheProgramLivesOn) {
    ASSERT_NE(QGuiApplication::platformName(), "offscreen") << "run me under xvfb-run";
    ASSERT_FALSE(Xdo({"version"}).empty()) << "xdotool is missing (scripts/install-deps.sh)";
    testsupport::TempFolder temp;
    const fs::path skins = temp / "skins";
    fs::create_directories(skins);
    fs::create_directories(temp / "window");
    for (const char* name : {"tidewater.xml", "tidewater.png"})
        fs::copy_file(fs::path(MALVOREN_SOURCE_DIR) / "examples" / name, skins / name);

    Program program(temp.Path());
    ASSERT_TRUE(program.WaitForStarted());
    const auto main = PassFirstStart();
    ASSERT_TRUE(main);
    MainWindowAt w{*main};
    w.Click(250, 98);  // "Input XML"
    Type((skins / "tidewater.xml").string());
    FillFilesPage(w, temp / "window" / "out.xml", "1280");
    w.Click(137, 336);  // "Keep Skin in scale" off
    ReplaceHeight(w, "960");
    ChooseResize(w, Resize::Simple);
    Shot("5_typed_path_before_the_job");
    DoTheJob(w);

    const fs::path log = temp / "app" / "Malvoren log.txt";
    bool finished = false;
    for (int i = 0; i < 6 && !finished; ++i)
        finished = WaitForText(log, "Finished in");
    Shot("6_typed_path_after_the_job");
    ASSERT_TRUE(finished) << "the job did not end";
    const std::string text = testsupport::ReadAll(log);
    EXPECT_NE(text.find("\ntidewater.xml\nInput Skin is 1024x768\nOutput Skin is 1280x960\n"),
              std::string::npos)
        << text;
    EXPECT_EQ(BitmapSize(temp / "window" / "out.png").width(), 1280);
    EXPECT_EQ(program.Process().state(), QProcess::Running) << "the program ended after the job";

    w.Click(540, 366);  // an empty spot of the window, which takes the keys
    Keys({"ctrl+q"});
    ASSERT_TRUE(program.Process().waitForFinished(testsupport::kBusyMachineWaitMs))
        << "Ctrl+Q did not quit";
    EXPECT_EQ(program.Process().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.Process().exitCode(), 0)
        << program.Process().readAllStandardError().toStdString();
    EXPECT_NE(testsupport::ReadAll(temp / "cfg" / "Malvoren Tool" / "Config.ini")
                  .find("\nOutputW=1280\nOutputH=960\n"),
              std::string::npos);
}

}  // namespace
