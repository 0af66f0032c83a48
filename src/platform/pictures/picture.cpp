/*
 * Makes and holds pictures as Qt images: RGB32 or ARGB32 pixels at device size, a logical size and
 * ratio beside them, and an optional greyscale mask whose value v shows the pixel with alpha 255 -
 * v. Every new image passes PictureSizeRefusal, whose pixel cap an environment variable may lower,
 * and is advised to use huge pages. FromData checks encoded bytes before choosing the PNG, JPEG or
 * Qt BMP decoder. Drawing merges the mask into alpha, caches a copy scaled to another ratio, and
 * trims pictures drawn at fractional screen ratios so their far edges stay visible.
 */
#include "platform/pictures/picture.h"

#include "platform/base/exceptions.h"
#include "platform/base/hugepages.h"
#include "platform/base/out_of_memory.h"
#include "platform/job/parallel.h"
#include "platform/pictures/banded.h"
#include "platform/pictures/graphics.h"
#include "platform/pictures/jpegdecoder.h"
#include "platform/pictures/picturecheck.h"
#include "platform/pictures/pngdecoder.h"
#include "platform/pictures/rgbsurface.h"
#include "platform/threads/thread_pool.h"

#include <QBuffer>
#include <QByteArray>
#include <QImageReader>
#include <QPainter>

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdlib>
#include <new>
#include <string>

