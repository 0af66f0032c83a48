/*
 * Computes the plain numbers behind each button and pop-up paint: which look applies, how wide the
 * face is drawn, and where the box, fill area, caption clip, gloss cuts, texture tiles and arrows
 * lie. ButtonBase::PaintInto calls ButtonDrawnWidth first, passes its drawn width to LayoutButton,
 * and then places the fill, gloss and caption inside those boxes with ButtonUpperGlossCut,
 * ButtonCaptionLeft and CaptionBaseline. No function keeps state, so the results depend only on
 * the arguments.
 */
#include "kit/buttons/paint_geometry.h"

#include <algorithm>
#include <cmath>

namespace kit {

PushButtonLooks SelectPushButtonLooks(bool mouseDown, bool mouseOver, bool hasFocus) noexcept {
    // Pressing overrides both looks; otherwise focus lights only the fill, so a focused button
    // without the pointer gets {Over, Normal}.
    if (mouseDown)
        return {Look::Pressed, Look::Pressed};
    return {mouseOver || hasFocus ? Look::Over : Look::Normal,
            mouseOver ? Look::Over : Look::Normal};
}

Look SelectMenuButtonLook(bool mouseDown, bool mouseOver) noexcept {
    if (mouseDown)
        return Look::Pressed;
    return mouseOver ? Look::Over : Look::Normal;
}

ButtonWidths ButtonDrawnWidth(int widthMode, int padding, int controlWidth, double captionWidth,
                              int room) noexcept {
    // For example, a caption 50.2 pixels wide with padding 4 gives ceil 51 plus 8, so 59.
    const double needed = std::ceil(captionWidth) + 2.0 * padding;
    switch (widthMode) {
        case 0:
            return {controlWidth, controlWidth};
        case 1: {
            // A face wider than the control would only be cut at its edge, right rim and all,
            // and a caption of thousands of pixels would make a picture no screen can take.
            const double drawn = std::min(needed, static_cast<double>(controlWidth));
            return {static_cast<int>(std::trunc(drawn)), controlWidth};
        }
        default: {
            // The limit takes the larger of the two, so a room smaller than the control never
            // narrows it. With control 40, room 55 and needed 59, the width is min(59, 55) = 55; a
            // control 70 wide stays 70.
            const double limit = std::max(controlWidth, room);
            const int width = controlWidth < needed
                                  ? static_cast<int>(std::trunc(std::min(needed, limit)))
                                  : controlWidth;
            return {width, width};
        }
    }
}

ButtonBoxes LayoutButton(int drawnWidth, int controlHeight, int borderWidth,
                         bool hasShadow) noexcept {
    ButtonBoxes b;
    b.shadow = hasShadow ? 1 : 0;
    // The shadow takes the box's bottom row, and the inner area drops the border on every side:
    // border 2 on a 60 × 20 control with a shadow gives a box of 60 × 19 and an inner area of 56 ×
    // 15.
    b.box = {0, 0, drawnWidth, controlHeight - b.shadow};
    b.inner = {borderWidth, borderWidth, b.box.w - 2 * borderWidth, b.box.h - 2 * borderWidth};
    // The clip sits one pixel inside the inner area on each side but spans the control's height.
    // Its width can reach zero or less, which PaintInto checks before drawing.
    b.captionClip = {borderWidth + 1, borderWidth, b.inner.w - 2, controlHeight - 2 * borderWidth};
    return b;
}

int ButtonUpperGlossCut(int controlHeight, int cornerRadius) noexcept {
    // With height 10 and radius 8, half is 5, below 8, so the cut is 5; with height 30 it is 7.
    const double half = controlHeight / 2.0;
    if (half < cornerRadius)
        return static_cast<int>(std::trunc(std::max(1.0, half)));
    return std::max(1, cornerRadius - 1);
}

int LowerGlossRows(int cornerRadius) noexcept {
    return std::max(1, cornerRadius - 1);
}

int ButtonCaptionLeft(int captionAlign, int clipWidth, double captionWidth, int borderWidth,
                      int captionDelta) noexcept {
    switch (captionAlign) {
        case 3:
            // With clip 100 and caption 37.5, trunc gives 62 and halving gives 31. A wider caption
            // gives a negative start, halved toward zero.
            return static_cast<int>(std::trunc(clipWidth - captionWidth)) / 2;
        case 0:
            return borderWidth + captionDelta;
        case 1:
            return static_cast<int>(
                std::trunc(clipWidth - captionWidth - borderWidth - captionDelta));
        default:
            return 0;
    }
}

int CaptionBaseline(int controlHeight, int textHeight, int textAscent, int borderWidth) noexcept {
    // With height 24, text height 14, ascent 11 and border 1: 5 + 11 - 1 = 15. The border is
    // subtracted because the clip starts at y = border.
    return (controlHeight - textHeight) / 2 + textAscent - borderWidth;
}

Point CenteredAt(int areaWidth, int areaHeight, int pictureWidth, int pictureHeight) noexcept {
    return {(areaWidth - pictureWidth) / 2, (areaHeight - pictureHeight) / 2};
}

std::vector<Point> TexturePlacements(int areaWidth, int areaHeight, int textureWidth,
                                     int textureHeight) {
    // A texture without pixels would never advance the loops below, so it yields no placement.
    if (textureWidth <= 0 || textureHeight <= 0)
        return {};
    if (areaWidth <= textureWidth && areaHeight <= textureHeight)
        return {{0, 0}};
    std::vector<Point> out;
    // Both limits are inclusive: an area 20 wide with tiles 10 wide gives x = 0, 10 and 20.
    for (int y = 0; y <= areaHeight; y += textureHeight)
        for (int x = 0; x <= areaWidth; x += textureWidth)
            out.push_back({x, y});
    return out;
}

PopupBoxes LayoutPopup(int width, int height, int borderWidth, bool hasShadow, int zoneWidth,
                       int arrowWidth, int arrowHeight) noexcept {
    PopupBoxes p;
    const int b = borderWidth;
    const int z = zoneWidth;
    p.shadow = hasShadow ? 1 : 0;
    p.box = {0, 0, width, height - p.shadow};
    p.inner = {b, b, width - 2 * b, height - p.shadow - 2 * b};
    const int iw = p.inner.w;
    const int ih = p.inner.h;
    if (z > 0) {
        p.zone = {iw - z, 0, z, ih};
        p.separator = {iw - b - z, 0, b, ih};
        // The arrows are centred on the zone in control coordinates: width 100, zone 20 and arrows
        // 8 wide give 100 + 6 - 20 = 86.
        p.arrows.x = width + (z - arrowWidth) / 2 - z;
    } else {
        p.arrows.x = width - arrowWidth - 5;
    }
    p.arrows.y = (height - arrowHeight) / 2;
    p.normalHighlight = {1, 0, iw - 2, ih};
    p.highlight = {0, 0, iw, ih};
    // The caption's clip leaves out the arrow zone.
    p.captionClip = {b + 1, b, iw - z - 2, height - 2 * b};
    p.maxTextWidth = width - arrowWidth - b - 20;
    return p;
}

int PopupUpperGlossCut(int controlHeight, int cornerRadius, bool halfHeightRule) noexcept {
    if (halfHeightRule && controlHeight < 2 * cornerRadius)
        return std::max(1, controlHeight / 2);
    return std::max(1, cornerRadius - 1);
}

int PopupCaptionLeft(int clipWidth, double captionWidth) noexcept {
    return static_cast<int>(std::trunc(clipWidth - captionWidth)) / 2;
}

}  // namespace kit
