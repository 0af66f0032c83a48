#include "windows/main/main_window.h"

#include "app/file_types.h"
#include "app/ini_read_write.h"
#include "app/language.h"
#include "engine/picture/pictures.h"
#include "engine/xml/browser.h"
#include "engine/xml/variables.h"
#include "kit/base/lite_progress_wheel.h"
#include "kit/buttons/ui_button.h"
#include "kit/buttons/ui_menubutton.h"
#include "kit/text/sarvelin.h"
#include "kit/text/ui_breadcrumbs.h"
#include "kit/text/ui_colorpicker.h"
#include "kit/text/ui_textfield.h"
#include "kit/toggles/ui_checkbox.h"
#include "kit/toggles/ui_label.h"
#include "kit/toggles/ui_tooltip.h"
#include "messages/line_terminator.h"
#include "platform/pictures/graphics.h"
#include "platform/pictures/picture.h"
#include "platform/pictures/picturefile.h"
#include "platform/ui/dialogs.h"
#include "platform/widgets/canvas.h"
#include "platform/widgets/label.h"
#include "platform/widgets/pagepanel.h"
#include "support/inspection.h"
#include "windows/main/main_window_rules.h"
#include "windows/options/main_window_link.h"
#include "windows/support/main_window_fixture.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QEnterEvent>
#include <QMouseEvent>
#include <QTest>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace {

using platform::RGB;
namespace fs = std::filesystem;

platform::Color PixelAt(const platform::Picture& p, int x, int y) {
    const QRgb c = p.Image().pixel(x, y);
    return RGB(static_cast<std::uint8_t>(qRed(c)), static_cast<std::uint8_t>(qGreen(c)),
               static_cast<std::uint8_t>(qBlue(c)));
}

