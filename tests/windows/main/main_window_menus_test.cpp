/*
 * Tests the main window's menu bar: when its items are enabled, how their captions follow the
 * language, which keys reach them, and what each command opens. Each test gets a window `w` from
 * `MainWindowFixture`, along with a scripted `launcher` and `dialogs` and a `temp` folder. Items
 * are looked up by name in the `MenuBar1` singleton. Enabled flags change only when the bar view's
 * enabling pass runs, so tests run that pass before they read them. Several tests loop over case
 * tables and call `CloseWindows(w)` after each case, so every case starts with only the main
 * window open.
 */
#include "app/gui/menu_bar.h"
#include "app/ini_read_write.h"
#include "app/language.h"
#include "app/resources.h"
#include "engine/xml/variables.h"
#include "kit/buttons/ui_button.h"
#include "kit/buttons/ui_menubutton.h"
#include "kit/text/ui_breadcrumbs.h"
#include "kit/text/ui_textfield.h"
#include "platform/pictures/picture.h"
#include "platform/process/application.h"
#include "platform/widgets/menubar_view.h"
#include "platform/widgets/quit_request.h"
#include "support/inspection.h"
#include "support/scoped_env.h"
#include "windows/info/about_window.h"
#include "windows/info/checkforupdate_window.h"
#include "windows/info/translate_window.h"
#include "windows/options/main_window_link.h"
#include "windows/options/settings_window.h"
#include "windows/support/main_window_fixture.h"

#include <gtest/gtest.h>

#include <QMenu>
#include <QMenuBar>
#include <QTest>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Returns a reference into the singleton, so a write such as `Icon.reset()` changes the item the
// bar holds. A misspelt name throws with the name in the message, which fails the test instead of
// dereferencing null.
platform::MenuItem& Item(const char* name) {
    platform::MenuItem* item = MenuBar1::Instance().Find(name);
    if (!item)
        throw std::runtime_error(std::string("no menu item ") + name);
    return *item;
}

// These five items are the ones expected to carry icons. Both the icon test and the
// missing-pictures test use this list.
constexpr const char* kIconItems[] = {"FileOpenSkinFolder", "LicensedReloadlastcreatedskin",
                                      "LicensedSettings", "CheckforUpdate", "UserGuide"};

class MainWindowMenusTest : public testsupport::MainWindowFixture {
protected:
    // Recomputes every item's Enabled flag for the window's current state. Tests call it at each
    // point where they check the flags.
    void RunEnabling() { w->MenuBarViewOf()->RunEnabling(); }
};

TEST_F(MainWindowMenusTest, ReloadWaitsForAStartedJobAndIsOffWhileItRuns) {
    ASSERT_NE(w->MenuBarViewOf(), nullptr);
    RunEnabling();
    // With no job run yet, Settings is on and Reload is off because there is no last skin to
    // reload.
    EXPECT_TRUE(Item("LicensedSettings").Enabled);
    EXPECT_FALSE(Item("LicensedReloadlastcreatedskin").Enabled);

    PrepareSimple(Skin("in.xml", 1024, 768), "1024", "768");
    w->Job_Button_Action();
    ASSERT_TRUE(w->JobRunning());
    RunEnabling();
    // While a job runs, Reload stays off even though the job has given it a skin.
    EXPECT_FALSE(Item("LicensedReloadlastcreatedskin").Enabled);
    // A command that still arrives leaves the job's input alone.
    const std::string output = w->OutputXML_EditField().Text();
    // Calling the handler directly stands in for a command that arrives while its item is
    // disabled. The output field must keep the text the running job uses.
    w->_LicensedReloadlastcreatedskin_Action();
    EXPECT_EQ(w->OutputXML_EditField().Text(), output);

    FinishJob();
    // After `FinishJob` the finished job counts as the last created skin, so the enabling pass
    // turns Reload on.
    RunEnabling();
    EXPECT_TRUE(Item("LicensedSettings").Enabled);
    EXPECT_TRUE(Item("LicensedReloadlastcreatedskin").Enabled);
}

