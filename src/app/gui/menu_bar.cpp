/*
 * Builds the menu bar as a tree of named items, held by one static owner that Instance fills on
 * its first call and ResetInstance empties. Build appends the File, Options and "?" menus in that
 * order, and each menu is found again by name through Child. GetTarquellPath changes only the bar
 * that Instance holds at that moment, so a bar built later lacks its items.
 */
#include "app/gui/menu_bar.h"

#include "app/tarquell.h"

#include <string>

namespace MenuBar1 {
namespace {

std::unique_ptr<platform::MenuItem>& Bar() {
    static std::unique_ptr<platform::MenuItem> bar;
    return bar;
}

std::unique_ptr<platform::MenuItem> Item(const std::string& name, bool autoEnable,
                                         const std::string& text, const std::string& shortcut) {
    auto item = std::make_unique<platform::MenuItem>();
    item->Name = name;
    item->AutoEnable = autoEnable;
    item->Text = text;
    item->KeyboardShortcut = shortcut;
    return item;
}

void Untitled0(platform::MenuItem& bar) {
    bar.Append(Item("FileMenu", true, "&File", ""));
    bar.Child("FileMenu")->Append(Item("FileOpenSkinFolder", true, "&Open Skin Folder", ""));
    auto quit = Item("FileQuit", true, "Quitter", "Cmd+Q");
    quit->IsQuitItem = true;
    bar.Child("FileMenu")->Append(std::move(quit));
}

void Untitled1(platform::MenuItem& bar) {
    bar.Append(Item("LicensedMenu", true, "Options", ""));
    bar.Child("LicensedMenu")
        ->Append(Item("LicensedReloadlastcreatedskin", false, "Reload Last Created Skin", ""));
    auto settings = Item("LicensedSettings", false, "Settings", "Cmd+F8");
    // The first-start box tells the user to press F8 alone to change the language.
    settings->AlternateShortcut = "F8";
    bar.Child("LicensedMenu")->Append(std::move(settings));
}

void Untitled2(platform::MenuItem& bar) {
    bar.Append(Item("Menu", true, "&?", ""));
    // Looked up once by name after the append, then filled with its four items in menu order.
    platform::MenuItem& help = *bar.Child("Menu");
    help.Append(Item("Translate", true, "Translate", ""));
    help.Append(Item("CheckforUpdate", true, "Check for Update", ""));
    help.Append(Item("UserGuide", true, "User Guide", "F1"));
    help.Append(Item("About", true, "&About", "F2"));
}

}  // namespace

std::unique_ptr<platform::MenuItem> Build() {
    auto bar = std::make_unique<platform::MenuItem>();
    Untitled0(*bar);
    Untitled1(*bar);
    Untitled2(*bar);
    return bar;
}

platform::MenuItem& Instance() {
    // Built only once, until ResetInstance clears the owner.
    if (!Bar())
        Bar() = Build();
    return *Bar();
}

void ResetInstance() {
    Bar().reset();
}

}  // namespace MenuBar1

OpenTarquell::OpenTarquell()
    : platform::MenuItem("Open Tarquell Tool", "OpenTarquell") {
    Action = [] {
        Variables::LaunchTarquell();
        return false;
    };
}

namespace Variables {

void GetTarquellPath() {
    for (const platform::FolderItem& program : FindTarquellPrograms()) {
        TarquellPath = program.NativePath();
        // Each program found sets TarquellPath, so the last one found wins. Each also inserts
        // another separator and item at indexes 1 and 2, just after "Open Skin Folder" and ahead
        // of any pair added before.
        platform::MenuItem* file = MenuBar1::Instance().Child("FileMenu");
        // Without a File menu the loop stops, and the path just set stays.
        if (!file)
            return;
        file->Insert(1, std::make_unique<platform::MenuItem>("-"));
        file->Insert(2, std::make_unique<OpenTarquell>());
    }
}

}  // namespace Variables
