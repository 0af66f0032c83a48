#pragma once

#include <cstdint>

namespace platform {

/// An opaque 8-bit RGB colour.
struct Color {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;

    friend constexpr bool operator==(const Color&, const Color&) = default;
};

constexpr Color RGB(int r, int g, int b) noexcept {
    return Color{static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g),
                 static_cast<std::uint8_t>(b)};
}

/// The colour of a window that has no back colour of its own. The window, its framework
/// controls and the kit's controls (which paint the window colour around their shapes) all
/// take this one, so that no control sits in a box of another grey.
inline constexpr Color kPlainWindowColor{0xED, 0xED, 0xED};

}  // namespace platform
