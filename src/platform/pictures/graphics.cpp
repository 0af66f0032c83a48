/*
 * Paints shapes, pictures and text onto a Picture through Qt, taking coordinates in the picture's
 * pixels and turning them into device pixels by its ratio, with Edge rounding each edge on its
 * own. Every drawing method hands a lambda to Paint, which narrows the work to the touched part of
 * the clip, paints tall areas in bands of rows, and routes a Grayscale8 target through an RGB32
 * copy. Clip gives a copy that shares the target with its own origin, size and clip. Text is
 * broken and measured with the font that Font() builds from the text fields.
 */
#include "platform/pictures/graphics.h"

#include "platform/base/exceptions.h"
#include "platform/base/out_of_memory.h"
#include "platform/desktop/qt_measured.h"
#include "platform/job/parallel.h"
#include "platform/pictures/banded.h"
#include "platform/pictures/picture.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QString>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace platform {

namespace {

QColor ToQColor(Color c) {
    return QColor(c.r, c.g, c.b);
}

QString ToQString(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

/// Qt paints greys on Grayscale8 images through a colour conversion that is off by one for
/// some levels (0x70 lands as 0x71), and masks need exact levels. So a mask is painted as an
/// RGB32 copy of the touched area and written back.
QImage GreyToRgb(const QImage& grey, const QRect& area) {
    // Pixel (0, 0) of the copy is grey's pixel at area.topLeft(), so area must lie within grey.
    QImage rgb(area.size(), QImage::Format_RGB32);
    for (int y = 0; y < area.height(); ++y) {
        const uchar* src = grey.constScanLine(area.top() + y) + area.left();
        auto* dst = reinterpret_cast<QRgb*>(rgb.scanLine(y));
        for (int x = 0; x < area.width(); ++x)
            dst[x] = qRgb(src[x], src[x], src[x]);
    }
    return rgb;
}

/// The pixels of `region` of `image` (8 bits a pixel or more) as a picture of their own,
/// without a copy: valid while `image` lives and is not changed.
QImage RegionView(const QImage& image, const QRect& region) {
    // The whole image needs no view and is returned as it is; below 8 bits a pixel a row cannot
    // start at an arbitrary pixel, so a smaller region is copied instead.
    if (region == image.rect() || image.depth() < 8)
        return region == image.rect() ? image : image.copy(region);
    // The view starts at the region's first byte and keeps the image's stride, so each of its rows
    // skips the pixels outside the region; constBits does not detach the image.
    return QImage(image.constBits() + static_cast<qsizetype>(region.top()) * image.bytesPerLine() +
                      static_cast<qsizetype>(region.left()) * (image.depth() / 8),
                  region.width(), region.height(), image.bytesPerLine(), image.format());
}

// Each pixel goes back as qGray of its colour; for the r = g = b pixels that GreyToRgb made, that
// is the same level again.
void RgbToGrey(const QImage& rgb, QImage& grey, const QPoint& at) {
    for (int y = 0; y < rgb.height(); ++y) {
        const auto* src = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        uchar* dst = grey.scanLine(at.y() + y) + at.x();
        for (int x = 0; x < rgb.width(); ++x)
            dst[x] = static_cast<uchar>(qGray(src[x]));
    }
}

/// Lines of text as the one line breaker of this file cuts them.
struct TextLine {
    // Offset of the line's first character in the whole text, not in its paragraph.
    int start;
    // Characters in the line, with the line break left out.
    int length;
};

std::vector<TextLine> BreakLines(const QFont& font, const QString& text, double wrapWidth) {
    std::vector<TextLine> lines;
    // Paragraphs end at CR LF, CR or LF; within one, words wrap at wrapWidth when given.
    int paragraphStart = 0;
    const int n = static_cast<int>(text.size());
    // Runs to n inclusive so that the last paragraph closes at the end; a text that ends in a
    // break gives an empty last line, so "a" followed by LF yields {0, 1} and {2, 0}.
    for (int i = 0; i <= n; ++i) {
        const bool end = i == n;
        if (!end && text[i] != u'\r' && text[i] != u'\n')
            continue;
        const QString paragraph = text.mid(paragraphStart, i - paragraphStart);
        // An empty paragraph still gives a line of length 0, so blank lines take up height in
        // StringHeight and DrawString.
        if (wrapWidth <= 0 || paragraph.isEmpty()) {
            lines.push_back({paragraphStart, static_cast<int>(paragraph.size())});
        } else {
            QTextLayout layout(paragraph, font);
            QTextOption option;
            option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
            layout.setTextOption(option);
            layout.beginLayout();
            for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
                // Each line is cut at wrapWidth; by the wrap mode set above, a word longer than
                // that is broken inside it.
                line.setLineWidth(wrapWidth);
                lines.push_back({paragraphStart + line.textStart(), line.textLength()});
            }
            layout.endLayout();
        }
        if (end)
            break;
        // CR LF is one break: its LF is skipped so that it does not close an empty paragraph of
        // its own, and "a", CR, LF, "b" gives the lines {0, 1} and {3, 1}.
        if (text[i] == u'\r' && i + 1 < n && text[i + 1] == u'\n')
            ++i;
        paragraphStart = i + 1;
    }
    return lines;
}

// The note icon, drawn once per ratio in code with anti-aliasing (the shapes of Graphics have
// none): a blue disc with a white "i", on transparent corners.
const Picture& NoteIcon(double ratio) {
    // One icon per ratio, kept for the rest of the run; icons[ratio] creates the empty entry that
    // the code below fills, and the returned reference stays valid because map entries do not
    // move.
    static std::map<double, PicturePtr> icons;
    PicturePtr& icon = icons[ratio];
    if (icon)
        return *icon;
    const int size = Graphics::kNoteIconSize;
    const int side = Picture::DeviceSide(size, ratio);
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, true);
    // The shapes below are laid out in units of kNoteIconSize and scaled up to the device side.
    if (ratio > 1.0)
        p.scale(ratio, ratio);
    p.setPen(QPen(QColor(0x1d, 0x4f, 0x91), 1.5));
    p.setBrush(QColor(0x3b, 0x82, 0xd6));
    p.drawEllipse(QRectF(1.5, 1.5, size - 3.0, size - 3.0));
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawEllipse(QRectF(13.5, 6.5, 5.0, 5.0));  // the dot
    QPainterPath stem;
    stem.addRoundedRect(QRectF(13.5, 13.5, 5.0, 13.0), 1.5, 1.5);
    p.drawPath(stem);
    p.end();
    // The image has the device side; marked with the ratio, it is drawn as a picture of size x
    // size.
    icon = std::make_shared<Picture>(image);
    if (ratio > 1.0)
        icon->SetRatio(ratio, size, size);
    return *icon;
}

}  // namespace

