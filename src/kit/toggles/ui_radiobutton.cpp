/*
 * A radio button whose selection is exclusive among radio buttons that share its parent in the
 * same true window. Selecting one first deselects those siblings, then marks itself, repaints and
 * raises Action; deselecting raises nothing. Painting mirrors the check box, through
 * ComposeRadioButton.
 */
#include "kit/toggles/ui_radiobutton.h"

#include "kit/base/control_drawing.h"
#include "platform/job/thread.h"
#include "platform/pictures/graphics.h"
#include "platform/widgets/window.h"

UI_RadioButton::UI_RadioButton(QWidget* parent)
    : kit::ToggleCanvas<kit::RadioStyle>(parent) {
}

void UI_RadioButton::SetValue(bool value) {
    // This early return also ends the recursion: the walk below reaches this button too, while
    // m_value is still false.
    if (value == m_value)
        return;
    if (value)
        UnselectAllRadio();
    m_value = value;
    Refresh(false);
    // Only a selection raises Action; clearing a button by a sibling's selection does not.
    if (value)
        Action.Raise();
}

void UI_RadioButton::UnselectAllRadio() {
    // Without a true window, no sibling is cleared.
    platform::Window* window = TrueWindow();
    if (!window)
        return;
    // The count is read at every pass: a handler may add controls while the walk runs.
    for (std::size_t i = 0; i < window->ControlCount(); ++i) {
        auto* radio = dynamic_cast<UI_RadioButton*>(&window->ControlAt(i));
        if (radio && radio->Parent() == Parent())
            radio->SetValue(false);
        platform::Yield();
    }
}

void UI_RadioButton::Event_Open() {
    EraseBackground = false;
    SetAcceptFocus(true);
    UseFocusRing = false;
    kit::WriteBuiltInRadioStyle(MyStyle);
    Opening = false;
    platform::Canvas::Event_Open();
}

void UI_RadioButton::Event_Paint(platform::Graphics& g) {
    kit::RadioFace face;
    face.width = Width();
    face.height = Height();
    face.ratio = g.Ratio();
    face.selected = m_value;
    face.enabled = kit::DrawsEnabled(*this);
    face.focused = IsWindowFocus();
    face.bold = Bold;
    face.caption = Caption;
    face.backdrop = kit::BackdropOf(*this, HasBackcolor, Backcolor);
    kit::ToggleCaption shown;
    if (const platform::PicturePtr picture = kit::ComposeRadioButton(MyStyle, face, &shown))
        g.DrawPicture(*picture, 0, 0);
    CaptionPainted(shown);
}

void UI_RadioButton::Act() {
    // Clicking an already selected button changes nothing, since SetValue returns early.
    SetValue(true);
}