TEST_F(MainWindowMenusTest, CaptionsFollowTheLanguageAtTheNextMenuShow) {
    const char* keys[] = {"File",      "Open Skin Folder",         "Quit",
                          "Options",   "Reload Last Created Skin", "Settings",
                          "Translate", "Check for Update",         "User Guide",
                          "About"};
    // The Testish language translates each key to the key with a "T-" prefix, as the assertion on
    // "File" shows.
    WriteTestishLanguage({std::begin(keys), std::end(keys)});
    // The language chosen in the settings while the window is open.
    INI_Read_Write::Lang = "Testish";
    Language::ReadLanguage();
    ASSERT_EQ(Language::Lng("File"), "T-File");

    QMenuBar* bar = w->MenuBar();
    ASSERT_NE(bar, nullptr);
    ASSERT_EQ(bar->actions().size(), 3);
    QMenu* file = bar->actions()[0]->menu();
    ASSERT_NE(file, nullptr);
    // Emitting `aboutToShow` stands in for the user opening the File menu. This one signal must
    // recaption items in all three menus and the bar's own titles.
    Q_EMIT file->aboutToShow();

    const char* items[] = {"FileMenu",
                           "FileOpenSkinFolder",
                           "FileQuit",
                           "LicensedMenu",
                           "LicensedReloadlastcreatedskin",
                           "LicensedSettings",
                           "Translate",
                           "CheckforUpdate",
                           "UserGuide",
                           "About"};
    // `items[i]` pairs with `keys[i]`, so both arrays must keep the same order and length. For
    // example, `items[4]` "LicensedReloadlastcreatedskin" expects "T-Reload Last Created Skin".
    for (std::size_t i = 0; i < std::size(items); ++i)
        EXPECT_EQ(Item(items[i]).Text, std::string("T-") + keys[i]) << items[i];
    // The third menu's title is not a language key and stays "&?" in every language.
    EXPECT_EQ(Item("Menu").Text, "&?");
    // The bar shows them.
    EXPECT_EQ(bar->actions()[0]->text(), "T-File");
    EXPECT_EQ(bar->actions()[1]->text(), "T-Options");
    EXPECT_EQ(bar->actions()[2]->text(), "&?");
    // About is the last row of the third menu.
    EXPECT_EQ(bar->actions()[2]->menu()->actions().back()->text(), "T-About");
}

// A program started with another language shows the bar's titles in it before any menu is
// used, as it shows the window's captions.
TEST_F(MainWindowMenusTest, TheBarsTitlesAreTranslatedFromTheStart) {
    WriteTestishLanguage({"File", "Options", "Quit"});
    // The settings text names the Testish language. The checks below emit no `aboutToShow`, so the
    // titles they see are the ones set when the window was built.
    Open(
        "[Version]\r\nLang=Testish\r\nLatest_Version=1\r\nAutoUpdate=0\r\n"
        "LastUpdate=2026-12-01\r\n");
    ASSERT_EQ(Language::Lng("File"), "T-File");
    QMenuBar* bar = w->MenuBar();
    ASSERT_NE(bar, nullptr);
    ASSERT_EQ(bar->actions().size(), 3);
    EXPECT_EQ(bar->actions()[0]->text(), "T-File");
    EXPECT_EQ(bar->actions()[1]->text(), "T-Options");
    // Quit is the last row of the File menu.
    EXPECT_EQ(bar->actions()[0]->menu()->actions().back()->text(), "T-Quit");
}

TEST_F(MainWindowMenusTest, TheSettingsDialogsLanguageChangeReachesTheWindowWhileItExists) {
    WriteTestishLanguage({"Files", "Preview Skin"});
    INI_Read_Write::Lang = "Testish";
    Language::ReadLanguage();
    // What the settings dialog calls after the user chose another language.
    mainwindowlink::CreateTabCanvas(true);
    mainwindowlink::SetLanguage(true);
    EXPECT_EQ(w->Breadcrumbs().Tabs.front(), "T-Files");
    EXPECT_EQ(w->Breadcrumbs().Tabs.size(), 4u);
    EXPECT_EQ(w->Preview_button().Caption(), "T-Preview Skin");
    // Once the window is gone the calls reach nothing.
    delete w;
    w = nullptr;
    // With the window deleted, the same calls must not touch it. The test passes if they return
    // without crashing.
    mainwindowlink::CreateTabCanvas(true);
    mainwindowlink::SetLanguage(true);
}