// The clip starts as the whole picture, in its own pixels, with the origin at its corner.
Graphics::Graphics(Picture& target)
    : m_target(&target)
    , m_ratio(target.Ratio())
    , m_origin(0, 0)
    , m_width(target.Width())
    , m_height(target.Height())
    , m_clip(0, 0, target.Width(), target.Height()) {
}

// Rounds at * ratio to the nearest device pixel. At ratio 1.25 with full 5 and a device side of 7,
// at 5 gives 6 + 7 - 6 = 7, the device side, where rounding alone would leave the last device
// column out of reach.
int Graphics::Edge(double at, int full, int device) const noexcept {
    const int edge = static_cast<int>(std::floor(at * m_ratio + 0.5));
    // The device picture's side is rounded up: an edge at (or past) the picture's own edge
    // moves with it, so that nothing of the picture is out of reach.
    if (at >= full)
        return edge + device - static_cast<int>(std::floor(full * m_ratio + 0.5));
    return edge;
}

// At ratio 1 the value is truncated toward zero, not rounded.
int Graphics::DeviceX(double v) const noexcept {
    if (m_ratio == 1.0)
        return m_origin.x() + static_cast<int>(v);
    return Edge(m_origin.x() + v, m_target->Width(), m_target->DeviceWidth());
}

int Graphics::DeviceY(double v) const noexcept {
    if (m_ratio == 1.0)
        return m_origin.y() + static_cast<int>(v);
    return Edge(m_origin.y() + v, m_target->Height(), m_target->DeviceHeight());
}

// Right and bottom are rounded as edges of their own, so rectangles that share an edge share its
// device pixel, with no gap and no overlap; the 64-bit sums keep x + width from overflowing.
QRect Graphics::DeviceRect(int x, int y, int width, int height) const {
    const int left = DeviceX(x);
    const int top = DeviceY(y);
    return QRect(left, top, DeviceX(std::int64_t{x} + width) - left,
                 DeviceY(std::int64_t{y} + height) - top);
}

// At ratio 1 the rectangle is moved by the origin and cut to the device picture, and is empty when
// none of it lies on the picture; Paint then intersects it with the clip.
QRect Graphics::Touched(int x, int y, int width, int height) const {
    if (m_ratio != 1.0)
        return DeviceRect(x, y, width, height);
    const std::int64_t left = std::max<std::int64_t>(std::int64_t{m_origin.x()} + x, 0);
    const std::int64_t top = std::max<std::int64_t>(std::int64_t{m_origin.y()} + y, 0);
    const std::int64_t right =
        std::min<std::int64_t>(std::int64_t{m_origin.x()} + x + width, m_target->DeviceWidth());
    const std::int64_t bottom =
        std::min<std::int64_t>(std::int64_t{m_origin.y()} + y + height, m_target->DeviceHeight());
    if (right <= left || bottom <= top)
        return {};
    return QRect(static_cast<int>(left), static_cast<int>(top), static_cast<int>(right - left),
                 static_cast<int>(bottom - top));
}