void Enter(QWidget& w) {
    QEnterEvent e(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
    QApplication::sendEvent(&w, &e);
}

void Leave(QWidget& w) {
    QEvent e(QEvent::Leave);
    QApplication::sendEvent(&w, &e);
}

class MainWindowTest : public testsupport::MainWindowFixture {
protected:
    MainWindowTest()
        : MainWindowFixture(Opening::ByTest) {}
    void SetUp() override {
        MainWindowFixture::SetUp();
        INI_Read_Write::Lang = "English";
        Build();
    }
    // The fixture's Build, the window placed at (100, 50).
    void Build() {
        MainWindowFixture::Build();
        w->SetLeft(100);
        w->SetTop(50);
    }
};

TEST_F(MainWindowTest, BuildAppliesStoredValuesBeforeHandlersAndOpensEveryControl) {
    ASSERT_TRUE(w->opened);
    // Stored ticks ran no handler: both boxes were ticked when the window's Open began, and
    // only the Open event (which ticks "Smart") ran the Simple box's handler.
    EXPECT_TRUE(w->simpleTickedAtOpen);
    EXPECT_TRUE(w->scaleTickedAtOpen);
    EXPECT_EQ(w->Count("ScaleCheckbox_Action"), 0);
    EXPECT_EQ(w->widthTextChangesAtOpen, 0);
    // The kit's Open of the scroll bar ran before the window's: page step 5, not the stored 20.
    EXPECT_EQ(w->pageStepAtOpen, 5);
    // The colour field opened once all 42 controls existed, the border box among them.
    EXPECT_EQ(w->controlsAtPickerOpen, 42u);
    EXPECT_TRUE(w->borderBoxSeenByPicker);

    EXPECT_EQ(w->Width(), 560);
    EXPECT_EQ(w->Height(), 376);
    EXPECT_EQ(w->Title(), "Malvoren Tool");
    EXPECT_EQ(w->PagePanel1().Value(), 0);
    EXPECT_EQ(w->Breadcrumbs().Value(), 0);
    EXPECT_FALSE(w->Chase_Wheel().Visible());
    EXPECT_FALSE(w->Mac_CheckBox().Visible());
    EXPECT_EQ(w->Breadcrumbs().Tabs,
              (std::vector<std::string>{"Files", "Resizing", "Options", "Generating"}));
    // The window opens with "Smart" chosen.
    EXPECT_TRUE(w->SmartResize_CheckBox().Value());
    EXPECT_FALSE(w->Resize_Skin_CheckBox().Value());
    EXPECT_EQ(w->ResizePreviewMode, 3);
    EXPECT_EQ(w->LastResizePreviewMode, 3);
    EXPECT_FALSE(w->Border_Color_EditField().Visible());
    // What the kit and the window's Open handlers changed.
    EXPECT_EQ(w->Recap_Editfield().VerticalAlign, 0);
    EXPECT_FALSE(w->Sarvelin1().Arrows());
    EXPECT_EQ(w->lbl_InputXML().TextColor(), RGB(0xFF, 0xFF, 0xFF));
    EXPECT_EQ(w->Input_Button().MyStyle.WidthMode, 0);
    EXPECT_EQ(w->Input_Button().Width(), 49);
}

TEST_F(MainWindowTest, OnlyTheFilesPageShowsAndTheStepBarStaysOnEveryPage) {
    w->show();
    EXPECT_TRUE(w->InputXML_EditField().Widget().isVisible());
    EXPECT_FALSE(w->Resize_Skin_CheckBox().Widget().isVisible());
    EXPECT_FALSE(w->Job_Button().Widget().isVisible());
    for (int page : {1, 2, 3, 0}) {
        w->Breadcrumbs().SetValue(page);
        EXPECT_EQ(w->PagePanel1().Value(), page);
        EXPECT_TRUE(w->Breadcrumbs().Widget().isVisible());
        EXPECT_TRUE(w->Input_Button1().Widget().isVisible());
    }
}

// A Tab stop of the Files page whose look did not follow the focus, with a pixel inside the
// band of the focus ring that its focus draws: the ring is the vertical gradient 0x67B2FA to
// 0x1479DB, so a ring pixel lies between them channel by channel.
struct FocusRingCase {
    const char* name;
    platform::Canvas& (*control)(MainWindow&);
    int x;
    int y;
};

const FocusRingCase kFocusRingCases[] = {
    // 211 × 20 check box: its 17-pixel box at (0, (20 - 17) / 2 = 1), the ring two pixels
    // wide over its frame; (1, 9) is the middle of its left band, inside the rim.
    {"KeepSkinInScale", [](MainWindow& m) -> platform::Canvas& { return m.ScaleCheckbox(); }, 1, 9},
    // 465 × 29 step bar: a two-pixel ring round the whole bar.
    {"StepBar", [](MainWindow& m) -> platform::Canvas& { return m.Breadcrumbs(); }, 1, 14},
    // 49 × 29 menu button without shadow: a three-pixel ring over the box; (1, 14) lies in
    // it, left of the centred picture.
    {"MenuButton", [](MainWindow& m) -> platform::Canvas& { return m.Input_Button1(); }, 1, 14},
};

TEST_F(MainWindowTest, EveryTabStopOfTheFilesPageShowsTheFocusRing) {
    w->Show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    for (const FocusRingCase& c : kFocusRingCases) {
        SCOPED_TRACE(c.name);
        platform::Canvas& control = c.control(*w);
        if (w->focusWidget() == &control)
            w->InputXML_EditField().SetFocus();
        ASSERT_NE(w->focusWidget(), &control);
        const platform::Color before = PixelAt(control.Render(), c.x, c.y);
        control.SetFocus();
        ASSERT_EQ(w->focusWidget(), &control);
        const platform::Color focused = PixelAt(control.Render(), c.x, c.y);
        testsupport::SaveForInspection(control.Render(), std::string("focus_ring_") + c.name, 4);
        EXPECT_NE(focused, before);
        EXPECT_GE(focused.r, 0x14);
        EXPECT_LE(focused.r, 0x67);
        EXPECT_GE(focused.g, 0x79);
        EXPECT_LE(focused.g, 0xB2);
        EXPECT_GE(focused.b, 0xDB);
        EXPECT_LE(focused.b, 0xFA);
        // Gone with the focus: the look is the unfocused one again.
        w->InputXML_EditField().SetFocus();
        EXPECT_EQ(PixelAt(control.Render(), c.x, c.y), before);
    }
}

TEST_F(MainWindowTest, InputChoiceShowsSizeAndDisplayFormat) {
    struct Case {
        int width;
        int height;
        const char* format;
    };
    const Case cases[] = {{1024, 768, "4/3"},          {1280, 800, "16/10"},
                          {1920, 1080, "16/9"},        {1280, 768, "5/3"},
                          {1366, 768, "Not Standard"}, {1280, 1024, "Not Standard"}};
    for (const auto& c : cases) {
        const std::string path =
            Skin("s" + std::to_string(c.width) + "x" + std::to_string(c.height) + ".xml", c.width,
                 c.height);
        ChooseInput(path);
        EXPECT_EQ(w->Width_input_EditField().Text(), std::to_string(c.width));
        EXPECT_EQ(w->Height_Input_EditField().Text(), std::to_string(c.height));
        EXPECT_EQ(w->Display_Format_EditField().Text(), c.format) << c.width << "x" << c.height;
        EXPECT_EQ(w->InputXML_EditField().Text(), path);
    }
    EXPECT_EQ(INI_Read_Write::Open_directory, temp.Path().string());
    EXPECT_EQ(w->Choices().inputName, "s1280x1024.xml");
    EXPECT_TRUE(w->SkinPreview().Enabled());
    EXPECT_TRUE(w->SkinResizePreview().Enabled());
    EXPECT_FALSE(w->Preview_button().Enabled());
    const platform::FileDialogSpec& open = dialogs->openRequests.front();
    EXPECT_EQ(open.title, "Select an XML Skin file");
    EXPECT_EQ(open.actionCaption, "Open");
    EXPECT_EQ(open.cancelCaption, "Cancel");
    EXPECT_EQ(open.filter, "xml");
    EXPECT_EQ(open.filterName, "XML Files");
    EXPECT_EQ(open.parent, w);
}

TEST_F(MainWindowTest, ASkinsBitmapIsFoundWhateverTheCaseOfItsName) {
    // Skins made where file names ignore case: "upper.PNG" beside "upper.xml".
    const std::string input = Skin("upper.xml", 1024, 768);
    fs::rename(temp / "upper.png", temp / "upper.PNG");
    PrepareSimple(input, "1280", "960");
    EXPECT_EQ(dialogs->openRequests.size(), 1u);  // the skin's chooser, never the bitmap's
    EXPECT_EQ(Variables::OpenedPictureFile, (temp / "upper.PNG").string());
    EXPECT_TRUE(w->SkinPreview().Enabled());

    w->Job_Button_Action();
    FinishJob();
    EXPECT_EQ(dialogs->openRequests.size(), 1u);
    // The 8 x 8 bitmap scaled by 1280 / 1024 = 1.25 both ways: 10 x 10, its type's case kept.
    const platform::PictureRead out = platform::ReadPictureFile(temp / "out" / "out.PNG");
    ASSERT_NE(out.picture, nullptr) << out.refusal;
    EXPECT_EQ(out.picture->Width(), 10);
    EXPECT_EQ(out.picture->Height(), 10);
}

TEST_F(MainWindowTest, AFileNotNamedXmlIsRefusedAndNothingChanges) {
    ChooseInput(Skin("first.xml", 1024, 768));
    w->OutputXML_EditField().SetText("/out/o.xml");
    const fs::path txt = temp.Write("skin.txt", "<skin width=\"800\" height=\"600\">\n");
    dialogs->QueueOpenFile(txt.string());
    w->OpenXML(nullptr);
    ASSERT_FALSE(dialogs->shown.empty());
    EXPECT_EQ(dialogs->shown.back(), "This isn't an XML file");
    EXPECT_EQ(w->Width_input_EditField().Text(), "1024");
    EXPECT_EQ(w->InputXML_EditField().Text(), (temp / "first.xml").string());
    EXPECT_EQ(Variables::InputXMLPath, (temp / "first.xml").string());
    EXPECT_EQ(w->OutputXML_EditField().Text(), "/out/o.xml");
    EXPECT_EQ(dialogs->openRequests.size(), 2u);  // no second dialog for a wrong name

    // "SKIN.XML" passes the name test.
    ChooseInput(Skin("SKIN.XML", 800, 600));
    EXPECT_EQ(w->Width_input_EditField().Text(), "800");
}

TEST_F(MainWindowTest, CancelEmptiesOnlyTheOutputField) {
    ChooseInput(Skin("first.xml", 1024, 768));
    w->OutputXML_EditField().SetText("/out/o.xml");
    Variables::ThreadRunning = true;
    dialogs->QueueOpenFile(std::nullopt);
    w->Input_Button_Action();
    EXPECT_EQ(w->OutputXML_EditField().Text(), "");
    EXPECT_FALSE(Variables::ThreadRunning);
    EXPECT_EQ(w->InputXML_EditField().Text(), (temp / "first.xml").string());
    EXPECT_EQ(w->Width_input_EditField().Text(), "1024");
    EXPECT_EQ(w->Display_Format_EditField().Text(), "4/3");
}

// access() answers for the real user, which root is not for a file only others may write: the
// test runs its check as "nobody" while it keeps root's effective rights to restore itself.
class RealUserNobody {
public:
    RealUserNobody() {
        if (::getuid() == 0)
            m_switched = ::setreuid(65534, 0) == 0;
    }
    ~RealUserNobody() {
        if (m_switched)
            (void)::setreuid(0, 0);
    }

private:
    bool m_switched = false;
};

TEST_F(MainWindowTest, AFileThatIsNotWritableGetsTheMessageThenTheDialogAgain) {
    const std::string locked = Skin("locked.xml", 1024, 768);
    const std::string open = Skin("open.xml", 1280, 800);
    ::chmod(locked.c_str(), 0444);
    ::chmod(open.c_str(), 0666);
    RealUserNobody nobody;
    if (::access(locked.c_str(), W_OK) == 0)
        GTEST_SKIP() << "every file is writable for this user";
    dialogs->QueueOpenFile(locked);
    dialogs->QueueOpenFile(open);
    w->Input_Button_Action();
    ASSERT_EQ(dialogs->openRequests.size(), 2u);
    EXPECT_EQ(std::count(dialogs->shown.begin(), dialogs->shown.end(),
                         "This file isn't Writeable.\nPlease open another file."),
              1);
    EXPECT_EQ(w->InputXML_EditField().Text(), open);
}

// A typed skin that is not writable, pressed on: the message, the open dialog again, and after
// its Cancel a word at the input that no job was started (the press did nothing else).
TEST_F(MainWindowTest, ATypedSkinNotWritableThenCancelSaysNoJobStarted) {
    const std::string locked = Skin("locked.xml", 1024, 768);
    ::chmod(locked.c_str(), 0444);
    RealUserNobody nobody;
    if (::access(locked.c_str(), W_OK) == 0)
        GTEST_SKIP() << "every file is writable for this user";
    w->InputXML_EditField().SetText(locked);
    w->OutputXML_EditField().SetText((temp / "out" / "out.xml").string());
    w->Width_Output_EditField().SetText("1280");
    w->Height_Output_EditField().SetText("960");
    w->Job_Button_Action();
    FinishJob();
    EXPECT_EQ(dialogs->openRequests.size(), 1u);  // cancelled: nothing queued
    EXPECT_EQ(std::count(dialogs->shown.begin(), dialogs->shown.end(),
                         "This file isn't Writeable.\nPlease open another file."),
              1);
    ASSERT_EQ(w->bubbles.size(), 1u);
    EXPECT_EQ(w->bubbles[0].text, "This file isn't Writeable.\nNo job was started.");
    EXPECT_EQ(w->bubbles[0].control, &w->Input_Button());
    EXPECT_FALSE(fs::exists(temp / "out" / "out.xml"));
    EXPECT_FALSE(w->Chase_Wheel().Visible());
}

TEST_F(MainWindowTest, TheOutputDialogProposesANameAndStartsInTheParentFolder) {
    struct Case {
        const char* input;
        const char* width;
        const char* outputField;
        const char* folder;
        const char* suggested;
    };
    const std::string dir = temp.Path().string();
    const Case cases[] = {
        {"Skin.xml", "1280", "", "", "Skin-1280x800.xml"},
        {"Skin 1024x768.xml", "1280", "", "", "Skin 1280x800.xml"},
        {"Skin.xml", "0", "", "", "Skin_resized.xml"},
        {"Skin.xml", "1280", "/o/Skin.xml.d/Skin_resized.xml", "/o/Skin.xml.d",
         "Skin-1280x800.xml"},
        {"Skin.xml", "1280", "/o/MyName.xml", "/o", "MyName.xml"},
    };
    w->ScaleCheckbox().SetValue(false);
    for (const auto& c : cases) {
        ChooseInput(Skin(c.input, 1024, 768));
        w->Width_Output_EditField().SetText(c.width);
        w->Height_Output_EditField().SetText("800");
        w->OutputXML_EditField().SetText(c.outputField);
        INI_Read_Write::Save_directory.clear();
        dialogs->QueueSaveFile(std::nullopt);
        w->Output_Button_Action();
        const auto& request = dialogs->saveRequests.back();
        EXPECT_EQ(request.suggestedName, c.suggested) << c.input << " " << c.outputField;
        EXPECT_EQ(request.initialFolder, *c.folder ? std::string(c.folder) : dir);
        EXPECT_EQ(request.title, "Select a FileName for the XML output");
        EXPECT_EQ(request.actionCaption, "Save");
        EXPECT_EQ(w->OutputXML_EditField().Text(), c.outputField);  // cancelled: unchanged
    }
    dialogs->QueueSaveFile("/o/Skin.xml.d/Out.xml");
    w->Output_Button_Action();
    EXPECT_EQ(w->OutputXML_EditField().Text(), "/o/Skin.xml.d/Out.xml");
    EXPECT_EQ(INI_Read_Write::Save_directory, "/o/Skin.xml.d/");
}

TEST_F(MainWindowTest, OutputSizesFollowTheRules) {
    ChooseInput(Skin("Skin.xml", 1024, 768));
    w->Width_Output_EditField().SetText("1280");
    EXPECT_EQ(w->Height_Output_EditField().Text(), "960");
    EXPECT_EQ(w->Choices().outWidth, 1280);
    EXPECT_EQ(w->Choices().outHeight, 960);
    w->Width_Output_EditField().SetText("1366");  // 1024.5
    EXPECT_EQ(w->Height_Output_EditField().Text(), "1025");
    w->Width_Output_EditField().SetText("1280px");
    EXPECT_EQ(w->Choices().outWidth, 1280);
    EXPECT_EQ(w->Height_Output_EditField().Text(), "960");
    w->Width_Output_EditField().SetText("0");
    EXPECT_EQ(w->Height_Output_EditField().Text(), "960");
    EXPECT_EQ(w->Choices().outWidth, 0);

    // Unticked: the height field is free and the width leaves it alone.
    w->ScaleCheckbox().SetValue(false);
    EXPECT_TRUE(w->Height_Output_EditField().Enabled());
    w->Width_Output_EditField().SetText("2000");
    EXPECT_EQ(w->Height_Output_EditField().Text(), "960");
    w->Height_Output_EditField().SetText("700");
    EXPECT_EQ(w->Choices().outWidth, 2000);
    EXPECT_EQ(w->Choices().outHeight, 700);
    // A new skin keeps the output height when the box is unticked.
    ChooseInput(Skin("Skin2.xml", 800, 600));
    EXPECT_EQ(w->Height_Output_EditField().Text(), "700");
    // Ticking follows at once: 1600 × 600 / 800.
    w->Width_Output_EditField().SetText("1600");
    w->ScaleCheckbox().SetValue(true);
    EXPECT_EQ(w->Height_Output_EditField().Text(), "1200");
    EXPECT_FALSE(w->Height_Output_EditField().Enabled());
}

TEST_F(MainWindowTest, TheCrossFillsOneSizeFromTheOther) {
    w->show();
    ChooseInput(Skin("Tall.xml", 600, 1024));
    w->Width_Output_EditField().SetText("0");
    w->Height_Output_EditField().SetText("1001");
    testsupport::Click(w->StaticText4(), QPoint(5, 5));
    // 1001 / 1024 × 600 = 586.5 gives 587, then the box brings the height back in scale:
    // 587 × 1024 / 600 = 1001.8 gives 1002.
    EXPECT_EQ(w->Width_Output_EditField().Text(), "587");
    EXPECT_EQ(w->Height_Output_EditField().Text(), "1002");
    EXPECT_EQ(w->Choices().outWidth, 587);
    EXPECT_EQ(w->Choices().outHeight, 1002);

    w->ScaleCheckbox().SetValue(false);
    w->Width_Output_EditField().SetText("1200");
    testsupport::Click(w->StaticText4(), QPoint(5, 5));  // 1200 × 1024 / 600
    EXPECT_EQ(w->Height_Output_EditField().Text(), "2048");

    Enter(w->StaticText4());
    EXPECT_EQ(w->StaticText4().TextColor(), RGB(0, 0, 0xFF));
    Leave(w->StaticText4());
    EXPECT_EQ(w->StaticText4().TextColor(), RGB(0xFF, 0xFF, 0xFF));
}

TEST_F(MainWindowTest, NoSkinReadYetWritesNothingIntoTheOtherField) {
    w->ScaleCheckbox().SetValue(false);
    w->ScaleCheckbox().SetValue(true);
    w->Width_Output_EditField().SetText("1280");
    EXPECT_EQ(w->Height_Output_EditField().Text(), "");
    w->Width_Output_EditField().SetText("0");
    w->Height_Output_EditField().SetText("800");
    w->StaticText4_MouseDown(1, 1);
    EXPECT_EQ(w->Width_Output_EditField().Text(), "0");
}

TEST_F(MainWindowTest, MethodBoxesExcludeEachOther) {
    UI_Checkbox& simple = w->Resize_Skin_CheckBox();
    UI_Checkbox& border = w->Border_Checkbox();
    UI_Checkbox& browser = w->Browser_Resize_CheckBox();
    UI_Checkbox& smart = w->SmartResize_CheckBox();
    UI_Checkbox& day = w->Outdoor_Checkbox();
    day.SetValue(true);

    border.SetValue(true);
    EXPECT_FALSE(smart.Value());
    EXPECT_TRUE(w->Border_Color_EditField().Visible());
    EXPECT_FALSE(day.Enabled());
    EXPECT_TRUE(day.Value());
    EXPECT_EQ(w->ResizePreviewMode, 1);

    browser.SetValue(true);
    EXPECT_FALSE(border.Value());
    EXPECT_FALSE(w->Border_Color_EditField().Visible());
    EXPECT_FALSE(day.Enabled());
    EXPECT_EQ(w->ResizePreviewMode, 2);

    simple.SetValue(true);
    EXPECT_FALSE(browser.Value());
    EXPECT_TRUE(day.Enabled());
    EXPECT_TRUE(day.Value());
    EXPECT_EQ(w->ResizePreviewMode, 0);

    // The picker follows its box while its page is hidden too (its own flag).
    border.SetValue(true);
    EXPECT_EQ(w->PagePanel1().Value(), 0);
    EXPECT_TRUE(w->Border_Color_EditField().Visible());

    smart.SetValue(true);
    EXPECT_FALSE(border.Value());
    EXPECT_FALSE(w->Border_Color_EditField().Visible());
    EXPECT_TRUE(day.Enabled());
    // Unticking the ticked box leaves none ticked and the preview on its method.
    smart.SetValue(false);
    EXPECT_FALSE(simple.Value() || border.Value() || browser.Value() || smart.Value());
    EXPECT_EQ(w->ResizePreviewMode, 3);
    EXPECT_EQ(w->LastResizePreviewMode, 3);
    EXPECT_TRUE(day.Enabled());
}

TEST_F(MainWindowTest, HoveringABoxPreviewsItsMethod) {
    w->Resize_Skin_CheckBox().SetValue(true);
    Enter(w->Border_Checkbox());
    EXPECT_EQ(w->ResizePreviewMode, 1);
    EXPECT_EQ(w->LastResizePreviewMode, 0);
    Leave(w->Border_Checkbox());
    EXPECT_EQ(w->ResizePreviewMode, 0);

    // A click while over the box: leaving keeps the clicked method.
    Enter(w->Border_Checkbox());
    w->Border_Checkbox().SetValue(true);
    Leave(w->Border_Checkbox());
    EXPECT_EQ(w->ResizePreviewMode, 1);
    EXPECT_TRUE(w->Border_Color_EditField().Visible());

    Enter(w->SmartResize_CheckBox());
    EXPECT_EQ(w->ResizePreviewMode, 3);
    Leave(w->SmartResize_CheckBox());
    Enter(w->Browser_Resize_CheckBox());
    EXPECT_EQ(w->ResizePreviewMode, 2);
    Leave(w->Browser_Resize_CheckBox());
    EXPECT_EQ(w->ResizePreviewMode, 1);
    EXPECT_TRUE(w->Border_Checkbox().Value());  // hovering never ticks
}

TEST_F(MainWindowTest, TheBorderColourIsReadWhenThePickerLosesTheFocus) {
    w->Border_Checkbox().SetValue(true);
    w->Breadcrumbs().SetValue(1);
    w->Show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    UI_ColorPicker& picker = w->Border_Color_EditField();
    picker.SetFocus();
    ASSERT_TRUE(picker.HasFocus());
    picker.SetText("#00ff80");
    EXPECT_EQ(w->Choices().borderColor, RGB(0, 0, 0));  // not before the focus moves
    w->SkinResizePreview().SetFocus();
    w->Border_Checkbox().SetFocus();
    ASSERT_FALSE(picker.HasFocus());
    EXPECT_EQ(picker.Text(), "00FF80");
    EXPECT_EQ(w->Choices().borderColor, RGB(0x00, 0xFF, 0x80));
    EXPECT_EQ(picker.myColor(), RGB(0x00, 0xFF, 0x80));

    w->Border_Color_EditField_ColorChange(RGB(0xFF, 0x80, 0x00));
    EXPECT_EQ(w->Choices().borderColor, RGB(0xFF, 0x80, 0x00));
}

// The kit translates nothing: the border colour's chooser asks the window for its prompt, in
// the language in force when it opens.
TEST_F(MainWindowTest, TheBorderColourChooserAsksInTheLanguageInForce) {
    w->Border_Checkbox().SetValue(true);
    w->Breadcrumbs().SetValue(1);
    w->Show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    Language::LangList = std::map<std::string, std::string>{{"Select a Color", "Couleur"}};
    UI_ColorPicker& picker = w->Border_Color_EditField();
    picker.SetFocus();
    ASSERT_TRUE(picker.HasFocus());
    QTest::keyClick(&picker, Qt::Key_Return);  // nothing queued: the chooser is cancelled
    EXPECT_EQ(dialogs->colorPrompts, std::vector<std::string>{"Couleur"});
}

TEST_F(MainWindowTest, TheRecapIsBuiltOnArrivalAndThePageSwitchesOnce) {
    w->InputXML_EditField().SetText("/skins/Skin.xml");
    w->Width_input_EditField().SetText("1280");
    w->Height_Input_EditField().SetText("800");
    w->OutputXML_EditField().SetText("/out/Skin-1440x900.xml");
    w->ScaleCheckbox().SetValue(false);
    w->Width_Output_EditField().SetText("1440");
    w->Height_Output_EditField().SetText("900");
    w->log.clear();
    w->Breadcrumbs().SetValue(3);
    w->Breadcrumbs().SetValue(3);
    EXPECT_EQ(w->Count("PagePanel1_Change"), 1);
    EXPECT_EQ(w->Count("Breadcrumbs_Action"), 2);
    EXPECT_EQ(w->PagePanel1().Value(), 3);
    // The recap is the rule's text for the fields as they stand ("Smart" is ticked at opening).
    mainwindow::RecapFields fields;
    fields.inputXml = "/skins/Skin.xml";
    fields.inWidth = "1280";
    fields.inHeight = "800";
    fields.outputXml = "/out/Skin-1440x900.xml";
    fields.outWidth = "1440";
    fields.outHeight = "900";
    fields.method = mainwindow::Method::Smart;
    EXPECT_EQ(w->Recap_Editfield().Text(), mainwindow::RecapText(fields, Language::Lng, "\n"));

    // A page change that does not come from the step bar brings the step bar along.
    w->PagePanel1().SetValue(1);
    EXPECT_EQ(w->Breadcrumbs().Value(), 1);
    // Leaving page 3 keeps the last recap; a new arrival rebuilds it from the controls.
    w->Width_Output_EditField().SetText("1920");
    w->Height_Output_EditField().SetText("1080");
    w->Border_Checkbox().SetValue(true);
    w->Border_Color_EditField().SetText("FF8000");
    EXPECT_NE(w->Recap_Editfield().Text().find("1440 x 900"), std::string::npos);
    w->Breadcrumbs().SetValue(3);
    const std::string recap = w->Recap_Editfield().Text();
    EXPECT_EQ(recap.find("Aspect ratio"), std::string::npos);
    EXPECT_NE(recap.find("Resizing: \"Add borders Color= #FF8000\"\n"), std::string::npos);
}

TEST_F(MainWindowTest, TheRecapScrollRangeComesFromTheLabel) {
    w->Breadcrumbs().SetValue(3);
    w->Recap_Editfield().Render();
    EXPECT_EQ(w->Sarvelin1().Maximum(), 0);  // a short recap fits

    std::string lines;
    for (int i = 0; i < 40; ++i)
        lines += "line " + std::to_string(i) + "\n";
    w->Recap_Editfield().SetText(lines);
    w->Recap_Editfield().Render();
    // The label's own measure: the wrapped height plus the ascent beyond 222 pixels, in
    // steps of 5.
    platform::PicturePtr probe = platform::Picture::New(10, 10);
    platform::Graphics& g = probe->Graphics();
    g.TextFont = "System";
    const int steps = std::max(0, (g.StringHeight(lines, 486) + g.TextAscent() - 222) / 5);
    ASSERT_GT(steps, 0);
    EXPECT_EQ(w->Sarvelin1().Maximum(), steps);
    w->Sarvelin1().SetValue(4);
    EXPECT_EQ(w->Recap_Editfield().ScrollPosition(), 4);
}

// The first recap of a window opens at its top, short or long: the scroll bar has not painted
// yet, and what it reads before then must not scroll the recap.
TEST_F(MainWindowTest, TheFirstRecapOpensAtItsTop) {
    struct Case {
        const char* name;
        int folders;
    };
    // clang-format off
    const Case cases[] = {
        {"ShortRecapFits",          1},
        // 60 folders of 16 characters wrap the output line over several lines of 486 pixels.
        {"LongOutputPathScrolls",  60},
    };
    // clang-format on
    for (const Case& c : cases) {
        Build();  // a new window each time: its bar has never painted
        std::string path;
        for (int i = 0; i < c.folders; ++i)
            path += "/skin folder " + std::to_string(1000 + i);
        w->InputXML_EditField().SetText("/skins/Skin.xml");
        w->OutputXML_EditField().SetText(path + "/out.xml");
        w->Breadcrumbs().SetValue(3);
        w->Recap_Editfield().Render();
        if (c.folders > 1) {
            EXPECT_GT(w->Sarvelin1().Maximum(), 0) << c.name;
        }
        EXPECT_EQ(w->Recap_Editfield().ScrollPosition(), 0) << c.name;
        EXPECT_EQ(w->Sarvelin1().Value(), 0) << c.name;
    }
}

// A recap rebuilt shorter while it was scrolled to its end: the bar's value is brought into
// the new range and the label follows it, so the text is not left scrolled past its end, and
// the knob stays within the track (222 pixels, no arrows).
TEST_F(MainWindowTest, AShorterRecapKeepsTheScrollWithinItsRange) {
    w->Breadcrumbs().SetValue(3);
    const auto text = [](int n) {
        std::string lines;
        for (int i = 0; i < n; ++i)
            lines += "line " + std::to_string(i) + "\n";
        return lines;
    };
    struct Case {
        const char* name;
        int longer, shorter;
    };
    // clang-format off
    const Case cases[] = {
        {"StillScrolls", 60, 24},
        {"NowFits",      60, 3},
    };
    // clang-format on
    for (const Case& c : cases) {
        w->Recap_Editfield().SetText(text(c.longer));
        w->Recap_Editfield().Render();
        const int longSteps = w->Sarvelin1().Maximum();
        ASSERT_GT(longSteps, 10) << c.name;
        w->Sarvelin1().SetValue(longSteps);
        ASSERT_EQ(w->Recap_Editfield().ScrollPosition(), longSteps) << c.name;

        w->Recap_Editfield().SetText(text(c.shorter));
        w->Recap_Editfield().Render();
        const int steps = w->Sarvelin1().Maximum();
        EXPECT_LT(steps, longSteps) << c.name;
        EXPECT_EQ(w->Sarvelin1().Value(), steps) << c.name;
        EXPECT_EQ(w->Recap_Editfield().ScrollPosition(), steps) << c.name;
        w->Sarvelin1().Render();
        const double knob = w->Sarvelin1().KnobPosition();
        const platform::Picture* picture = w->Sarvelin1().KnobPicture();
        const int length = picture ? picture->Height() : 0;
        EXPECT_GE(knob, 0) << c.name;
        EXPECT_LE(knob + length, 222) << c.name;
        w->Sarvelin1().SetValue(0);
    }
}

TEST_F(MainWindowTest, TheBubblePointsAtTheControlAndAPageSwitchDropsIt) {
    w->show();
    w->ShowToolTip("Too small", w->Height_Output_EditField(), 0);
    ASSERT_TRUE(w->mTooltip);
    // Tip at the centre of the field on the screen: (100 + 228 + 65 \ 2, 50 + 285 + 31 \ 2).
    const UI_Tooltip& bubble = *w->mTooltip;
    EXPECT_EQ(bubble.Left() + bubble.Width() / 2, 360);
    EXPECT_EQ(bubble.Top() + bubble.Height(), 350);
    w->Breadcrumbs().SetValue(1);
    EXPECT_FALSE(w->mTooltip);

    // A caller pointing at another page sets the page first: its bubble stays.
    w->Breadcrumbs().SetValue(0);
    w->ShowToolTip("Here", w->Width_Output_EditField(), 0);
    EXPECT_TRUE(w->mTooltip);
}

// A skin bitmap of 1280 × 800 whose rows 0 to 599 are red and 600 to 799 blue, above a grey
// sprite area, taken for the previews as a read of the skin takes it.
void SetUpSkin(MainWindow& w, std::int32_t outWidth, std::int32_t outHeight) {
    auto bitmap = platform::Picture::New(1280, 1000);
    platform::Graphics& g = bitmap->Graphics();
    g.ForeColor = RGB(0xFF, 0, 0);
    g.FillRect(0, 0, 1280, 600);
    g.ForeColor = RGB(0, 0, 0xFF);
    g.FillRect(0, 600, 1280, 200);
    g.ForeColor = RGB(0x80, 0x80, 0x80);
    g.FillRect(0, 800, 1280, 200);
    Variables::BMP_picture = std::move(bitmap);
    Variables::inWidth = 1280;
    Variables::inHeight = 800;
    // The output size the user has typed.
    mainwindowlink::Choices().outWidth = outWidth;
    mainwindowlink::Choices().outHeight = outHeight;
    w.TakeSkinForPreviews();
}

constexpr platform::Color kRed = RGB(0xFF, 0, 0);
constexpr platform::Color kBlue = RGB(0, 0, 0xFF);

TEST_F(MainWindowTest, TheBrowserPreviewRepeatsABandBelowTheSkin) {
    SetUpSkin(*w, 1280, 1024);
    w->ResizePreviewMode = 2;
    const platform::Picture& p = w->SkinResizePreview().Render();
    ASSERT_EQ(p.Width(), 213);
    ASSERT_EQ(p.Height(), 253);
    // Before sketch 145 × 91 at (33, 0): red at its top, blue near its bottom (row 85 of 91 is
    // skin row 747).
    EXPECT_EQ(PixelAt(p, 40, 5), kRed);
    EXPECT_EQ(PixelAt(p, 40, 85), kBlue);
    // The sketch A, 145 × 116 at (34, 137): the skin's 91 rows, then bands of rows 76 to 80
    // (blue) down to its bottom, where a white new picture would show without them.
    EXPECT_EQ(PixelAt(p, 40, 137 + 5), kRed);
    EXPECT_EQ(PixelAt(p, 40, 137 + 100), kBlue);
    EXPECT_EQ(PixelAt(p, 34, 252), kBlue);
    EXPECT_EQ(PixelAt(p, 178, 252), kBlue);
    EXPECT_NE(PixelAt(p, 33, 252), kBlue);
    EXPECT_NE(PixelAt(p, 179, 252), kBlue);
}

TEST_F(MainWindowTest, TheSimplePreviewStretchesTheSkin) {
    SetUpSkin(*w, 1280, 1024);
    w->ResizePreviewMode = 0;
    const platform::Picture& p = w->SkinResizePreview().Render();
    // 145 × 116 at (34, 137): the skin's top red, its bottom blue.
    EXPECT_EQ(PixelAt(p, 34, 138), kRed);
    EXPECT_EQ(PixelAt(p, 178, 252), kBlue);
    EXPECT_NE(PixelAt(p, 33, 200), kRed);
    EXPECT_NE(PixelAt(p, 179, 200), kRed);
}

TEST_F(MainWindowTest, ASmallerButTallerOutputCoversTheBeforeSketch) {
    SetUpSkin(*w, 800, 1000);
    w->ResizePreviewMode = 0;
    const platform::Picture& p = w->SkinResizePreview().Render();
    // Before 186 × 116 at (13, 0); after 116 × 145 at (48, 108): the after sketch's red top
    // covers the before sketch's blue rows 108 to 115 between x 48 and 163.
    EXPECT_EQ(PixelAt(p, 20, 110), kBlue);
    EXPECT_EQ(PixelAt(p, 100, 110), kRed);
    EXPECT_EQ(PixelAt(p, 100, 252), kBlue);
}

TEST_F(MainWindowTest, WithoutOutputSizeThePreviewAsksForOne) {
    SetUpSkin(*w, 0, 0);
    const platform::Picture& p = w->SkinResizePreview().Render();
    // The hint in white from x 0 around its baseline at 189; no white above it below the
    // before sketch (116 rows).
    const auto whiteIn = [&p](int top, int bottom) {
        for (int y = top; y < bottom; ++y)
            for (int x = 0; x < p.Width(); ++x)
                if (PixelAt(p, x, y) == RGB(0xFF, 0xFF, 0xFF))
                    return true;
        return false;
    };
    EXPECT_TRUE(whiteIn(175, 195));
    EXPECT_FALSE(whiteIn(120, 170));

    // No bitmap: the background alone, no hint.
    Variables::BMP_picture.reset();
    w->TakeSkinForPreviews();
    const platform::Picture& empty = w->SkinResizePreview().Render();
    for (int y = 175; y < 195; ++y)
        for (int x = 0; x < 213; ++x)
            ASSERT_NE(PixelAt(empty, x, y), RGB(0xFF, 0xFF, 0xFF));
}

TEST_F(MainWindowTest, ASkinOfZeroSizeNeverFailsAPreview) {
    SetUpSkin(*w, 1280, 1024);
    Variables::inWidth = 0;
    w->TakeSkinForPreviews();
    w->SkinPreview().SetEnabled(true);
    EXPECT_NO_THROW(w->SkinResizePreview().Render());
    EXPECT_NO_THROW(w->SkinPreview().Render());
}

TEST_F(MainWindowTest, TheInputPreviewDrawsOnlyOnceEnabled) {
    SetUpSkin(*w, 1280, 1024);
    const platform::Picture& off = w->SkinPreview().Render();
    EXPECT_NE(PixelAt(off, 5, 5), kRed);
    w->SkinPreview().SetEnabled(true);
    // 179 × 111 at (0, 0).
    const platform::Picture& on = w->SkinPreview().Render();
    EXPECT_EQ(PixelAt(on, 5, 5), kRed);
    EXPECT_EQ(PixelAt(on, 175, 108), kBlue);
    EXPECT_NE(PixelAt(on, 100, 113), kBlue);
}

TEST_F(MainWindowTest, ThePreviewsKeepTheSkinReadWhateverPictureAndSizesAJobLeaves) {
    SetUpSkin(*w, 1280, 1024);
    w->SkinPreview().SetEnabled(true);
    // A job's own picture, green all over, where the skin's bitmap was, and its output's size
    // as the input's, as a "Smart" job leaves them.
    auto jobPicture = platform::Picture::New(2560, 2000);
    jobPicture->Graphics().ForeColor = RGB(0, 0xFF, 0);
    jobPicture->Graphics().FillRect(0, 0, 2560, 2000);
    Variables::BMP_picture = std::move(jobPicture);
    Variables::inWidth = 1280 * 4;
    Variables::inHeight = 800 * 4;
    // Still the skin: 179 × 111 at (0, 0), red at its top, blue at its bottom; the resize
    // preview's before sketch 145 × 91 at (33, 0) likewise.
    const platform::Picture& input = w->SkinPreview().Render();
    EXPECT_EQ(PixelAt(input, 5, 5), kRed);
    EXPECT_EQ(PixelAt(input, 175, 108), kBlue);
    const platform::Picture& resize = w->SkinResizePreview().Render();
    EXPECT_EQ(PixelAt(resize, 40, 5), kRed);
    EXPECT_EQ(PixelAt(resize, 40, 85), kBlue);
}

TEST_F(MainWindowTest, APreviewDrawnLaterShowsTheSkinAsItWasTaken) {
    // A job's own read of its skin leaves the copy to the first paint; the job then draws on
    // the very bitmap and changes the sizes of its state before anything is painted.
    SetUpSkin(*w, 1280, 1024);
    w->TakeSkinForPreviewsWhenDrawn();
    w->SkinPreview().SetEnabled(true);
    platform::Graphics& g = Variables::BMP_picture->Graphics();
    g.ForeColor = RGB(0, 0xFF, 0);
    g.FillRect(0, 0, 1280, 1000);
    Variables::inWidth = 640;
    Variables::inHeight = 400;
    // As taken: 179 × 111 at (0, 0), red at its top, blue at its bottom.
    const platform::Picture& input = w->SkinPreview().Render();
    EXPECT_EQ(PixelAt(input, 5, 5), kRed);
    EXPECT_EQ(PixelAt(input, 175, 108), kBlue);
    EXPECT_EQ(w->PreviewSkin().skinWidth, 1280);
}

const char* const kStoredCaptions[][2] = {
    {"StaticText1", "Input Size"},
    {"StaticText5", "Display Format:"},
    {"lbl_OutputXML", "Output XML"},
    {"StaticText3", "Output Size"},
    {"Resize_Skin_CheckBox", "Simple Resize"},
    {"Browser_Resize_CheckBox", "Browser Resize"},
    {"Border_Checkbox", "Add borders"},
    {"Outdoor_Checkbox", "Make day skin (bright colors)"},
    {"Browser_Options_CheckBox", "Browser Options"},
    {"Options_CheckBox", "More Options"},
    {"Options_PushButton", "Options"},
    {"Preview_button", "Preview Skin"},
    {"UseResizedPicture_CheckBox", "Use pre-resized picture"},
    {"SmartResize_CheckBox", "Smart Resize"},
    {"ScaleCheckbox", "Keep Skin in scale"},
};

std::string CaptionOf(const MainWindow& w, const std::string& name) {
    platform::Control* c = w.FindControl(name);
    if (auto* label = dynamic_cast<platform::Label*>(c))
        return label->Caption();
    if (auto* kitLabel = dynamic_cast<UI_Label*>(c))
        return kitLabel->Caption();
    if (auto* box = dynamic_cast<UI_Checkbox*>(c))
        return box->Caption;
    if (auto* button = dynamic_cast<UI_Button*>(c))
        return button->Caption();
    return "<no control " + name + ">";
}

TEST_F(MainWindowTest, EnglishInAnyCaseKeepsTheStoredCaptions) {
    delete w;
    INI_Read_Write::Lang = "english";
    Build();
    for (const auto& [name, caption] : kStoredCaptions)
        EXPECT_EQ(CaptionOf(*w, name), caption) << name;
}

TEST_F(MainWindowTest, ALanguageTranslatesFifteenCaptions) {
    delete w;
    WriteTestishLanguage({"Input Size", "Display Format:", "Output XML", "Output Size",
                          "Simple Resize", "Resize", "Add borders", "Outdoor Compliant",
                          "Browser Options", "More Options", "Options", "Preview Skin",
                          "Use Pre-resized picture", "Smart Resize", "Keep Skin in scale",
                          "Input XML", "Do the Job", "Browser", "Files"});
    INI_Read_Write::Lang = "Testish";
    Build();
    for (const auto& row : kStoredCaptions) {
        const std::string name = row[0];
        std::string expected;
        if (name == "Browser_Resize_CheckBox")
            expected = "T-Resize Browser";
        else if (name == "Outdoor_Checkbox")
            expected = "T-Outdoor Compliant";
        else if (name == "UseResizedPicture_CheckBox")
            expected = "T-Use Pre-resized picture";
        else
            expected = "T-" + std::string(row[1]);
        EXPECT_EQ(CaptionOf(*w, name), expected) << name;
    }
    EXPECT_EQ(w->lbl_InputXML().Caption(), "Input XML");
    EXPECT_EQ(w->Job_Button().Caption(), "Do the Job");
    EXPECT_EQ(w->Browser_PushButton().Caption(), "Browser");
    EXPECT_EQ(w->StaticText4().Caption(), "x");
    EXPECT_EQ(w->Resize_Skin_CheckBox().HelpTag(), "Resize the XML file.");
    EXPECT_EQ(w->Breadcrumbs().Tabs.front(), "T-Files");

    // Back to English, forced: the three boxes whose keys differ from their stored captions
    // show the key texts.
    INI_Read_Write::Lang = "English";
    Language::ReadLanguage();
    w->CreateTabCanvas(true);
    w->SetLanguage(true);
    EXPECT_EQ(w->Browser_Resize_CheckBox().Caption, "Resize Browser");
    EXPECT_EQ(w->Outdoor_Checkbox().Caption, "Outdoor Compliant");
    EXPECT_EQ(w->UseResizedPicture_CheckBox().Caption, "Use Pre-resized picture");
    EXPECT_EQ(w->StaticText1().Caption(), "Input Size");
    EXPECT_EQ(w->Breadcrumbs().Tabs,
              (std::vector<std::string>{"Files", "Resizing", "Options", "Generating"}));
}

// A language chosen in the settings while the window is on the screen: the captions that the
// controls only store (check boxes, buttons, the step bar) are shown at the loop's next turn,
// not whenever something else repaints them.
TEST_F(MainWindowTest, ALanguageChangeShowsTheNewCaptionsAtOnce) {
    w->Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    struct Shown {
        const char* name;
        platform::Canvas* control;
        QImage before;
    };
    const auto change = [&](int page, const std::string& language, std::vector<Shown> shown) {
        w->Breadcrumbs().SetValue(page);
        QApplication::processEvents();
        for (Shown& s : shown) {
            ASSERT_NE(s.control->LastPaint(), nullptr) << s.name;
            s.before = s.control->LastPaint()->Image();
        }
        // What the settings dialog does after the user chose another language.
        INI_Read_Write::Lang = language;
        Language::ReadLanguage();
        w->CreateTabCanvas(true);
        w->SetLanguage(true);
        QApplication::processEvents();
        for (const Shown& s : shown)
            EXPECT_NE(s.control->LastPaint()->Image(), s.before)
                << s.name << " not repainted in " << language;
    };
    WriteTestishLanguage({"Files", "Resizing", "Options", "Generating", "Simple Resize",
                          "Smart Resize", "Preview Skin"});
    change(1, "Testish",
           {{"step bar", &w->Breadcrumbs(), {}},
            {"Resize_Skin_CheckBox", &w->Resize_Skin_CheckBox(), {}},
            {"SmartResize_CheckBox", &w->SmartResize_CheckBox(), {}}});
    // On the last page the Preview button is also fitted at once, its right edge kept.
    w->Breadcrumbs().SetValue(3);
    const int previewRight = w->Preview_button().Left() + w->Preview_button().Width();
    change(3, "English",
           {{"step bar", &w->Breadcrumbs(), {}}, {"Preview_button", &w->Preview_button(), {}}});
    EXPECT_EQ(w->Preview_button().Caption(), "Preview Skin");
    EXPECT_EQ(w->Preview_button().Left() + w->Preview_button().Width(), previewRight);
}

// Tab goes through each page in the stored TabIndex order, then to the step bar (21) and the
// menu button (22) beside the pages, and round again. Disabled controls are passed over: the
// input size fields, the height while the scale is kept, the buttons whose boxes are unticked.
TEST_F(MainWindowTest, EveryPagesTabChainFollowsTheStoredTabIndex) {
    w->Show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    struct Page {
        int page;
        std::vector<std::string> chain;
    };
    const Page pages[] = {
        {0,
         {"Input_Button", "InputXML_EditField", "Output_Button", "OutputXML_EditField",
          "ScaleCheckbox", "Width_Output_EditField", "Breadcrumbs", "Input_Button1",
          "Input_Button"}},
        {1,
         {"Resize_Skin_CheckBox", "Browser_Resize_CheckBox", "Border_Checkbox",
          "SmartResize_CheckBox", "Breadcrumbs", "Input_Button1", "Resize_Skin_CheckBox"}},
        {2,
         {"Outdoor_Checkbox", "Options_CheckBox", "Browser_Options_CheckBox",
          "UseResizedPicture_CheckBox", "Breadcrumbs", "Input_Button1", "Outdoor_Checkbox"}},
        {3, {"Job_Button", "Sarvelin1", "Breadcrumbs", "Input_Button1", "Job_Button"}},
    };
    for (const Page& p : pages) {
        w->Breadcrumbs().SetValue(p.page);
        w->FindControl(p.chain.front())->SetFocus();
        std::vector<std::string> chain;
        for (std::size_t i = 0; i < p.chain.size(); ++i) {
            const platform::Control* focus = w->Focus();
            chain.push_back(focus ? focus->Name() : "none");
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        }
        EXPECT_EQ(chain, p.chain) << "page " << p.page;
    }
    // With the scale free the height joins the chain after the width.
    w->Breadcrumbs().SetValue(0);
    w->ScaleCheckbox().SetValue(false);
    w->Width_Output_EditField().SetFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(w->Focus(), &w->Height_Output_EditField());
}

// The Files page's stops whose drawing shows the focus: a push button takes its pointer-over
// fill, a text field its ring. (The check box, the step bar and the menu button never show
// it: their drawing does not depend on the focus.)
TEST_F(MainWindowTest, TheFilesPagesButtonsAndFieldsShowTheFocus) {
    w->Show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    platform::Canvas* const shows[] = {&w->Input_Button(), &w->InputXML_EditField(),
                                       &w->Output_Button(), &w->OutputXML_EditField(),
                                       &w->Width_Output_EditField()};
    for (platform::Canvas* c : shows) {
        w->ScaleCheckbox().SetFocus();
        c->Refresh(false);
        const QImage without = c->Render().Image();
        c->SetFocus();
        ASSERT_EQ(w->Focus(), c) << c->Name();
        const QImage with = c->Render().Image();
        EXPECT_NE(with, without) << c->Name() << " looks the same with the focus";
    }
}

// The display format of a skin that fits no standard reads whole in its 81-pixel field.
TEST_F(MainWindowTest, NotStandardReadsWholeInTheDisplayFormatField) {
    UI_TextField& field = w->Display_Format_EditField();
    ASSERT_EQ(field.Width(), 81);
    field.SetText("Not Standard");
    const platform::Picture& p = field.Render();
    testsupport::SaveForInspection(p, "main_window_display_format_not_standard", 4);
    int first = -1;
    int last = -1;
    for (int x = 0; x < p.Width(); ++x) {
        for (int y = 4; y < p.Height() - 4; ++y) {
            const QRgb c = p.Image().pixel(x, y);
            if (qRed(c) > 0x90) {
                if (first < 0)
                    first = x;
                last = x;
                break;
            }
        }
    }
    platform::PicturePtr probe = platform::Picture::New(1, 1);
    probe->Graphics().TextFont = "System";
    const int width = static_cast<int>(probe->Graphics().StringWidth("Not Standard"));
    // Inside the frame (1 pixel) and its 2-pixel margin, and as wide as the whole text.
    EXPECT_GE(first, 3);
    EXPECT_LE(last, 77);
    EXPECT_GE(last - first + 1, width - 2);
}

TEST_F(MainWindowTest, ThePreviewButtonIsFittedEachTimeTheLastPageShows) {
    const int right = w->Preview_button().Left() + w->Preview_button().Width();
    w->Preview_button().SetCaption("A much longer translated caption for the preview button");
    w->Breadcrumbs().SetValue(3);
    EXPECT_GT(w->Preview_button().Width(), 188);
    EXPECT_EQ(w->Preview_button().Left() + w->Preview_button().Width(), right);
}

TEST_F(MainWindowTest, TheAccessorGivesOneWindow) {
    delete w;
    w = nullptr;
    MainWindow& first = MainWindow::Instance();
    EXPECT_EQ(&MainWindow::Instance(), &first);
    EXPECT_EQ(platform::Existing<MainWindow>(), &first);
    EXPECT_TRUE(first.isVisible());
    delete &first;
    EXPECT_EQ(platform::Existing<MainWindow>(), nullptr);
}

}  // namespace