TEST_F(MainWindowMenusTest, CtrlF8BeforeAnyMenuWasOpenedRunsSettings) {
    // The state in which the enabling event has never run: Settings disabled.
    MenuBar1::Instance().ResetEnabling();
    w->Show();
    // `keyClick` goes to the active window, so the test waits until the window is active before
    // typing.
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    QTest::keyClick(w, Qt::Key_F8, Qt::ControlModifier);
    // The shortcut opens Settings even though its item was never enabled.
    EXPECT_EQ(OpenWindows<SettingsWindow>().size(), 1u);
}

TEST_F(MainWindowMenusTest, F8AloneRunsSettingsAsTheFirstStartBoxSays) {
    MenuBar1::Instance().ResetEnabling();
    w->Show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    QTest::keyClick(w, Qt::Key_F8);
    EXPECT_EQ(OpenWindows<SettingsWindow>().size(), 1u);
}

// A window modal within the main window keeps the main window's menu keys, as it keeps its
// clicks: F1, F8 and F2 typed in it open nothing, where a window over the main window that blocks
// nothing (Settings) leaves them to the main window. Ctrl+Q quits from any of them.
TEST_F(MainWindowMenusTest, AWindowWithinTheMainWindowKeepsItsMenuKeysButQuit) {
    // Each case names its rule and opens one arrangement of windows. The three counts are the
    // About windows, Settings windows and launcher requests (user guide opens) expected after
    // typing.
    struct Case {
        const char* rule;
        // Opens the window and calls `type` with it while it is up.
        std::function<void(MainWindowMenusTest&, const std::function<void(QWidget&)>&)> open;
        std::size_t about;
        std::size_t settings;
        std::size_t guides;
    };
    // About is modal, so its keys open nothing and only itself stays open (1, 0, 0). The
    // translation editor is closed inside its hook (0, 0, 0). Settings typed while About is up
    // opens nothing more (1, 1, 0). Settings on its own passes F1 to the guide, F8 to a second
    // Settings and F2 to About (1, 2, 1).
    const Case cases[] = {
        {"About opens nothing",
         [](MainWindowMenusTest& t, const auto& type) { type(About_Window::ShowAbout(t.w)); }, 1, 0,
         0},
        {"the translation editor opens nothing",
         [](MainWindowMenusTest& t, const auto& type) {
             // The editor runs modally, so the keys can only be typed from inside the hook.
             // Closing it there lets `ShowTranslate` return. The previous hook is restored
             // afterwards, so later cases see the usual modal run.
             const auto previous = platform::Window::SetModalHook([&](platform::Window& editor) {
                 type(editor);
                 editor.Close();
             });
             Translate_Window::ShowTranslate(t.w);
             platform::Window::SetModalHook(previous);
         },
         0, 0, 0},
        {"Settings beside About within the main window opens nothing",
         [](MainWindowMenusTest& t, const auto& type) {
             // Settings opens first, then About becomes modal within the main window, and the keys
             // go to Settings.
             SettingsWindow& settings = SettingsWindow::OpenNew();
             About_Window::ShowAbout(t.w);
             type(settings);
         },
         1, 1, 0},
        // F8 makes a second Settings; F2, typed last, opens About within the main window.
        {"Settings, which blocks nothing, leaves its keys to the main window",
         [](MainWindowMenusTest&, const auto& type) { type(SettingsWindow::OpenNew()); }, 1, 2, 1},
    };
    w->Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rule);
        int quits = 0;
        // Counts Ctrl+Q instead of quitting, so the loop goes on. The returned previous handler is
        // put back at the end of each case.
        auto oldQuit = platform::SetQuitHandler([&] { ++quits; });
        c.open(*this, [&](QWidget& window) {
            // An ASSERT here returns only from this lambda, so the counts below are still checked.
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
            window.activateWindow();
            for (const Qt::Key key : {Qt::Key_F1, Qt::Key_F8, Qt::Key_F2})
                QTest::keyClick(&window, key);
            // Ctrl+Q comes last, after the other keys have had their effect. Every case must count
            // exactly one quit.
            QTest::keyClick(&window, Qt::Key_Q, Qt::ControlModifier);
        });
        EXPECT_EQ(OpenWindows<About_Window>().size(), c.about);
        EXPECT_EQ(OpenWindows<SettingsWindow>().size(), c.settings);
        EXPECT_EQ(launcher->requests.size(), c.guides);
        EXPECT_EQ(quits, 1);
        platform::SetQuitHandler(std::move(oldQuit));
        launcher->requests.clear();
        // Closes every window but `w`, so the next case starts with only the main window open.
        CloseWindows(w);
    }
}

