#include "kit/toggles/label_paint.h"

#include "kit/toggles/toggle_layout.h"
#include "platform/pictures/graphics.h"

namespace kit {

platform::PicturePtr ComposeLabel(LabelFace& face,
                                  const std::function<void(int textHeight, int ascent)>& measured,
                                  std::string* shownText) {
    if (face.width <= 0 || face.height <= 0)
        return nullptr;
    platform::PicturePtr picture = platform::Picture::New(face.width, face.height, face.ratio);
    platform::Graphics& g = picture->Graphics();
    DrawControlBackground(g, face.backdrop);
    g.Bold = face.bold;
    g.Italic = face.italic;
    g.Underline = face.underline;
    g.TextFont = face.textFont;
    g.TextSize = face.textSize;
    g.TextUnit = face.textUnit;

    // One line that the label cannot hold is cut with "…" at a glyph boundary, never through a
    // glyph at the edge; a multi-line text wraps and scrolls instead.
    const bool cut = !face.multiline && !face.text.empty() &&
                     g.StringHeight(face.text, face.width) > g.StringHeight(face.text, 0);
    const std::string text = cut ? g.Condensed(face.text, face.width) : face.text;
    if (shownText)
        *shownText = text;
    const int x = LabelTextX(face.textAlign, face.width, g.StringWidth(text));
    // Measured wrapped even for a single-line label, so alignment and the scroll range follow
    // the wrapped height.
    const int h = g.StringHeight(face.text, face.width);
    const int ascent = g.TextAscent();
    if (measured)
        measured(h, ascent);
    // A cut text is one line and stands where a line that fits would, not where its wrapped
    // lines would have started.
    const int placed = cut ? g.StringHeight(text, 0) : h;
    const int y =
        LabelBaseline(face.verticalAlign, face.height, placed, ascent, face.scrollPosition);

    if (face.style.HasTextShadow != 0) {
        g.ForeColor = face.style.TextShadowColor;
        g.DrawString(face.text, x + face.style.TextShadowDX, y + face.style.TextShadowDY,
                     face.width, true);
    }
    g.ForeColor = face.textColor;
    g.DrawString(text, x, y, face.multiline ? face.width : 0, false);
    return picture;
}

}  // namespace kit
