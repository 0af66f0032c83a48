#include "windows/main/previews.h"

#include "kit/base/pellivor.h"
#include "platform/job/parallel.h"
#include "platform/pictures/graphics.h"
#include "windows/main/main_window_rules.h"

#include <QImage>

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

namespace mainwindow {
namespace {

int ReductionFactor(int side) {
    return (side + kSkinThumbnailSide - 1) / kSkinThumbnailSide;
}

// The part (0, 0, width, height) of `source` (RGB32, or ARGB32 premultiplied) with each box of
// kx × ky pixels made one pixel of their rounded means, channel by channel.
QImage BoxReduced(const QImage& source, int width, int height, int kx, int ky) {
    const int outWidth = (width + kx - 1) / kx;
    const int outHeight = (height + ky - 1) / ky;
    QImage reduced(outWidth, outHeight, source.format());
    if (reduced.isNull())
        return reduced;
    // A box holds at most 32 × 32 pixels (16384 / 512): the sums stay far below 2^32.
    std::vector<std::uint32_t> sums(static_cast<std::size_t>(outWidth) * 4);
    for (int by = 0; by < outHeight; ++by) {
        std::fill(sums.begin(), sums.end(), 0u);
        const int top = by * ky;
        const int bottom = std::min(height, top + ky);
        for (int y = top; y < bottom; ++y) {
            const auto* row = reinterpret_cast<const QRgb*>(source.constScanLine(y));
            std::uint32_t* sum = sums.data();
            for (int x = 0; x < width; sum += 4) {
                const int end = std::min(width, x + kx);
                for (; x < end; ++x) {
                    const QRgb p = row[x];
                    sum[0] += static_cast<std::uint32_t>(qAlpha(p));
                    sum[1] += static_cast<std::uint32_t>(qRed(p));
                    sum[2] += static_cast<std::uint32_t>(qGreen(p));
                    sum[3] += static_cast<std::uint32_t>(qBlue(p));
                }
            }
        }
        auto* out = reinterpret_cast<QRgb*>(reduced.scanLine(by));
        for (int bx = 0; bx < outWidth; ++bx) {
            const int left = bx * kx;
            const auto n =
                static_cast<std::uint32_t>((bottom - top) * (std::min(width, left + kx) - left));
            const std::uint32_t* sum = sums.data() + static_cast<std::size_t>(bx) * 4;
            const auto mean = [n](std::uint32_t s) { return static_cast<int>((s + n / 2) / n); };
            out[bx] = qRgba(mean(sum[1]), mean(sum[2]), mean(sum[3]), mean(sum[0]));
        }
    }
    return reduced;
}

void PaintBackground(platform::Graphics& g, const PreviewScene& scene) {
    g.ForeColor = scene.windowColor;
    Pellivor::FillAll(g);
    // The part of the window's backdrop under the canvas, so the canvas looks transparent.
    const platform::Picture* backdrop = scene.backdrop;
    if (backdrop && scene.canvasLeft < backdrop->Width() && scene.canvasTop < backdrop->Height())
        g.DrawPicture(*backdrop, 0, 0, g.Width(), g.Height(), scene.canvasLeft, scene.canvasTop,
                      g.Width(), g.Height());
}

// The skin (0, 0, inWidth, inHeight) of the bitmap into `at`, from its small copy: the part
// that the bitmap holds lands on its share of `at`, where drawing from the bitmap itself would
// put it.
void DrawSkin(platform::Graphics& g, const PreviewScene& scene, const Rect& at) {
    const SkinThumbnail& skin = scene.skin;
    if (at.w < 1 || at.h < 1 || !skin.picture || scene.inWidth < 1 || scene.inHeight < 1 ||
        skin.coveredWidth < 1 || skin.coveredHeight < 1)
        return;
    const std::int64_t width = std::min<std::int64_t>(scene.inWidth, skin.coveredWidth);
    const std::int64_t height = std::min<std::int64_t>(scene.inHeight, skin.coveredHeight);
    const double fx = static_cast<double>(at.w) / scene.inWidth;
    const double fy = static_cast<double>(at.h) / scene.inHeight;
    const auto destWidth = static_cast<int>(std::llround(static_cast<double>(width) * fx));
    const auto destHeight = static_cast<int>(std::llround(static_cast<double>(height) * fy));
    const platform::Picture& copy = *skin.picture;
    const auto part = [](std::int64_t used, int covered, int side) {
        if (used == covered)
            return side;
        return static_cast<int>(
            std::max<std::int64_t>(1, std::llround(static_cast<double>(used) * side / covered)));
    };
    g.DrawPicture(copy, at.x, at.y, destWidth, destHeight, 0, 0,
                  part(width, skin.coveredWidth, copy.Width()),
                  part(height, skin.coveredHeight, copy.Height()));
}

// The sketch of the Border, Browser and Smart modes: the skin drawn into a picture of the
// output's proportions, then for Browser and Smart a 5-row band repeated below it.
platform::PicturePtr ComposeSketch(const ResizePreviewPlan& plan, const PreviewScene& scene) {
    platform::PicturePtr sketch = platform::Picture::New(plan.sketchWidth, plan.sketchHeight);
    platform::Graphics& a = sketch->Graphics();
    if (plan.after == ResizePreviewPlan::After::Border) {
        a.ForeColor = scene.borderColor;
        Pellivor::FillAll(a);
    }
    DrawSkin(a, scene, plan.skinInSketch);
    if (!plan.bandRows.empty()) {
        platform::PicturePtr band = platform::Picture::New(plan.sketchWidth, 5);
        band->Graphics().DrawPicture(*sketch, 0, 0, plan.sketchWidth, 5, 0, plan.bandSourceRow,
                                     plan.sketchWidth, 5);
        for (const int y : plan.bandRows)
            a.DrawPicture(*band, 0, y);
    }
    return sketch;
}

}  // namespace

SkinPixels SkinPixelsOf(const platform::Picture& bitmap, std::int32_t inWidth,
                        std::int32_t inHeight) {
    const auto width = static_cast<int>(std::min<std::int64_t>(inWidth, bitmap.Width()));
    const auto height = static_cast<int>(std::min<std::int64_t>(inHeight, bitmap.Height()));
    if (width < 1 || height < 1)
        return {};
    try {
        const bool opaque = !bitmap.HasMask() && !bitmap.HasAlpha();
        // A reference of this skin's own to the pixels: the reduction reads them whatever
        // becomes of the bitmap meanwhile.
        return {opaque ? bitmap.Image() : bitmap.DrawableImage({0, 0, width, height}),
                opaque,
                width,
                height,
                inWidth,
                inHeight};
    } catch (const platform::RuntimeException&) {
        return {};
    } catch (const std::bad_alloc&) {
        return {};
    }
}

SkinThumbnail MakeSkinThumbnail(const SkinPixels& skin) {
    const int width = skin.width;
    const int height = skin.height;
    if (width < 1 || height < 1 || skin.image.isNull())
        return {};
    try {
        const bool opaque = skin.opaque;
        const QImage& source = skin.image;
        const int kx = ReductionFactor(width);
        const int ky = ReductionFactor(height);
        QImage reduced;
        const auto reduce = [&] {
            const QImage::Format format =
                opaque ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied;
            const QImage plane =
                source.format() == format ? source : source.convertToFormat(format);
            if (kx == 1 && ky == 1)
                reduced = plane.copy(0, 0, width, height);
            else if (!plane.isNull())
                reduced = BoxReduced(plane, width, height, kx, ky);
        };
        // Even a skin's few megapixels take the window's thread long enough to stall a job's
        // wheel: aside whenever a window is served meanwhile (else right here).
        platform::RunOnWorker(reduce);
        if (reduced.isNull())
            return {};
        return {std::make_shared<platform::Picture>(reduced), width, height, skin.skinWidth,
                skin.skinHeight};
    } catch (const platform::RuntimeException&) {
        return {};
    } catch (const std::bad_alloc&) {
        return {};
    }
}

SkinThumbnail MakeSkinThumbnail(const platform::Picture& bitmap, std::int32_t inWidth,
                                std::int32_t inHeight) {
    return MakeSkinThumbnail(SkinPixelsOf(bitmap, inWidth, inHeight));
}

void PaintSkinPreview(platform::Graphics& g, const PreviewScene& scene) {
    PaintBackground(g, scene);
    if (!scene.skin.picture)
        return;
    if (const auto at = SkinPreviewRect(g.Width(), g.Height(), scene.inWidth, scene.inHeight))
        DrawSkin(g, scene, *at);
}

platform::PicturePtr ComposeResizePreview(const platform::Graphics& target,
                                          const PreviewScene& scene) {
    const int width = target.Width();
    const int height = target.Height();
    // Made at the ratio of the screen it is painted for, so its message stays sharp there.
    platform::PicturePtr picture = platform::Picture::NewFor(target, width, height);
    platform::Graphics& g = picture->Graphics();
    PaintBackground(g, scene);
    if (!scene.skin.picture)
        return picture;
    const auto plan = PlanResizePreview(width, height, scene.inWidth, scene.inHeight,
                                        scene.outWidth, scene.outHeight, scene.mode);
    if (!plan)
        return picture;
    DrawSkin(g, scene, plan->before);
    using After = ResizePreviewPlan::After;
    switch (plan->after) {
        case After::Message:
            g.ForeColor = platform::RGB(0xFF, 0xFF, 0xFF);
            g.Bold = true;
            g.DrawString(kPreviewHint, 0, plan->messageBaseline, width);
            break;
        case After::Stretch:
            DrawSkin(g, scene, plan->stretch);
            break;
        case After::Border:
        case After::Band:
            g.DrawPicture(*ComposeSketch(*plan, scene), plan->sketchAt.x, plan->sketchAt.y);
            break;
        case After::None:
            break;
    }
    return picture;
}

}  // namespace mainwindow
