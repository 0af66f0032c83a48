#include "app/app.h"
#include "app/file_types.h"
#include "app/ini_read_write.h"
#include "app/language.h"
#include "app/window_start.h"
#include "engine/picture/pictures.h"
#include "engine/xml/browser.h"
#include "engine/xml/skin_file.h"
#include "engine/xml/variables.h"
#include "kit/base/lite_progress_wheel.h"
#include "kit/buttons/ui_button.h"
#include "kit/text/ui_breadcrumbs.h"
#include "kit/text/ui_textfield.h"
#include "kit/toggles/ui_checkbox.h"
#include "kit/toggles/ui_label.h"
#include "messages/messages.h"
#include "messages/run_once.h"
#include "platform/files/atomic_file.h"
#include "platform/job/thread.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/launcher.h"
#include "platform/widgets/pagepanel.h"
#include "support/scoped_env.h"
#include "support/temp_folder.h"
#include "windows/main/main_window.h"
#include "windows/support/main_window_fixture.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::string ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::stringstream s(text);
    for (std::string line; std::getline(s, line);)
        lines.push_back(line);
    return lines;
}

class MainWindowJobTest : public testsupport::MainWindowFixture {
protected:
    // A skin 1024 × 768 chosen as input, "Simple" ticked, output `out.xml` of the given size.
    void Prepare(const std::string& width, const std::string& height) {
        input = Skin("in.xml", 1024, 768);
        PrepareSimple(input, width, height);
    }
    void RunJob() {
        w->Job_Button_Action();
        FinishJob();
    }

    std::string input;
};

