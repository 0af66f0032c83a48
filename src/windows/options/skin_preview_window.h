#pragma once

#include "platform/pictures/picture.h"
#include "platform/widgets/window.h"

#include <array>
#include <cstdint>
#include <string>

/// The last output skin at its real size: a borderless window as large as the output, at the
/// screen's top left, showing the composed picture. A red box marks where the host places its
/// logo, the skin's close button closes the window, a press anywhere else drags it (through the
/// desktop where it moves windows), and a small contextual menu toggles the logo box and puts
/// the window back. A preview larger than the main screen's available area also scrolls its
/// picture inside the window, by the wheel and the arrow, page and Home keys, so that every
/// part can be seen where the desktop keeps a window's top on the screen (Wayland). Each press
/// of "Preview Skin" makes a new one. On a scaled screen the window shows the skin pixel for
/// pixel in the screen's own pixels: at ratio r it is (W / r) × (H / r) of Qt's pixels, and the
/// paint and the skin's areas are in the skin's pixels.
class Skin_Preview_Window : public platform::Window {
public:
    Skin_Preview_Window();

    /// Makes a new preview and shows it; it deletes itself when it closes.
    static Skin_Preview_Window& OpenNew();

    /// The grab point of a drag: where the last plain press fell, in window pixels.
    std::int32_t X_pos = 0;
    std::int32_t Y_pos = 0;
    /// Elements 1 to 4: left, top, width and height of the logo box (element 0 unused).
    std::array<std::int32_t, 5> Logo{};
    /// Elements 1 to 4: left, top, width and height of the close area (element 0 unused).
    /// Named apart from Close(), which it would hide.
    std::array<std::int32_t, 5> Close_Area{};
    bool Show_Logo = true;

    /// How far the picture is scrolled inside the window, in pixels: from 0 to what the
    /// window has beyond the main screen's available area.
    int ScrollX() const noexcept { return m_scrollX; }
    int ScrollY() const noexcept { return m_scrollY; }
    /// The screen's pixels per window pixel, read when the window opens.
    double SkinPixelsPerWindowPixel() const noexcept { return m_ratio; }

protected:
    void Layout() override;
    void Event_Open() override;
    void Event_Paint(platform::Graphics& g) override;
    bool Event_MouseDown(int x, int y) override;
    void Event_MouseDrag(int x, int y) override;
    void Event_MouseUp(int x, int y) override;
    bool Event_KeyDown(const std::string& key) override;
    bool Event_MouseWheel(int x, int y, int deltaX, int deltaY) override;
    bool Event_ConstructContextualMenu(platform::MenuItem& base, int x, int y) override;
    bool Event_ContextualMenuAction(platform::MenuItem& item) override;
    void paintEvent(QPaintEvent* event) override;

private:
    /// Scrolls the picture to (x, y), kept within what the screen leaves out.
    void ScrollTo(int x, int y);

    int m_scrollX = 0;  // in window pixels
    int m_scrollY = 0;
    double m_ratio = 1.0;
    /// The paint in the skin's pixels, kept between paints on a scaled screen.
    platform::PicturePtr m_skinPixels;
};
