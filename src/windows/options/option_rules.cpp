/*
 * Holds the rules behind the option and preview windows: reading numbers out of field text, the
 * arrow steps and clamps of the font and gain fields, the text-size close check, the
 * three-by-three position grid and the downsize notice. It also scans a skin's XML lines for the
 * logo and close-button areas and sizes the preview window and its scroll range on its monitor.
 * Text is read with platform::Val and truncated to 32 bits, and the previous value is kept where
 * the text does not read. Screen sums are formed in long long so that large coordinates cannot
 * overflow int.
 */
#include "windows/options/option_rules.h"

#include "app/ini_read_write.h"
#include "platform/base/checked.h"
#include "platform/base/text.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace optionrules {

namespace {

/// The leading number of `text` with its fraction dropped, when it fits 32 bits.
bool TruncatedInt32(std::string_view text, std::int32_t& out) noexcept {
    // Val reads the leading number as a double; TryTruncInt32 drops the fraction and fails outside
    // the int32 range, so "12.9px" gives 12.
    const std::optional<std::int32_t> v = platform::TryTruncInt32(platform::Val(text));
    if (!v)
        return false;
    out = *v;
    return true;
}

/// The number of the attribute `attr` on `line`, read from `offset` characters past where the
/// attribute starts (one past its "=" and opening quote). A missing attribute reads from the
/// offset itself, as the position 0 plus the offset, which on a "<pos" or "<size" line is 0.
std::int32_t AttributeNumber(std::string_view line, std::string_view attr, long long offset) {
    const auto p = static_cast<long long>(platform::InStr(line, attr));
    std::int32_t value = 0;
    // Text that does not read as a 32-bit number at that point also gives 0.
    if (!TruncatedInt32(platform::Mid(line, p + offset), value))
        return 0;
    return value;
}

}  // namespace

bool TextSizeAccepted(std::string_view text) noexcept {
    const double t = platform::Val(text);
    // Both bounds are accepted: 8 and 36 pass, while 7.9 and 36.5 are refused.
    return !(t < 8 || t > 36);
}

TextSizeStore TextSizeOnClose(std::string_view text, std::int32_t current) noexcept {
    const double t = platform::Val(text);
    // Compared as doubles: "12" or "12.0" against 12 stores nothing, while "12.5" stores 12 after
    // truncation.
    if (t == static_cast<double>(current))
        return {false, current};
    std::int32_t size = current;
    // Only 8 to 36 ever gets this far (the close is refused otherwise), so this always fits.
    TruncatedInt32(text, size);
    return {true, size};
}

// Cells are numbered 1 to 9 row by row, with breaks past 23 and 56. For example, (40, 60) gives 1
// + 1 + 3 + 3 = 8.
std::int32_t GridCellAt(int x, int y) noexcept {
    std::int32_t position = 1;
    if (x > 23)
        position += 1;
    if (x > 56)
        position += 1;
    if (y > 23)
        position += 3;
    if (y > 56)
        position += 3;
    return position;
}

platform::Color ColourFieldOnLeave(std::string& text) {
    // The "#" is stripped in the caller's own string, and the rest goes to ReadColor behind an
    // "&c" prefix.
    if (platform::Left(text, 1) == "#")
        text = platform::Mid(text, 2);
    return INI_Read_Write::ReadColor("&c" + text);
}

std::string FontArrowStep(std::string_view text, bool up) {
    const double v = platform::Val(text);
    // Up adds 10 while the value is below 990, and down subtracts 10 while it is above 10, so 990
    // stays at 990 and 10 stays at 10.
    if (up && v < 990)
        return platform::Str(v + 10);
    if (!up && v > 10)
        return platform::Str(v - 10);
    return std::string(text);
}

std::string GainArrowStep(std::string_view text, bool up) {
    const double v = platform::Val(text);
    // Up works while the value is at most 1450 and down while it is at least 150, which keeps
    // stepped values within 100 to 1500.
    if (up && v <= 1450)
        return platform::Str(v + 50);
    if (!up && v >= 150)
        return platform::Str(v - 50);
    return std::string(text);
}

std::string GainClamp(std::string_view text) {
    std::string result(text);
    if (platform::Val(result) < 100)
        result = "100";
    if (platform::Val(result) > 1500)
        result = "1500";
    return result;
}