// The clip is kept in the target's pixels; each of its edges goes through Edge, so an edge at the
// picture's side lands on the device side.
QRect Graphics::DeviceClip() const {
    if (m_ratio == 1.0)
        return m_clip;
    const int w = m_target->Width();
    const int h = m_target->Height();
    const int left = Edge(m_clip.left(), w, m_target->DeviceWidth());
    const int top = Edge(m_clip.top(), h, m_target->DeviceHeight());
    const int right = Edge(m_clip.left() + m_clip.width(), w, m_target->DeviceWidth());
    const int bottom = Edge(m_clip.top() + m_clip.height(), h, m_target->DeviceHeight());
    return QRect(left, top, right - left, bottom - top);
}

// Antialiasing stays off so that fills and pictures land on whole pixels. With devicePixels the
// drawing's coordinates are device pixels of the whole target; otherwise they are this view's
// pixels, moved by the origin and, off ratio 1, scaled. The point at is where the painted device
// begins in the target, and both clip and drawing are shifted back by it.
void Graphics::Prepare(QPainter& painter, const QPoint& at, bool devicePixels) const {
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.setClipRect(DeviceClip().translated(-at));
    if (devicePixels) {
        painter.translate(-at);
    } else if (m_ratio == 1.0) {
        painter.translate(m_origin - at);
    } else {
        painter.translate(-at);
        painter.scale(m_ratio, m_ratio);
        painter.translate(m_origin);
    }
}

void Graphics::Paint(const std::function<void(QPainter&)>& draw, std::int64_t pixels,
                     bool devicePixels, const QRect& touched) {
    // A view clipped to nothing paints nothing.
    if (m_clip.isEmpty())
        return;
    QImage& image = m_target->Image();
    const bool grey = image.format() == QImage::Format_Grayscale8;
    // What the drawing may change: where it says, else all of the view when it is large.
    QRect area;
    // With no touched rectangle and fewer than kWorkerPixels pixels, area stays empty and the
    // drawing is painted in one go below.
    if (!touched.isEmpty())
        area = DeviceClip() & touched;
    else if (pixels >= kWorkerPixels)
        area = DeviceClip();
    const std::int64_t splitRows = QtSplitSizes().rows;
    // Grey targets are never banded: they always take the RGB copy below.
    if (!grey && area.height() >= splitRows) {
        // Qt would split the fills and blends of so many rows over its own pool and wait for
        // every part, where no stop reaches them. In bands of fewer rows it does each whole on
        // the thread that paints it, and the job's stop is looked at between them. Each band
        // paints through a view of its rows of the pixels (bits() detaches them here, on this
        // thread), clipped to them.
        uchar* const bits = image.bits();
        const qsizetype line = image.bytesPerLine();
        // The values first and end count rows from area's top; each band's image spans the
        // target's full width.
        ForEachBand(area.height(), static_cast<int>(splitRows - 1), pixels,
                    [&](int first, int end) {
                        const int top = area.top() + first;
                        // Built on bits, this image writes straight into the target's rows from
                        // top to top + (end - first).
                        QImage rows(bits + static_cast<qsizetype>(top) * line, image.width(),
                                    end - first, line, image.format());
                        QPainter painter(&rows);
                        // Shifted by top, the drawing keeps the target's coordinates, and whatever
                        // falls outside these rows is cut off at the band image's own edges.
                        Prepare(painter, QPoint(0, top), devicePixels);
                        draw(painter);
                    });
        return;
    }
    // For a grey target the whole device clip is copied, whatever area says, and written back
    // after the painter has ended.
    QImage scratch;
    QPaintDevice* device = &image;
    QPoint at(0, 0);
    if (grey) {
        const QRect clip = DeviceClip();
        if (clip.isEmpty())
            return;
        scratch = GreyToRgb(image, clip);
        device = &scratch;
        at = clip.topLeft();
    }
    {
        // The painter lives in this block so that it has finished with the copy before RgbToGrey
        // reads it.
        QPainter painter(device);
        Prepare(painter, at, devicePixels);
        draw(painter);
    }
    if (grey)
        RgbToGrey(scratch, image, at);
}

void Graphics::FillRect(int x, int y, int width, int height) {
    if (width <= 0 || height <= 0)
        return;
    const QColor color = ToQColor(ForeColor);
    if (m_ratio != 1.0) {
        // On the device pixels between the edges, so that a fill to the picture's edge
        // reaches its last device row and column.
        const QRect device = DeviceRect(x, y, width, height);
        // The device rectangle also serves as the touched area, so a tall fill is painted in
        // bands.
        Paint([&](QPainter& p) { p.fillRect(device, color); }, std::int64_t{width} * height, true,
              device);
        return;
    }
    Paint([&](QPainter& p) { p.fillRect(QRect(x, y, width, height), color); },
          std::int64_t{width} * height, false, Touched(x, y, width, height));
}

