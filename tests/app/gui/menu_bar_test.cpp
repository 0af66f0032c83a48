/*
 * Checks the menu bar that MenuBar1 builds and the items GetTarquellPath adds to it. The first
 * tests pin the three titled menus, the order of their items and each item's text, shortcut,
 * auto-enable flag and quit marker, and check that Instance hands back one shared bar until
 * ResetInstance. The Tarquell fixture points MALVOREN_APP_DIR at a temporary app folder and clears
 * both the shared bar and Variables::TarquellPath around each test, because GetTarquellPath sets
 * that path and also adds entries to the shared File menu. Scoped fakes record launches and
 * dialogs, so raising an item's action starts no program.
 */
#include "app/gui/menu_bar.h"

#include "app/tarquell.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/launcher.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// One expected entry; a title's parent is the bar itself, whose Name the test expects to be empty.
struct ItemCase {
    const char* menu;  // "" for a title of the bar
    const char* name;
    const char* text;
    const char* shortcut;
    bool autoEnable;
};

// Every title and item with the exact text and shortcut it must carry; the two Licensed items are
// the only ones not auto-enabled.
const ItemCase kItems[] = {
    // clang-format off
    {"",             "FileMenu",                      "&File",                    "",       true},
    {"FileMenu",     "FileOpenSkinFolder",            "&Open Skin Folder",        "",       true},
    {"FileMenu",     "FileQuit",                      "Quitter",                  "Cmd+Q",  true},
    {"",             "LicensedMenu",                  "Options",                  "",       true},
    {"LicensedMenu", "LicensedReloadlastcreatedskin", "Reload Last Created Skin", "",       false},
    {"LicensedMenu", "LicensedSettings",              "Settings",                 "Cmd+F8", false},
    {"",             "Menu",                          "&?",                       "",       true},
    {"Menu",         "Translate",                     "Translate",                "",       true},
    {"Menu",         "CheckforUpdate",                "Check for Update",         "",       true},
    {"Menu",         "UserGuide",                     "User Guide",               "F1",     true},
    {"Menu",         "About",                         "&About",                   "F2",     true},
    // clang-format on
};

// Takes each child's Name, or its Text when the Name is empty, so entries without a Name still
// appear in the compared list.
std::vector<std::string> Names(const platform::MenuItem& menu) {
    std::vector<std::string> names;
    for (std::size_t i = 0; i < menu.Count(); ++i)
        names.push_back(menu.Item(i).Name.empty() ? menu.Item(i).Text : menu.Item(i).Name);
    return names;
}

// The first four checks pin the order within each menu. The loop then finds each row by name
// anywhere in the bar and compares its fields; IsQuitItem must be set on FileQuit alone, and no
// item may be checked or carry an icon.
TEST(MenuBarTest, ThreeMenusWithTheirItemsInOrder) {
    const auto bar = MenuBar1::Build();
    EXPECT_EQ(Names(*bar), (std::vector<std::string>{"FileMenu", "LicensedMenu", "Menu"}));
    EXPECT_EQ(Names(*bar->Child("FileMenu")),
              (std::vector<std::string>{"FileOpenSkinFolder", "FileQuit"}));
    EXPECT_EQ(Names(*bar->Child("LicensedMenu")),
              (std::vector<std::string>{"LicensedReloadlastcreatedskin", "LicensedSettings"}));
    EXPECT_EQ(Names(*bar->Child("Menu")),
              (std::vector<std::string>{"Translate", "CheckforUpdate", "UserGuide", "About"}));
    for (const ItemCase& c : kItems) {
        const platform::MenuItem* item = bar->Find(c.name);
        ASSERT_NE(item, nullptr) << c.name;
        EXPECT_EQ(item->Parent()->Name, c.menu) << c.name;
        EXPECT_EQ(item->Text, c.text) << c.name;
        EXPECT_EQ(item->KeyboardShortcut, c.shortcut) << c.name;
        EXPECT_EQ(item->AutoEnable, c.autoEnable) << c.name;
        EXPECT_EQ(item->IsQuitItem, std::string(c.name) == "FileQuit") << c.name;
        EXPECT_FALSE(item->Checked);
        EXPECT_FALSE(item->Icon);
    }
}

