/*
 * Builds the More Options sheet and moves the job choices between it and
 * mainwindowlink::Choices(). Layout places the controls and gives most of them an Open handler
 * that reads the shared choices, so each opening shows the current values and not the last edit.
 * Event_Open captions the controls in the current language, and the box handlers keep the two font
 * boxes from both being ticked by a click. The arrows step the number fields through optionrules
 * and tick the matching box. Apply is the only path that writes, and it ends by closing the sheet.
 */
#include "windows/options/more_options_window.h"

#include "app/app.h"
#include "app/language.h"
#include "engine/xml/variables.h"
#include "kit/buttons/ui_button.h"
#include "kit/buttons/variables_buttons.h"
#include "kit/text/ui_textfield.h"
#include "kit/toggles/ui_checkbox.h"
#include "kit/toggles/ui_label.h"
#include "messages/run_once.h"
#include "platform/base/text.h"
#include "platform/widgets/updownarrows.h"
#include "windows/layout/stored_layout.h"
#include "windows/options/main_window_link.h"
#include "windows/options/option_rules.h"

namespace {

// The boxes, arrows and label add a trailing "\r" to this help, while the font field gets it bare.
const char kFontHelp[] =
    "A value of 100% will not change the font size.\r"
    "50% will divide the font size by two.\r"
    "200% will double the font size.\r"
    "This options doesn't change the browser font size.";

const char kRendererHelp[] =
    "Pictures are now resized by the tool's own filter.\r"
    "Tick this box to go back to the old plain resizing.";

using layout::Place;
using layout::PlaceToggle;

// The two number fields share their column and right alignment.
void PlaceField(UI_TextField& field, const char* name, int top, const char* text, int tab) {
    Place(field, name, {238, top, 50, 31}, tab);
    field.Alignment = 2;
    field.SetText(text);
}

std::string NumberText(std::int32_t value) {
    return platform::Str(static_cast<long long>(value));
}

}  // namespace

More_Options_Window::More_Options_Window()
    : platform::Window(Frame::Sheet) {
}

More_Options_Window& More_Options_Window::Instance() {
    return platform::Instance<More_Options_Window>(platform::WhenMade::Shown);
}

// Built rather than shown, so that ShowOverMain places the sheet before it first appears.
More_Options_Window& More_Options_Window::OpenOverMain() {
    // Built, not shown, before it goes over the main window: a window already shown stays where
    // it came up, at the screen's corner, whatever its owner.
    auto& dialog = platform::Instance<More_Options_Window>(platform::WhenMade::Built);
    dialog.ShowOverMain();
    return dialog;
}