void Graphics::DrawPenRect(QPainter& painter, int x, int y, int width, int height) const {
    const QColor color = ToQColor(ForeColor);
    // The pen is at least 1 and at most the rectangle's own size, so a pen of 10 on a rectangle 4
    // wide fills it whole.
    const int pw = std::min(std::max(PenWidth, 1), width);
    const int ph = std::min(std::max(PenHeight, 1), height);
    // Top, bottom, left and right sides; they overlap in the corners, which are painted more than
    // once in the same colour.
    const QRect sides[] = {QRect(x, y, width, ph), QRect(x, y + height - ph, width, ph),
                           QRect(x, y, pw, height), QRect(x + width - pw, y, pw, height)};
    for (const QRect& side : sides) {
        // Off ratio 1 each side is rounded by DeviceRect on its own, so its device thickness
        // follows where its edges round to rather than pen * ratio.
        if (m_ratio == 1.0)
            painter.fillRect(side, color);
        else
            painter.fillRect(DeviceRect(side.x(), side.y(), side.width(), side.height()), color);
    }
}

void Graphics::DrawRect(int x, int y, int width, int height) {
    if (width <= 0 || height <= 0 || PenWidth <= 0 || PenHeight <= 0)
        return;
    // With 0 pixels, only the touched rectangle decides whether the drawing is banded.
    Paint([&](QPainter& p) { DrawPenRect(p, x, y, width, height); }, 0, m_ratio != 1.0,
          Touched(x, y, width, height));
}

namespace {

/// Bresenham, with the pen's rectangle hanging right of and below each point.
void PenSteps(QPainter& p, int x1, int y1, int x2, int y2, int pw, int ph, const QColor& color) {
    // Distances are taken in 64 bits so that endpoints far apart in the int range do not overflow;
    // dy is kept negative, as the error term below needs.
    const long long dx = std::abs(static_cast<long long>(x2) - x1);
    const long long dy = -std::abs(static_cast<long long>(y2) - y1);
    const int sx = x1 < x2 ? 1 : -1;
    const int sy = y1 < y2 ? 1 : -1;
    // The value err tracks how far the stepped point lies from the true line; e2 >= dy steps x, e2
    // <= dx steps y, both on a diagonal. From (0, 0) to (2, 1): dx 2, dy -1, err 1, and the points
    // are (0, 0), (1, 1), (2, 1).
    long long err = dx + dy;
    int x = x1;
    int y = y1;
    for (;;) {
        p.fillRect(QRect(x, y, pw, ph), color);
        if (x == x2 && y == y2)
            break;
        const long long e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y += sy;
        }
    }
}

}  // namespace

void Graphics::DrawLine(int x1, int y1, int x2, int y2) {
    if (PenWidth <= 0 || PenHeight <= 0)
        return;
    const QColor color = ToQColor(ForeColor);
    const int pw = PenWidth;
    const int ph = PenHeight;
    if (m_ratio != 1.0 && x1 != x2 && y1 != y2) {
        // A slanted line steps among the device pixels, with the pen as large as on the screen.
        const int left = DeviceX(x1);
        const int top = DeviceY(y1);
        // The pen's device size is taken at the start point, at least 1 device pixel each way.
        const int dpw = std::max(1, DeviceX(x1 + pw) - left);
        const int dph = std::max(1, DeviceY(y1 + ph) - top);
        // With no touched area and 0 pixels, a slanted line is always painted in one go.
        Paint(
            [&](QPainter& p) { PenSteps(p, left, top, DeviceX(x2), DeviceY(y2), dpw, dph, color); },
            0, true);
        return;
    }
    // Off ratio 1 a level or upright line is one rectangle from its top-left end, stretched by the
    // pen and filled in device pixels.
    if (m_ratio != 1.0) {
        const QRect device = DeviceRect(std::min(x1, x2), std::min(y1, y2), std::abs(x2 - x1) + pw,
                                        std::abs(y2 - y1) + ph);
        Paint([&](QPainter& p) { p.fillRect(device, color); }, 0, true, device);
        return;
    }
    // Only a straight line has a known rectangle; a slanted one leaves it empty.
    const QRect straight = x1 == x2 || y1 == y2
                               ? Touched(std::min(x1, x2), std::min(y1, y2), std::abs(x2 - x1) + pw,
                                         std::abs(y2 - y1) + ph)
                               : QRect();
    Paint(
        [&](QPainter& p) {
            // The same rectangle as straight above, so the pen hangs right of and below the line
            // and past its far end.
            if (x1 == x2 || y1 == y2) {
                const int left = std::min(x1, x2);
                const int top = std::min(y1, y2);
                p.fillRect(QRect(left, top, std::abs(x2 - x1) + pw, std::abs(y2 - y1) + ph), color);
                return;
            }
            PenSteps(p, x1, y1, x2, y2, pw, ph, color);
        },
        0, false, straight);
}