namespace platform {

// Only a value that parses to a positive number below kMaxPicturePixels lowers the cap; empty,
// unparsable, zero, negative or larger values give the default. strtoll reads leading digits, so
// "12x" gives 12.
std::int64_t MaxPicturePixels() noexcept {
    const char* env = std::getenv("MALVOREN_MAX_PIXELS");
    if (env == nullptr || *env == '\0')
        return kMaxPicturePixels;
    char* end = nullptr;
    const long long value = std::strtoll(env, &end, 10);
    if (end == env || value <= 0 || value >= kMaxPicturePixels)
        return kMaxPicturePixels;
    return value;
}

// An empty string means the size is accepted; otherwise it is a sentence for the user. The tests
// run in order (no pixels, a side too long, too many pixels), so the first failing rule names the
// refusal. The cap is reread on each call.
std::string PictureSizeRefusal(std::int64_t width, std::int64_t height) {
    const std::string size = std::to_string(width) + " x " + std::to_string(height);
    if (width <= 0 || height <= 0)
        return "A picture of " + size + " pixels has no pixels.";
    if (width > kMaxPictureSide || height > kMaxPictureSide)
        return "A picture of " + size + " pixels is too large: at most " +
               std::to_string(kMaxPictureSide) + " pixels a side are handled.";
    const std::int64_t cap = MaxPicturePixels();
    if (width * height > cap)
        return "A picture of " + size + " pixels is too large: at most " + std::to_string(cap) +
               " pixels are handled.";
    return {};
}

PictureTooLargeException::PictureTooLargeException(std::int64_t width, std::int64_t height)
    : RuntimeException(PictureSizeRefusal(width, height))
    , m_width(width)
    , m_height(height) {
}

namespace {

// Non-positive sides are tested first so that they raise OutOfBoundsException rather than
// PictureTooLargeException; a null QImage after the size passed can only be a failed allocation.
QImage NewImage(int width, int height, QImage::Format format) {
    if (width <= 0 || height <= 0)
        throw OutOfBoundsException("picture size " + std::to_string(width) + " x " +
                                   std::to_string(height) + " has no pixels");
    if (!PictureSizeRefusal(width, height).empty())
        throw PictureTooLargeException(width, height);
    QImage image(width, height, format);
    if (image.isNull())
        throw OutOfMemoryException("Not enough memory for a picture of " + std::to_string(width) +
                                   " x " + std::to_string(height) + " pixels.");
    AdviseHugePages(image.bits(), static_cast<std::size_t>(image.sizeInBytes()));
    return image;
}

}  // namespace

Picture::Picture(int width, int height) {
    // Qt leaves new pixels uninitialised; the framework's new pictures were white, and the
    // kit's gloss relies on it. A large picture is filled in bands, a stop between them.
    m_image = NewImage(width, height, QImage::Format_RGB32);
    // Pure white in RGB32; filling in bands lets the job's stop interrupt a large fill.
    FillInBands(m_image, 0xFFFFFFFFu);
}

Picture::Picture(int width, int height, Unset)
    : m_image(NewImage(width, height, QImage::Format_RGB32)) {
}

Picture::Picture(int width, int height, MaskTag)
    : m_image(NewImage(width, height, QImage::Format_Grayscale8)) {
    // Zero is fully shown: DrawableImage turns grey 0 into alpha 255.
    m_image.fill(0);
}

// Null and oversize images throw before any conversion allocates; the conversion always yields a
// new image in one of the two formats the rest of the class reads.
Picture::Picture(const QImage& image) {
    if (image.isNull())
        throw NilObjectException("no picture");
    if (!PictureSizeRefusal(image.width(), image.height()).empty())
        throw PictureTooLargeException(image.width(), image.height());
    // ARGB32 (not premultiplied) keeps every colour exact under pixel access.
    m_image = ConvertedInBands(
        image, image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (m_image.isNull())
        throw OutOfMemoryException("Not enough memory for a picture.");
}

// Deferred only when this picture holds the sole reference to its pixels and has at least 4 ×
// kWorkerPixels of them.
Picture::~Picture() {
    // Giving a large picture's memory back takes tens of milliseconds: a thread with a window
    // to serve leaves it to the pool's upkeep, whatever the job's workers are doing. Where that
    // lane has no thread (or no memory is left to queue it), the pixels go here. A shared image
    // is only let go here.
    if (m_image.isDetached() &&
        std::int64_t{m_image.width()} * m_image.height() >= 4 * kWorkerPixels &&
        ServesWhileWaiting()) {
        try {
            // The capture moves the pixels out of m_image; the empty body means the pool's only
            // work is destroying the closure, which frees them on that thread.
            ProgramPool().Post(PoolLane::Upkeep, [pixels = std::move(m_image)] {});
        } catch (const std::bad_alloc&) {
        }
    }
}

PicturePtr Picture::New(int width, int height) {
    return std::make_shared<Picture>(width, height);
}

// Example: 11 logical pixels at ratio 1.5 give ceil(16.5) = 17 device pixels, and 10 give exactly
// 15.
int Picture::DeviceSide(int logical, double ratio) noexcept {
    if (ratio <= 1.0)
        return logical;
    // A hair below the next whole number counts as whole: 1.1 × 10 is 11.000000000000002.
    return static_cast<int>(std::ceil(logical * ratio - 1e-9));
}

double Picture::RatioForScreen(double screenRatio) noexcept {
    // A screen ratio such as 1.0004 counts as 1, so no picture is scaled for a rounding error.
    return screenRatio < 1.001 ? 1.0 : screenRatio;
}

// The image gets device sides, while m_width and m_height keep the logical ones for Width() and
// Height().
PicturePtr Picture::New(int width, int height, double ratio) {
    if (ratio <= 1.0)
        return New(width, height);
    auto picture = New(DeviceSide(width, ratio), DeviceSide(height, ratio));
    picture->m_ratio = ratio;
    picture->m_width = width;
    picture->m_height = height;
    return picture;
}

PicturePtr Picture::NewFor(const platform::Graphics& target, int width, int height) {
    return New(width, height, target.Ratio());
}

PicturePtr Picture::NewForScreen(double screenRatio, int width, int height) {
    return New(width, height, RatioForScreen(screenRatio));
}

// The image must already have the device sides for the new ratio; the mask follows so that both
// stay the same size.
void Picture::SetRatio(double ratio, int width, int height) {
    assert(DeviceSide(width, ratio) == m_image.width());
    assert(DeviceSide(height, ratio) == m_image.height());
    m_ratio = ratio <= 1.0 ? 1.0 : ratio;
    m_width = width;
    m_height = height;
    if (m_mask)
        m_mask->SetRatio(ratio, width, height);
}

QImage Picture::DrawableImageAt(double ratio) const {
    const QImage own = DrawableImage(QRect(0, 0, DeviceWidth(), DeviceHeight()));
    if (ratio == m_ratio)
        return own;
    const int w = DeviceSide(Width(), ratio);
    const int h = DeviceSide(Height(), ratio);
    const qint64 key = m_image.cacheKey();
    const qint64 maskKey = m_mask ? m_mask->m_image.cacheKey() : 0;
    // The cache is rebuilt when the ratio changes or when either image's cacheKey changes, which
    // Qt does whenever the pixels are modified.
    if (m_scaledRatio != ratio || m_scaledKey != key || m_scaledMaskKey != maskKey ||
        m_scaled.isNull()) {
        m_scaled = SmoothScaled(own, w, h);
        m_scaledRatio = ratio;
        m_scaledKey = key;
        m_scaledMaskKey = maskKey;
    }
    return m_scaled;
}

PicturePtr Picture::NewUnset(int width, int height) {
    return std::make_shared<Picture>(width, height, Unset{});
}

// Any refusal, failed check or undecodable file gives nullptr; the decoders receive the cap as it
// stands at this call.
PicturePtr Picture::FromData(std::string_view encoded) {
    // Checked as a file is, so that no decoder believes a length the bytes cannot hold.
    const PictureCheck check = CheckPictureBytes(encoded, encoded.size());
    if (check.fault != PictureCheck::Fault::None || !check.Sized() ||
        !PictureSizeRefusal(check.width, check.height).empty())
        return nullptr;
    QImage image;
    if (check.kind == PictureKind::PNG) {
        image = DecodePng(encoded, MaxPicturePixels(), PngChecksums::Checked).image;
    } else if (check.kind == PictureKind::JPEG) {
        image = DecodeJpeg(encoded, MaxPicturePixels()).image;
    } else {
        QByteArray bytes(encoded.data(), static_cast<qsizetype>(encoded.size()));
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        // Every kind other than PNG and JPEG that the check passes is read by Qt's BMP reader.
        QImageReader reader(&buffer, "bmp");
        if (!reader.read(&image))
            image = QImage();
    }
    if (image.isNull())
        return nullptr;
    return std::make_shared<Picture>(image);
}

// Created on first use and owned by the picture.
Graphics& Picture::Graphics() {
    if (!m_graphics)
        m_graphics = std::make_unique<platform::Graphics>(*this);
    return *m_graphics;
}

// Created on first use and owned by the picture.
RGBSurface& Picture::RGBSurface() {
    if (!m_surface)
        m_surface = std::make_unique<platform::RGBSurface>(*this);
    return *m_surface;
}

// A mask never has a mask of its own, so nullptr comes back for it.
Picture* Picture::Mask(bool create) {
    if (IsMask())
        return nullptr;
    if (!m_mask && create) {
        auto mask = std::unique_ptr<Picture>(new Picture(DeviceWidth(), DeviceHeight(), MaskTag{}));
        mask->m_ratio = m_ratio;
        mask->m_width = m_width;
        mask->m_height = m_height;
        if (HasAlpha()) {
            // The alpha moves into the mask, so that one rule (the mask) decides what shows.
            QImage opaque = ConvertedInBands(m_image, QImage::Format_RGB32);
            if (opaque.isNull())
                throw OutOfMemoryException("Not enough memory for a picture.");
            for (int y = 0; y < DeviceHeight(); ++y) {
                const auto* src = reinterpret_cast<const QRgb*>(m_image.constScanLine(y));
                uchar* dst = mask->m_image.scanLine(y);
                for (int x = 0; x < DeviceWidth(); ++x)
                    dst[x] = static_cast<uchar>(255 - qAlpha(src[x]));
            }
            m_image = opaque;
        }
        m_mask = std::move(mask);
    }
    return m_mask.get();
}

// Deep copies of both the pixels and the mask, so changes to the copy never reach this picture.
PicturePtr Picture::Copy() const {
    auto copy = std::make_shared<Picture>(m_image.copy());
    if (copy->m_image.isNull())
        throw OutOfMemoryException("Not enough memory for a picture.");
    copy->m_ratio = m_ratio;
    copy->m_width = m_width;
    copy->m_height = m_height;
    if (m_mask) {
        copy->m_mask =
            std::unique_ptr<Picture>(new Picture(DeviceWidth(), DeviceHeight(), MaskTag{}));
        copy->m_mask->m_ratio = m_ratio;
        copy->m_mask->m_width = m_width;
        copy->m_mask->m_height = m_height;
        copy->m_mask->m_image = m_mask->m_image.copy();
        if (copy->m_mask->m_image.isNull())
            throw OutOfMemoryException("Not enough memory for a picture.");
    }
    return copy;
}

QImage Picture::ScaledImage(int width, int height) const {
    // Precondition: no mask and no alpha, since the result is opaque RGB32.
    assert(!HasMask() && !HasAlpha());
    if (width <= 0 || height <= 0)
        throw OutOfBoundsException("picture size " + std::to_string(width) + " x " +
                                   std::to_string(height) + " has no pixels");
    if (!PictureSizeRefusal(width, height).empty())
        throw PictureTooLargeException(width, height);
    // The smooth scaling that Graphics::DrawPicture uses; drawing its opaque result copies it.
    QImage scaled = SmoothScaled(m_image, width, height);
    if (!scaled.isNull() && scaled.format() != QImage::Format_RGB32)
        scaled = ConvertedInBands(scaled, QImage::Format_RGB32);
    if (scaled.isNull())
        throw OutOfMemoryException("Not enough memory to scale a picture.");
    return scaled;
}

QImage Picture::DrawableImage(const QRect& region) const {
    const bool whole = region == QRect(0, 0, DeviceWidth(), DeviceHeight());
    // Without a mask the whole picture is returned as a shared image, with no copy.
    if (!m_mask)
        return whole ? m_image : m_image.copy(region);
    // The mask's grey replaces each pixel's alpha; any alpha already in the image is overwritten.
    QImage composed = ConvertedInBands(m_image.copy(region), QImage::Format_ARGB32);
    if (composed.isNull())
        throw OutOfMemoryException("Not enough memory for a picture.");
    for (int y = 0; y < region.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(composed.scanLine(y));
        const uchar* grey = m_mask->m_image.constScanLine(region.top() + y) + region.left();
        for (int x = 0; x < region.width(); ++x)
            row[x] = (row[x] & 0x00FFFFFFu) | (static_cast<QRgb>(255 - grey[x]) << 24);
    }
    return composed;
}

// Example: a 17-wide image fitted into 16 keeps columns 0 to 14 and puts column 16 at 15, dropping
// column 15. Sides are clamped to at least 1; at 1 the only part drawn is the far corner.
QImage KeepFarEdges(const QImage& image, int width, int height) {
    if (image.width() <= width && image.height() <= height)
        return image;
    const int w = std::clamp(width, 1, image.width());
    const int h = std::clamp(height, 1, image.height());
    QImage kept(w, h, image.format());
    QPainter painter(&kept);
    // Source mode copies pixels and alpha as they are, covering the uninitialised new image.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    // The pixels up to the one before the far edge, then the far edge itself on the last one.
    painter.drawImage(QPoint(0, 0), image, QRect(0, 0, w - 1, h - 1));
    painter.drawImage(QPoint(w - 1, 0), image, QRect(image.width() - 1, 0, 1, h - 1));
    painter.drawImage(QPoint(0, h - 1), image, QRect(0, image.height() - 1, w - 1, 1));
    painter.drawImage(QPoint(w - 1, h - 1), image,
                      QRect(image.width() - 1, image.height() - 1, 1, 1));
    return kept;
}

void DrawOnScreen(QPainter& painter, const QPoint& at, const Picture& picture) {
    const QImage& image = picture.Image();
    const double ratio = picture.Ratio();
    // At ratio 1 device and logical pixels coincide, so nothing can be lost.
    if (ratio == 1.0) {
        painter.drawImage(at, image);
        return;
    }
    // A widget whose origin falls between device pixels (at 150 %, x = 11 is 16.5) is given the
    // device pixels from the rounded origin to the rounded end, which may be one fewer than the
    // picture's rounded-up size: its far column or row, where a control's right or bottom rim
    // lies, would fall outside the widget and be lost. The pixel just inside it goes instead.
    const QTransform& device = painter.deviceTransform();
    // Example: 11 logical pixels at x = 11 and ratio 1.5 run from 16.5 (rounded to 17) to 33, so
    // 16 device pixels show against the image's 17, and the image is trimmed to 16.
    const QPointF start = device.map(QPointF(at));
    const QPointF end = device.map(QPointF(at) + QPointF(picture.Width(), picture.Height()));
    const QImage shown = KeepFarEdges(image, qRound(end.x()) - qRound(start.x()),
                                      qRound(end.y()) - qRound(start.y()));
    // The target's logical size is the shown size divided by the ratio, so each device pixel of
    // the shown image lands on one screen pixel.
    painter.drawImage(QRectF(at, QSizeF(shown.width() / ratio, shown.height() / ratio)), shown,
                      QRectF(shown.rect()));
}

}  // namespace platform
