#include "windows/options/settings_window.h"

#include "app/ini_read_write.h"
#include "app/language.h"
#include "engine/picture/pictures.h"
#include "engine/xml/browser.h"
#include "engine/xml/variables.h"
#include "kit/buttons/ui_button.h"
#include "kit/buttons/ui_popupmenu.h"
#include "kit/toggles/ui_checkbox.h"
#include "messages/messages.h"
#include "messages/run_once.h"
#include "platform/base/text.h"
#include "platform/ui/menu.h"
#include "platform/widgets/label.h"
#include "support/inspection.h"
#include "support/scoped_env.h"
#include "support/temp_folder.h"
#include "windows/options/main_window_link.h"
#include "windows/support/window_fixture.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPointer>
#include <QTest>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace {

/// The dialog lists the language folders as they are when it opens: a shipped folder of the
/// test's own, no translations of the user's own and none beside the program.
class SettingsWindowTest : public testsupport::WindowFixture {
protected:
    void SetUp() override {
        WindowFixture::SetUp();
        std::filesystem::create_directory(resources.Path() / "Languages");
    }
    void TearDown() override {
        mainwindowlink::Install({}, {});
        WindowFixture::TearDown();
    }
    /// Puts a language file into the shipped Languages folder.
    void Ship(const std::string& file, const std::string& text) {
        resources.Write("Languages/" + file, text);
    }

    testsupport::TempFolder resources;
    ScopedEnv resourcesEnv{"MALVOREN_RESOURCES_DIR", resources.Path().string()};
    testsupport::TempFolder data;
    ScopedEnv dataEnv{"XDG_DATA_HOME", data.Path().string()};
    testsupport::TempFolder app;
    ScopedEnv appEnv{"MALVOREN_APP_DIR", app.Path().string()};
};

TEST_F(SettingsWindowTest, OpensWithTheModuleSettings) {
    INI_Read_Write::RunOnce = {1, 4};
    INI_Read_Write::AutoUpdate = false;
    INI_Read_Write::No_Write_Config = true;
    Variables::Window_Open = false;
    auto& d = SettingsWindow::OpenNew();
    EXPECT_EQ(d.Title(), "Settings");
    // The defaults are in force for the rest of the run: shown, and not to be unticked.
    EXPECT_TRUE(d.Default_CheckBox().Value());
    EXPECT_FALSE(d.Default_CheckBox().Enabled());
    EXPECT_TRUE(d.Message_Window_CheckBox().Value());
    EXPECT_TRUE(d.AutoUpdate_CheckBox().Value());
    EXPECT_FALSE(d.Window_Open_CheckBox().Value());
    EXPECT_EQ(d.StaticText1().Text(), "Language:");
    EXPECT_EQ(d.Width(), 380);
    EXPECT_EQ(d.Height(), 204);
    // "Apply" fits in 80 pixels; the right edge stays at 272 + 88 = 360.
    EXPECT_EQ(d.Apply_Button().Width(), 80);
    EXPECT_EQ(d.Apply_Button().Left() + d.Apply_Button().Width(), 360);
}

TEST_F(SettingsWindowTest, RestoreDefaultsStaysInForceOnceTicked) {
    auto& d = SettingsWindow::OpenNew();
    EXPECT_FALSE(d.Default_CheckBox().Value());
    EXPECT_TRUE(d.Default_CheckBox().Enabled());
    d.Default_CheckBox().SetValue(true);
    EXPECT_TRUE(INI_Read_Write::No_Write_Config);
    d.Default_CheckBox().SetValue(false);
    EXPECT_TRUE(INI_Read_Write::No_Write_Config);
    ASSERT_TRUE(d.Close());
    // Opened again, the dialog shows the defaults in force.
    auto& again = SettingsWindow::OpenNew();
    EXPECT_TRUE(again.Default_CheckBox().Value());
    EXPECT_FALSE(again.Default_CheckBox().Enabled());
    EXPECT_TRUE(INI_Read_Write::No_Write_Config);
}

TEST_F(SettingsWindowTest, AutoUpdateIsWrittenAtOnce) {
    auto& d = SettingsWindow::OpenNew();
    ASSERT_TRUE(INI_Read_Write::AutoUpdate);
    d.AutoUpdate_CheckBox().SetValue(true);
    EXPECT_FALSE(INI_Read_Write::AutoUpdate);
    d.AutoUpdate_CheckBox().SetValue(false);
    EXPECT_TRUE(INI_Read_Write::AutoUpdate);
}

TEST_F(SettingsWindowTest, ApplyWritesElementZeroAndTheFolderChoiceThenCloses) {
    // A hand-edited 7 in element 0 becomes 0; single ids stay suppressed.
    INI_Read_Write::RunOnce = {7, 4, 5};
    auto& d = SettingsWindow::OpenNew();
    QPointer<SettingsWindow> alive(&d);
    d.Window_Open_CheckBox().SetValue(false);
    testsupport::ClickCentre(d.Apply_Button());
    EXPECT_EQ(INI_Read_Write::RunOnce, (std::vector<std::int32_t>{0, 4, 5}));
    EXPECT_FALSE(Variables::Window_Open);
    EXPECT_TRUE(d.Closed);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(alive.isNull());
}

