// The option dialogs as the main window opens them: each shows what the window's choices and
// the tool's settings hold, so that a choice made once survives every later opening and Apply;
// and the Settings dialog sets the window's captions again only for another language or an
// edited language file.
#include "app/ini_read_write.h"
#include "app/language.h"
#include "engine/xml/variables.h"
#include "kit/buttons/ui_button.h"
#include "kit/buttons/ui_popupmenu.h"
#include "kit/text/ui_breadcrumbs.h"
#include "kit/text/ui_colorpicker.h"
#include "kit/text/ui_textfield.h"
#include "kit/toggles/ui_checkbox.h"
#include "kit/toggles/ui_radiobutton.h"
#include "messages/run_once.h"
#include "platform/ui/dialogs.h"
#include "platform/widgets/canvas.h"
#include "platform/widgets/combobox.h"
#include "platform/widgets/textfield.h"
#include "platform/widgets/updownarrows.h"
#include "windows/options/browser_options_window.h"
#include "windows/options/main_window_link.h"
#include "windows/options/more_options_window.h"
#include "windows/options/settings_window.h"
#include "windows/support/main_window_fixture.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include <cstdint>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

enum class Dialog { More, Browser, Settings };

/// What the dialogs may change: the window's choices, the tool's settings, and the settings
/// file as the window would write it now.
struct Held {
    jobrun::Request choices;
    bool noWriteConfig = false;
    std::vector<std::int32_t> runOnce;
    bool windowOpen = false;
    bool autoUpdate = false;
    std::string lang;
    std::string settingsFile;

    bool operator==(const Held&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Held& h) {
    return out << "lang " << h.lang << ", settings file:\n" << h.settingsFile;
}

// The window opened on a start with the language file "testish.lng" beside the program, so
// that Settings offers a second language; the browser text size is one a skin gives (the
// browser dialog closes only with a size from 8 to 36).
class OptionDialogsTest : public testsupport::MainWindowFixture {
public:
    OptionDialogsTest()
        : MainWindowFixture(Opening::ByTest) {}

    void SetUp() override {
        MainWindowFixture::SetUp();
        WriteTestishLanguage({"Apply", "Files"});
        Build();
        mainwindowlink::Choices().browser.textSize = 12;
    }

    Held Take() const {
        Held h;
        h.choices = w->Choices();
        h.noWriteConfig = INI_Read_Write::No_Write_Config;
        h.runOnce = INI_Read_Write::RunOnce;
        h.windowOpen = Variables::Window_Open;
        h.autoUpdate = INI_Read_Write::AutoUpdate;
        h.lang = INI_Read_Write::Lang;
        fs::remove(ConfigFile());
        INI_Read_Write::WriteConfig(w->SettingsFields(), w->Choices());
        h.settingsFile = fs::exists(ConfigFile()) ? testsupport::ReadAll(ConfigFile()) : "";
        return h;
    }

    void Open(Dialog dialog) {
        platform::Window* d = nullptr;
        switch (dialog) {
            case Dialog::More:
                d = &More_Options_Window::Instance();
                break;
            case Dialog::Browser:
                d = &Browser_Options_Window::Instance();
                break;
            case Dialog::Settings:
                d = &SettingsWindow::OpenNew();
                break;
        }
        // The focus goes to controls of the active window only.
        d->activateWindow();
        QCoreApplication::processEvents();
    }

    // The dialog's own way out: "Apply", or in Browser Options the button that closes it.
    void Apply(Dialog dialog) {
        switch (dialog) {
            case Dialog::More:
                testsupport::ClickCentre(More().Apply_Button());
                break;
            case Dialog::Browser:
                testsupport::ClickCentre(Browser().Apply_Button());
                break;
            case Dialog::Settings:
                testsupport::ClickCentre(Settings().Apply_Button());
                break;
        }
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ASSERT_TRUE(OpenWindows<More_Options_Window>().empty());
        ASSERT_TRUE(OpenWindows<Browser_Options_Window>().empty());
        ASSERT_TRUE(OpenWindows<SettingsWindow>().empty());
    }

    static More_Options_Window& More() { return *OpenWindows<More_Options_Window>().front(); }
    static Browser_Options_Window& Browser() {
        return *OpenWindows<Browser_Options_Window>().front();
    }
    static SettingsWindow& Settings() { return *OpenWindows<SettingsWindow>().front(); }

    void QueueOpenFile(const std::string& path) { dialogs->QueueOpenFile(path); }

    // Selects the row of `language` in the open Settings dialog.
    void ChooseLanguage(const std::string& language) {
        UI_PopupMenu& languages = Settings().Lang_PopupMenu();
        for (std::int32_t row = 0; row < languages.ListCount(); ++row) {
            if (languages.List[static_cast<std::size_t>(row)] == language)
                languages.SetListIndex(row);
        }
    }