// The shape is drawn in this view's pixels with the fore colour as brush and no pen; Prepare turns
// antialiasing off, so its edge is stepped.
void Graphics::FillShape(int x, int y, int width, int height, const Shape& shape) {
    if (width <= 0 || height <= 0)
        return;
    const QColor color = ToQColor(ForeColor);
    Paint(
        [&](QPainter& p) {
            p.setPen(Qt::NoPen);
            p.setBrush(color);
            shape(p, QRectF(x, y, width, height));
        },
        0, false, Touched(x, y, width, height));
}

void Graphics::FillOval(int x, int y, int width, int height) {
    FillShape(x, y, width, height, [](QPainter& p, const QRectF& r) { p.drawEllipse(r); });
}

// Qt takes radii, so the arc sizes are halved.
void Graphics::FillRoundRect(int x, int y, int width, int height, int arcWidth, int arcHeight) {
    FillShape(x, y, width, height, [&](QPainter& p, const QRectF& r) {
        p.drawRoundedRect(r, arcWidth / 2.0, arcHeight / 2.0);
    });
}

void Graphics::DrawPicture(const Picture& picture, int x, int y) {
    DrawPicture(picture, x, y, picture.Width(), picture.Height(), 0, 0, picture.Width(),
                picture.Height());
}

// Source and destination have the same size, so this draws the top-left width x height of the
// picture unscaled.
void Graphics::DrawPicture(const Picture& picture, int x, int y, int width, int height) {
    DrawPicture(picture, x, y, width, height, 0, 0, width, height);
}