bool LogoNoticeDue(std::int32_t outWidth, std::int32_t inWidth, std::int32_t outHeight,
                   std::int32_t inHeight, const std::vector<std::int32_t>& runOnce) {
    // An input size of 0 gives an infinite or not-a-number ratio; neither is below 1.
    const auto below = [](std::int32_t out, std::int32_t in) {
        if (in == 0)
            return false;
        return static_cast<double>(out) / static_cast<double>(in) < 1.0;
    };
    // The notice is due only when at least one side shrinks, for example an output width of 800
    // from an input of 1000 gives 0.8.
    if (!below(outWidth, inWidth) && !below(outHeight, inHeight))
        return false;
    // A first RunOnce entry of 1 holds the notice back, and so does kLogoNoticeId in any later
    // entry; index 0 is not searched for the id.
    if (!runOnce.empty() && runOnce[0] == 1)
        return false;
    for (std::size_t i = 1; i < runOnce.size(); ++i) {
        if (runOnce[i] == kLogoNoticeId)
            return false;
    }
    return true;
}

std::string LogoNoticeText(std::string_view rc) {
    std::string text = "You are going to \"downsize\" the skin.";
    // The two RC separators leave a blank line between the sentences.
    text += rc;
    text += rc;
    text += "If you stop the logo resize, the resized skin might not be useable.";
    return text;
}

std::int32_t FontPercentageOnApply(std::string_view text, std::int32_t previous) noexcept {
    std::int32_t value = 0;
    if (!TruncatedInt32(text, value) || value <= 0)
        return previous;
    return value;
}

std::int32_t GainOnApply(std::string_view text, std::int32_t previous) noexcept {
    std::int32_t value = 0;
    if (!TruncatedInt32(text, value))
        return previous;
    return value;
}

std::string LanguageRowText(std::string_view availableLangEntry) {
    const auto star = availableLangEntry.find('*');
    // An entry without '*' gives npos here, and substr then keeps the whole entry.
    return std::string(availableLangEntry.substr(0, star));
}

PreviewAreas ScanPreviewAreas(const std::vector<std::string>& lines) {
    PreviewAreas areas;
    const std::size_t count = lines.size();
    for (std::size_t i = 0; i < count; ++i) {
        const std::string& line = lines[i];
        // InStr gives a position above zero when the text is on the line.
        if (platform::InStr(line, "<logo>") > 0) {
            // Looks only at the two lines after the tag, fewer at the end of the list; a later
            // match overwrites an earlier one.
            for (std::size_t j = i + 1; j <= i + 2 && j < count; ++j) {
                const std::string& next = lines[j];
                if (platform::InStr(next, "<pos") > 0) {
                    areas.logo[0] = AttributeNumber(next, " x=", 4);
                    areas.logo[1] = AttributeNumber(next, " y=", 4);
                }
                if (platform::InStr(next, "height=") > 0) {
                    const std::int32_t height = AttributeNumber(next, "height=", 8);
                    // The product is formed in 64 bits: a huge height must not overflow.
                    const double width = static_cast<double>(height) * 177.0 / 43.0;
                    areas.logo[3] = height;
                    areas.logo[2] = platform::TryTruncInt32(width).value_or(
                        std::numeric_limits<std::int32_t>::max());
                }
            }
        }
        if (platform::InStr(line, "action=\"close\"") > 0) {
            // The close button's pos and size are looked for within the five lines after its
            // action.
            for (std::size_t j = i + 1; j <= i + 5 && j < count; ++j) {
                const std::string& next = lines[j];
                if (platform::InStr(next, "<pos") > 0) {
                    areas.close[0] = AttributeNumber(next, " x=", 4);
                    areas.close[1] = AttributeNumber(next, " y=", 4);
                }
                if (platform::InStr(next, "<size") > 0) {
                    areas.close[2] = AttributeNumber(next, "width=", 7);
                    areas.close[3] = AttributeNumber(next, "height=", 8);
                }
            }
        }
    }
    return areas;
}

bool InCloseArea(const std::array<std::int32_t, 4>& close, int x, int y) noexcept {
    const long long left = close[0];
    const long long top = close[1];
    // The edges count as inside: left 10 with width 20 takes x from 10 to 30.
    return left <= x && x <= left + close[2] && top <= y && y <= top + close[3];
}

