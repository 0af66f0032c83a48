#pragma once

#include "platform/pictures/picture.h"
#include "platform/ui/screen.h"
#include "platform/widgets/window.h"

#include <array>
#include <cstdint>
#include <string>

/// The last output skin at its real size: a borderless window as large as the output, at the
/// main screen's top left (its available area's origin), showing the composed picture. A red box
/// marks where the host places its logo, the skin's close button closes the window, a press
/// anywhere else drags it (through the desktop where it moves windows), and a small contextual menu
/// toggles the logo box and puts the window back. A preview larger than its monitor's available
/// area also scrolls its picture inside the window, by the wheel and the arrow, page, Home and End
/// keys, so that every part can be seen where the desktop keeps a window's top on the screen;
/// where the desktop never tells the window its place (Wayland) the window is no larger than the
/// area less the rows its panels may take, and the picture scrolls inside it.
/// Each press of "Preview Skin" makes a new one. On a scaled screen the window shows the skin pixel
/// for pixel in the screen's own pixels: at ratio r it is about (W / r) × (H / r) of Qt's pixels
/// (never more device pixels than the skin has), and the paint, the scrolling and the skin's
/// areas are in the skin's pixels. Moved to a monitor of another ratio, it takes the size that
/// keeps one skin pixel on one device pixel there.
///
/// A drag, not a press, hands the window to the desktop's move: a click that does not move leaves
/// the window where it is, and the next click does what it says.
class Skin_Preview_Window : public platform::Window {
public:
    Skin_Preview_Window();

    /// Makes a new preview and shows it over the main window (when one is open), at its own
    /// place; it deletes itself when it closes.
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

    /// How far the picture is scrolled inside the window, in the skin's pixels: from 0 to the
    /// skin less the window's device pixels within the available area of its monitor.
    int ScrollX() const noexcept { return m_scrollX; }
    int ScrollY() const noexcept { return m_scrollY; }
    /// The screen's pixels per window pixel, read when the window opens and when it moves to
    /// another screen.
    double SkinPixelsPerWindowPixel() const noexcept { return m_ratio; }

    /// What a move to a screen of `ratio` device pixels per Qt pixel does: the window takes
    /// the size that shows the skin pixel for pixel there (within the monitor's available
    /// area where the desktop never reports the window's place), and the scroll is kept within
    /// the new range. The window calls it when its screen changes; tests call it to stand for
    /// a screen of another ratio.
    void FollowScreen(double ratio);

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
    void PaintContent(QWidget& target) override;
    void moveEvent(QMoveEvent* event) override;
    bool event(QEvent* event) override;

private:
    /// Where the window lies on the desktop, as far as the program can know: a desktop that
    /// never says (Wayland) may have put it below a panel, which is counted in.
    platform::ScreenRect Place() const;
    /// The available area of the monitor the window stands on.
    platform::ScreenRect Area() const;
    /// Scrolls the picture to (x, y), in the skin's pixels, kept within the range.
    void ScrollTo(int x, int y);
    /// `windowPixels` of Qt's pixels in the skin's.
    int SkinPixels(int windowPixels) const noexcept;

    /// Who moves the window for the press that the window took.
    enum class Drag {
        Over,          // no press, or its release came (a click that never moved)
        Waiting,       // pressed, not yet moved
        ByTheDesktop,  // the desktop took the drag and its release
        ByTheWindow,   // the window follows the pointer itself
    };
    Drag m_drag = Drag::Over;
    int m_scrollX = 0;  // in the skin's pixels
    int m_scrollY = 0;
    bool m_opened = false;
    double m_ratio = 1.0;
    /// The paint in the skin's pixels, kept between paints on a scaled screen.
    platform::PicturePtr m_skinPixels;
};