void Graphics::DrawPicture(const Picture& picture, int destX, int destY, int destWidth,
                           int destHeight, int sourceX, int sourceY, int sourceWidth,
                           int sourceHeight) {
    if (destWidth <= 0 || destHeight <= 0 || sourceWidth <= 0 || sourceHeight <= 0)
        return;
    // Positions come from skins and may lie anywhere in the int range: the visible part and
    // where it lands are worked out in 64 bits, and only what meets this picture reaches Qt,
    // whose own rectangle arithmetic is 32-bit.
    const std::int64_t sx0 = std::max<std::int64_t>(sourceX, 0);
    const std::int64_t sy0 = std::max<std::int64_t>(sourceY, 0);
    const std::int64_t sx1 =
        std::min<std::int64_t>(std::int64_t{sourceX} + sourceWidth, picture.Width());
    const std::int64_t sy1 =
        std::min<std::int64_t>(std::int64_t{sourceY} + sourceHeight, picture.Height());
    if (sx1 <= sx0 || sy1 <= sy0)
        return;
    const QRect visible(static_cast<int>(sx0), static_cast<int>(sy0), static_cast<int>(sx1 - sx0),
                        static_cast<int>(sy1 - sy0));
    const auto missesThis = [this](std::int64_t left, std::int64_t top, std::int64_t right,
                                   std::int64_t bottom) {
        // True when the rectangle is empty or lies wholly outside this view, which spans m_width x
        // m_height from its origin.
        return right <= left || bottom <= top || left >= m_width || top >= m_height || right <= 0 ||
               bottom <= 0;
    };
    // A picture with no mask and no alpha is copied in Source mode rather than blended.
    const bool opaque = !picture.HasMask() && !picture.HasAlpha();

    if (destWidth == sourceWidth && destHeight == sourceHeight) {
        // The visible part lands where the destination is moved by what was cut off the source's
        // left and top; sourceX -5 gives sx0 0 and atX destX + 5.
        const std::int64_t atX = std::int64_t{destX} + sx0 - sourceX;
        const std::int64_t atY = std::int64_t{destY} + sy0 - sourceY;
        if (missesThis(atX, atY, atX + visible.width(), atY + visible.height()))
            return;
        if (m_ratio != 1.0 || picture.Ratio() != 1.0) {
            // The kit's own small pictures are scaled once and kept (DrawableImageAt); a large
            // one is scaled where it is seen, each time.
            const bool kept =
                picture.Ratio() == m_ratio ||
                std::int64_t{picture.DeviceWidth()} * picture.DeviceHeight() < kWorkerPixels / 4;
            // Whole is used only when the kept image stands for the entire picture; any smaller
            // visible part goes through the cut below.
            if (kept && visible == QRect(0, 0, picture.Width(), picture.Height())) {
                DrawPictureAtRatio(picture, static_cast<double>(atX), static_cast<double>(atY),
                                   static_cast<double>(atX + visible.width()),
                                   static_cast<double>(atY + visible.height()), visible,
                                   Unscaled::Whole);
                return;
            }
            // Only the part that meets this view is taken from the picture.
            const std::int64_t left = std::max<std::int64_t>(atX, 0);
            const std::int64_t top = std::max<std::int64_t>(atY, 0);
            const std::int64_t right = std::min<std::int64_t>(atX + visible.width(), m_width);
            const std::int64_t bottom = std::min<std::int64_t>(atY + visible.height(), m_height);
            // The cut to this view, moved back into the picture's pixels by the same amounts; atX
            // -3 gives left 0 and a seen part that starts 3 pixels into visible.
            const QRect seen(visible.x() + static_cast<int>(left - atX),
                             visible.y() + static_cast<int>(top - atY),
                             static_cast<int>(right - left), static_cast<int>(bottom - top));
            DrawPictureAtRatio(picture, static_cast<double>(left), static_cast<double>(top),
                               static_cast<double>(right), static_cast<double>(bottom), seen,
                               Unscaled::Part);
            return;
        }
        // Meeting this picture, the corner lies within (-visible size, this size): an int.
        const QPoint at(static_cast<int>(atX), static_cast<int>(atY));
        if (opaque) {
            // Source mode: an exact copy, whatever the target's format.
            // A reference of this call's own: drawn onto itself, the picture is detached first.
            const QImage source = picture.Image();
            // The pixel count and the touched rectangle let Paint band a large copy.
            Paint(
                [&](QPainter& p) {
                    p.setCompositionMode(QPainter::CompositionMode_Source);
                    p.drawImage(at, source, visible);
                },
                std::int64_t{visible.width()} * visible.height(), false,
                Touched(at.x(), at.y(), visible.width(), visible.height()));
        } else {
            // The drawable image of visible is drawn whole at at, so its corner matches visible's
            // corner.
            const QImage drawable = picture.DrawableImage(visible);
            Paint([&](QPainter& p) { p.drawImage(at, drawable); },
                  std::int64_t{visible.width()} * visible.height(), false,
                  Touched(at.x(), at.y(), visible.width(), visible.height()));
        }
        return;
    }

    // The visible part of the source lands on its share of the destination. An offset into the
    // source is at most its width, so each product is at most the destination's size: int64.
    const double fx = static_cast<double>(destWidth) / sourceWidth;
    const double fy = static_cast<double>(destHeight) / sourceHeight;
    const std::int64_t left = destX + std::llround(static_cast<double>(sx0 - sourceX) * fx);
    const std::int64_t top = destY + std::llround(static_cast<double>(sy0 - sourceY) * fy);
    const std::int64_t right = destX + std::llround(static_cast<double>(sx1 - sourceX) * fx);
    const std::int64_t bottom = destY + std::llround(static_cast<double>(sy1 - sourceY) * fy);
    if (missesThis(left, top, right, bottom))
        return;
    // Off ratio 1, on either side, the visible part goes to DrawPictureAtRatio to be scaled to the
    // rounded device edges.
    if (m_ratio != 1.0 || picture.Ratio() != 1.0) {
        DrawPictureAtRatio(picture, static_cast<double>(left), static_cast<double>(top),
                           static_cast<double>(right), static_cast<double>(bottom), visible,
                           Unscaled::No);
        return;
    }
    // The scaled size is checked before any memory is taken; a refusal throws rather than painting
    // only part of the picture.
    if (!PictureSizeRefusal(right - left, bottom - top).empty())
        throw PictureTooLargeException(right - left, bottom - top);
    // Scaled from a view of the visible part of the pixels, in bands (SmoothScaled).
    const QImage drawable = opaque ? picture.Image() : picture.DrawableImage(visible);
    const QImage scaled =
        SmoothScaled(opaque ? RegionView(drawable, visible) : drawable,
                     static_cast<int>(right - left), static_cast<int>(bottom - top));
    // A null result means the scaled image could not be allocated.
    if (scaled.isNull())
        throw OutOfMemoryException("Not enough memory to scale a picture.");
    const QPoint at(static_cast<int>(left), static_cast<int>(top));
    Paint(
        [&](QPainter& p) {
            if (opaque)
                p.setCompositionMode(QPainter::CompositionMode_Source);
            p.drawImage(at, scaled);
        },
        (right - left) * (bottom - top), false,
        Touched(at.x(), at.y(), scaled.width(), scaled.height()));
}

