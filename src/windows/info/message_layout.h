#pragma once

/// The message window's size rule, kept apart from the window so that it can be checked
/// without one.
namespace messagelayout {

/// The width at which the notice text wraps, in pixels.
inline constexpr int kWrapWidth = 240;
/// The window's height as laid out, with room for a text 54 pixels high.
inline constexpr int kBaseHeight = 130;
inline constexpr int kRoomForText = 54;
/// Room kept below the available area's bottom edge for a window manager's frame (title bar
/// and borders) around the window.
inline constexpr int kFrameRoom = 48;

/// The tallest the window may be on an available area `availableHeight` pixels high: the
/// area less room for the frame, and never less than the laid-out height.
constexpr int MaxHeight(int availableHeight) noexcept {
    const int room = availableHeight - kFrameRoom;
    return room > kBaseHeight ? room : kBaseHeight;
}

/// The window's height once a text `textHeight` pixels high (wrapped at kWrapWidth) is on
/// show in a window `currentHeight` high: a taller text makes it textHeight + 76 high, a
/// shorter one leaves it alone, and the window never shrinks; but it never grows beyond
/// `maxHeight` either (the text then scrolls inside it, see TextOverflow).
constexpr int WindowHeight(int currentHeight, int textHeight, int maxHeight = 1 << 30) noexcept {
    int height = currentHeight;
    if (textHeight > kRoomForText) {
        const int wanted = kBaseHeight + (textHeight - kRoomForText);
        if (wanted > height)
            height = wanted;
    }
    return height > maxHeight ? maxHeight : height;
}

/// How many pixels of a text `textHeight` high lie beyond what a window `windowHeight` high
/// shows at once: how far the text scrolls. 0 when the text fits, as every text does whose
/// window could grow to textHeight + 76.
constexpr int TextOverflow(int windowHeight, int textHeight) noexcept {
    const int room = windowHeight - (kBaseHeight - kRoomForText);
    return textHeight > room ? textHeight - room : 0;
}

}  // namespace messagelayout
