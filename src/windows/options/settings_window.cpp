#include "windows/options/settings_window.h"

#include "app/ini_read_write.h"
#include "app/language.h"
#include "app/resources.h"
#include "engine/xml/variables.h"
#include "kit/buttons/ui_button.h"
#include "kit/buttons/ui_popupmenu.h"
#include "kit/buttons/variables_buttons.h"
#include "kit/toggles/ui_checkbox.h"
#include "messages/run_once.h"
#include "platform/base/text.h"
#include "platform/widgets/label.h"
#include "windows/layout/stored_layout.h"
#include "windows/options/main_window_link.h"
#include "windows/options/option_rules.h"

namespace {

using layout::Place;
using layout::PlaceToggle;

}  // namespace

SettingsWindow::SettingsWindow()
    : platform::Window(Frame::Sheet) {
}

SettingsWindow& SettingsWindow::OpenNew() {
    auto* window = new SettingsWindow;
    window->ShowOverMain();
    return *window;
}

void SettingsWindow::Layout() {
    // The backdrop first, then the stored properties: no back colour of its own.
    SetBackdrop(resources::UIKitBackground());
    SetHasBackColor(false);
    SetTitle("Settings");
    setObjectName("SettingsWindow");
    SetWidth(380);
    SetHeight(204);
    SetResizeable(false);

    m_default = &AddControl<UI_Checkbox>(
        this,
        [](UI_Checkbox& b) {
            PlaceToggle(b, "Default_CheckBox", {20, 14, 340, 20}, 0, "Restore Default Settings");
        },
        [](UI_Checkbox& b) {
            // Once ticked in this run, the settings are saved no more until it ends: the box
            // shows it, and cannot be unticked into saying otherwise.
            b.Open = [&b] {
                if (!INI_Read_Write::No_Write_Config)
                    return;
                b.SetValue(true);
                b.SetEnabled(false);
            };
            // Whatever the box's new state: once asked for, nothing saves the settings again.
            b.Action = [] { INI_Read_Write::No_Write_Config = true; };
        });
    m_messageWindow = &AddControl<UI_Checkbox>(
        this,
        [](UI_Checkbox& b) {
            PlaceToggle(b, "Message_Window_CheckBox", {20, 78, 340, 20}, 1,
                        "Disable message windows");
        },
        [](UI_Checkbox& b) {
            b.Open = [&b] {
                const auto& runOnce = INI_Read_Write::RunOnce;
                b.SetValue(!runOnce.empty() && runOnce[0] == 1);
            };
        });
    m_apply = &AddControl<UI_Button>(
        this,
        [](UI_Button& b) {
            Place(b, "Apply_Button", {272, 155, 88, 29}, 2);
            b.SetCaption("Apply");
        },
        [this](UI_Button& b) {
            b.Open = [&b] { b.MyStyle.WidthMode = 0; };
            b.Action = [this] { Apply_Button_Action(); };
        });
    m_windowOpen = &AddControl<UI_Checkbox>(
        this,
        [](UI_Checkbox& b) {
            PlaceToggle(b, "Window_Open_CheckBox", {20, 110, 340, 20}, 3,
                        "Show resized skin in explorer when finished job");
        },
        [](UI_Checkbox& b) { b.Open = [&b] { b.SetValue(Variables::Window_Open); }; });
    m_label = &AddControl<platform::Label>(this, [](platform::Label& l) {
        Place(l, "StaticText1", {20, 141, 79, 29}, 4);
        l.SetTextColor(platform::RGB(0xFF, 0xFF, 0xFF));
        l.SetText("Language:");
    });
    m_lang = &AddControl<UI_PopupMenu>(
        this,
        [](UI_PopupMenu& p) {
            Place(p, "Lang_PopupMenu", {111, 141, 103, 29}, 5);
        },
        [this](UI_PopupMenu& p) {
            p.Open = [this] { Lang_PopupMenu_Open(); };
            p.Close = [this] { Lang_PopupMenu_Close(); };
            // A language file put into a language folder meanwhile is offered at once.
            p.MouseDown = [this](int, int) {
                ListLanguages(SelectedLanguage());
                return false;
            };
            p.KeyDown = [this](const std::string& key) {
                if (key == " " || key == "\r" || key == "\x03")
                    ListLanguages(SelectedLanguage());
                return false;
            };
        });
    m_autoUpdate = &AddControl<UI_Checkbox>(
        this,
        [](UI_Checkbox& b) {
            PlaceToggle(b, "AutoUpdate_CheckBox", {20, 46, 340, 20}, 6, "Disable Auto-update");
        },
        [](UI_Checkbox& b) {
            b.Open = [&b] { b.SetValue(!INI_Read_Write::AutoUpdate); };
            b.Action = [&b] { INI_Read_Write::AutoUpdate = !b.Value(); };
        });
}