// Draws visible, in the picture's pixels, over left to right and top to bottom in this view's
// pixels; both are turned into device pixels, and unscaled tells how far the picture's device
// pixels can be used as they are.
void Graphics::DrawPictureAtRatio(const Picture& picture, double left, double top, double right,
                                  double bottom, const QRect& visible, Unscaled unscaled) {
    const int dl = DeviceX(left);
    const int dt = DeviceY(top);
    const int dw = DeviceX(right) - dl;
    const int dh = DeviceY(bottom) - dt;
    // Rounding can shrink a thin destination to no device pixel at all.
    if (dw <= 0 || dh <= 0)
        return;
    const bool opaque = !picture.HasMask() && !picture.HasAlpha();
    const double rs = picture.Ratio();
    const QRect device(0, 0, picture.DeviceWidth(), picture.DeviceHeight());
    QImage source;
    if (unscaled == Unscaled::Whole) {
        // At least the device size of the destination (both are rounded up), drawn as it is:
        // a picture of this ratio lands pixel for pixel, another one is scaled once.
        source = picture.DrawableImageAt(m_ratio);
    } else if (unscaled == Unscaled::Part && rs == m_ratio) {
        // At the same ratio this takes the picture's device pixels from the rounded visible
        // corner, dw x dh of them, cut to the picture's device bounds.
        const QRect part = QRect(static_cast<int>(std::floor(visible.left() * rs + 0.5)),
                                 static_cast<int>(std::floor(visible.top() * rs + 0.5)), dw, dh) &
                           device;
        if (part.isEmpty())
            return;
        source = picture.DrawableImage(part);
    } else {
        // Otherwise the visible part's edges are found in the picture's device pixels, an edge at
        // its side taken as the device side, and that part is scaled to dw x dh.
        const auto edge = [rs](int v, int full, int side) {
            return v >= full ? side : static_cast<int>(std::floor(v * rs + 0.5));
        };
        const int sl = edge(visible.left(), picture.Width(), device.width());
        const int st = edge(visible.top(), picture.Height(), device.height());
        const int sr = edge(visible.left() + visible.width(), picture.Width(), device.width());
        const int sb = edge(visible.top() + visible.height(), picture.Height(), device.height());
        if (sr <= sl || sb <= st)
            return;
        if (!PictureSizeRefusal(dw, dh).empty())
            throw PictureTooLargeException(dw, dh);
        source = SmoothScaled(picture.DrawableImage(QRect(sl, st, sr - sl, sb - st)), dw, dh);
    }
    if (source.isNull())
        throw OutOfMemoryException("Not enough memory to scale a picture.");
    // Drawn at the device corner; the touched rectangle is the source's own size.
    Paint(
        [&](QPainter& p) {
            if (opaque)
                p.setCompositionMode(QPainter::CompositionMode_Source);
            p.drawImage(QPoint(dl, dt), source);
        },
        std::int64_t{source.width()} * source.height(), true,
        QRect(dl, dt, source.width(), source.height()));
}

// The values deviceX and deviceY are device pixels of the whole target, not of this view: at ratio
// 1 the origin is taken off so that DrawPicture can add it back.
void Graphics::DrawDevicePicture(const Picture& picture, int deviceX, int deviceY) {
    if (m_ratio == 1.0) {
        DrawPicture(picture, deviceX - m_origin.x(), deviceY - m_origin.y());
        return;
    }
    const bool opaque = !picture.HasMask() && !picture.HasAlpha();
    // Off ratio 1 the picture's device pixels are drawn as they are, with no scaling to this
    // view's ratio.
    const QImage source =
        picture.DrawableImage(QRect(0, 0, picture.DeviceWidth(), picture.DeviceHeight()));
    Paint(
        [&](QPainter& p) {
            if (opaque)
                p.setCompositionMode(QPainter::CompositionMode_Source);
            p.drawImage(QPoint(deviceX, deviceY), source);
        },
        std::int64_t{source.width()} * source.height(), true,
        QRect(deviceX, deviceY, source.width(), source.height()));
}

namespace {

// One line of `text` (its breaks taken as blanks) in `width` pixels of `font`, cut with "…".
QString CondensedLine(const QFont& font, const QString& text, double width) {
    // CR LF is replaced first, so it becomes one blank rather than two.
    QString line = text;
    line.replace(QLatin1String("\r\n"), QLatin1String(" "));
    line.replace(u'\r', u' ').replace(u'\n', u' ');
    // The line comes back unchanged when it fits in width.
    return QFontMetricsF(font).elidedText(line, Qt::ElideRight, width);
}

}  // namespace

std::string Graphics::Condensed(std::string_view text, double width) const {
    return CondensedLine(Font(), ToQString(text), width).toStdString();
}

std::string Graphics::FittedLines(std::string_view text, double wrapWidth, int maxLines,
                                  bool* cut) const {
    const QFont font = Font();
    const QString all = ToQString(text);
    const std::vector<TextLine> lines = BreakLines(font, all, wrapWidth);
    // At least one line is kept, so a maxLines of 0 or below acts as 1.
    const std::size_t kept = static_cast<std::size_t>(std::max(maxLines, 1));
    // Without wrapping nothing is cut, however many paragraphs the text has.
    const bool fits = wrapWidth <= 0 || lines.size() <= kept;
    if (cut)
        *cut = !fits;
    // What comes back here is the text itself, not the broken lines.
    if (fits)
        return std::string(text);
    QString shown;
    for (std::size_t i = 0; i + 1 < kept; ++i) {
        QString line = all.mid(lines[i].start, lines[i].length);
        // The blanks a wrapped line ends with are where it broke; kept, they could wrap it
        // again as a line of its own.
        while (!line.isEmpty() && line.back().isSpace())
            line.chop(1);
        shown += line + QLatin1Char('\n');
    }
    const TextLine& last = lines[kept - 1];
    shown += CondensedLine(font, all.mid(last.start).trimmed(), wrapWidth);
    return shown.toStdString();
}

