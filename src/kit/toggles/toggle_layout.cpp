/*
 * Pure arithmetic for placing the parts of check boxes, radio buttons, labels and tooltips, with
 * no shared state and no widget calls. Each function takes sizes in pixels and returns positions
 * or sizes. Sums and differences are worked in 64 bits and clamped back to `int` by `Saturate`,
 * and real values become integers through `TruncateToInt`. Only `SearchTooltipSize` calls back
 * out, into the caller's measuring and yield functions.
 */
#include "kit/toggles/toggle_layout.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kit {

namespace {

int Saturate(std::int64_t v) noexcept {
    return static_cast<int>(std::clamp<std::int64_t>(v, std::numeric_limits<int>::min(),
                                                     std::numeric_limits<int>::max()));
}

// Truncates toward zero like the framework's conversion of a real to an integer, without
// leaving the 32-bit range for huge or non-finite values.
int TruncateToInt(double v) noexcept {
    // NaN becomes 0; infinities clamp to the `int` limits.
    if (std::isnan(v))
        return 0;
    return static_cast<int>(std::clamp(std::trunc(v), double{std::numeric_limits<int>::min()},
                                       double{std::numeric_limits<int>::max()}));
}

}  // namespace

ToggleLayout LayoutToggle(int width, int height, int boxSize, int borderWidth,
                          int markSize) noexcept {
    ToggleLayout layout;
    // Example: height 25 and box 17 give 4; height 16 gives −1 / 2, which truncates to 0.
    layout.top = (height - boxSize) / 2;
    layout.insideSize = boxSize - 2 * borderWidth;
    layout.markOffset = (boxSize - markSize) / 2;
    layout.captionX = boxSize + 5;
    layout.captionWrap = width - boxSize - 5;
    return layout;
}

int ToggleCaptionBaseline(int height, int captionHeight, int ascent) noexcept {
    // Example: height 20, caption 15 and ascent 12 give 2 + 12 + 1 = 15.
    return Saturate((static_cast<std::int64_t>(height) - captionHeight) / 2 + ascent + 1);
}

int KeepCaptionInside(int baseline, int lastOffset, int height, int ascent, double below) noexcept {
    // A hair under a whole pixel counts as that pixel: 29 − 4 / 1.25 is 25.8 however the
    // division rounds.
    const std::int64_t lowest =
        static_cast<std::int64_t>(std::floor(height - below + 1e-9)) - lastOffset;
    // The `min` with `lowest` lifts the baseline, and the `max` with this floor stops the lift.
    // Example: baseline 20, offset 0, height 29, ascent 12 and below 3.2 give lowest 25, so 20
    // stays.
    const std::int64_t highest = std::min(baseline, ascent);
    return Saturate(std::max<std::int64_t>(std::min<std::int64_t>(baseline, lowest), highest));
}

int LabelTextX(std::int32_t textAlign, int width, double textWidth) noexcept {
    switch (textAlign) {
        case 1:
            // Example: width 100 and text 33.4 give trunc(66.6) / 2 = 33; text wider than the
            // label clamps to 0.
            return std::max(0, TruncateToInt(width - textWidth) / 2);
        case 2:
            // Rounding the width up keeps a fractional text off the right edge: 100 − 34 = 66.
            return std::max(0, TruncateToInt(width - std::ceil(textWidth)));
        default:
            return 0;
    }
}

std::int32_t LabelScrollSteps(int textHeight, int ascent, int height) noexcept {
    // Example: height 60, ascent 12 and label 40 give 32 / 5 = 6.4, so 6 steps.
    const double steps = (static_cast<double>(textHeight) + ascent - height) / 5.0;
    return std::max(0, TruncateToInt(steps));
}

int LabelBaseline(std::int32_t verticalAlign, int height, int textHeight, int ascent,
                  std::int32_t scrollPosition) noexcept {
    std::int64_t y = ascent;
    // Text taller than the label stays at the top, whatever the alignment.
    if (verticalAlign != 0 && textHeight <= height) {
        if (verticalAlign == 1)
            y += (static_cast<std::int64_t>(height) - textHeight) / 2;
        else if (verticalAlign == 2)
            y += static_cast<std::int64_t>(height) - textHeight;
    }
    return Saturate(y - static_cast<std::int64_t>(scrollPosition) * 5);
}

Extent SearchTooltipSize(const std::function<int(int)>& heightAt, int lineHeight, int borderWidth,
                         const std::function<void()>& eachRound, int maxWidth) {
    int w = 60;
    int h = 60;
    bool measured = false;
    // The loop ends because the wrapped height stops growing once the width passes the
    // longest line, while the width keeps growing; a width past the 32-bit range cannot be
    // reached by any text that fits in memory, but stop there rather than overflow.
    while (static_cast<std::int64_t>(w) < 2 * static_cast<std::int64_t>(h) &&
           w <= std::numeric_limits<int>::max() - 10) {
        // The first round always runs, so the text is measured at least once, at width 70.
        const std::int64_t nextBalloon = static_cast<std::int64_t>(w) + 10 + 20 + borderWidth;
        if (measured && nextBalloon > maxWidth)
            break;
        w += 10;
        h = heightAt(w);
        measured = true;
        if (eachRound)
            eachRound();
    }
    return Extent{Saturate(static_cast<std::int64_t>(w) + 20 + borderWidth),
                  Saturate(static_cast<std::int64_t>(h) + lineHeight + 20 + borderWidth)};
}

ScreenRect PlaceTooltip(int x, int y, int width, int height, int pointerHeight) noexcept {
    return ScreenRect{Saturate(static_cast<std::int64_t>(x) - width / 2),
                      Saturate(static_cast<std::int64_t>(y) - height - pointerHeight), width,
                      Saturate(static_cast<std::int64_t>(height) + pointerHeight)};
}

int TooltipGlossUpperCut(int balloonHeight, int cornerRadius) noexcept {
    // Halving in floating point keeps odd heights exact: height 9 and radius 5 give 4.5 < 5, so
    // the cut is 4.
    const double half = balloonHeight / 2.0;
    if (half < cornerRadius)
        return TruncateToInt(std::max(1.0, half));
    return std::max(1, cornerRadius - 1);
}

int TooltipGlossLowerCut(int maskHeight, int cornerRadius) noexcept {
    return maskHeight - std::max(1, cornerRadius - 1);
}

TooltipTextOrigin PlaceTooltipText(int viewWidth, int balloonHeight, int borderWidth,
                                   int heightAtNarrowWrap, int heightAtViewWidth, int lineHeight,
                                   int ascent, double singleLineWidth) noexcept {
    TooltipTextOrigin origin;
    const std::int64_t top = (static_cast<std::int64_t>(balloonHeight) - heightAtViewWidth) / 2;
    // The text counts as one line when, wrapped at the narrow width, it is no taller than one
    // line.
    origin.oneLine = heightAtNarrowWrap <= lineHeight;
    if (origin.oneLine) {
        origin.x = TruncateToInt(viewWidth - singleLineWidth) / 2;
        origin.y = Saturate(top + ascent - borderWidth);
    } else {
        origin.x = 10;
        origin.y = Saturate(top + ascent / 2 - borderWidth);
    }
    return origin;
}

}  // namespace kit
