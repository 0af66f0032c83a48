#pragma once

#include "platform/base/event.h"
#include "platform/pictures/picture.h"

#include <QRegion>
#include <QWidget>

namespace platform {

class Window;

/// A borderless window over everything else that never takes the focus: the base of the
/// tooltip balloon. It shows a picture through a grey mask (black opaque, white transparent),
/// so the pixels that the mask makes transparent show what lies beneath.
///
/// The window also takes its shape from the picture and mask: the pixels that are at least
/// half opaque belong to it, cut in the screen's own pixels on X. A desktop without a compositor
/// cannot blend a translucent window, and would otherwise show the transparent parts in black; with
/// a compositor the mask's greys within the shape and the opacity still blend as before.
///
/// Left, Top, Width and Height are in screen coordinates. Alpha (0 to 1) is the whole
/// window's opacity; it reads back exactly as written, although the screen gets it limited
/// to 0 to 1. Where the platform cannot set a window's opacity (Wayland), the window paints
/// its pixels with that opacity instead.
class OverlayWindow : public QWidget {
public:
    OverlayWindow(int left, int top, int width, int height);
    ~OverlayWindow() override;

    /// The window the overlay belongs to (it stays above it and goes with it).
    void SetOwner(Window* owner);

    int Left() const { return x(); }
    int Top() const { return y(); }
    int Width() const { return width(); }
    int Height() const { return height(); }
    void SetBounds(int left, int top, int width, int height);

    double Alpha() const noexcept { return m_alpha; }
    void SetAlpha(double alpha);
    /// Whether the opacity is painted into the pixels rather than set on the window: true on
    /// every platform but X11, Windows and macOS.
    static bool PaintsFade();

    /// The picture shown, from the overlay's top left; none shows nothing.
    PicturePtr Pict;
    /// Grey mask of the picture; none leaves the picture opaque.
    PicturePtr Mask;

    /// Shows the overlay (without activating it) and repaints it.
    void UpdateShow();
    /// Repaints it with the current picture and mask.
    void Update();
    /// Hides it for good; a second call does nothing.
    void Close();
    bool IsClosed() const noexcept { return m_closed; }

    /// The pixels the overlay puts on the screen: the picture with alpha 255 − mask grey,
    /// transparent where there is no picture; at the picture's ratio (its device pixels, the
    /// image's devicePixelRatio the picture's Ratio).
    QImage ComposedImage() const;

    /// The window's shape for the current picture and mask, in the picture's device pixels
    /// (those of ComposedImage): every pixel whose alpha there is at least 128 (mask grey 127
    /// or darker), and no other. Empty when nothing shows.
    QRegion Shape() const;
    /// The logical pixels that hold a device pixel of `device` at `ratio`: the shape given
    /// where the platform takes no device pixels (Wayland's input region, offscreen).
    static QRegion LogicalCover(const QRegion& device, double ratio);

    Event<bool(int x, int y)> MouseDown;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    /// Gives the window the shape of what it shows; recomputed only when the picture, the
    /// mask or the size changed since the last time.
    void ApplyShape();

    double m_alpha = 1.0;
    bool m_closed = false;
    PicturePtr m_shapedPict;
    PicturePtr m_shapedMask;
    QSize m_shapedSize;
    WId m_shapedWindow = 0;
    bool m_shaped = false;
};

}  // namespace platform