TEST_F(MainWindowJobTest, RefusalsPointAtTheCulpritOnItsPage) {
    struct Case {
        const char* rule;
        const char* width;
        const char* height;
        bool sameOutput;
        bool noMethod;
        std::int32_t page;
        int message;
        const char* control;
    };
    const Case cases[] = {
        {"Width639", "639", "768", false, false, 0, 17, "Width_Output_EditField"},
        {"Width639AndAHalf", "639.5", "768", false, false, 0, 17, "Width_Output_EditField"},
        {"Height479", "1024", "479", false, false, 0, 18, "Height_Output_EditField"},
        {"SamePathInAnotherCase", "1024", "768", true, false, 0, 16, "OutputXML_EditField"},
        {"NoMethod", "1024", "768", false, true, 1, 21, "PagePanel1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rule);
        Prepare(c.width, c.height);
        if (c.sameOutput) {
            std::string upper = input;
            upper.replace(upper.size() - 6, 6, "IN.XML");
            w->OutputXML_EditField().SetText(upper);
        }
        if (c.noMethod)
            w->Resize_Skin_CheckBox().SetValue(false);
        w->Breadcrumbs().SetValue(3);
        fs::remove(ConfigFile());
        w->bubbles.clear();
        w->Job_Button_Action();
        // The refusals that read the skin come from the job's first step.
        FinishJob();
        // The settings file is written on every press, refused or not.
        EXPECT_TRUE(fs::exists(ConfigFile()));
        EXPECT_EQ(w->PagePanel1().Value(), c.page);
        ASSERT_EQ(w->bubbles.size(), 1u);
        EXPECT_EQ(w->bubbles[0].text, Language::Message(c.message));
        EXPECT_EQ(w->bubbles[0].control, w->FindControl(c.control));
        EXPECT_FALSE(w->Chase_Wheel().Visible());
    }
}

TEST_F(MainWindowJobTest, ABrowserPressAfterASmartJobJudgesTheSkinsOwnBrowser) {
    // A browser of 300 rows in a skin 1024 × 768.
    input = Skin("in.xml", 1024, 768,
                 "<browser>\n<size width=\"400\" height=\"300\"/>\n"
                 "<pos x=\"100\" y=\"100\"/>\n</browser>\n");
    QImage bitmap(1024, 768, QImage::Format_RGB32);
    bitmap.fill(Qt::gray);
    ASSERT_TRUE(bitmap.save(QString::fromStdString((temp / "in.png").string()), "PNG"));
    // "Smart" to 1280 × 900 goes through the proportional 1280 × 960, where the browser has
    // 300 × 1.25 = 375 rows, and leaves the browser state of that pass behind.
    PrepareSimple(input, "1280", "900");
    w->SmartResize_CheckBox().SetValue(true);
    RunJob();
    ASSERT_TRUE(Variables::Job_Ok);

    // "Browser" to 1024 × 700 on the same skin: its browser would keep 300 - 68 = 232 rows,
    // under the 245 it needs, so the press proposes 768 - 300 + 245 = 713.
    w->Browser_Resize_CheckBox().SetValue(true);
    w->Width_Output_EditField().SetText("1024");
    w->Height_Output_EditField().SetText("700");
    w->bubbles.clear();
    w->Job_Button_Action();
    FinishJob();
    ASSERT_EQ(w->bubbles.size(), 1u);
    EXPECT_EQ(w->bubbles[0].text, Language::Message(53));
    EXPECT_EQ(w->bubbles[0].control, &w->Height_Output_EditField());
    EXPECT_EQ(w->Height_Output_EditField().Text(), "713");
}

TEST_F(MainWindowJobTest, AnEmptyInputIsRefusedOnTheInputButton) {
    w->Job_Button_Action();
    ASSERT_EQ(w->bubbles.size(), 1u);
    EXPECT_EQ(w->bubbles[0].text, Language::Message(2));
    EXPECT_EQ(w->bubbles[0].control, &w->Input_Button());
    EXPECT_TRUE(fs::exists(ConfigFile()));
}

TEST_F(MainWindowJobTest, SimpleAtTheSameSizeCopiesTheBitmapAndLogsTheJob) {
    Prepare("1024", "768");
    // No settings file read "WindowOpen" as off; the folder opens only with it on.
    Variables::Window_Open = true;
    RunJob();
    EXPECT_TRUE(Variables::Job_Ok);
    EXPECT_EQ(ReadAll(temp.Path() / "out" / "out.png"), ReadAll(temp.Path() / "in.png"));
    EXPECT_EQ(w->LastSkin, (temp.Path() / "out" / "out.xml").string());

    // After what choosing the skin logged: an empty line, the header, an empty line, then one
    // record per line.
    const std::vector<std::string> all = Lines(Log());
    std::size_t h = 0;
    while (h < all.size() && all[h].rfind("----New Job----", 0) != 0)
        ++h;
    ASSERT_GE(h, 1u);
    ASSERT_LT(h + 7, all.size());
    const std::vector<std::string> header(all.begin() + static_cast<long>(h) - 1,
                                          all.begin() + static_cast<long>(h) + 8);
    const std::vector<std::string> expected = {"",
                                               all[h],
                                               "",
                                               "in.xml",
                                               "Input Skin is 1024x768",
                                               "Output Skin is 1024x768",
                                               "Resize Type = Simple",
                                               "Mac enhancement = False",
                                               "--"};
    EXPECT_EQ(header, expected);
    const std::vector<std::string>& lines = all;
    EXPECT_EQ(lines.back().rfind("Finished in ", 0), 0u);

    // The end actions: Preview on, the folder opened, status cleared, wheel hidden.
    EXPECT_TRUE(w->Preview_button().Enabled());
    EXPECT_EQ(launcher->requests, std::vector<std::string>{"item:" + Variables::FileFolder});
    EXPECT_EQ(w->Message_Text().Text(), "");
    EXPECT_FALSE(w->Chase_Wheel().Visible());
    EXPECT_FALSE(Variables::ThreadRunning);
    EXPECT_TRUE(w->Job_Button().Enabled());
}

TEST_F(MainWindowJobTest, WithoutWindowOpenNoFolderOpens) {
    Variables::Window_Open = false;
    Prepare("1024", "768");
    RunJob();
    EXPECT_TRUE(Variables::Job_Ok);
    EXPECT_TRUE(launcher->requests.empty());
}

TEST_F(MainWindowJobTest, AnOutputFolderThatNoProgramOpensIsNamedToTheUser) {
    Variables::Window_Open = true;
    launcher->answer = false;
    Prepare("1024", "768");
    dialogs->shown.clear();
    RunJob();
    EXPECT_TRUE(Variables::Job_Ok);
    EXPECT_EQ(launcher->requests, std::vector<std::string>{"item:" + Variables::FileFolder});
    EXPECT_EQ(dialogs->shown, std::vector<std::string>{"No program on this computer could open "
                                                       "this folder. You can open it in a file "
                                                       "manager:\n" +
                                                       Variables::FileFolder});
    EXPECT_TRUE(w->Preview_button().Enabled());
}

TEST_F(MainWindowJobTest, WhileAJobRunsItsStateAndControlsAreLocked) {
    Prepare("1280", "800");  // 133 against 160: the aspect notice shows during the job
    bool sawLocked = false;
    App::SetMessageWindowPresenter([&](const std::string& text, std::int32_t id) {
        EXPECT_EQ(text, Language::Message(13));
        EXPECT_EQ(id, 5);
        sawLocked =
            !w->Job_Button().Enabled() && !w->Input_Button().Enabled() && Variables::ThreadRunning;
        // A second press that still arrives (here with an empty input, which a press would
        // refuse after emptying the method) changes nothing of the running job.
        w->InputXML_EditField().SetText("");
        w->Job_Button_Action();
        EXPECT_EQ(Variables::ResizeMethod, "Simple");
        EXPECT_TRUE(w->bubbles.empty());
    });
    RunJob();
    EXPECT_TRUE(sawLocked);
    EXPECT_TRUE(w->Job_Button().Enabled());
    EXPECT_TRUE(w->Input_Button().Enabled());
}

TEST_F(MainWindowJobTest, TheAspectNoticeCanBeSuppressed) {
    INI_Read_Write::RunOnce = {0, 3, 5};
    Prepare("1280", "800");
    int notices = 0;
    App::SetMessageWindowPresenter([&](const std::string&, std::int32_t) { ++notices; });
    RunJob();
    EXPECT_EQ(notices, 0);
}

TEST_F(MainWindowJobTest, AFailureNoStepCatchesStillEndsTheJobAndTellsTheUser) {
    Prepare("1024", "768");
    w->failReanalysis = true;
    dialogs->shown.clear();
    RunJob();
    EXPECT_EQ(w->reanalyses, 1);
    const std::vector<std::string> lines = Lines(Log());
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[lines.size() - 3], "**Exception");
    EXPECT_EQ(lines[lines.size() - 2], "In the job method.");
    EXPECT_EQ(lines.back().rfind("Finished in ", 0), 0u);
    EXPECT_FALSE(Variables::Job_Ok);
    EXPECT_FALSE(w->Chase_Wheel().Visible());
    EXPECT_FALSE(w->Preview_button().Enabled());
    EXPECT_TRUE(launcher->requests.empty());
    EXPECT_FALSE(Variables::ThreadRunning);
    EXPECT_TRUE(w->Job_Button().Enabled());
    ASSERT_EQ(dialogs->shown.size(), 1u);
    EXPECT_NE(dialogs->shown[0].find("disk gone"), std::string::npos);
}

