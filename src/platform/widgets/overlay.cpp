#include "platform/widgets/overlay.h"

#include "platform/base/dispatch.h"
#include "platform/widgets/window.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace platform {
namespace {

/// The least alpha of a pixel that belongs to the window's shape: the opaque half of the
/// mask. Without a compositor the screen shows a pixel's colour premultiplied, so a faint
/// edge pixel would show as a dark dot; with one, the edge still blends over its other half.
constexpr int kShapeAlpha = 128;

}  // namespace

OverlayWindow::OverlayWindow(int left, int top, int width, int height)
    : QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus) {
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
    // Only these platforms set a window's opacity; the others (Wayland, offscreen) say so on
    // stderr at every call, once per step of a fade.
    const QString platform = QGuiApplication::platformName();
    return platform != QLatin1String("xcb") && platform != QLatin1String("windows") &&
           platform != QLatin1String("cocoa");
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
    // Shaped before it is mapped, so that no frame of the whole rectangle reaches the screen.
    ApplyShape();
    show();
    update();
}

void OverlayWindow::Update() {
    ApplyShape();
    update();
}

QRegion OverlayWindow::Shape() const {
    const QImage composed = ComposedImage();
    const double ratio = composed.devicePixelRatio();
    // The window's shape is in logical pixels: one is in it when any of its device pixels is,
    // so that at a ratio above 1 the picture's own alpha, not the shape, draws the rim.
    const auto deviceSpan = [ratio](int logical, int deviceSize) {
        const int from = static_cast<int>(std::floor(logical * ratio));
        const int to = std::max(from + 1, static_cast<int>(std::floor((logical + 1) * ratio)));
        return std::pair{std::min(from, deviceSize), std::min(to, deviceSize)};
    };
    const int logicalWidth = std::max(1, width());
    const int logicalHeight = std::max(1, height());
    const auto inShape = [&](int x, int y) {
        const auto [top, bottom] = deviceSpan(y, composed.height());
        const auto [left, right] = deviceSpan(x, composed.width());
        for (int dy = top; dy < bottom; ++dy) {
            const auto* row = reinterpret_cast<const QRgb*>(composed.constScanLine(dy));
            for (int dx = left; dx < right; ++dx) {
                if (qAlpha(row[dx]) >= kShapeAlpha)
                    return true;
            }
        }
        return false;
    };
    std::vector<QRect> spans;
    for (int y = 0; y < logicalHeight; ++y) {
        int x = 0;
        while (x < logicalWidth) {
            while (x < logicalWidth && !inShape(x, y))
                ++x;
            const int start = x;
            while (x < logicalWidth && inShape(x, y))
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

void OverlayWindow::ApplyShape() {
    if (m_shaped && m_shapedPict == Pict && m_shapedMask == Mask && m_shapedSize == size())
        return;
    m_shaped = true;
    m_shapedPict = Pict;
    m_shapedMask = Mask;
    m_shapedSize = size();
    const QRegion shape = Shape();
    // An empty mask would mean no mask at all, the whole rectangle: a region outside the
    // window leaves nothing of it instead.
    setMask(shape.isEmpty() ? QRegion(-1, -1, 1, 1) : shape);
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