void SettingsWindow::Event_Open() {
    // What the main window shows now, noted before the language is read again below: the close
    // compares with it to know whether the main window's captions are out of date.
    m_captionsBefore = mainwindowlink::NotedCaptionLanguage().value_or(
        mainwindowlink::CaptionLanguage{INI_Read_Write::Lang, Language::LangFile});
    // The language in force as its file reads now: a translator who has just saved a correction
    // sees it in this dialog's own captions, not only after Apply.
    Language::ReadLanguage();
    SetTitle(Language::Lng("Settings"));
    m_apply->SetCaption(Language::Lng("Apply"));
    m_default->Caption = Language::Lng("Restore Default Settings");
    m_autoUpdate->Caption = Language::Lng("Disable Auto-update");
    m_messageWindow->Caption = Language::Lng("Disable message windows");
    m_windowOpen->Caption = Language::Lng("Show resized skin in explorer when finished job");
    m_label->SetText(Language::Lng("Language") + ":");
    Variables::fixWidth(*m_apply, true, 200, 80);
    platform::Window::Event_Open();
}

void SettingsWindow::Event_Close() {
    Closed = true;
    platform::Window::Event_Close();
}

void SettingsWindow::Apply_Button_Action() {
    if (m_default->Value())
        INI_Read_Write::No_Write_Config = true;
    auto& runOnce = INI_Read_Write::RunOnce;
    if (runOnce.empty())
        runOnce.push_back(0);
    runOnce[0] = m_messageWindow->Value() ? 1 : 0;
    Variables::Window_Open = m_windowOpen->Value();
    Close();
}

void SettingsWindow::Lang_PopupMenu_Open() {
    ListLanguages(INI_Read_Write::Lang);
}

void SettingsWindow::ListLanguages(const std::string& selected) {
    // The folders as they are now: the list made at start-up (or at the last close of this
    // dialog) would miss a file added while the program runs.
    Language::AvailableLang.clear();
    Language::SearchAvailableLang();
    m_lang->DeleteAllRows();
    std::vector<std::string> rows;
    for (const auto& entry : Language::AvailableLang) {
        rows.push_back(optionrules::LanguageRowText(entry));
        m_lang->AddRow(rows.back());
    }
    // Every equal row is selected in turn, so the last one stays selected.
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (platform::TextEquals(rows[i], selected))
            m_lang->SetListIndex(static_cast<std::int32_t>(i));
    }
}

std::string SettingsWindow::SelectedLanguage() const {
    // No row chosen (the language in force has no file just now: a drive not mounted, a file
    // renamed) is no choice: the stored name stays, so the language comes back with its file.
    return m_lang->ListIndex() < 0 ? INI_Read_Write::Lang : m_lang->Text();
}

void SettingsWindow::Lang_PopupMenu_Close() {
    const std::string chosen = SelectedLanguage();
    // What the main window's captions come from; with no window that noted it, the language as
    // last loaded before this dialog opened.
    const mainwindowlink::CaptionLanguage before =
        mainwindowlink::NotedCaptionLanguage().value_or(m_captionsBefore);
    if (!platform::TextEquals(INI_Read_Write::Lang, chosen))
        INI_Read_Write::Lang = chosen;
    // The language in force is read again as well: a translator who has just saved a correction
    // sees it without a restart.
    Language::ReadLanguage();
    // Setting the captions again is no neutral step: in English it gives some controls other
    // texts than the window was built with. Only another language, or its file changed, does.
    const mainwindowlink::CaptionLanguage now = mainwindowlink::LanguageInForce();
    if (mainwindowlink::SameCaptions(before, now))
        return;
    mainwindowlink::CreateTabCanvas(true);
    mainwindowlink::SetLanguage(true);
    mainwindowlink::NoteCaptionLanguage(now);
}