// Resetting before and after keeps this bar from leaking into other tests that use Instance.
TEST(MenuBarTest, InstanceIsBuiltOnce) {
    MenuBar1::ResetInstance();
    platform::MenuItem& first = MenuBar1::Instance();
    EXPECT_EQ(&MenuBar1::Instance(), &first);
    MenuBar1::ResetInstance();
}

// The application's folder is "<tmp>/app"; the sibling tool lives in "<tmp>/Tarquell".
class TarquellTest : public ::testing::Test {
protected:
    // The third setenv argument, 1, overwrites any value already in the environment; the bar is
    // reset so each test starts from the built-in two-item File menu.
    void SetUp() override {
        fs::create_directories(root / "app");
        ::setenv("MALVOREN_APP_DIR", (root / "app").c_str(), 1);
        MenuBar1::ResetInstance();
        Variables::TarquellPath.clear();
    }
    // Undoes all three so later tests neither find the deleted temporary folder nor see a File
    // menu with added entries.
    void TearDown() override {
        ::unsetenv("MALVOREN_APP_DIR");
        MenuBar1::ResetInstance();
        Variables::TarquellPath.clear();
    }
    testsupport::TempFolder root;
};

// With no "Tarquell" folder beside the app folder the path stays empty and the File menu keeps its
// two built-in items.
TEST_F(TarquellTest, NoToolFolderChangesNothing) {
    Variables::GetTarquellPath();
    EXPECT_EQ(Variables::TarquellPath, "");
    EXPECT_EQ(MenuBar1::Instance().Child("FileMenu")->Count(), 2u);
}

// Three of the six files match, and each adds two entries after Open Skin Folder, so the menu
// grows from 2 to 2 + 3 × 2 = 8 entries with Quitter still last. In byte order 'T' (0x54) sorts
// before 't' (0x74), which makes "tarquell.EXE.old" the last match and the stored path.
TEST_F(TarquellTest, EveryMatchAddsASeparatorAndAnItemAfterOpenSkinFolder) {
    for (const char* name : {"Tarquell Setup.exe", "Tarquell.app", "Tarquell.exe",
                             "Uninstall Tarquell.exe", "readme.txt", "tarquell.EXE.old"})
        root.Write(std::string("Tarquell/") + name, "");
    Variables::GetTarquellPath();
    // Names are listed in byte order: "Tarquell Setup.exe", "Tarquell.exe", "tarquell.EXE.old"
    // match; an uninstaller, a name without ".exe" and other files do not.
    EXPECT_EQ(Variables::TarquellPath, (root / "Tarquell" / "tarquell.EXE.old").string());
    const platform::MenuItem& file = *MenuBar1::Instance().Child("FileMenu");
    std::vector<std::string> texts;
    for (std::size_t i = 0; i < file.Count(); ++i)
        texts.push_back(file.Item(i).Text);
    EXPECT_EQ(texts, (std::vector<std::string>{"&Open Skin Folder", "-", "Open Tarquell Tool", "-",
                                               "Open Tarquell Tool", "-", "Open Tarquell Tool",
                                               "Quitter"}));

    // Every item starts the file that matched last; the command is not reported as handled.
    platform::ScopedRecordingLauncher launcher;
    // Entries 2 and 6 are the first and the last "Open Tarquell Tool" in the list above.
    EXPECT_FALSE(file.Item(2).Action.Raise());
    EXPECT_FALSE(file.Item(6).Action.Raise());
    const std::string program = "program:" + Variables::TarquellPath;
    EXPECT_EQ(launcher->requests, (std::vector<std::string>{program, program}));
}

// When the launcher answers false, raising the tool entry (index 2, after Open Skin Folder and its
// separator) shows exactly one dialog naming the full path.
TEST_F(TarquellTest, ProgramThatCannotStartIsReported) {
    root.Write("Tarquell/Tarquell.exe", "");
    Variables::GetTarquellPath();
    platform::ScopedRecordingLauncher launcher;
    launcher->answer = false;
    platform::ScopedScriptedDialogs dialogs;
    MenuBar1::Instance().Child("FileMenu")->Item(2).Action.Raise();
    EXPECT_EQ(dialogs->shown,
              std::vector<std::string>{"Unable to start " +
                                       (root / "Tarquell" / "Tarquell.exe").string()});
}

}  // namespace