void More_Options_Window::Layout() {
    SetTitle("More Options");
    setObjectName("More_Options_Window");
    SetHasBackColor(true);
    SetBackColor(platform::RGB(0x33, 0x35, 0x38));
    SetWidth(348);
    SetHeight(257);
    SetResizeable(false);

    // The placing lambdas below capture this local by reference, so they must not be kept past
    // Layout.
    const std::string fontHelp = kFontHelp;
    // The boxes' captions are translated when the window opens.
    m_noLogo = &AddControl<UI_Checkbox>(
        this,
        [](UI_Checkbox& b) {
            PlaceToggle(b, "No_LogoChange_CheckBox", {20, 14, 283, 20}, 1, "");
        },
        [this](UI_Checkbox& b) {
            b.Open = [&b] { b.SetValue(mainwindowlink::Choices().noLogoChange); };
            b.Action = [this] { No_LogoChange_CheckBox_Action(); };
        });
    m_noFont = &AddControl<UI_Checkbox>(
        this,
        [](UI_Checkbox& b) {
            PlaceToggle(b, "No_FontChange_CheckBox", {20, 48, 283, 20}, 2, "");
        },
        [this](UI_Checkbox& b) {
            b.Open = [&b] { b.SetValue(mainwindowlink::Choices().noFontChange); };
            // Ticking this box unticks Change Font Size, but unticking it leaves that box alone,
            // so both boxes may end unticked.
            b.Action = [this, &b] {
                if (b.Value())
                    m_changeFont->SetValue(false);
            };
        });
    m_changeFont = &AddControl<UI_Checkbox>(
        this,
        [&fontHelp](UI_Checkbox& b) {
            PlaceToggle(b, "Change_FontSize_CheckBox", {20, 83, 213, 31}, 3, "");
            b.SetHelpTag(fontHelp + "\r");
        },
        [this](UI_Checkbox& b) {
            b.Open = [&b] { b.SetValue(mainwindowlink::Choices().changeFontSize); };
            // The mirror of the No Font Change rule: ticking this box unticks that one.
            b.Action = [this, &b] {
                if (b.Value())
                    m_noFont->SetValue(false);
            };
        });
    m_fontField = &AddControl<UI_TextField>(
        this,
        [&fontHelp](UI_TextField& f) {
            PlaceField(f, "FontSize_EditField", 83, "100", 4);
            f.SetHelpTag(fontHelp);
        },
        [](UI_TextField& f) {
            // Replaces the "100" that PlaceField wrote with the stored percentage at every
            // opening.
            f.Open = [&f] { f.SetText(NumberText(mainwindowlink::Choices().fontSizeValue)); };
        });
    m_fontArrows = &AddControl<platform::UpDownArrows>(
        this,
        [&fontHelp](platform::UpDownArrows& a) {
            Place(a, "UpDownArrows1", {297, 87, 13, 23}, 5);
            a.SetHelpTag(fontHelp + "\r");
        },
        [this](platform::UpDownArrows& a) {
            a.Up = [this] { FontStep(true); };
            a.Down = [this] { FontStep(false); };
        });
    m_percent = &AddControl<UI_Label>(this, [&fontHelp](UI_Label& l) {
        Place(l, "StaticText1", {313, 83, 25, 31}, 12);
        l.SetText("%");
        l.TextAlign = 0;
        l.VerticalAlign = 1;
        l.Multiline = false;
        l.SetHelpTag(fontHelp + "\r");
    });
    m_changeGain = &AddControl<UI_Checkbox>(this, [](UI_Checkbox& b) {
        PlaceToggle(b, "Change_Gain_CheckBox", {20, 134, 213, 31}, 8, "");
    });
    // The gain field, shown after its box, ticks the box as it takes its number: the box is
    // shown again after it.
    m_gainField = &AddControl<UI_TextField>(
        this,
        [](UI_TextField& f) {
            PlaceField(f, "GainSensibility_EditField", 134, "750", 9);
            f.SetHelpTag("A value of 750 will let you change the gain precisely.");
        },
        [this](UI_TextField& f) {
            // The text is set before the box: reversed, the TextChange that SetText fires would
            // leave the box ticked whatever choices.changeGain holds.
            f.Open = [this, &f] {
                const jobrun::Request& choices = mainwindowlink::Choices();
                f.SetText(NumberText(choices.gainValue));
                m_changeGain->SetValue(choices.changeGain);
            };
            // Any edit ticks Change Gain, whether typed or made by the arrows.
            f.TextChange = [this] { m_changeGain->SetValue(true); };
            // Clamps the text on leaving, for example "40" to "100" and "2000" to "1500". It is
            // written only when it changes, so an in-range number fires no TextChange.
            f.LostFocus = [&f] {
                const std::string clamped = optionrules::GainClamp(f.Text());
                if (clamped != f.Text())
                    f.SetText(clamped);
            };
        });
    m_gainArrows = &AddControl<platform::UpDownArrows>(
        this,
        [](platform::UpDownArrows& a) {
            Place(a, "UpDownArrows2", {297, 138, 13, 23}, 10);
        },
        [this](platform::UpDownArrows& a) {
            a.Up = [this] { GainStep(true); };
            a.Down = [this] { GainStep(false); };
        });
    m_oldRenderer = &AddControl<UI_Checkbox>(
        this,
        [](UI_Checkbox& b) {
            PlaceToggle(b, "Old_Renderer_CheckBox", {20, 175, 283, 20}, 12, "");
            b.SetHelpTag(kRendererHelp);
        },
        [](UI_Checkbox& b) {
            b.Open = [&b] { b.SetValue(mainwindowlink::Choices().oldRenderer); };
        });
    m_apply = &AddControl<UI_Button>(
        this,
        [](UI_Button& b) {
            Place(b, "Apply_Button", {238, 208, 93, 29}, 11);
            b.SetCaption("Apply");
        },
        [this](UI_Button& b) {
            b.Open = [&b] { b.MyStyle.WidthMode = 0; };
            b.Action = [this] { Apply_Button_Action(); };
        });
}

