// A job reads what "Do the Job" was pressed with: what the user does in the live window while
// the job runs (a size typed, "Keep Skin in scale" ticked, a pre-resized picture chosen, the
// browser restyle ticked, an option dialog's choice, a setting) changes the next job, never the
// running one, and the window shows it.
#include "app/ini_read_write.h"
#include "engine/xml/browser.h"
#include "engine/xml/variables.h"
#include "kit/buttons/ui_button.h"
#include "kit/text/ui_textfield.h"
#include "kit/toggles/ui_checkbox.h"
#include "messages/run_once.h"
#include "platform/job/event_yield.h"
#include "platform/job/thread.h"
#include "platform/ui/dialogs.h"
#include "platform/widgets/label.h"
#include "support/temp_folder.h"
#include "windows/options/browser_options_window.h"
#include "windows/options/main_window_link.h"
#include "windows/options/more_options_window.h"
#include "windows/options/settings_window.h"
#include "windows/support/main_window_fixture.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>

#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

// 640 x 480 with a browser of 300 rows, which "Smart" needs to make the skin lower.
const char* const kSkin =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<skin name=\"Request\" version=\"8\" width=\"640\" height=\"480\">\n"
    "<browser>\n"
    "  <size width=\"400\" height=\"300\"/>\n"
    "  <pos x=\"100\" y=\"100\"/>\n"
    "</browser>\n"
    "<button action=\"play\">\n"
    "  <pos x=\"10\" y=\"450\"/>\n"
    "  <size width=\"50\" height=\"20\"/>\n"
    "</button>\n"
    "</skin>\n";

void SaveBitmap(int width, int height, const fs::path& path) {
    QImage bitmap(width, height, QImage::Format_RGB32);
    bitmap.fill(QColor(40, 90, 160));
    ASSERT_TRUE(bitmap.save(QString::fromStdString(path.string()), "PNG"));
}

struct PressCase {
    const char* name;
    const char* box;  // the method box ticked
    const char* width;
    const char* height;
    int outWidth;
    int outHeight;
};

const PressCase kPresses[] = {
    // clang-format off
    {"Simple", "Resize_Skin_CheckBox",  "800", "600", 800, 600},
    // 640 / 480 = 133 against 800 / 500 = 160: the proportional pass, then the browser's.
    {"Smart",  "SmartResize_CheckBox",  "800", "500", 800, 500},
    {"Border", "Border_Checkbox",       "800", "600", 800, 600},
    // clang-format on
};

class JobRequestTest : public testsupport::MainWindowFixture,
                       public ::testing::WithParamInterface<PressCase> {};

TEST_P(JobRequestTest, ChangesMadeDuringTheJobWaitForItsEnd) {
    const PressCase& c = GetParam();
    temp.Write("in.xml", kSkin);
    SaveBitmap(640, 480, temp / "in.png");
    SaveBitmap(300, 200, temp / "pre.png");
    PrepareSimple((temp / "in.xml").string(), c.width, c.height);
    auto* box = dynamic_cast<UI_Checkbox*>(w->FindControl(c.box));
    ASSERT_NE(box, nullptr);
    box->SetValue(true);

    // The user's turn comes at the job's first yield, as the live window serves its events (the
    // press's own reading of the skin yields too, before any job runs).
    int yields = 0;
    const auto previous = platform::SetYieldHook([&] {
        if (!platform::JobRunning() || ++yields != 1)
            return;
        w->Width_Output_EditField().SetText("1200");
        w->Height_Output_EditField().SetText("700");
        w->ScaleCheckbox().SetValue(true);  // the height follows: 1200 × 480 / 640 = 900
        w->UseResizedPicture_CheckBox().SetValue(true);
        dialogs->QueueOpenFile((temp / "pre.png").string());
        w->Input_Picture_Action();
    });
    w->Job_Button_Action();
    FinishJob();
    platform::SetYieldHook(previous);

    ASSERT_GE(yields, 1);
    EXPECT_TRUE(Variables::Job_Ok);
    const std::string size = "width=\"" + std::to_string(c.outWidth) + "\" height=\"" +
                             std::to_string(c.outHeight) + "\"";
    const std::string skin = testsupport::ReadAll(temp / "out" / "out.xml");
    EXPECT_NE(skin.find(size), std::string::npos) << skin;
    const QImage bitmap(QString::fromStdString((temp / "out" / "out.png").string()));
    EXPECT_EQ(bitmap.width(), c.outWidth);
    EXPECT_EQ(bitmap.height(), c.outHeight);
    EXPECT_NE(Log().find("Output Skin is " + std::to_string(c.outWidth) + "x" +
                         std::to_string(c.outHeight)),
              std::string::npos);

    // The controls show the user's changes, and the next job reads them.
    EXPECT_EQ(w->Height_Output_EditField().Text(), "900");
    EXPECT_EQ(w->ExternPicture_StaticText().Caption(), "pre.png");
    EXPECT_EQ(w->Choices().outWidth, 1200);
    EXPECT_EQ(w->Choices().outHeight, 900);
    EXPECT_TRUE(w->Choices().useExternPicture);
    EXPECT_EQ(w->Choices().externPictureFile, (temp / "pre.png").string());
}

