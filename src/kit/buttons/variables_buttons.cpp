/*
 * Resizes a push button to fit its caption, measured on a throwaway picture with the button's
 * normal text attributes, keeping one edge in place.
 */
#include "kit/buttons/variables_buttons.h"

#include "kit/base/caption_fit.h"
#include "kit/buttons/ui_button.h"
#include "platform/pictures/graphics.h"

#include <algorithm>

namespace Variables {

void fixWidth(UI_Button& button, bool alignRight, int maxWidth, int minWidth) {
    const int left = button.Left();
    // Both edges are read before the resize, since the right-aligned case puts the right edge
    // back: right 200 and a new width of 80 give left 120.
    const int right = left + button.Width();

    auto scratch = platform::Picture::New(1, 1);
    platform::Graphics& g = scratch->Graphics();
    const UI_ButtonStyle& style = button.MyStyle;
    g.TextFont = std::string(style.TextFont);
    g.TextSize = style.TextSize;
    g.Bold = style.TextBold != 0;
    g.Italic = style.TextItalic != 0;
    g.Underline = style.TextUnderline != 0;
    const std::string caption = button.Caption();
    const int room = kit::CaptionRoom(button, alignRight);
    const kit::CaptionFit fit =
        kit::FitToCaption(g.StringWidth(caption), style.TextPadding, minWidth,
                          maxWidth != 0 ? std::min(maxWidth, room) : room);

    button.SetWidth(fit.width);
    kit::TagCutCaption(button, caption, fit.cut);
    if (alignRight)
        button.SetLeft(right - button.Width());
}

}  // namespace Variables
