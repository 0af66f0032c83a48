/*
 * Gives the kit's controls their Open, their background painting and their colour helpers.
 * Event_Open passes on to Event_ControlOpen, which subclasses override. DrawBackground paints
 * either BackColor or the window colour, plus the slice of the owner's backdrop that lies under
 * the control. The colour helpers turn percentages and ratios into channels through Channel, which
 * truncates and limits to 0..255.
 */
#include "kit/base/ui_control.h"

#include "kit/base/control_drawing.h"
#include "platform/pictures/graphics.h"
#include "platform/ui/dialogs.h"
#include "platform/widgets/window.h"

#include <algorithm>
#include <cmath>

namespace {

using platform::Color;

int Channel(double v) {
    // Values outside 0..255 (a ratio outside 0..1, a percentage above 100) are limited.
    return static_cast<int>(std::clamp(std::trunc(v), 0.0, 255.0));
}

Color Grey(int v) {
    return platform::RGB(v, v, v);
}

}  // namespace

UI_Control::UI_Control(QWidget* parent)
    : Canvas(parent) {
}

UI_Control::~UI_Control() = default;

void UI_Control::Event_Open() {
    Event_ControlOpen();
}

void UI_Control::Event_ControlOpen() {
    // The message names the control and its window's title, which is empty when there is no
    // window.
    const platform::Window* owner = TrueWindow();
    platform::MsgBox(Name() + " on " + (owner ? owner->Title() : std::string()) +
                     " is a UI_Control.\nThis class is not meant to be used directly.\n"
                     "Please use a UI_Button or UI_PopupMenu.");
}

void UI_Control::DrawBackground(platform::Graphics& g) {
    if (HasBackColor) {
        g.ForeColor = BackColor;
        g.FillRect(0, 0, g.Width(), g.Height());
        return;
    }
    g.ForeColor = GetWindowColor();
    g.FillRect(0, 0, g.Width(), g.Height());
    const platform::Window* owner = TrueWindow();
    if (!owner || !owner->Backdrop())
        return;
    const platform::Picture& backdrop = *owner->Backdrop();
    // Only the top-left corner is tested; a negative position passes.
    if (Left() < backdrop.Width() && Top() < backdrop.Height())
        g.DrawPicture(backdrop, 0, 0, Width(), Height(), Left(), Top(), Width(), Height());
}

Color UI_Control::GetWindowColor() {
    const platform::Window* owner = TrueWindow();
    if (owner && owner->HasBackColor())
        return owner->BackColor();
    return kit::kWindowGrey;
}

Color UI_Control::TransparentColor(std::int32_t percent) {
    // The product is widened to 64 bits so that no int32 percent overflows. Example: 50 gives
    // 12750 / 100 = 127.5, truncated to grey 127.
    const std::int64_t product = static_cast<std::int64_t>(percent) * 255;
    return Grey(Channel(static_cast<double>(product) / 100));
}

Color UI_Control::ToGray(Color c) {
    return kit::ToGray(c);
}

Color UI_Control::mixColor(Color c1, Color c2, float ratio) {
    // Example: ratio 0.25 with channels 200 and 100 gives 200 × 0.75 + 100 × 0.25 = 175.
    if (ratio == 0)
        return c1;
    // The weight is computed in double and then rounded to float, so both weights carry
    // single-precision error.
    const float u = static_cast<float>(1.0 - static_cast<double>(ratio));
    auto mix = [&](int a, int b) {
        return Channel(a * static_cast<double>(u) + b * static_cast<double>(ratio));
    };
    return platform::RGB(mix(c1.r, c2.r), mix(c1.g, c2.g), mix(c1.b, c2.b));
}