// The job reads its skin once, as its first step, and resizes those lines: a skin removed after
// that (here as the job begins its output skin) changes nothing of it, and nobody is asked for
// another.
TEST_F(MainWindowJobTest, ASkinRemovedAfterThePressIsResizedFromTheLinesReadThen) {
    Prepare("1024", "768");
    dialogs->shown.clear();
    const platform::ScopedWriteFault remove(
        {1, platform::WriteFaultStage::None, 0, [this](const fs::path&) { fs::remove(input); }},
        ".xml");
    w->Job_Button_Action();
    FinishJob();
    EXPECT_TRUE(remove.Fired());
    EXPECT_FALSE(fs::exists(input));
    EXPECT_TRUE(Variables::Job_Ok);
    EXPECT_TRUE(dialogs->shown.empty());
    // Same size: the skin's own line, as read.
    EXPECT_NE(ReadAll(temp.Path() / "out" / "out.xml")
                  .find("<skin name=\"T\" version=\"7\" width=\"1024\" height=\"768\">"),
              std::string::npos);
}

// A path typed into "Input XML" is a job like a chosen one: the press analyses that skin (its
// size, its name for the job log, the height it implies in scale), here after another skin was
// chosen, and the job resizes it.
TEST_F(MainWindowJobTest, ATypedInputPathIsAnalysedAtThePress) {
    Prepare("1280", "960");
    const std::string typed = Skin("typed.xml", 1200, 750);
    w->InputXML_EditField().SetText(typed);
    w->ScaleCheckbox().SetValue(true);
    // The recap is composed as its step opens, before the typed skin is known.
    w->Breadcrumbs().SetValue(3);
    ASSERT_EQ(w->Recap_Editfield().Text().find("1200 x 750"), std::string::npos);
    RunJob();
    EXPECT_TRUE(Variables::Job_Ok);
    // In scale: 1280 × 750 / 1200 = 800.
    EXPECT_EQ(w->Height_Output_EditField().Text(), "800");
    const std::string log = Log();
    const std::size_t header = log.rfind("----New Job----");
    ASSERT_NE(header, std::string::npos);
    const std::vector<std::string> lines = Lines(log.substr(header));
    ASSERT_GE(lines.size(), 6u);
    EXPECT_EQ(lines[2], "typed.xml");
    EXPECT_EQ(lines[3], "Input Skin is 1200x750");
    EXPECT_EQ(lines[4], "Output Skin is 1280x800");
    EXPECT_EQ(w->Width_input_EditField().Text(), "1200");
    // The recap on show names the size of the skin the job resized.
    EXPECT_NE(w->Recap_Editfield().Text().find("Input Size: 1200 x 750"), std::string::npos);
}