TEST_F(MainWindowMenusTest, TheMenuButtonPopsUpTheThreeMenusUnderItsLowerLeftCorner) {
    platform::ScopedScriptedPopups popups;
    w->Show();
    w->SetLeft(120);
    w->SetTop(90);
    // The first pop-up is scripted to choose "About", and the second one is cancelled.
    popups->QueueChoice("About");
    w->Input_Button1_Action();
    // Moved: the pop-up follows the window.
    w->SetLeft(300);
    w->SetTop(200);
    popups->QueueCancel();
    w->Input_Button1_Action();

    // One entry for each push of the button, holding its position and its rows.
    ASSERT_EQ(popups->shown.size(), 2u);
    // The button stands at 16, 18 and is 29 high: 120 + 16, 90 + 18 + 29; then 300 + 16,
    // 200 + 18 + 29.
    EXPECT_EQ(popups->shown[0].x, 136);
    EXPECT_EQ(popups->shown[0].y, 137);
    EXPECT_EQ(popups->shown[1].x, 316);
    EXPECT_EQ(popups->shown[1].y, 247);

    std::vector<std::string> names;
    // Each row is checked for enabled state too. Since no job has run, the rows must match what
    // the bar's enabling pass would set.
    for (const auto& row : popups->shown[0].rows) {
        names.push_back(row.name);
        // Enabled as the menu bar would show them now: no job yet.
        if (row.name == "LicensedReloadlastcreatedskin") {
            EXPECT_FALSE(row.enabled);
        }
        if (row.name == "LicensedSettings") {
            EXPECT_TRUE(row.enabled);
        }
    }
    // The rows flatten the three menus in bar order, each led by its title row: FileMenu,
    // LicensedMenu and Menu.
    const std::vector<std::string> expected = {"FileMenu",
                                               "FileOpenSkinFolder",
                                               "FileQuit",
                                               "LicensedMenu",
                                               "LicensedReloadlastcreatedskin",
                                               "LicensedSettings",
                                               "Menu",
                                               "Translate",
                                               "CheckforUpdate",
                                               "UserGuide",
                                               "About"};
    EXPECT_EQ(names, expected);
    // The copy's choice ran the window's "About" handler, as the menu bar does.
    const auto about = OpenWindows<About_Window>();
    ASSERT_EQ(about.size(), 1u);
    EXPECT_TRUE(about[0]->isVisible());
}

