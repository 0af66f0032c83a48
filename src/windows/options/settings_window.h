#pragma once

#include "platform/widgets/window.h"
#include "windows/options/main_window_link.h"

#include <string>

class UI_Button;
class UI_Checkbox;
class UI_PopupMenu;
namespace platform {
class Label;
}

/// The settings of the tool rather than of a job: whether the settings file is written again
/// this run, whether message windows show, whether the output folder opens after a job, the
/// start-up update check and the language. A new dialog is made at every opening and shows
/// each setting as it stands; it writes module settings only, never a file. A job takes the
/// settings it reads when it starts, so a change waits for the next job.
class SettingsWindow : public platform::Window {
public:
    SettingsWindow();

    /// Makes a new dialog and shows it; the dialog deletes itself when it closes.
    static SettingsWindow& OpenNew();

    UI_Checkbox& Default_CheckBox() const { return *m_default; }
    UI_Checkbox& Message_Window_CheckBox() const { return *m_messageWindow; }
    UI_Button& Apply_Button() const { return *m_apply; }
    UI_Checkbox& Window_Open_CheckBox() const { return *m_windowOpen; }
    platform::Label& StaticText1() const { return *m_label; }
    UI_PopupMenu& Lang_PopupMenu() const { return *m_lang; }
    UI_Checkbox& AutoUpdate_CheckBox() const { return *m_autoUpdate; }

    /// Set when the dialog has closed; nothing reads it.
    bool Closed = false;

protected:
    void Layout() override;
    void Event_Open() override;
    void Event_Close() override;

private:
    void Apply_Button_Action();
    void Lang_PopupMenu_Open();
    void Lang_PopupMenu_Close();
    /// Lists the language files as the folders hold them now into the pop-up menu, and
    /// selects the row of `selected` (case ignored).
    void ListLanguages(const std::string& selected);
    /// The language the pop-up menu has chosen: its row, else the one in force.
    std::string SelectedLanguage() const;

    UI_Checkbox* m_default = nullptr;
    UI_Checkbox* m_messageWindow = nullptr;
    UI_Button* m_apply = nullptr;
    UI_Checkbox* m_windowOpen = nullptr;
    platform::Label* m_label = nullptr;
    UI_PopupMenu* m_lang = nullptr;
    UI_Checkbox* m_autoUpdate = nullptr;
    /// What the main window's captions came from when the dialog opened, before the dialog
    /// read the language in force again for its own captions.
    mainwindowlink::CaptionLanguage m_captionsBefore;
};
