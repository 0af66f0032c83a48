/*
 * A tri-state check box drawn on a canvas: m_state is 0, 1 or 2. SetValue and Act go through
 * SetState, which raises Action and repaints. Each paint gathers a CheckboxFace and draws the
 * picture that ComposeCheckbox returns, then reports what showed of the caption.
 */
#include "kit/toggles/ui_checkbox.h"

#include "kit/base/control_drawing.h"
#include "kit/base/ui_module.h"
#include "kit/toggles/checkbox_tick.h"
#include "platform/pictures/graphics.h"

UI_Checkbox::UI_Checkbox(QWidget* parent)
    : kit::ToggleCanvas<kit::CheckboxStyle>(parent) {
}

void UI_Checkbox::SetValue(bool value) {
    // An indeterminate state (2) never matches, so either value replaces it and raises Action.
    if ((value && m_state == 1) || (!value && m_state == 0))
        return;
    SetState(value ? 1 : 0);
}

void UI_Checkbox::SetState(std::int32_t state) {
    // There is no check for an unchanged state: every call raises Action, and does so before the
    // repaint.
    m_state = state;
    Action.Raise();
    Refresh(false);
}

void UI_Checkbox::SetBold(bool bold) {
    MyStyle.TextBold = bold ? 1 : 0;
    Refresh(false);
}

void UI_Checkbox::Event_Open() {
    EraseBackground = false;
    SetAcceptFocus(true);
    UseFocusRing = false;
    // Several stored layouts give check boxes a design-time backdrop that must never show.
    Backdrop = nullptr;
    // Every check box registers the tick again under the same name; the index stays.
    UI_Module::AddTexture(StringToPicture(kit::kCheckboxTickBase64), "checkbox-tick");
    // This must follow AddTexture, since the index is looked up by the name just registered.
    kit::WriteBuiltInCheckboxStyle(MyStyle, UI_Module::TextureIndex("checkbox-tick"));
    Opening = false;
    platform::Canvas::Event_Open();
}

void UI_Checkbox::Event_Paint(platform::Graphics& g) {
    kit::CheckboxFace face;
    face.width = Width();
    face.height = Height();
    face.ratio = g.Ratio();
    face.state = m_state;
    face.enabled = kit::DrawsEnabled(*this);
    face.focused = IsWindowFocus();
    face.caption = Caption;
    face.backdrop = kit::BackdropOf(*this, HasBackcolor, Backcolor);
    kit::ToggleCaption shown;
    // CaptionPainted still runs when nothing was composed, with whatever `shown` then holds.
    if (const platform::PicturePtr picture = kit::ComposeCheckbox(MyStyle, face, &shown))
        g.DrawPicture(*picture, 0, 0);
    CaptionPainted(shown);
}

void UI_Checkbox::Act() {
    SetValue(!Value());
}

platform::PicturePtr UI_Checkbox::StringToPicture(std::string_view text) const {
    return kit::StringToPicture(text);
}