// The press's reading is the job's first step: a skin gone is said there, and the job ends
// before its log's header, its controls free again.
TEST_F(MainWindowJobTest, ADeletedInputIsNamedInAMessageAndNoJobStarts) {
    Prepare("1024", "768");
    fs::remove(input);
    dialogs->shown.clear();
    w->Job_Button_Action();
    EXPECT_TRUE(w->Chase_Wheel().Visible());  // from the press on
    EXPECT_FALSE(w->Job_Button().Enabled());
    FinishJob();
    ASSERT_EQ(dialogs->shown.size(), 1u);
    EXPECT_EQ(dialogs->shown[0], "\"" + input + "\"\n" + Language::Message(1));
    EXPECT_FALSE(w->Chase_Wheel().Visible());
    EXPECT_TRUE(w->bubbles.empty());
    EXPECT_TRUE(w->Job_Button().Enabled());
    EXPECT_TRUE(w->Input_Button().Enabled());
    EXPECT_EQ(Log().find("----New Job----"), std::string::npos);
}

// The file system names a file by its bytes, which need not be UTF-8 (a folder named in Latin-1,
// "café" with é as the one byte 0xE9): such a path reaches the job whole by every way into the
// window, and the job writes its pair there.
enum class PathRoute { HandOver, OpenDialog, Typed };
struct ForeignPathCase {
    const char* name;
    PathRoute route;
};
const ForeignPathCase kForeignPathCases[] = {
    // clang-format off
    {"FromABatchRunsHandOver", PathRoute::HandOver},
    {"ChosenInTheOpenDialog",  PathRoute::OpenDialog},
    {"SetInTheFields",         PathRoute::Typed},
    // clang-format on
};

class ForeignPathTest : public MainWindowJobTest,
                        public ::testing::WithParamInterface<ForeignPathCase> {};

TEST_P(ForeignPathTest, ThePathReachesTheJobWhole) {
    const fs::path folder = temp / "caf\xE9 %41";
    fs::create_directory(folder);
    for (const char* name : {"tidewater.xml", "tidewater.png"})
        fs::copy_file(fs::path(MALVOREN_SOURCE_DIR) / "examples" / name, folder / name);
    const std::string in = (folder / "tidewater.xml").string();
    const std::string out = (folder / "out.xml").string();
    switch (GetParam().route) {
        case PathRoute::HandOver:
            w->TakeBatchJob(App::WindowStart{in, out, 639, 0, "simple", std::nullopt});
            break;
        case PathRoute::OpenDialog:
            ChooseInput(in);
            dialogs->QueueSaveFile(out);
            w->Output_Button_Action();
            w->Resize_Skin_CheckBox().SetValue(true);
            break;
        case PathRoute::Typed:
            w->InputXML_EditField().SetText(in);
            w->OutputXML_EditField().SetText(out);
            w->Resize_Skin_CheckBox().SetValue(true);
            break;
    }
    EXPECT_EQ(w->InputXML_EditField().Text(), in);
    EXPECT_EQ(w->OutputXML_EditField().Text(), out);
    // Kept in scale, the 1024 × 768 skin at 1280 columns has 1280 × 768 / 1024 = 960 rows; its
    // 1024 × 1200 bitmap grows as much, to 1280 × 1200 × 1.25 = 1280 × 1500.
    w->ScaleCheckbox().SetValue(true);
    w->Width_Output_EditField().SetText("1280");
    // A typed skin is read only at the press, after the sizes are checked: the height is typed.
    w->Height_Output_EditField().SetText("960");
    dialogs->shown.clear();
    RunJob();
    EXPECT_TRUE(Variables::Job_Ok);
    EXPECT_EQ(dialogs->shown, std::vector<std::string>{});
    EXPECT_TRUE(w->bubbles.empty());
    EXPECT_NE(ReadAll(folder / "out.xml").find("1280"), std::string::npos);
    // Read through the bytes: a QString of the path would lose the folder's name.
    const std::string png = ReadAll(folder / "out.png");
    const QImage bitmap =
        QImage::fromData(reinterpret_cast<const uchar*>(png.data()), static_cast<int>(png.size()));
    EXPECT_EQ(bitmap.size(), QSize(1280, 1500));
    // The skin chosen through the window is the next job's, by the same bytes.
    if (GetParam().route != PathRoute::Typed) {
        EXPECT_EQ(w->Choices().inputXml, in);
    }
}

INSTANTIATE_TEST_SUITE_P(Routes, ForeignPathTest, ::testing::ValuesIn(kForeignPathCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
