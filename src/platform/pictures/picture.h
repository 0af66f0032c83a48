#pragma once

#include "platform/base/exceptions.h"

#include <QImage>

class QPainter;

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace platform {

class Graphics;
class RGBSurface;
class Picture;

/// Pictures are shared the way the framework shared them: a variable may hold none.
using PicturePtr = std::shared_ptr<Picture>;

/// The largest side of any picture the tool reads or makes, in pixels.
inline constexpr int kMaxPictureSide = 16384;
/// The largest pixel count of any picture the tool reads or makes.
inline constexpr std::int64_t kMaxPicturePixels = 100'000'000;

/// The pixel cap in force: kMaxPicturePixels, or MALVOREN_MAX_PIXELS when that is a smaller
/// positive number (the fuzz targets lower it).
std::int64_t MaxPicturePixels() noexcept;

/// Empty when a picture of width × height pixels is within the caps, else the reason in words.
std::string PictureSizeRefusal(std::int64_t width, std::int64_t height);

/// A picture above the caps, refused before any of its pixels is allocated. `what()` is the
/// reason in words, as PictureSizeRefusal gives it.
class PictureTooLargeException : public RuntimeException {
public:
    PictureTooLargeException(std::int64_t width, std::int64_t height);
    std::int64_t Width() const noexcept { return m_width; }
    std::int64_t Height() const noexcept { return m_height; }
    const char* KindName() const noexcept override { return "PictureTooLargeException"; }

private:
    std::int64_t m_width;
    std::int64_t m_height;
};

/// A 32-bit picture: a colour plane and, made on first use, a grey mask in which black (0) is
/// opaque and white (255) transparent. A picture decoded from the program's own data may
/// carry alpha instead of a mask; drawing honours either.
///
/// A picture never moves in memory (its Graphics points at it), so it lives in a PicturePtr.
class Picture {
public:
    /// A new picture of width × height pixels, white. Throws OutOfBoundsException when a side
    /// is not positive, PictureTooLargeException when the size is above the caps (checked
    /// before anything is allocated), OutOfMemoryException when the memory cannot be had. Its
    /// pixels are filled in bands too small for Qt to split over its pool, so no thread need
    /// start for it.
    Picture(int width, int height);
    /// Adopts a decoded image: kept with alpha when it has an alpha channel, else opaque.
    /// Throws NilObjectException for a null image, PictureTooLargeException above the caps,
    /// OutOfMemoryException as the constructor above.
    explicit Picture(const QImage& image);
    /// A picture whose pixels are left unset (see NewUnset); the same failures.
    struct Unset {};
    Picture(int width, int height, Unset);
    ~Picture();
    Picture(const Picture&) = delete;
    Picture& operator=(const Picture&) = delete;

    /// A new white picture; the same failures as the constructor.
    static PicturePtr New(int width, int height);
    /// A new white picture of width × height in the screen's logical pixels, held at `ratio`
    /// device pixels to each of them (DeviceSide of each side), so that what is drawn on it
    /// comes out at the screen's own resolution. A ratio of 1 (or less) is New(width, height).
    static PicturePtr New(int width, int height, double ratio);
    /// A new white picture of width × height logical pixels made for `target`, the Graphics it
    /// will be drawn on: at the target's ratio, so that it lands there pixel for pixel.
    static PicturePtr NewFor(const platform::Graphics& target, int width, int height);
    /// A new white picture of width × height logical pixels for a screen whose device pixel
    /// ratio is `screenRatio`, composed before it is shown there (a balloon, a control's
    /// icon): at RatioForScreen of it.
    static PicturePtr NewForScreen(double screenRatio, int width, int height);
    /// The device pixels that `logical` pixels take at `ratio`: rounded up, so that pieces laid
    /// side by side at their own positions leave no gap between them.
    static int DeviceSide(int logical, double ratio) noexcept;
    /// The ratio a picture painted for a screen of `screenRatio` is made at: within a hair of
    /// 1 it is 1, so that what a screen at 100 % shows stays exact.
    static double RatioForScreen(double screenRatio) noexcept;
    /// A new picture whose pixels are left unset, for a canvas that is about to be replaced
    /// whole: its memory is not touched, so it costs neither time nor resident memory until it
    /// is. The same failures as the constructor.
    static PicturePtr NewUnset(int width, int height);
    /// Decodes PNG, BMP or JPEG bytes that the program carries itself, alpha kept. None when
    /// the bytes hold no readable picture or one above the caps.
    static PicturePtr FromData(std::string_view encoded);

    /// The size in logical pixels, the one drawing works in.
    int Width() const noexcept { return m_ratio == 1.0 ? m_image.width() : m_width; }
    int Height() const noexcept { return m_ratio == 1.0 ? m_image.height() : m_height; }
    /// Device pixels to one logical pixel; 1 for every picture but those made for a screen.
    double Ratio() const noexcept { return m_ratio; }
    /// The size of the pixels themselves (RGBSurface works on them).
    int DeviceWidth() const noexcept { return m_image.width(); }
    int DeviceHeight() const noexcept { return m_image.height(); }
    /// Takes this picture's pixels as device pixels of a width × height logical picture at
    /// `ratio` (its mask too): for a picture computed pixel by pixel at device resolution.
    /// The device size must be DeviceSide of each logical side.
    void SetRatio(double ratio, int width, int height);
    /// The whole picture as drawn at `ratio`: itself when the ratios agree, else its own pixels
    /// scaled smoothly once to the device size, kept until the picture changes.
    QImage DrawableImageAt(double ratio) const;

    /// The drawing surface of this picture; one per picture, so its settings persist.
    platform::Graphics& Graphics();
    /// Pixel access to this picture.
    platform::RGBSurface& RGBSurface();

    /// The grey mask, made entirely black (opaque) when `create` is true and there is none
    /// (a picture with alpha gets 255 − alpha and becomes opaque itself). None when `create`
    /// is false and there is none, and always none for a mask.
    Picture* Mask(bool create = true);
    bool HasMask() const noexcept { return m_mask != nullptr; }
    bool HasAlpha() const noexcept { return m_image.hasAlphaChannel(); }
    bool IsMask() const noexcept { return m_image.format() == QImage::Format_Grayscale8; }

    /// A deep copy, mask included. Throws RuntimeException when memory runs out.
    PicturePtr Copy() const;

    /// This opaque picture scaled to width × height (RGB32): the pixels that drawing it whole,
    /// scaled, onto a picture of that size leaves there. Throws OutOfBoundsException for a
    /// size without pixels, PictureTooLargeException above the caps, OutOfMemoryException when
    /// memory runs out, ThreadEndException at the job's stop: it is scaled in bands
    /// (SmoothScaled).
    QImage ScaledImage(int width, int height) const;

    /// The colour plane (RGB32, ARGB32 with alpha, Grayscale8 for a mask).
    const QImage& Image() const noexcept { return m_image; }
    QImage& Image() noexcept { return m_image; }

    /// The picture as Qt draws it: the colour plane itself when opaque, else ARGB32 with the
    /// mask's transparency (alpha = 255 − grey) or the picture's own alpha.
    /// `region` must lie inside the picture.
    QImage DrawableImage(const QRect& region) const;

private:
    struct MaskTag {};
    Picture(int width, int height, MaskTag);

    QImage m_image;
    double m_ratio = 1.0;
    int m_width = 0;
    int m_height = 0;
    /// DrawableImageAt's last answer, and what it was made from.
    mutable QImage m_scaled;
    mutable double m_scaledRatio = 0;
    mutable qint64 m_scaledKey = 0;
    mutable qint64 m_scaledMaskKey = 0;
    std::unique_ptr<Picture> m_mask;
    std::unique_ptr<platform::Graphics> m_graphics;
    std::unique_ptr<platform::RGBSurface> m_surface;
};

/// Draws `picture`'s pixels with their top left at the logical point `at` of `painter`, at the
/// picture's logical size: at a ratio above 1 its device pixels land one to one on the screen's,
/// and where the painter's device pixels for that size are one fewer than the picture's (an
/// origin between device pixels), the far edges are kept (KeepFarEdges).
void DrawOnScreen(QPainter& painter, const QPoint& at, const Picture& picture);

/// `image` cut to at most `width` × `height` pixels by leaving out the columns and rows just
/// inside its right and bottom edges, so that those edges stay; the image itself when it fits.
QImage KeepFarEdges(const QImage& image, int width, int height);

}  // namespace platform