void More_Options_Window::Event_Open() {
    // The captions are set at every opening, so a language chosen since the last opening shows.
    m_noLogo->Caption = Language::Lng("Do not change logo size");
    m_noFont->Caption = Language::Lng("Do not change font size");
    m_changeFont->Caption = Language::Lng("Change Font Size");
    m_changeGain->Caption = Language::Lng("Change Gain Sensibility");
    m_oldRenderer->Caption = Language::Lng("Use Old Picture Renderer");
    m_apply->SetCaption(Language::Lng("Apply"));
    Variables::fixWidth(*m_apply, true, 200, 80);
    platform::Window::Event_Open();
}

// Acts only on a tick: it shows the downsize notice when the output is smaller than the input in
// width or height and RunOnce does not hold that notice back.
void More_Options_Window::No_LogoChange_CheckBox_Action() {
    if (!m_noLogo->Value())
        return;
    const jobrun::Request& choices = mainwindowlink::Choices();
    if (!optionrules::LogoNoticeDue(choices.outWidth, choices.inWidth, choices.outHeight,
                                    choices.inHeight, INI_Read_Write::RunOnce))
        return;
    App::ShowMessageWindow(optionrules::LogoNoticeText(Variables::RC), optionrules::kLogoNoticeId);
    // The box cannot stay ticked on a skin being made smaller while the notice is shown.
    m_noLogo->SetValue(!m_noLogo->Value());
}

// Steps by 10 through optionrules, for example "100" up to "110". The font box is ticked and No
// Font Change unticked even when the text was at its limit and did not move.
void More_Options_Window::FontStep(bool up) {
    const std::string stepped = optionrules::FontArrowStep(m_fontField->Text(), up);
    if (stepped != m_fontField->Text())
        m_fontField->SetText(stepped);
    m_changeFont->SetValue(true);
    m_noFont->SetValue(false);
}

// Steps by 50, from 100 up to 1500. The SetText here already ticks the box through TextChange; the
// explicit tick covers a step that left the text unchanged.
void More_Options_Window::GainStep(bool up) {
    const std::string stepped = optionrules::GainArrowStep(m_gainField->Text(), up);
    if (stepped != m_gainField->Text())
        m_gainField->SetText(stepped);
    m_changeGain->SetValue(true);
}

void More_Options_Window::Apply_Button_Action() {
    // A job that runs keeps the options it started with; the next one reads these.
    jobrun::Request& choices = mainwindowlink::Choices();
    choices.noLogoChange = m_noLogo->Value();
    choices.noFontChange = m_noFont->Value();
    choices.changeFontSize = m_changeFont->Value();
    // Text that does not read, or reads as zero or less, keeps the stored percentage.
    choices.fontSizeValue =
        optionrules::FontPercentageOnApply(m_fontField->Text(), choices.fontSizeValue);
    choices.changeGain = m_changeGain->Value();
    // Keeps the stored gain only when the text does not read; this step applies no range.
    choices.gainValue = optionrules::GainOnApply(m_gainField->Text(), choices.gainValue);
    choices.oldRenderer = m_oldRenderer->Value();
    Close();
}
