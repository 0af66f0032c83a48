#include "engine/picture/scaler.h"

#include "platform/base/exceptions.h"
#include "platform/job/parallel.h"
#include "platform/pictures/banded.h"
#include "platform/pictures/graphics.h"
#include "platform/pictures/rgbsurface.h"

#include <QImage>

#include <algorithm>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace Variables {

namespace {

struct AxisSamples {
    std::vector<int> first;
    std::vector<int> second;
};

/// Sample positions for result coordinates 1 to size − 2 on one axis.
AxisSamples Samples(int source, int size) {
    const double ratio = static_cast<double>(size) / source;
    const double back = ratio > 0.5 ? 0.45 : ratio < 0.5 ? 0.75 : 0.0;
    const double distance = ratio > 0.5 ? 0.5 : ratio < 0.5 ? 2.0 : 1.0;
    const double step = static_cast<double>(source) / size;
    AxisSamples samples;
    samples.first.assign(static_cast<std::size_t>(std::max(size, 0)), 0);
    samples.second.assign(samples.first.size(), 0);
    for (int i = 1; i <= size - 2; ++i) {
        const double p = i * step - back;
        // Truncation toward zero: the lowest position lies above −0.75 and reads column 0.
        samples.first[i] = std::min(static_cast<int>(p), source - 1);
        samples.second[i] = std::min(static_cast<int>(p + distance), source - 1);
    }
    return samples;
}

/// The inner pixels 1 to w − 2 of a result row: the integer mean of the samples of `xs` on the
/// two source rows the row samples.
void BoxRow(const AxisSamples& xs, const std::uint32_t* top, const std::uint32_t* bottom, int w,
            std::uint32_t* out) {
    for (int j = 1; j <= w - 2; ++j) {
        const std::uint32_t a = top[xs.first[j]];
        const std::uint32_t b = top[xs.second[j]];
        const std::uint32_t c = bottom[xs.first[j]];
        const std::uint32_t d = bottom[xs.second[j]];
        const auto mean = [&](int shift) {
            const std::uint32_t sum = ((a >> shift) & 0xFF) + ((b >> shift) & 0xFF) +
                                      ((c >> shift) & 0xFF) + ((d >> shift) & 0xFF);
            return (sum / 4) << shift;
        };
        out[j] = 0xFF000000u | mean(16) | mean(8) | mean(0);
    }
}

}  // namespace

platform::PicturePtr ScalePicture1(const platform::PicturePtr& pic, std::int32_t w,
                                   std::int32_t h) {
    if (!pic)
        return nullptr;
    const int srcW = pic->Width();
    const int srcH = pic->Height();
    const bool inner = w > 2 && h > 2;
    const bool opaque = !pic->HasMask() && !pic->HasAlpha() && w > 0 && h > 0 &&
                        platform::PictureSizeRefusal(w, h).empty();
    // An opaque source drawn scaled onto a new picture of the same size leaves exactly the
    // scaled pixels there, so no picture is drawn on. And where the filter below writes every
    // pixel inside the outer ring, the ring alone is scaled, row by row beside the filter.
    platform::PicturePtr result;
    std::optional<platform::SmoothScaling> ring;
    if (opaque && inner && pic->Image().format() == QImage::Format_RGB32) {
        result = platform::Picture::NewUnset(w, h);
        ring.emplace(pic->Image(), w, h);
    } else if (opaque) {
        result = std::make_shared<platform::Picture>(pic->ScaledImage(w, h));
    } else {
        result = platform::Picture::New(w, h);
        result->Graphics().DrawPicture(*pic, 0, 0, w, h, 0, 0, srcW, srcH);
    }
    if (!inner)
        return result;

    const AxisSamples xs = Samples(srcW, w);
    const AxisSamples ys = Samples(srcH, h);
    // Row pointers are taken once, before the threads start, so no thread detaches an image.
    std::vector<const std::uint32_t*> sourceRows(static_cast<std::size_t>(srcH));
    for (int y = 0; y < srcH; ++y)
        sourceRows[y] = std::as_const(pic->RGBSurface()).Row(y);
    std::vector<std::uint32_t*> targetRows(static_cast<std::size_t>(h));
    for (int y = 0; y < h; ++y)
        targetRows[y] = result->RGBSurface().Row(y);
    // Rows are independent, so bands of rows run on the job's workers (each writing the ring's
    // pixels of its rows too, so that no thread alone touches every row of a new picture), and a
    // close or a stop signal ends the job within a band; nothing here yields.
    platform::ForEachBand(
        h, platform::BandRows(std::int64_t{w} * 4), std::int64_t{w} * h, [&](int first, int end) {
            for (int i = first; i < end; ++i) {
                std::uint32_t* out = targetRows[i];
                const bool outer = i == 0 || i == h - 1;
                if (ring) {
                    ring->ScaleRow(i, out, 0, outer ? w : 1);
                    if (!outer)
                        ring->ScaleRow(i, out, w - 1, w);
                }
                if (!outer)
                    BoxRow(xs, sourceRows[ys.first[i]], sourceRows[ys.second[i]], w, out);
            }
        });
    return result;
}

}  // namespace Variables
