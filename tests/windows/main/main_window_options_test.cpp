#include "app/language.h"
#include "engine/xml/browser.h"
#include "engine/xml/variables.h"
#include "kit/buttons/ui_button.h"
#include "kit/text/ui_breadcrumbs.h"
#include "kit/text/ui_colorpicker.h"
#include "kit/text/ui_textfield.h"
#include "kit/toggles/ui_checkbox.h"
#include "kit/toggles/ui_label.h"
#include "kit/toggles/ui_tooltip.h"
#include "messages/messages.h"
#include "platform/process/application.h"
#include "platform/widgets/label.h"
#include "windows/options/browser_options_window.h"
#include "windows/options/main_window_link.h"
#include "windows/options/more_options_window.h"
#include "windows/options/skin_preview_window.h"
#include "windows/support/main_window_fixture.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QWindow>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

int VisibleBubbles() {
    int n = 0;
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (dynamic_cast<UI_Tooltip*>(top) && top->isVisible())
            ++n;
    }
    return n;
}

using MainWindowOptionsTest = testsupport::MainWindowFixture;

TEST_F(MainWindowOptionsTest, TheThreeButtonsKeepTheirStoredWidth) {
    // The kit's buttons fit themselves to their captions (width mode 1) unless told.
    EXPECT_EQ(w->Options_PushButton().MyStyle.WidthMode, 0);
    EXPECT_EQ(w->Browser_PushButton().MyStyle.WidthMode, 0);
    EXPECT_EQ(w->Input_Picture().MyStyle.WidthMode, 0);
    // Stored unticked: the Open handler leaves "Browser" disabled.
    EXPECT_FALSE(w->Browser_PushButton().Enabled());
}

TEST_F(MainWindowOptionsTest, BrowserOptionsWithoutAnAnalysedBrowserAreaIsRefused) {
    // Options set earlier in the dialog: the refusal clears the two flags.
    mainwindowlink::Choices().browser.change = true;
    mainwindowlink::Choices().browser.xmlChange = true;
    w->Browser_Options_CheckBox().SetValue(true);

    EXPECT_FALSE(w->Browser_Options_CheckBox().Value());
    EXPECT_FALSE(w->Browser_PushButton().Enabled());
    EXPECT_FALSE(w->Choices().browser.change);
    EXPECT_FALSE(w->Choices().browser.xmlChange);
    // The nested run (raised by the unticking) and the refusing run each show message 54 at
    // the box; the second bubble replaces the first, so one stays on screen.
    ASSERT_FALSE(w->bubbles.empty());
    for (const auto& bubble : w->bubbles) {
        EXPECT_EQ(bubble.text, Language::Message(54));
        EXPECT_EQ(bubble.control, &w->Browser_Options_CheckBox());
    }
    EXPECT_EQ(VisibleBubbles(), 1);
    EXPECT_TRUE(OpenWindows<Browser_Options_Window>().empty());
}

TEST_F(MainWindowOptionsTest, BrowserOptionsWithABrowserOpenTheOneDialogAndUntickingKeepsChoices) {
    ChooseInput(Skin("in.xml", 640, 480,
                     "<browser>\n<size width=\"400\" height=\"300\"/>\n"
                     "<pos x=\"100\" y=\"100\"/>\n</browser>\n"));
    ASSERT_FALSE(Browser::Browser_Width.empty());
    w->Browser_Options_CheckBox().SetValue(true);
    EXPECT_TRUE(w->Browser_Options_CheckBox().Value());
    EXPECT_TRUE(w->Browser_PushButton().Enabled());
    EXPECT_TRUE(w->bubbles.empty());

    w->Browser_PushButton_Action();
    w->Browser_PushButton_Action();
    // The main window is not shown here: the dialog waits a turn of the loop for its owner.
    QCoreApplication::processEvents();
    const auto dialogs = OpenWindows<Browser_Options_Window>();
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_TRUE(dialogs[0]->isVisible());

    // What the dialog would have chosen.
    jobrun::Request::Browser& chosen = mainwindowlink::Choices().browser;
    chosen.change = true;
    chosen.xmlChange = true;
    chosen.color = platform::RGB(0x12, 0x34, 0x56);
    chosen.backgroundPicture = "/pictures/wood.png";
    w->Browser_Options_CheckBox().SetValue(false);
    EXPECT_FALSE(w->Browser_PushButton().Enabled());
    const jobrun::Request::Browser& kept = w->Choices().browser;
    EXPECT_FALSE(kept.change);
    EXPECT_FALSE(kept.xmlChange);
    EXPECT_EQ(kept.color, platform::RGB(0x12, 0x34, 0x56));
    EXPECT_EQ(kept.backgroundPicture, "/pictures/wood.png");
    EXPECT_TRUE(w->bubbles.empty());
}

