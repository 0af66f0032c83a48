// The real program under an X server (xvfb-run), driven as a user would with xdotool: a skin
// whose bitmap's extension is in upper case ("my skin.PNG" beside "my skin.xml", as skins made
// on other systems come) is chosen through the real file dialog, shown in the preview without
// a second dialog asking for its bitmap, and resized.
// Screenshots of the whole screen go to the build tree's "rendered" folder.
#include "main/x_driver.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImageReader>
#include <QSize>
#include <QString>

#include <filesystem>
#include <set>
#include <string>

namespace {

namespace fs = std::filesystem;
using namespace xdriver;

void Shot(const std::string& name) {
    xdriver::Shot("names_smoke_", name);
}

TEST(NamesSmoke, ASkinWithAnUpperCaseBitmapIsReadAndResized) {
    ASSERT_NE(QGuiApplication::platformName(), "offscreen") << "run me under xvfb-run";
    ASSERT_FALSE(Xdo({"version"}).empty()) << "xdotool is missing (scripts/install-deps.sh)";
    testsupport::TempFolder temp;
    const fs::path skins = temp / "skins";
    fs::create_directories(skins);
    const fs::path examples = fs::path(MALVOREN_SOURCE_DIR) / "examples";
    fs::copy_file(examples / "tidewater.xml", skins / "my skin.xml");
    fs::copy_file(examples / "tidewater.png", skins / "my skin.PNG");

    Program program(temp.Path());
    ASSERT_TRUE(program.WaitForStarted());
    const auto main = PassFirstStart();
    ASSERT_TRUE(main);
    MainWindowAt w{*main};

    // The skin through the real file dialog; its bitmap is found, so no dialog follows.
    const std::set<std::string> before = Ids();
    ASSERT_TRUE(ChooseInput(w, skins / "my skin.xml"));
    Shot("1_input_with_upper_case_bitmap");

    FillFilesPage(w, skins / "out.xml", "1280");
    ChooseResize(w, Resize::Simple);
    DoTheJob(w);
    ASSERT_TRUE(WaitForText(temp / "app" / "Malvoren log.txt", "Finished in"))
        << "the job did not end";
    // A dialog asking for the bitmap would have come as the skin was chosen, before the job
    // that it would have held up; none is shown after it either.
    EXPECT_EQ(Ids(), before) << "a window came after the skin was chosen (a bitmap dialog?)";
    Shot("2_after_the_job");
    const std::string log = testsupport::ReadAll(temp / "app" / "Malvoren log.txt");
    EXPECT_EQ(log.find("**Exception"), std::string::npos) << log;
    // 1024 x 1200 scaled by 1280 / 1024 = 1.25 both ways (the scale box keeps the proportions).
    QImageReader bitmap(QString::fromStdString((skins / "out.PNG").string()));
    EXPECT_EQ(bitmap.size(), QSize(1280, 1500)) << bitmap.errorString().toStdString();
    EXPECT_NE(testsupport::ReadAll(skins / "out.xml").find("width=\"1280\" height=\"960\""),
              std::string::npos);
}

}  // namespace
