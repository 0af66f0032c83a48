#pragma once

#include "kit/base/control_drawing.h"
#include "platform/base/color.h"
#include "platform/pictures/picture.h"

#include <cstdint>
#include <string>

namespace platform {
class Graphics;
}  // namespace platform

/// The looks of the check box and the radio button, composed off-screen from their style
/// records, apart from the canvas that shows them.
namespace kit {

/// The check box's style record (`UI_Checkbox::Style`).
struct CheckboxStyle {
    std::uint8_t CornerRadius = 0;
    platform::Color BorderColor{};
    std::uint8_t BorderWidth = 0;
    std::uint8_t HasShadow = 0;
    platform::Color ShadowColor{};
    /// A percentage that the drawing never reads.
    std::uint8_t ShadowTransparency = 0;
    /// Side of the box; 0 makes the control paint nothing.
    std::uint8_t BoxSize = 0;
    std::uint8_t MarkSize = 0;
    /// 1 solid, 2 vertical gradient, 3 horizontal gradient, 4 texture; else nothing.
    std::uint8_t FillKind = 0;
    std::uint8_t FillTexture = 0;
    platform::Color FillColor1{};
    platform::Color FillColor2{};
    /// Exactly 1 shades the inside toward its rim.
    std::uint8_t InnerShade = 0;
    /// 1 to 3 a dot in the mark colours; 4 the texture MarkFillTexture as the tick.
    std::uint8_t MarkFillKind = 0;
    std::int32_t MarkFillTexture = 0;
    platform::Color MarkFillColor1{};
    platform::Color MarkFillColor2{};
    platform::Color TextColor{};
    std::uint8_t TextBold = 0;
    std::uint8_t TextItalic = 0;
    std::uint8_t TextUnderline = 0;
    /// Pixels; 0 means the default size.
    float TextSize = 0;
    std::string TextFont;
};

/// The radio button's style record (`UI_RadioButton::Style`). Its caption's bold flag is the
/// control's own `Bold`, not a field here.
struct RadioStyle {
    platform::Color BorderColor{};
    std::uint8_t BorderWidth = 0;
    std::uint8_t HasShadow = 0;
    platform::Color ShadowColor{};
    std::uint8_t ShadowTransparency = 0;
    /// Diameter of the circle.
    std::uint8_t BoxSize = 0;
    std::uint8_t MarkSize = 0;
    std::uint8_t FillKind = 0;
    std::uint8_t FillTexture = 0;
    platform::Color FillColor1{};
    platform::Color FillColor2{};
    std::uint8_t InnerShade = 0;
    std::uint8_t MarkFillKind = 0;
    std::int32_t MarkFillTexture = 0;
    platform::Color MarkFillColor1{};
    platform::Color MarkFillColor2{};
    platform::Color TextColor{};
    /// Carried by the record; nothing reads or writes it.
    std::uint8_t Unused = 0;
    std::uint8_t TextItalic = 0;
    std::uint8_t TextUnderline = 0;
    float TextSize = 0;
    std::string TextFont;
};

/// The built-in look that the check box's open handler writes, with the tick texture's index;
/// the text fields and the fields it leaves alone keep what they hold.
void WriteBuiltInCheckboxStyle(CheckboxStyle& style, std::int32_t tickTexture);
/// The built-in look that the radio button's open handler writes.
void WriteBuiltInRadioStyle(RadioStyle& style);

/// What a check box paint reads besides its style.
struct CheckboxFace {
    int width = 0;
    int height = 0;
    /// Device pixels to one logical pixel of the paint the face is composed for (its
    /// Graphics' ratio).
    double ratio = 1.0;
    /// 0 unchecked, 1 checked (the tick), 2 indeterminate (a faint dot); else no mark.
    std::int32_t state = 0;
    /// False when the control or its direct parent control is disabled.
    bool enabled = true;
    /// The window's focus: a focus ring over the box's frame.
    bool focused = false;
    std::string caption;
    Backdrop backdrop;
};

/// What a radio button paint reads besides its style.
struct RadioFace {
    int width = 0;
    int height = 0;
    /// Device pixels to one logical pixel of the paint the face is composed for (its
    /// Graphics' ratio).
    double ratio = 1.0;
    bool selected = false;
    bool enabled = true;
    bool bold = false;
    /// The window's focus: a focus ring over the circle's frame.
    bool focused = false;
    std::string caption;
    Backdrop backdrop;
};

/// What a toggle's paint showed of its caption.
struct ToggleCaption {
    /// The caption as drawn, lines apart at "\n": whole, or its lines that fit the control's
    /// height with the last one cut with "…".
    std::string text;
    /// The caption is not all there: cut, or given no room at all.
    bool cut = false;
};

/// What a toggle of `height` pixels shows of `caption` wrapped at `wrapWidth` in `g`'s font:
/// the whole caption when its lines fit the height (one line at least, as many more as the
/// height holds), else the lines that fit with the last cut with "…" at a glyph boundary, so
/// that no line is drawn half out of the control. Nothing, cut, when the wrap width is not
/// positive, since such a caption would stand outside the control.
ToggleCaption FitToggleCaption(const platform::Graphics& g, const std::string& caption,
                               int wrapWidth, int height);

/// The whole check box as one picture of its size, or none when the box size is 0 (the
/// control then paints nothing) or the control has no pixels. Parts that a style leaves
/// without pixels (no inside, a zero mark) are skipped.
/// Disabled, the inside's fill is greyed and the caption dimmed toward that grey (the mix of
/// a disabled push button's caption); box, shadow and mark keep their colours.
/// `shown`, when given, receives what showed of the caption.
platform::PicturePtr ComposeCheckbox(const CheckboxStyle& style, const CheckboxFace& face,
                                     ToggleCaption* shown = nullptr);

/// The whole radio button as one picture of its size, or none when the control has no
/// pixels. Parts without pixels are skipped. Disabled, it greys and dims as the check box does.
/// `shown`, when given, receives what showed of the caption.
platform::PicturePtr ComposeRadioButton(const RadioStyle& style, const RadioFace& face,
                                        ToggleCaption* shown = nullptr);

}  // namespace kit