TEST_F(MainWindowOptionsTest, MoreOptionsEnablesItsButtonWhichShowsTheOneDialog) {
    w->Show();
    w->Options_CheckBox().SetValue(true);
    EXPECT_TRUE(w->Options_PushButton().Enabled());
    w->Options_PushButton_Action();
    w->Options_PushButton_Action();
    ASSERT_EQ(OpenWindows<More_Options_Window>().size(), 1u);
    // Over the main window, as its child for the desktop, and centred over it: (560 − 348) / 2
    // = 106 pixels in from its left, the middles of the heights within a pixel of each other.
    // Made shown before it was placed, it would stand at the screen's corner.
    const More_Options_Window& more = *OpenWindows<More_Options_Window>().front();
    ASSERT_NE(more.windowHandle(), nullptr);
    EXPECT_EQ(more.windowHandle()->transientParent(), w->windowHandle());
    EXPECT_EQ(more.x(), w->x() + 106);
    EXPECT_LE(std::abs(2 * more.y() + more.height() - (2 * w->y() + w->height())), 2);

    w->Options_CheckBox().SetValue(false);
    EXPECT_FALSE(w->Options_PushButton().Enabled());
    // The dialog stays as it is: unticking changes none of its settings.
    EXPECT_EQ(OpenWindows<More_Options_Window>().size(), 1u);
}

TEST_F(MainWindowOptionsTest, ThePictureDialogStartsInTheSkinFolderOrOnTheDesktop) {
    struct Case {
        const char* rule;
        const char* openDirectory;
        bool desktop;
    };
    const Case cases[] = {
        {"TwoCharactersNameAFolder", "/s", false},
        {"AFolderOfTheLastSkin", "/home/dj/skins", false},
        {"OneCharacterIsTooShort", "/", true},
        {"EmptyIsTooShort", "", true},
    };
    w->UseResizedPicture_CheckBox().SetValue(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rule);
        INI_Read_Write::Open_directory = c.openDirectory;
        dialogs->openRequests.clear();
        w->Input_Picture_Action();
        ASSERT_EQ(dialogs->openRequests.size(), 1u);
        const platform::FileDialogSpec& spec = dialogs->openRequests[0];
        EXPECT_EQ(spec.initialFolder,
                  c.desktop ? platform::DesktopFolder().NativePath() : c.openDirectory);
        EXPECT_EQ(spec.title, "select a resized picture Skin file");
        EXPECT_EQ(spec.filter, "bmp;jpeg;jpg;png");
        EXPECT_EQ(spec.actionCaption, "Open");
        EXPECT_EQ(spec.cancelCaption, "Cancel");
        // A dialog of its own, not attached to the main window.
        EXPECT_EQ(spec.parent, nullptr);
    }
}