INSTANTIATE_TEST_SUITE_P(Methods, JobRequestTest, ::testing::ValuesIn(kPresses),
                         [](const auto& info) { return std::string(info.param.name); });

using JobRequestBrowserBoxTest = testsupport::MainWindowFixture;

TEST_F(JobRequestBrowserBoxTest, TheBrowserBoxJudgesTheChosenSkinWhileASmartJobRuns) {
    temp.Write("in.xml", kSkin);
    SaveBitmap(640, 480, temp / "in.png");
    // 640 / 480 = 133 against 800 / 500 = 160: "Smart" forgets the browser rectangles for its
    // proportional pass, and its re-reading of the skin forgets them before it finds them again.
    PrepareSimple((temp / "in.xml").string(), "800", "500");
    w->SmartResize_CheckBox().SetValue(true);
    ASSERT_FALSE(Browser::Browser_Width.empty());

    // The user ticks "Browser Options" at a yield of the job where the job has no browser
    // rectangles, and the dialog's choices follow.
    bool ticked = false;
    const auto previous = platform::SetYieldHook([&] {
        if (!platform::JobRunning() || ticked || !Browser::Browser_Width.empty())
            return;
        ticked = true;
        w->Browser_Options_CheckBox().SetValue(true);
        mainwindowlink::Choices().browser.change = true;
        mainwindowlink::Choices().browser.xmlChange = true;
    });
    w->Job_Button_Action();
    FinishJob();
    platform::SetYieldHook(previous);

    ASSERT_TRUE(ticked);
    EXPECT_TRUE(Variables::Job_Ok);
    // The skin has a browser: no refusal, the box stays ticked with its button usable, and the
    // next job restyles the browser.
    EXPECT_TRUE(w->bubbles.empty()) << w->bubbles.front().text;
    EXPECT_TRUE(w->Browser_Options_CheckBox().Value());
    EXPECT_TRUE(w->Browser_PushButton().Enabled());
    EXPECT_TRUE(w->Choices().browser.change);
    EXPECT_TRUE(w->Choices().browser.xmlChange);
}

// The option dialogs show the user's choices, not the running job's: a dialog closed and opened
// again during a job shows what the user chose in it, and the job keeps what it started with.
using JobRequestDialogTest = testsupport::MainWindowFixture;