// Every Tab stop of the dialog shows that it has the focus, the language pop-up (whose arrow
// zone keeps its look) with a ring.
TEST_F(SettingsWindowTest, EveryTabStopShowsTheFocus) {
    Ship("fr.lng", "[Lang=Francais]\n");
    INI_Read_Write::Lang = "English";
    auto& d = SettingsWindow::OpenNew();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
    struct Stop {
        const char* name;
        platform::Canvas& control;
    };
    const Stop stops[] = {
        {"Default", d.Default_CheckBox()}, {"MessageWindow", d.Message_Window_CheckBox()},
        {"Apply", d.Apply_Button()},       {"WindowOpen", d.Window_Open_CheckBox()},
        {"Language", d.Lang_PopupMenu()},  {"AutoUpdate", d.AutoUpdate_CheckBox()},
    };
    for (const Stop& stop : stops) {
        SCOPED_TRACE(stop.name);
        platform::Canvas& other = &stop.control == &d.Apply_Button()
                                      ? static_cast<platform::Canvas&>(d.AutoUpdate_CheckBox())
                                      : d.Apply_Button();
        other.SetFocus();
        ASSERT_NE(d.focusWidget(), &stop.control);
        const QImage before = stop.control.Render().Image().copy();
        stop.control.SetFocus();
        ASSERT_EQ(d.focusWidget(), &stop.control);
        const QImage focused = stop.control.Render().Image().copy();
        testsupport::SaveForInspection(stop.control.Render(),
                                       std::string("settings_focus_") + stop.name, 4);
        EXPECT_NE(focused, before);
    }
}

// A user's file named as a shipped one replaces it in the list: the one row of the language is
// selected, whatever the case it was stored in.
TEST_F(SettingsWindowTest, TheLanguageInForceIsSelectedWhateverItsCase) {
    Ship("fr.lng", "[Lang=Francais]\n");
    std::filesystem::create_directories(data.Path() / "Malvoren Tool" / "Languages");
    data.Write("Malvoren Tool/Languages/mine.lng", "[Lang=francais]\n");
    INI_Read_Write::Lang = "FRANCAIS";
    auto& d = SettingsWindow::OpenNew();
    EXPECT_EQ(d.Lang_PopupMenu().List, std::vector<std::string>{"francais"});
    EXPECT_EQ(d.Lang_PopupMenu().ListIndex(), 0);
}

// Files put into a language folder while the program runs: listed when the dialog opens, and
// at the press that pops the list up while it is open, the language chosen kept selected.
TEST_F(SettingsWindowTest, ALanguageFileAddedWhileTheProgramRunsIsOfferedAtOnce) {
    Ship("fr.lng", "[Lang=Francais]\nApply=Appliquer\n");
    INI_Read_Write::Lang = "Francais";
    Language::ReadLanguage();  // as at start-up
    ASSERT_EQ(Language::AvailableLang.size(), 1u);
    Ship("de.lng", "[Lang=Deutsch]\n");

    platform::ScopedScriptedPopups popups;
    auto& d = SettingsWindow::OpenNew();
    UI_PopupMenu& menu = d.Lang_PopupMenu();
    EXPECT_EQ(menu.ListCount(), 2);
    EXPECT_EQ(menu.Text(), "Francais");
    EXPECT_TRUE(dialogs->shown.empty());

    Ship("it.lng", "[Lang=Italiano]\n");
    popups->QueueChoice("Deutsch");
    ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
    menu.SetFocus();
    QTest::keyClick(&menu, Qt::Key_Space);
    ASSERT_EQ(popups->shown.size(), 1u);
    std::vector<std::string> offered;
    for (const auto& row : popups->shown[0].rows)
        offered.push_back(row.text);
    std::sort(offered.begin(), offered.end());
    EXPECT_EQ(offered, (std::vector<std::string>{"Deutsch", "Francais", "Italiano"}));
    EXPECT_EQ(menu.Text(), "Deutsch");

    // A click lists them again too, and keeps the row chosen before.
    Ship("es.lng", "[Lang=Espanol]\n");
    testsupport::ClickCentre(menu);
    EXPECT_EQ(menu.ListCount(), 4);
    EXPECT_EQ(menu.Text(), "Deutsch");
}

