/*
 * Shares drawing and timing helpers between the button and pop-up paints. They cover the focus
 * test, a wait that keeps yielding, and the rounded box with its shadow. They also cover the
 * highlight picture: the caller draws the rim into its mask, trims it with CutHighlight, and lays
 * it over the fill.
 */
#include "kit/buttons/paint_stages.h"

#include "kit/base/pellivor.h"
#include "kit/buttons/paint_geometry.h"
#include "platform/base/clock.h"
#include "platform/job/thread.h"
#include "platform/pictures/graphics.h"
#include "platform/widgets/control.h"

#include <QWidget>

namespace kit {

bool IsWindowFocus(const QWidget& widget) {
    // It compares against the window's own focus widget, so the answer stays the same while the
    // window is inactive.
    return widget.window()->focusWidget() == &widget;
}

void WaitTicksSince(std::int64_t start, int ticks) {
    // Each pass yields so that other jobs run meanwhile; a count of zero or less returns at once.
    while (platform::Ticks() - start < ticks)
        platform::Yield();
}

void DrawBox(platform::Graphics& g, int w, int h, int radius, bool shadow,
             platform::Color shadowGrey, platform::Color shadowColor, platform::Color borderColor) {
    if (w <= 0 || h <= 0)
        return;
    auto box = platform::Picture::NewFor(g, w, h);
    platform::Graphics& mask = box->Mask()->Graphics();
    if (shadow) {
        mask.ForeColor = kWhite;
        Pellivor::FillAll(mask);
        mask.ForeColor = shadowGrey;
        Pellivor::FillRoundRectA(mask, 0, 0, w, h, radius, 1, false);
        box->Graphics().ForeColor = shadowColor;
        Pellivor::FillAll(box->Graphics());
        // Drawn one row lower, so the shadow shows only along the box's lower edge.
        g.DrawPicture(*box, 0, 1);
    }
    // The box's mask replaces the shadow's whole.
    Pellivor::FillRoundRectA(mask, 0, 0, w, h, radius, 1, true);
    // The same picture is reused: its colour plane is refilled with the border colour after the
    // shadow's.
    box->Graphics().ForeColor = borderColor;
    Pellivor::FillAll(box->Graphics());
    g.DrawPicture(*box, 0, 0);
}

platform::PicturePtr NewHighlight(const platform::Graphics& target, int w, int h) {
    auto highlight = platform::Picture::NewFor(target, w, h);
    platform::Graphics& mask = highlight->Mask()->Graphics();
    mask.ForeColor = kWhite;
    Pellivor::FillAll(mask);
    return highlight;
}

void CutHighlight(platform::Graphics& mask, int code, int upperCut, int radius) {
    const int w = mask.Width();
    const int h = mask.Height();
    mask.ForeColor = kWhite;
    // White marks the rows the mask hides, so what stays unfilled keeps the gloss.
    if (code == 1)
        mask.FillRect(0, upperCut, w, h);
    else if (code == 2)
        mask.FillRect(0, 0, w, h - LowerGlossRows(radius));
}

}  // namespace kit