    // A colour confirmed in the picker's chooser (Return opens it; the script answers).
    void Confirm(UI_ColorPicker& picker, platform::Color c) {
        dialogs->QueueColor(c);
        picker.SetFocus();
        QTest::keyClick(&picker, Qt::Key_Return);
    }
};

struct RoundTripCase {
    const char* name;
    Dialog dialog;
    /// Sets one control (or a control and what it ticks) to a value other than its start.
    void (*set)(OptionDialogsTest& t);
};

using T = OptionDialogsTest;
const platform::Color kColour = platform::RGB(0x12, 0x34, 0x56);

const RoundTripCase kRoundTrips[] = {
    // More Options. No skin is chosen: the input sizes are 0, and the logo box stays ticked.
    {"KeepLogo", Dialog::More, [](T& t) { t.More().No_LogoChange_CheckBox().SetValue(true); }},
    {"KeepFontSizes", Dialog::More, [](T& t) { t.More().No_FontChange_CheckBox().SetValue(true); }},
    {"FontSize150", Dialog::More,
     [](T& t) {
         t.More().Change_FontSize_CheckBox().SetValue(true);
         t.More().FontSize_EditField().SetText("150");
     }},
    {"FontPercentageWithItsBoxOff", Dialog::More,
     [](T& t) { t.More().FontSize_EditField().SetText("70"); }},
    {"FontArrowUp", Dialog::More, [](T& t) { t.More().UpDownArrows1().Up.Raise(); }},
    {"GainBoxAlone", Dialog::More, [](T& t) { t.More().Change_Gain_CheckBox().SetValue(true); }},
    {"Gain900", Dialog::More, [](T& t) { t.More().GainSensibility_EditField().SetText("900"); }},
    {"GainWithItsBoxOff", Dialog::More,
     [](T& t) {
         t.More().GainSensibility_EditField().SetText("1200");
         t.More().Change_Gain_CheckBox().SetValue(false);
     }},
    {"GainArrowDown", Dialog::More, [](T& t) { t.More().UpDownArrows2().Down.Raise(); }},
    {"NewRenderer", Dialog::More, [](T& t) { t.More().Old_Renderer_CheckBox().SetValue(false); }},

    // Browser Options.
    {"Background", Dialog::Browser,
     [](T& t) { t.Browser().Browser_Background_Checkbox().SetValue(true); }},
    {"ColourRadio", Dialog::Browser, [](T& t) { t.Browser().Color_radio().SetValue(true); }},
    {"PictureRadio", Dialog::Browser, [](T& t) { t.Browser().Picture_Radio().SetValue(true); }},
    {"FillColour", Dialog::Browser,
     [](T& t) { t.Confirm(t.Browser().UI_ColorPicker1(), kColour); }},
    {"Force", Dialog::Browser, [](T& t) { t.Browser().CheckBox1().SetValue(true); }},
    {"PicturePathTyped", Dialog::Browser,
     [](T& t) { t.Browser().Browser_Picture_EditField().SetText("/pictures/bg.png"); }},
    {"PictureChosen", Dialog::Browser,
     [](T& t) {
         t.QueueOpenFile((t.temp / "bg.png").string());
         testsupport::ClickCentre(t.Browser().Browser_Picture_Button());
     }},
    {"PositionTopLeft", Dialog::Browser,
     [](T& t) {
         testsupport::Click(t.Browser().Browser_Picture_Position_Canvas(), {5, 5});
     }},
    {"Tile", Dialog::Browser, [](T& t) { t.Browser().tile_picture_checkbox().SetValue(true); }},
    {"Adapt", Dialog::Browser, [](T& t) { t.Browser().Adapt_picture_checkbox().SetValue(true); }},
    {"TextOptions", Dialog::Browser,
     [](T& t) { t.Browser().Browser_Options_Checkbox().SetValue(true); }},
    {"TextColour", Dialog::Browser,
     [](T& t) { t.Confirm(t.Browser().UI_ColorPicker2(), kColour); }},
    {"SelectedColour", Dialog::Browser,
     [](T& t) { t.Confirm(t.Browser().UI_ColorPicker3(), kColour); }},
    {"StripesColour", Dialog::Browser,
     [](T& t) { t.Confirm(t.Browser().UI_ColorPicker4(), kColour); }},
    {"TextSize20", Dialog::Browser,
     [](T& t) { t.Browser().B_text_size_editfield().SetText("20"); }},
    {"TextFont", Dialog::Browser,
     [](T& t) {
         platform::ComboBox& fonts = t.Browser().FontMenu_ComboBox();
         fonts.SetListIndex(fonts.ListCount() - 1);
     }},
    {"OffWindowFillColourField", Dialog::Browser,
     [](T& t) {
         platform::TextField& field = t.Browser().Browser_Color_EditField();
         field.SetText("#123456");
         field.LostFocus.Raise();
     }},

    // Settings.
    {"RestoreDefaults", Dialog::Settings,
     [](T& t) { t.Settings().Default_CheckBox().SetValue(true); }},
    {"NoMessageWindows", Dialog::Settings,
     [](T& t) { t.Settings().Message_Window_CheckBox().SetValue(true); }},
    // A start without a settings file has both off.
    {"FolderAtTheEnd", Dialog::Settings,
     [](T& t) { t.Settings().Window_Open_CheckBox().SetValue(true); }},
    {"AutoUpdate", Dialog::Settings,
     [](T& t) { t.Settings().AutoUpdate_CheckBox().SetValue(false); }},
    {"AnotherLanguage", Dialog::Settings, [](T& t) { t.ChooseLanguage("Testish"); }},
};

class OptionDialogsRoundTripTest : public OptionDialogsTest,
                                   public ::testing::WithParamInterface<RoundTripCase> {};

TEST_P(OptionDialogsRoundTripTest, AChoiceSurvivesReopeningAndApply) {
    const RoundTripCase& c = GetParam();
    const Held start = Take();
    Open(c.dialog);
    c.set(*this);
    Apply(c.dialog);
    const Held applied = Take();
    ASSERT_NE(applied, start) << "the case changes nothing";

    Open(c.dialog);
    Apply(c.dialog);
    EXPECT_EQ(Take(), applied);
}

INSTANTIATE_TEST_SUITE_P(EveryControl, OptionDialogsRoundTripTest, ::testing::ValuesIn(kRoundTrips),
                         [](const auto& info) { return std::string(info.param.name); });

// A skin's browser font that this system lacks is kept by a dialog opened and closed untouched.
TEST_F(OptionDialogsTest, AFontThatIsNotInstalledIsKept) {
    mainwindowlink::Choices().browser.textFont = "No Such Font Sans";
    Open(Dialog::Browser);
    EXPECT_EQ(Browser().FontMenu_ComboBox().Text(), "No Such Font Sans");
    Apply(Dialog::Browser);
    EXPECT_EQ(w->Choices().browser.textFont, "No Such Font Sans");
}

// The three boxes whose English keys differ from the texts the window is built with.
struct Captions {
    std::string browser;
    std::string outdoor;
    std::string picture;
    std::string firstStep;
    bool operator==(const Captions&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Captions& c) {
    return out << c.browser << " | " << c.outdoor << " | " << c.picture << " | " << c.firstStep;
}

Captions CaptionsOf(const MainWindow& w) {
    return {w.Browser_Resize_CheckBox().Caption, w.Outdoor_Checkbox().Caption,
            w.UseResizedPicture_CheckBox().Caption, w.Breadcrumbs().Tabs.front()};
}

TEST_F(OptionDialogsTest, EnglishKeptLeavesTheCaptionsAsTheWindowWasBuilt) {
    ASSERT_EQ(INI_Read_Write::Lang, "English");
    const Captions built{"Browser Resize", "Make day skin (bright colors)",
                         "Use pre-resized picture", "Files"};
    ASSERT_EQ(CaptionsOf(*w), built);
    Open(Dialog::Settings);
    Settings().Window_Open_CheckBox().SetValue(false);
    Apply(Dialog::Settings);
    EXPECT_EQ(CaptionsOf(*w), built);
}

TEST_F(OptionDialogsTest, TheLanguageInForceShowsItsEditedFileAtOnceAndOnlyThen) {
    Open(Dialog::Settings);
    ChooseLanguage("Testish");
    Apply(Dialog::Settings);
    ASSERT_EQ(INI_Read_Write::Lang, "Testish");
    ASSERT_EQ(w->Breadcrumbs().Tabs.front(), "T-Files");

    // Unchanged file: nothing is set again. A caption the user's window shows meanwhile (here
    // set by hand) would be overwritten by a second captioning.
    w->Outdoor_Checkbox().Caption = "untouched";
    Open(Dialog::Settings);
    Apply(Dialog::Settings);
    EXPECT_EQ(w->Outdoor_Checkbox().Caption, "untouched");

    // The translator saves a correction: the next Apply shows it.
    temp.Write("testish.lng", "[Lang=Testish]\nFiles=Fichiers\nOutdoor Compliant=Jour\n");
    Open(Dialog::Settings);
    Apply(Dialog::Settings);
    EXPECT_EQ(w->Breadcrumbs().Tabs.front(), "Fichiers");
    EXPECT_EQ(w->Outdoor_Checkbox().Caption, "Jour");
}

}  // namespace