TEST_F(JobRequestDialogTest, ADialogReopenedDuringAJobShowsTheWaitingChoice) {
    temp.Write("in.xml", kSkin);
    SaveBitmap(640, 480, temp / "in.png");
    PrepareSimple((temp / "in.xml").string(), "800", "600");
    w->Resize_Skin_CheckBox().SetValue(true);

    // At the job's first yield the user sets the browser text size to 18 and closes the
    // dialog; at a later one, the dialog opened again shows it, and the "More Options"
    // dialog likewise shows "Do not change font size" as ticked and applied.
    int yields = 0;
    std::string sizeShown;
    bool noFontShown = false;
    std::int32_t sizeInTheJob = -1;
    bool noFontInTheJob = true;
    const auto previous = platform::SetYieldHook([&] {
        if (!platform::JobRunning())
            return;
        ++yields;
        if (yields == 1) {
            Browser_Options_Window& browser = Browser_Options_Window::Instance();
            browser.B_text_size_editfield().SetText("18");
            ASSERT_TRUE(browser.Close());
            More_Options_Window& more = More_Options_Window::Instance();
            more.No_FontChange_CheckBox().SetValue(true);
            testsupport::ClickCentre(more.Apply_Button());
        } else if (yields == 2) {
            QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            sizeShown = Browser_Options_Window::Instance().B_text_size_editfield().Text();
            noFontShown = More_Options_Window::Instance().No_FontChange_CheckBox().Value();
            sizeInTheJob = Browser::B_Text_Size;
            noFontInTheJob = Variables::No_FontChange;
        }
    });
    w->Job_Button_Action();
    FinishJob();
    platform::SetYieldHook(previous);

    ASSERT_GE(yields, 2);
    EXPECT_TRUE(Variables::Job_Ok);
    EXPECT_EQ(sizeShown, "18");
    EXPECT_TRUE(noFontShown);
    // The skin gives no browser text: the job keeps the size of no text, 0, and the font rule.
    EXPECT_EQ(sizeInTheJob, 0);
    EXPECT_FALSE(noFontInTheJob);
    EXPECT_EQ(w->Choices().browser.textSize, 18);
    EXPECT_TRUE(w->Choices().browser.xmlChange);
    EXPECT_TRUE(w->Choices().noFontChange);
}

// The tool's settings that a job reads are those of its press: the output folder opened at its
// end, and the message windows (the aspect notice of a "Simple" job out of proportion). Changed
// in Settings while the job runs, they change the next job.
struct SettingsCase {
    const char* name;
    bool folderAtPress;
    bool messagesOffAtPress;
};
const SettingsCase kSettingsCases[] = {
    {"FolderTickedMessagesTurnedOff", false, false},
    {"FolderUntickedMessagesTurnedOn", true, true},
};

class JobSettingsTest : public testsupport::MainWindowFixture,
                        public ::testing::WithParamInterface<SettingsCase> {};

TEST_P(JobSettingsTest, ASettingsChangeDuringAJobWaitsForTheNext) {
    const SettingsCase& c = GetParam();
    RecordNotices();
    temp.Write("in.xml", kSkin);
    SaveBitmap(640, 480, temp / "in.png");
    // 640 / 480 = 1.33 against 800 / 500 = 1.6: out of proportion, so the notice is due.
    PrepareSimple((temp / "in.xml").string(), "800", "500");
    Variables::Window_Open = c.folderAtPress;
    INI_Read_Write::RunOnce = {c.messagesOffAtPress ? 1 : 0};

    bool changed = false;
    std::size_t noticesAtChange = 0;
    const auto previous = platform::SetYieldHook([&] {
        if (!platform::JobRunning() || changed)
            return;
        changed = true;
        noticesAtChange = notices.size();
        SettingsWindow& settings = SettingsWindow::OpenNew();
        settings.Window_Open_CheckBox().SetValue(!c.folderAtPress);
        settings.Message_Window_CheckBox().SetValue(!c.messagesOffAtPress);
        testsupport::ClickCentre(settings.Apply_Button());
    });
    w->Job_Button_Action();
    FinishJob();
    platform::SetYieldHook(previous);

    ASSERT_TRUE(changed);
    // The change came before the notice was due.
    ASSERT_EQ(noticesAtChange, 0u);
    EXPECT_TRUE(Variables::Job_Ok);
    EXPECT_EQ(Variables::Window_Open, !c.folderAtPress);
    EXPECT_EQ(launcher->requests.size(), c.folderAtPress ? 1u : 0u);
    EXPECT_EQ(notices.size(), c.messagesOffAtPress ? 0u : 1u);

    launcher->requests.clear();
    notices.clear();
    w->Job_Button_Action();
    FinishJob();
    EXPECT_TRUE(Variables::Job_Ok);
    EXPECT_EQ(launcher->requests.size(), c.folderAtPress ? 0u : 1u);
    EXPECT_EQ(notices.size(), c.messagesOffAtPress ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(Settings, JobSettingsTest, ::testing::ValuesIn(kSettingsCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
