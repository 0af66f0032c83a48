#pragma once

#include "platform/base/color.h"
#include "platform/pictures/picture.h"

#include <QImage>

#include <cstdint>

namespace platform {
class Graphics;
}

/// The two skin previews of the main window, drawn from the values they are given so that
/// they can be painted (and measured) without a window.
namespace mainwindow {

/// The longest side, across and down each, of the copy of a skin that the previews draw from.
/// The largest preview canvas is 213 × 253 and draws the skin at most 213 pixels wide and 116
/// high: a copy of at least 257 pixels on a side that was reduced only ever shrinks again.
inline constexpr int kSkinThumbnailSide = 512;

/// The small copy of a skin that the previews draw from, so that a paint scales a few hundred
/// pixels whatever the size of the bitmap, and whatever picture a job holds meanwhile.
struct SkinThumbnail {
    /// The skin's part of the bitmap, reduced; none draws the background alone.
    platform::PicturePtr picture;
    /// The part of the bitmap that it stands for: (0, 0, coveredWidth, coveredHeight).
    int coveredWidth = 0;
    int coveredHeight = 0;
    /// The skin's size as it was read, which the previews go by: a job changes the sizes of
    /// its own state as it goes, and leaves them so.
    std::int32_t skinWidth = 0;
    std::int32_t skinHeight = 0;
};

/// The skin's part of a bitmap, held for a SkinThumbnail made later: a reference of its own to
/// the pixels, so that a picture drawn on or dropped afterwards leaves them as they were (a
/// masked bitmap's are composed now), and the skin's size.
struct SkinPixels {
    QImage image;
    bool opaque = false;
    /// The part of `image` that the skin covers: (0, 0, width, height); 0 when none.
    int width = 0;
    int height = 0;
    std::int32_t skinWidth = 0;
    std::int32_t skinHeight = 0;
};

/// The part (0, 0, inWidth, inHeight) of `bitmap` that lies in it, without copying its pixels
/// unless it has a mask; none when that part is empty or memory runs out.
SkinPixels SkinPixelsOf(const platform::Picture& bitmap, std::int32_t inWidth,
                        std::int32_t inHeight);

/// The copy of `skin`, each side reduced by the smallest whole factor that brings it to
/// kSkinThumbnailSide or less: every pixel is the rounded mean of its box of source pixels (the
/// last box of a row or column may hold fewer), in premultiplied colour where the bitmap has a
/// mask or alpha. A side of at most kSkinThumbnailSide is copied as it is; the skin's size is
/// kept beside it. The work runs on a worker (RunOnWorker) while a window is served. No picture
/// when the part is empty or memory runs out.
SkinThumbnail MakeSkinThumbnail(const SkinPixels& skin);

/// The copy of the part (0, 0, inWidth, inHeight) of `bitmap`:
/// `MakeSkinThumbnail(SkinPixelsOf(bitmap, inWidth, inHeight))`.
SkinThumbnail MakeSkinThumbnail(const platform::Picture& bitmap, std::int32_t inWidth,
                                std::int32_t inHeight);

/// What a preview reads at each paint.
struct PreviewScene {
    /// The skin, drawn as the bitmap's part (0, 0, inWidth, inHeight) would be.
    SkinThumbnail skin;
    std::int32_t inWidth = 0;
    std::int32_t inHeight = 0;
    std::int32_t outWidth = 0;
    std::int32_t outHeight = 0;
    /// 0 Simple, 1 Border, 2 Browser, 3 Smart.
    std::int32_t mode = 0;
    platform::Color borderColor;
    /// The ground: the window's colour and its backdrop, of which the part under the canvas
    /// (at canvasLeft, canvasTop in window coordinates) shows through.
    platform::Color windowColor;
    const platform::Picture* backdrop = nullptr;
    int canvasLeft = 0;
    int canvasTop = 0;
};

/// The input preview into g (its whole surface): the background, then the skin as large as
/// fits, centred across, at the top.
void PaintSkinPreview(platform::Graphics& g, const PreviewScene& scene);

/// The before-and-after preview, composed in a new picture made for `target` (its size and
/// ratio): the background, the skin at the top and, at the bottom, the sketch of the mode at
/// the output size, or a hint when no output size is set.
platform::PicturePtr ComposeResizePreview(const platform::Graphics& target,
                                          const PreviewScene& scene);

}  // namespace mainwindow
