#include "kit/buttons/ui_menubutton.h"

#include "kit/base/control_drawing.h"
#include "platform/pictures/graphics.h"

UI_MenuButton::UI_MenuButton(QWidget* parent)
    : ButtonBase(parent) {
}

kit::PushButtonLooks UI_MenuButton::SelectLooks() const {
    const kit::Look look = kit::SelectMenuButtonLook(MouseDown, MouseOver);
    return {look, look};
}

void UI_MenuButton::Event_GotFocus() {
    // The look ignores the focus, the ring does not: it shows whatever the pointer does.
    if (EnabledWithParent())
        Refresh(false);
}

void UI_MenuButton::Event_LostFocus() {
    Refresh(false);
}

void UI_MenuButton::PaintOver(platform::Graphics& g0) {
    if (IsWindowFocus()) {
        const kit::ButtonBoxes boxes = kit::LayoutButton(
            RealWidth(), g0.Height(), MyStyle.BorderWidth, MyStyle.HasShadow != 0);
        kit::DrawFocusRing(g0, boxes.box.x, boxes.box.y, boxes.box.w, boxes.box.h,
                           MyStyle.CornerRadius, kit::kFocusRingWidth);
    }
    if (!Icon)
        return;
    // Centred on the composite picture, that is on the control's size at the start of the
    // paint, not on the drawn box.
    const kit::Point at = kit::CenteredAt(g0.Width(), g0.Height(), Icon->Width(), Icon->Height());
    g0.DrawPicture(*Icon, at.x, at.y);
}