TEST_F(MainWindowOptionsTest, APictureChosenThenCancelledOrUntickedIsDropped) {
    // The job reads these two; the recap lists the picture while the box is ticked.
    const auto recap = [this] {
        w->Breadcrumbs().SetValue(3);
        const std::string text = w->Recap_Editfield().Text();
        w->Breadcrumbs().SetValue(2);
        return text;
    };
    const std::string picture = (temp / "pictures" / "wide skin.png").string();
    for (const bool untick : {false, true}) {
        SCOPED_TRACE(untick ? "Unticked" : "Cancelled");
        w->UseResizedPicture_CheckBox().SetValue(true);
        EXPECT_TRUE(w->Input_Picture().Enabled());
        dialogs->QueueOpenFile(picture);
        w->Input_Picture_Action();
        EXPECT_EQ(w->ExternPicture_StaticText().Caption(), "wide skin.png");
        EXPECT_EQ(w->Choices().externPictureFile, picture);
        EXPECT_TRUE(w->Choices().useExternPicture);
        EXPECT_NE(recap().find(picture), std::string::npos);

        if (untick) {
            w->UseResizedPicture_CheckBox().SetValue(false);
            EXPECT_FALSE(w->Input_Picture().Enabled());
        } else {
            dialogs->QueueOpenFile(std::nullopt);
            w->Input_Picture_Action();
        }
        EXPECT_EQ(w->ExternPicture_StaticText().Caption(), "No file");
        EXPECT_EQ(w->Choices().externPictureFile, "");
        EXPECT_FALSE(w->Choices().useExternPicture);
        EXPECT_EQ(recap().find(picture), std::string::npos);
    }
}

// Each push of "Preview Skin" opens another preview, which belongs to the main window (shown
// over it, transient for it) and still opens at the screen's top left, not centred over it.
TEST_F(MainWindowOptionsTest, EveryPreviewPushOpensAnotherWindow) {
    Variables::outWidth = 200;
    Variables::outHeight = 120;
    w->Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    w->Preview_button_Action();
    w->Preview_button_Action();
    const auto previews = OpenWindows<Skin_Preview_Window>();
    ASSERT_EQ(previews.size(), 2u);
    EXPECT_NE(previews[0], previews[1]);
    for (Skin_Preview_Window* preview : previews) {
        EXPECT_TRUE(preview->isVisible());
        EXPECT_EQ(preview->Owner(), w);
        EXPECT_EQ(preview->windowHandle()->transientParent(), w->windowHandle());
        EXPECT_EQ(preview->Left(), 0);
        EXPECT_EQ(preview->Top(), 0);
    }
}

TEST_F(MainWindowOptionsTest, ASimpleJobAfterTheBrowserDialogRewritesTheBrowserText) {
    const std::string input =
        Skin("in.xml", 1024, 768,
             "<browser>\n<size width=\"1000\" height=\"336\"/>\n<pos x=\"12\" y=\"420\"/>\n"
             "<text font=\"Liberation Sans\" size=\"12\" color=\"#E6E6E6\" "
             "selected=\"#FFA000\" stripes=\"#1C2026\"/>\n</browser>\n");
    PrepareSimple(input, "1024", "768");
    w->Browser_Options_CheckBox().SetValue(true);
    ASSERT_TRUE(w->Browser_Options_CheckBox().Value());
    w->Browser_PushButton_Action();
    const auto opened = OpenWindows<Browser_Options_Window>();
    ASSERT_EQ(opened.size(), 1u);
    Browser_Options_Window& d = *opened[0];
    // The focus goes to controls of the active window only.
    d.activateWindow();
    QCoreApplication::processEvents();
    d.B_text_size_editfield().SetText("16");
    d.Browser_Options_Checkbox().SetValue(true);
    // Return in the "selected" picker opens the colour chooser, which the script answers.
    dialogs->QueueColor(platform::RGB(1, 2, 3));
    d.UI_ColorPicker3().SetFocus();
    QTest::keyClick(&d.UI_ColorPicker3(), Qt::Key_Return);
    ASSERT_TRUE(d.Close());
    ASSERT_TRUE(w->Choices().browser.xmlChange);

    w->Job_Button_Action();
    FinishJob();
    ASSERT_TRUE(Variables::Job_Ok);
    std::istringstream out(testsupport::ReadAll(temp / "out" / "out.xml"));
    std::string textLine;
    for (std::string line; std::getline(out, line);) {
        if (line.rfind("<text", 0) == 0)
            textLine = line;
    }
    EXPECT_EQ(textLine,
              "<text font=\"Liberation Sans\" size=\"16\" color=\"#E6E6E6\" "
              "selected=\"#010203\" stripes=\"#1C2026\"/>");
}

}  // namespace