QFont Graphics::Font() const {
    QFont font;
    // An empty name and the two names tested map to one standard family; any other name goes to Qt
    // as given.
    const bool standard = TextFont.empty() || TextFont == "System" || TextFont == "Arial";
    font.setFamily(standard ? QStringLiteral("Liberation Sans") : ToQString(TextFont));
    // A TextSize of 0 or below means 12 pixels; a size that rounds to 0, such as 0.4, becomes 1.
    const int pixels = TextSize > 0 ? static_cast<int>(std::lround(TextSize)) : 12;
    font.setPixelSize(std::max(pixels, 1));
    font.setBold(Bold);
    font.setItalic(Italic);
    font.setUnderline(Underline);
    return font;
}

std::string Graphics::ResolvedFontFamily() const {
    // The family Qt actually matched, which can differ from the one asked for.
    return QFontInfo(Font()).family().toStdString();
}

void Graphics::DrawString(std::string_view text, double x, double y, double wrapWidth,
                          bool condense) {
    const QFont font = Font();
    const QString all = ToQString(text);
    const QColor color = ToQColor(ForeColor);
    const QFontMetricsF metrics(font);
    // A condensed string is one line at the baseline (x, y), with its breaks turned into blanks.
    if (condense && wrapWidth > 0) {
        const QString cut = CondensedLine(font, all, wrapWidth);
        Paint([&](QPainter& p) {
            p.setFont(font);
            p.setPen(color);
            p.drawText(QPointF(x, y), cut);
        });
        return;
    }
    const std::vector<TextLine> lines = BreakLines(font, all, wrapWidth);
    // Lines are spaced by the integer font height, the same figure that StringHeight multiplies.
    const int lineHeight = TextHeight();
    Paint([&](QPainter& p) {
        p.setFont(font);
        p.setPen(color);
        // The value y is the first line's baseline, not its top.
        double baseline = y;
        for (const TextLine& line : lines) {
            p.drawText(QPointF(x, baseline), all.mid(line.start, line.length));
            baseline += lineHeight;
        }
    });
}

double Graphics::StringWidth(std::string_view text) const {
    return QFontMetricsF(Font()).horizontalAdvance(ToQString(text));
}

// Lines are counted as BreakLines cuts them, so an empty text is one line high.
int Graphics::StringHeight(std::string_view text, double wrapWidth) const {
    const auto lines = BreakLines(Font(), ToQString(text), wrapWidth);
    return static_cast<int>(lines.size()) * TextHeight();
}

int Graphics::TextHeight() const {
    return QFontMetrics(Font()).height();
}

double Graphics::TextDescentDrawn() const {
    // A ratio of 0 or below is taken as 1.
    const double ratio = m_ratio > 0 ? m_ratio : 1.0;
    // The descent rounded up to whole device pixels and given back in this view's pixels; the 1e-9
    // keeps an exact multiple from going up a pixel. A descent of 3 at ratio 1.5 is 4.5, ceil 5,
    // giving 3.333.
    return std::ceil(QFontMetricsF(Font()).descent() * ratio - 1e-9) / ratio;
}

int Graphics::TextAscent() const {
    return QFontMetrics(Font()).ascent();
}

// The values x and y are relative to this view's origin; the new clip never reaches outside this
// one's, and a negative size gives an empty clip, on which Paint does nothing.
Graphics Graphics::Clip(int x, int y, int width, int height) const {
    Graphics view = *this;
    view.m_origin = m_origin + QPoint(x, y);
    view.m_width = std::max(width, 0);
    view.m_height = std::max(height, 0);
    view.m_clip = m_clip & QRect(view.m_origin, QSize(view.m_width, view.m_height));
    return view;
}

void Graphics::DrawNoteIcon(int x, int y) {
    // The icon is made once for each ratio and drawn at its own size.
    DrawPicture(NoteIcon(m_ratio), x, y);
}

int FontCount() {
    return static_cast<int>(QFontDatabase::families().size());
}

// Indexes the same list that FontCount counts, and throws OutOfBoundsException for an index
// outside it.
std::string Font(int index) {
    const QStringList families = QFontDatabase::families();
    if (index < 0 || index >= families.size())
        throw OutOfBoundsException("Font(" + std::to_string(index) + ")");
    return families.at(index).toStdString();
}

}  // namespace platform