TEST_F(SettingsWindowTest, ALanguageChangeReloadsThenTranslatesTheMainWindow) {
    std::vector<std::string> calls;
    mainwindowlink::Install(
        [&calls](bool clear) { calls.push_back(clear ? "tabs(true)" : "tabs"); },
        [&calls](bool force) { calls.push_back(force ? "lang(true)" : "lang"); });
    // One French file, which the dialog lists and the reload loads.
    Ship("fr.lng", "[Lang=Francais]\nApply=Appliquer\n");
    INI_Read_Write::Lang = "English";
    auto& d = SettingsWindow::OpenNew();
    ASSERT_EQ(d.Lang_PopupMenu().List, std::vector<std::string>{"Francais"});
    d.Lang_PopupMenu().SetListIndex(0);
    ASSERT_TRUE(d.Close());
    EXPECT_EQ(INI_Read_Write::Lang, "Francais");
    EXPECT_EQ(Language::Lng("Apply"), "Appliquer");
    EXPECT_EQ(calls, (std::vector<std::string>{"tabs(true)", "lang(true)"}));
}

// Closing with the language in force reads its file again, so that a correction saved in the
// translation editor shows at once; the name keeps the case it was stored in.
TEST_F(SettingsWindowTest, TheSameLanguageIsReadAgainWithItsEdits) {
    std::vector<std::string> calls;
    mainwindowlink::Install([&calls](bool) { calls.push_back("tabs"); },
                            [&calls](bool) { calls.push_back("lang"); });
    Ship("fr.lng", "[Lang=Francais]\nApply=Appliquer\n");
    INI_Read_Write::Lang = "FRANCAIS";
    Language::ReadLanguage();
    ASSERT_EQ(Language::Lng("Apply"), "Appliquer");
    Ship("fr.lng", "[Lang=Francais]\nApply=Valider\n");

    auto& d = SettingsWindow::OpenNew();
    ASSERT_EQ(d.Lang_PopupMenu().ListIndex(), 0);
    ASSERT_TRUE(d.Close());
    EXPECT_EQ(INI_Read_Write::Lang, "FRANCAIS");
    EXPECT_EQ(Language::Lng("Apply"), "Valider");
    EXPECT_EQ(calls, (std::vector<std::string>{"tabs", "lang"}));
}

// A correction saved to the language in force while the program runs shows in the dialog's own
// captions as it opens, not only once it was applied; the main window, whose captions came from
// the file as it read before, is captioned again at the close.
TEST_F(SettingsWindowTest, ItOpensInTheLanguageFileAsItReadsNow) {
    std::vector<std::string> calls;
    mainwindowlink::Install([&calls](bool) { calls.push_back("tabs"); },
                            [&calls](bool) { calls.push_back("lang"); });
    Ship("fr.lng", "[Lang=Francais]\nApply=Appliquer\nSettings=Reglages\nLanguage=Langue\n");
    INI_Read_Write::Lang = "Francais";
    Language::ReadLanguage();
    Ship("fr.lng", "[Lang=Francais]\nApply=Valider\nSettings=Options\nLanguage=Idiome\n");

    auto& d = SettingsWindow::OpenNew();
    EXPECT_EQ(d.Title(), "Options");
    EXPECT_EQ(d.Apply_Button().Caption(), "Valider");
    EXPECT_EQ(d.StaticText1().Text(), "Idiome:");
    EXPECT_TRUE(calls.empty()) << "the main window is captioned again at the close only";
    testsupport::ClickCentre(d.Apply_Button());
    EXPECT_EQ(calls, (std::vector<std::string>{"tabs", "lang"}));
}

// The language in force kept and its file unchanged: the reload finds what the window's
// captions were set from, and the window is not captioned again.
struct KeptLanguageCase {
    const char* name;
    const char* lang;
    bool frenchFile;
};
const KeptLanguageCase kKeptLanguages[] = {
    {"FrenchInAnotherCase", "FRANCAIS", true},
    // No file names English: no row is selected, and the reload names the built-in English.
    {"EnglishWithoutAFile", "English", true},
    {"EnglishWithNoFileAtAll", "English", false},
    // The user's language whose file is away (a drive not mounted): no row names it, and the
    // stored name stays, so the language comes back with its file.
    {"ALanguageWhoseFileIsAway", "Klingon", true},
};
class KeptLanguageTest : public SettingsWindowTest,
                         public ::testing::WithParamInterface<KeptLanguageCase> {};

TEST_P(KeptLanguageTest, TheWindowIsNotCaptionedAgain) {
    const KeptLanguageCase& c = GetParam();
    std::vector<std::string> calls;
    mainwindowlink::Install([&calls](bool) { calls.push_back("tabs"); },
                            [&calls](bool) { calls.push_back("lang"); });
    if (c.frenchFile)
        Ship("fr.lng", "[Lang=Francais]\nApply=Appliquer\n");
    INI_Read_Write::Lang = c.lang;
    Language::ReadLanguage();
    const std::string file = Language::LangFile;

    auto& d = SettingsWindow::OpenNew();
    testsupport::ClickCentre(d.Apply_Button());
    EXPECT_TRUE(platform::TextEquals(INI_Read_Write::Lang, c.lang)) << INI_Read_Write::Lang;
    EXPECT_EQ(Language::LangFile, file);
    EXPECT_TRUE(calls.empty());
}
INSTANTIATE_TEST_SUITE_P(Languages, KeptLanguageTest, ::testing::ValuesIn(kKeptLanguages),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
