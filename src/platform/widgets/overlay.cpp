#include "platform/widgets/overlay.h"

#include "platform/base/dispatch.h"
#include "platform/desktop/desktop.h"
#include "platform/desktop/x_requests.h"
#include "platform/widgets/window.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace platform {
namespace {

/// The least alpha of a pixel that belongs to the window's shape: the opaque half of the
/// mask. Without a compositor the screen shows a pixel's colour premultiplied, so a faint
/// edge pixel would show as a dark dot; with one, the edge still blends over its other half.
constexpr int kShapeAlpha = 128;

}  // namespace

OverlayWindow::OverlayWindow(int left, int top, int width, int height)
    // Stays on top as X makes every tooltip: said from the start, Qt's X platform has no
    // change of the flag to make at the first show, where it would make the native window
    // again and lose the shape set on the first one.
    : QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus |
                           Qt::WindowStaysOnTopHint) {
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    setGeometry(left, top, width, height);
}

OverlayWindow::~OverlayWindow() = default;

void OverlayWindow::SetOwner(Window* owner) {
    if (!owner)
        return;
    // winId() makes the native windows that a transient parent needs.
    winId();
    owner->winId();
    windowHandle()->setTransientParent(owner->windowHandle());
}

void OverlayWindow::SetBounds(int left, int top, int width, int height) {
    setGeometry(left, top, width, height);
}

bool OverlayWindow::PaintsFade() {
    // Where a window's opacity cannot be set (Wayland, offscreen), Qt says so on stderr at
    // every call, once per step of a fade.
    return !TheDesktop().setsWindowOpacity;
}

void OverlayWindow::SetAlpha(double alpha) {
    m_alpha = alpha;
    if (PaintsFade())
        update();
    else
        setWindowOpacity(std::clamp(alpha, 0.0, 1.0));
}

void OverlayWindow::UpdateShow() {
    if (m_closed)
        return;
    // Shaped before it is mapped, so that no frame of the whole rectangle reaches the screen;
    // and again should the platform have made a new native window to show it.
    ApplyShape();
    show();
    ApplyShape();
    update();
}

void OverlayWindow::Update() {
    ApplyShape();
    update();
}

QRegion OverlayWindow::Shape() const {
    const QImage composed = ComposedImage();
    std::vector<QRect> spans;
    for (int y = 0; y < composed.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(composed.constScanLine(y));
        int x = 0;
        while (x < composed.width()) {
            while (x < composed.width() && qAlpha(row[x]) < kShapeAlpha)
                ++x;
            const int start = x;
            while (x < composed.width() && qAlpha(row[x]) >= kShapeAlpha)
                ++x;
            if (x > start)
                spans.emplace_back(start, y, x - start, 1);
        }
    }
    // Rows top to bottom, spans left to right without overlap: the banded order setRects
    // expects.
    QRegion shape;
    if (!spans.empty())
        shape.setRects(spans.data(), static_cast<int>(spans.size()));
    return shape;
}

QRegion OverlayWindow::LogicalCover(const QRegion& device, double ratio) {
    if (ratio <= 1.0)
        return device;
    QRegion cover;
    for (const QRect& r : device) {
        const int left = static_cast<int>(std::floor(r.left() / ratio));
        const int top = static_cast<int>(std::floor(r.top() / ratio));
        const int right = static_cast<int>(std::ceil((r.right() + 1) / ratio));
        const int bottom = static_cast<int>(std::ceil((r.bottom() + 1) / ratio));
        cover += QRect(left, top, right - left, bottom - top);
    }
    return cover;
}

void OverlayWindow::ApplyShape() {
    // winId() makes the native window (before the first show) that the X shape is set on.
    const WId native = XShapesWindows() ? winId() : 0;
    if (m_shaped && m_shapedPict == Pict && m_shapedMask == Mask && m_shapedSize == size() &&
        m_shapedWindow == native)
        return;
    m_shaped = true;
    m_shapedPict = Pict;
    m_shapedMask = Mask;
    m_shapedSize = size();
    m_shapedWindow = native;
    const QRegion shape = Shape();
    const double ratio = Pict ? Pict->Ratio() : 1.0;
    // Qt takes a window's shape in logical pixels and scales it to the screen's, rounding each
    // edge: at 125 % or 150 % a logical row holds one or two device rows, and the half the
    // picture leaves transparent would show black on a screen without a compositor. So on X
    // the shape is given in the picture's own device pixels, which are the window's when the
    // picture was made for its screen.
    if (native && std::abs(ratio - devicePixelRatioF()) < 1e-6) {
        std::vector<XShapeRect> rects;
        rects.reserve(static_cast<std::size_t>(shape.rectCount()));
        for (const QRect& r : shape)
            rects.push_back(XShapeRect{r.x(), r.y(), r.width(), r.height()});
        clearMask();
        // No rectangle at all is an empty shape: nothing of the window shows.
        XShapeWindow(native, rects);
        return;
    }
    const QRegion logical = LogicalCover(shape, ratio);
    // An empty mask would mean no mask at all, the whole rectangle: a region outside the
    // window leaves nothing of it instead.
    setMask(logical.isEmpty() ? QRegion(-1, -1, 1, 1) : logical);
}

void OverlayWindow::Close() {
    if (m_closed)
        return;
    m_closed = true;
    hide();
}

QImage OverlayWindow::ComposedImage() const {
    // A picture made for a scaled screen shows its own device pixels there.
    const double ratio = Pict ? Pict->Ratio() : 1.0;
    QImage out(Picture::DeviceSide(std::max(1, width()), ratio),
               Picture::DeviceSide(std::max(1, height()), ratio), QImage::Format_ARGB32);
    out.setDevicePixelRatio(ratio);
    out.fill(Qt::transparent);
    if (!Pict)
        return out;
    const QImage colour = Pict->Image().convertToFormat(QImage::Format_ARGB32);
    const QImage* grey = Mask ? &Mask->Image() : nullptr;
    const int w = std::min(out.width(), colour.width());
    const int h = std::min(out.height(), colour.height());
    for (int y = 0; y < h; ++y) {
        const auto* src = reinterpret_cast<const QRgb*>(colour.constScanLine(y));
        auto* dst = reinterpret_cast<QRgb*>(out.scanLine(y));
        const uchar* m = grey && y < grey->height() ? grey->constScanLine(y) : nullptr;
        for (int x = 0; x < w; ++x) {
            const int maskAlpha = m && x < grey->width() ? 255 - m[x] : 255;
            const int alpha = qAlpha(src[x]) * maskAlpha / 255;
            dst[x] = qRgba(qRed(src[x]), qGreen(src[x]), qBlue(src[x]), alpha);
        }
    }
    return out;
}

void OverlayWindow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // Replace, never blend: a transparent pixel must stay transparent on the translucent
    // surface.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    // Replacing with an opacity scales every pixel's alpha: the translucent surface blends
    // the fade as a window opacity would.
    if (PaintsFade())
        painter.setOpacity(std::clamp(m_alpha, 0.0, 1.0));
    painter.drawImage(0, 0, ComposedImage());
}

void OverlayWindow::mousePressEvent(QMouseEvent* event) {
    const QPoint at = PixelAt(event->position());
    Dispatch([&] { return MouseDown.Raise(at.x(), at.y()); });
}

}  // namespace platform
