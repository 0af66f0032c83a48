// A job reads what "Do the Job" was pressed with: what the user does in the live window while
// the job runs (a size typed, "Keep Skin in scale" ticked, a pre-resized picture chosen, the
// browser restyle ticked) changes the next job, never the running one.
#include "app/job_run.h"
#include "engine/xml/browser.h"
#include "engine/xml/variables.h"
#include "kit/buttons/ui_button.h"
#include "kit/text/ui_textfield.h"
#include "kit/toggles/ui_checkbox.h"
#include "platform/dialogs.h"
#include "platform/event_yield.h"
#include "platform/thread.h"
#include "platform/widgets/label.h"
#include "support/temp_folder.h"
#include "windows/support/main_window_fixture.h"

#include <gtest/gtest.h>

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
    EXPECT_EQ(Variables::outWidth, 1200);
    EXPECT_EQ(Variables::outHeight, 900);
    EXPECT_TRUE(Variables::UseExternPicture);
    EXPECT_EQ(Variables::ExternPictureFile, (temp / "pre.png").string());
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
        jobrun::ChangeInputs([] {
            Browser::Browser_Change = true;
            Browser::Browser_XML_Change = true;
        });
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
    const jobrun::Request next = jobrun::CurrentRequest();
    EXPECT_TRUE(next.browser.change);
    EXPECT_TRUE(next.browser.xmlChange);
}

}  // namespace