int PreviewPageStep(const platform::ScreenRect& window, const platform::ScreenRect& area,
                    int overlap) noexcept {
    // The step is the rows of the area within the window, less the overlap, and lies between the
    // overlap and 2^30. For example, window 0–600, area 100–1100 and overlap 40 give 500 − 40 =
    // 460.
    const long long top = std::max(window.top, area.top);
    const long long bottom = std::min(static_cast<long long>(window.top) + window.height,
                                      static_cast<long long>(area.top) + area.height);
    const long long inView = bottom - top;
    return static_cast<int>(std::clamp<long long>(inView - overlap, overlap, 1 << 30));
}

int DeviceSide(int logical, double ratio) noexcept {
    // Rounds half up: 801 × 1.25 = 1001.25 gives 1001.
    return static_cast<int>(std::floor(logical * ratio + 0.5));
}

int PreviewWindowSide(int skinPixels, double ratio) noexcept {
    // A skin of at most one pixel, or a ratio that is zero, negative or NaN, gives 1.
    if (skinPixels <= 1 || !(ratio > 0))
        return 1;
    // The quotient, a hair raised so that 1600 / 1.25 is 1280 and not 1279.99…, then one more
    // where Qt's rounding still keeps that within the skin (1001 at 1.25: 801 × 1.25 = 1001.25
    // gives 1001).
    int side = std::max(1, static_cast<int>(std::floor(skinPixels / ratio + 1e-9)));
    while (side > 1 && DeviceSide(side, ratio) > skinPixels)
        --side;
    if (DeviceSide(side + 1, ratio) <= skinPixels)
        ++side;
    return side;
}

PreviewSize PreviewWindowSize(int skinWidth, int skinHeight, double ratio,
                              const platform::ScreenRect& area, bool placeReported,
                              int panelRows) noexcept {
    PreviewSize size{PreviewWindowSide(skinWidth, ratio), PreviewWindowSide(skinHeight, ratio)};
    // Only a window with no reported place is clamped to the area, with panelRows taken off its
    // height and at least 1 pixel kept on each side.
    if (!placeReported) {
        size.width = std::clamp(size.width, 1, std::max(1, area.width));
        size.height = std::clamp(size.height, 1, std::max(1, area.height - panelRows));
    }
    return size;
}

ScrollRange PreviewSkinScrollRange(const platform::ScreenRect& window,
                                   const platform::ScreenRect& area, double ratio, int skinWidth,
                                   int skinHeight) noexcept {
    const auto range = [ratio](long long windowStart, int windowSide, long long areaEnd, int skin) {
        // The window's logical extent inside the area is converted to device pixels, and the rest
        // of the skin is the range. For example, a window starting at 100 with side 1000, an area
        // ending at 900, ratio 1.25 and a skin of 1600 give 1600 − 1000 = 600.
        const long long inView = std::clamp<long long>(areaEnd - windowStart, 0, windowSide);
        const int shown = DeviceSide(static_cast<int>(inView), ratio);
        return std::clamp(skin - shown, 0, std::max(0, skin));
    };
    return {
        range(window.left, window.width, static_cast<long long>(area.left) + area.width, skinWidth),
        range(window.top, window.height, static_cast<long long>(area.top) + area.height,
              skinHeight)};
}

platform::ScreenRect AreaUnder(const platform::ScreenRect& window,
                               const std::vector<platform::Monitor>& monitors,
                               const platform::ScreenRect& fallback) noexcept {
    const auto overlap = [](long long a0, long long a1, long long b0, long long b1) {
        return std::max<long long>(0, std::min(a1, b1) - std::max(a0, b0));
    };
    // Starts from the first monitor's available area, or the fallback when there is none; only a
    // strictly larger overlap replaces it, so ties go to the earlier monitor.
    platform::ScreenRect best = monitors.empty() ? fallback : monitors.front().available;
    long long bestShare = 0;
    for (const platform::Monitor& monitor : monitors) {
        const platform::ScreenRect& full = monitor.full;
        // The share is measured against the monitor's full rectangle, while the area returned is
        // its available one.
        const long long share =
            overlap(window.left, static_cast<long long>(window.left) + window.width, full.left,
                    static_cast<long long>(full.left) + full.width) *
            overlap(window.top, static_cast<long long>(window.top) + window.height, full.top,
                    static_cast<long long>(full.top) + full.height);
        if (share > bestShare) {
            bestShare = share;
            best = monitor.available;
        }
    }
    return best;
}

}  // namespace optionrules