TEST_F(MainWindowMenusTest, EachCommandOpensItsWindowOrPage) {
    struct Case {
        const char* item;
        std::function<bool(MainWindowMenusTest&)> opened;
    };
    bool translateShown = false;
    // Translate runs modally. The hook records whether the modal window was the translation window
    // and closes it, so `RunMenuCommand` can return.
    platform::Window::SetModalHook([&](platform::Window& modal) {
        translateShown = dynamic_cast<Translate_Window*>(&modal) != nullptr;
        modal.Close();
    });
    const Case cases[] = {
        {"About", [](auto&) { return OpenWindows<About_Window>().size() == 1; }},
        {"CheckforUpdate", [](auto&) { return OpenWindows<CheckForUpdate_Window>().size() == 1; }},
        {"LicensedSettings", [](auto&) { return OpenWindows<SettingsWindow>().size() == 1; }},
        {"Translate", [&](auto&) { return translateShown; }},
        {"UserGuide",
         [](MainWindowMenusTest& t) {
             // The user guide goes to the launcher as an "item:" request carrying the guide's full
             // path.
             return t.launcher->requests ==
                    std::vector<std::string>{"item:" + std::string(MALVOREN_SOURCE_DIR) +
                                             "/resources/UserGuide.html"};
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        // `RunMenuCommand` reports true for each of these items. The lambda then checks the window
        // or request the item produced.
        EXPECT_TRUE(platform::RunMenuCommand(Item(c.item)));
        EXPECT_TRUE(c.opened(*this));
        CloseWindows(w);
    }
}

// The guide is a page shipped with the tool; F1 opens it as a local file.
TEST_F(MainWindowMenusTest, F1OpensTheShippedGuideOrSaysWhyNotWithItsPath) {
    // Checks that the shipped guide exists, so the first two cases test the opening and not a
    // missing file.
    const std::string guide = std::string(MALVOREN_SOURCE_DIR) + "/resources/UserGuide.html";
    ASSERT_TRUE(fs::is_regular_file(guide));
    struct Case {
        const char* rule;
        std::string resources;
        bool answer;
        std::vector<std::string> requests;
        std::vector<std::string> shown;
    };
    // The folder exists but holds no UserGuide.html, which gives the NotInstalled case.
    const fs::path empty = temp / "no resources";
    fs::create_directories(empty);
    // When the launcher refuses, the request is still made and the message shows the path. When
    // the file is missing there is no request, and the message shows the path that was looked for.
    const Case cases[] = {
        {"Opens", std::string(MALVOREN_SOURCE_DIR) + "/resources", true, {"item:" + guide}, {}},
        {"NoProgramForIt",
         std::string(MALVOREN_SOURCE_DIR) + "/resources",
         false,
         {"item:" + guide},
         {"No program on this computer could open this address. You can copy it into a web "
          "browser:\n" +
          guide}},
        {"NotInstalled",
         empty.string(),
         true,
         {},
         {"This cannot be found:\n" + (empty / "UserGuide.html").string()}},
    };
    w->Show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rule);
        // Points the resources lookup at this case's folder while the case runs.
        ScopedEnv resourcesDir{"MALVOREN_RESOURCES_DIR", c.resources};
        launcher->answer = c.answer;
        launcher->requests.clear();
        dialogs->shown.clear();
        // The key, as the user presses it.
        QTest::keyClick(w, Qt::Key_F1);
        EXPECT_EQ(launcher->requests, c.requests);
        EXPECT_EQ(dialogs->shown, c.shown);
    }
}

TEST_F(MainWindowMenusTest, OpenSkinFolderOpensTheHostsSkinsOrSaysTheSoftwareIsMissing) {
    const fs::path documents = temp / "Documents";
    ASSERT_EQ(platform::DocumentsFolder().Path(), documents);
    const fs::path skins = documents / "VirtualDJ" / "Skins";
    struct Case {
        const char* rule;
        std::function<void()> make;
        bool opens;
    };
    // The cases build on each other in order: nothing exists, then VirtualDJ exists, then Skins is
    // a file, then Skins is a folder, then the launcher refuses. Reordering them changes what each
    // case sees.
    const Case cases[] = {
        {"NoVirtualDJFolder", [] {}, false},
        {"NoSkinsFolder", [&] { fs::create_directories(documents / "VirtualDJ"); }, false},
        {"SkinsIsAFile", [&] { temp.Write("Documents/VirtualDJ/Skins", "x"); }, false},
        {"SkinsFolder",
         [&] {
             // Removes the file the previous case wrote, so the folder can be created in its
             // place.
             fs::remove(skins);
             fs::create_directories(skins);
         },
         true},
        // No file manager: the user is told, with the folder to open by other means.
        {"NoProgramForTheFolder", [&] { launcher->answer = false; }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rule);
        c.make();
        dialogs->shown.clear();
        launcher->requests.clear();
        // The handler returns true in every case, including the ones where it only shows a
        // message.
        EXPECT_TRUE(w->_FileOpenSkinFolder_Action());
        if (c.opens) {
            EXPECT_EQ(launcher->requests, std::vector<std::string>{"item:" + skins.string()});
            if (launcher->answer)
                EXPECT_TRUE(dialogs->shown.empty());
            else
                EXPECT_EQ(dialogs->shown,
                          std::vector<std::string>{"No program on this computer could open this "
                                                   "folder. You can open it in a file manager:\n" +
                                                   skins.string()});
        } else {
            EXPECT_TRUE(launcher->requests.empty());
            ASSERT_EQ(dialogs->shown.size(), 1u);
            // `rfind(..., 0) == 0` checks that the message starts with this sentence.
            EXPECT_EQ(dialogs->shown[0].rfind(
                          "Software not found. You must install the software first. ", 0),
                      0u);
            EXPECT_NE(dialogs->shown[0].find("https://www.virtualdj.com/"), std::string::npos);
        }
    }
}

