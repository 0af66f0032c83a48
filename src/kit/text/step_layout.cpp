/*
 * Works out the step bar's geometry and parses its caption and colour text, with no widgets
 * involved. Painting takes one width from EqualStepWidth and passes it to PlaceSteps. Hit testing
 * passes the same widths and depth to StepAt. Clicks therefore line up with the drawing only when
 * both get identical inputs.
 */
#include "kit/text/step_layout.h"

#include <algorithm>

namespace kit {

std::int32_t EqualStepWidth(std::int32_t barWidth, std::int32_t n, std::int32_t depth) noexcept {
    if (n <= 0)
        return 0;
    // The sum is formed in 64 bits before the truncating division. For example, barWidth 300, n 3
    // and depth 12 give (300 + 24) / 3 = 108, and three 108-wide steps overlapping twice by 12
    // span 300.
    return static_cast<std::int32_t>(
        (static_cast<std::int64_t>(barWidth) + static_cast<std::int64_t>(n - 1) * depth) / n);
}

std::vector<StepPlacement> PlaceSteps(const std::vector<std::int32_t>& widths, std::int32_t depth) {
    std::vector<StepPlacement> out;
    const float half = static_cast<float>(depth) / 2;
    float x = 0;
    for (std::size_t i = 0; i < widths.size(); ++i) {
        // For widths {108, 108} and depth 12, step 0 is placed at x 0 and x then advances to 0 +
        // 108 − 6 − 0.5 = 101.5. Step 1 then moves back to 95.5 and gets left 95, so it overlaps
        // step 0's 108 columns by 13 pixels.
        if (i > 0)
            x = x - half;
        out.push_back({static_cast<std::int32_t>(x), x});
        x = x + static_cast<float>(widths[i]) - half;
        if (i == 0)
            x = x - 0.5f;
    }
    return out;
}

std::int32_t StepCaptionRoom(std::int32_t stepWidth, std::int32_t depth) noexcept {
    // Takes off the notch depth and the point depth, so a narrow step gives zero or a negative
    // room. For example, 108 and 12 give 84.
    return static_cast<std::int32_t>(static_cast<std::int64_t>(stepWidth) - 2LL * depth);
}

std::int32_t StepAt(const std::vector<std::int32_t>& widths, std::int32_t depth,
                    std::int32_t x) noexcept {
    std::int64_t left = 0;
    for (std::size_t i = 0; i < widths.size(); ++i) {
        // Steps are tested in order, so where two ranges overlap the earlier index is returned
        // first. With widths {108, 108} and depth 12, step 1's range starts at 96, and x 100 still
        // gives 0.
        if (left <= x && x < left + widths[i])
            return static_cast<std::int32_t>(i);
        left += widths[i] - depth;
    }
    return -1;
}

std::int32_t ClampStep(std::int64_t v, std::int64_t n) noexcept {
    // When n is 0 the inner min gives −1, which the max lifts to 0. For example, v 7 with n 3
    // gives 2, and v −4 gives 0.
    return static_cast<std::int32_t>(std::max<std::int64_t>(0, std::min(v, n - 1)));
}

std::vector<std::string> SplitStepDefinition(std::string_view text) {
    std::vector<std::string> out;
    if (text.empty())
        return out;
    std::string current;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // A lone CR, a lone LF or a CR LF pair each end exactly one caption. Because the last
        // caption is always pushed, "a\n" yields {"a", ""}.
        if (c == '\r' || c == '\n') {
            out.push_back(current);
            current.clear();
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
        } else {
            current += c;
        }
    }
    out.push_back(current);
    return out;
}

std::optional<platform::Color> ParseColorDigits(std::string_view text) noexcept {
    if (text.size() != 6)
        return std::nullopt;
    int v[6];
    for (std::size_t i = 0; i < 6; ++i) {
        const char c = text[i];
        if (c >= '0' && c <= '9')
            v[i] = c - '0';
        else if (c >= 'A' && c <= 'F')
            v[i] = c - 'A' + 10;
        else if (c >= 'a' && c <= 'f')
            v[i] = c - 'a' + 10;
        else
            return std::nullopt;
    }
    // Each pair is read high digit first, so digits i and i+1 give one channel from 0 to 255.
    return platform::RGB(v[0] * 16 + v[1], v[2] * 16 + v[3], v[4] * 16 + v[5]);
}

}  // namespace kit