TEST_F(MainWindowMenusTest, ReloadReadsTheLastSkinAndEmptiesOnlyTheOutputField) {
    const std::string input = Skin("in.xml", 1024, 768);
    // The file dialog is scripted to return the input skin, and the button loads it into the input
    // field.
    dialogs->QueueOpenFile(input);
    w->Input_Button_Action();
    w->OutputXML_EditField().SetText("/skins/out.xml");
    w->LastSkin = Skin("last.xml", 1280, 800);
    // Each of these three values differs from the input, so the checks below show which source the
    // reload reads.
    mainwindowlink::Choices().inputName = "other.xml";

    // The reload analyses `LastSkin` (1280 x 800, not the input's 1024 x 768). It empties only the
    // output field, and `inputName` comes back as the input's name "in.xml".
    EXPECT_TRUE(w->_LicensedReloadlastcreatedskin_Action());
    EXPECT_EQ(Variables::inWidth, 1280);  // the last skin analysed again
    EXPECT_EQ(Variables::inHeight, 800);
    EXPECT_EQ(w->OutputXML_EditField().Text(), "");
    EXPECT_EQ(w->InputXML_EditField().Text(), input);
    EXPECT_EQ(w->Choices().inputName, "in.xml");
}

TEST_F(MainWindowMenusTest, FiveItemsGetMaskedIconsAndTheMenuButtonItsPicture) {
    for (const char* name : kIconItems) {
        SCOPED_TRACE(name);
        const auto& icon = Item(name).Icon;
        ASSERT_TRUE(icon);
        // A 32 x 16 strip: the icon is its left half, the right half its mask.
        EXPECT_EQ(icon->Width(), 16);
        EXPECT_EQ(icon->Height(), 16);
    }
    EXPECT_FALSE(Item("About").Icon);
    EXPECT_FALSE(Item("Translate").Icon);
    ASSERT_TRUE(w->Input_Button1().Icon);
    // A width of 22 shows the picture is used whole, unlike the 32-wide strips halved for the menu
    // items.
    EXPECT_EQ(w->Input_Button1().Icon->Width(), 22);  // used as it is, no strip
    EXPECT_EQ(w->Input_Button1().MyStyle.WidthMode, 0);
}

TEST_F(MainWindowMenusTest, TheBarShowsTheIconsAndIsSavedForALook) {
    w->Show();
    QMenu* help = w->MenuBar()->actions()[2]->menu();
    // Emitting `aboutToShow` fills the help menu's rows before they are read.
    Q_EMIT help->aboutToShow();
    // Translate, Check for Update, User Guide, About: two of them have icons.
    const QList<QAction*> rows = help->actions();
    ASSERT_EQ(rows.size(), 4);
    EXPECT_TRUE(rows[0]->icon().isNull());
    EXPECT_FALSE(rows[1]->icon().isNull());
    EXPECT_FALSE(rows[2]->icon().isNull());
    EXPECT_TRUE(rows[3]->icon().isNull());
    // The menu is popped up and events are processed so it is drawn before `grab` takes the
    // picture.
    help->popup(QPoint(0, 0));
    QCoreApplication::processEvents();
    testsupport::SaveForInspection(w->grab().toImage(), "main_window_menu_bar");
    testsupport::SaveForInspection(help->grab().toImage(), "main_window_help_menu");
    help->hide();
}

TEST_F(MainWindowMenusTest, MissingPicturesLeaveItemsWithoutIcons) {
    // The window is deleted before the resources change, so `Build` can make a new one from the
    // empty folder.
    delete w;
    w = nullptr;
    for (const char* name : kIconItems)
        Item(name).Icon.reset();
    fs::create_directories(temp / "no pictures");
    ScopedEnv empty{"MALVOREN_RESOURCES_DIR", (temp / "no pictures").string()};
    // Resets the resources so the next lookup reads the changed environment variable.
    resources::ResetResources();
    Build();
    for (const char* name : kIconItems)
        EXPECT_FALSE(Item(name).Icon) << name;
    EXPECT_FALSE(w->Input_Button1().Icon);
}

}  // namespace
