#include "platform/pictures/banded.h"

#include "platform/base/exceptions.h"
#include "platform/base/out_of_memory.h"
#include "platform/desktop/qt_measured.h"
#include "platform/job/parallel.h"

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace platform {
namespace {

/// The weights of a shrinking side add up to this.
constexpr std::uint32_t kWhole = 1u << 14;

/// Where each result column (or row) reads the source, and how much of each pixel it takes,
/// worked out in 16.16 fixed point exactly as Qt's smooth scaling works it out, so that the
/// same pixels come out.
struct Axis {
    bool grows = false;
    /// The first source pixel read.
    std::vector<int> first;
    /// Growing: the share of the pixel after the first, in 256ths (0: the first alone).
    /// Shrinking: the first pixel's share in kWhole-ths in the low 16 bits, each whole pixel's
    /// after it in the high 16; the last pixel takes what is left.
    std::vector<std::uint32_t> weight;
};

Axis MakeAxis(int source, int size) {
    Axis axis;
    axis.grows = size >= source;
    axis.first.resize(static_cast<std::size_t>(size));
    axis.weight.resize(static_cast<std::size_t>(size));
    const std::int64_t step = (std::int64_t{source} << 16) / size;
    // Growing, a result pixel's centre maps to the source half a pixel back; shrinking, its
    // left edge to the source's.
    std::int64_t at = axis.grows ? std::int64_t{0x8000} * source / size - 0x8000 : 0;
    const std::int64_t full = ((std::int64_t{size} << 14) + source - 1) / source;
    for (std::size_t i = 0; i < axis.first.size(); ++i, at += step) {
        const std::int64_t position = at >> 16;
        axis.first[i] = static_cast<int>(std::max<std::int64_t>(position, 0));
        if (axis.grows) {
            axis.weight[i] = position < 0 || position >= source - 1
                                 ? 0u
                                 : static_cast<std::uint32_t>((at >> 8) & 0xFF);
        } else {
            const std::int64_t share = ((0x10000 - (at & 0xFFFF)) * full) >> 16;
            axis.weight[i] = static_cast<std::uint32_t>(share | (full << 16));
        }
    }
    return axis;
}

/// Blue, green, red and alpha, each summed with its weights.
struct Sum {
    std::uint32_t c[4] = {0, 0, 0, 0};
};

inline void AddTimes(Sum& sum, std::uint32_t pixel, std::uint32_t weight) {
    sum.c[0] += (pixel & 0xFF) * weight;
    sum.c[1] += ((pixel >> 8) & 0xFF) * weight;
    sum.c[2] += ((pixel >> 16) & 0xFF) * weight;
    sum.c[3] += (pixel >> 24) * weight;
}

/// The pixels from `pixel` on, `step` apart, over one shrinking side: the first by the low
/// half of `weight`, each further whole one by the high half, the last by what is left of
/// kWhole. A last pixel that takes nothing is not read.
inline Sum Span(const std::uint32_t* pixel, std::uint32_t weight, std::ptrdiff_t step) {
    const std::uint32_t share = weight & 0xFFFF;
    const std::uint32_t full = weight >> 16;
    Sum sum;
    AddTimes(sum, *pixel, share);
    std::uint32_t left = kWhole - share;
    for (; left > full; left -= full) {
        pixel += step;
        AddTimes(sum, *pixel, full);
    }
    if (left != 0)
        AddTimes(sum, pixel[step], left);
    return sum;
}

/// (a × (256 − w) + b × w) / 256 in each channel.
inline Sum Mix(const Sum& a, const Sum& b, std::uint32_t w) {
    Sum mixed;
    for (int k = 0; k < 4; ++k)
        mixed.c[k] = (a.c[k] * (256 - w) + b.c[k] * w) >> 8;
    return mixed;
}

/// Two packed pixels mixed channel by channel, x × a + y × b in 256ths (a + b = 256).
inline std::uint32_t Mix256(std::uint32_t x, std::uint32_t a, std::uint32_t y, std::uint32_t b) {
    const std::uint32_t redBlue = (((x & 0xFF00FF) * a + (y & 0xFF00FF) * b) >> 8) & 0xFF00FF;
    const std::uint32_t alphaGreen =
        (((x >> 8) & 0xFF00FF) * a + ((y >> 8) & 0xFF00FF) * b) & 0xFF00FF00;
    return alphaGreen | redBlue;
}

/// The channels of `sum` shifted down by `shift`, packed; opaque when the source has no alpha.
inline std::uint32_t Pack(const Sum& sum, int shift, bool opaque) {
    const std::uint32_t b = (sum.c[0] >> shift) & 0xFF;
    const std::uint32_t g = (sum.c[1] >> shift) & 0xFF;
    const std::uint32_t r = (sum.c[2] >> shift) & 0xFF;
    const std::uint32_t a = opaque ? 0xFFu : (sum.c[3] >> shift) & 0xFF;
    return a << 24 | r << 16 | g << 8 | b;
}

struct Scaling {
    const uchar* bits;
    std::ptrdiff_t stride;  // source pixels from one row to the next
    qsizetype line;         // source bytes from one row to the next
    bool opaque;
    Axis x;
    Axis y;

    const std::uint32_t* Row(int row) const {
        return reinterpret_cast<const std::uint32_t*>(bits + static_cast<qsizetype>(row) * line);
    }

    /// Result pixels [first, end) of result row `row`, into out[first] to out[end - 1].
    void ScaleRow(int row, std::uint32_t* out, int first, int end) const {
        const std::uint32_t* const from = Row(y.first[static_cast<std::size_t>(row)]);
        const std::uint32_t yw = y.weight[static_cast<std::size_t>(row)];
        for (int i = first; i < end; ++i) {
            const std::uint32_t* const pixel = from + x.first[static_cast<std::size_t>(i)];
            const std::uint32_t xw = x.weight[static_cast<std::size_t>(i)];
            if (x.grows && y.grows) {
                // Between four pixels, down each column first, then across: the rounding
                // Qt's own does.
                if (yw == 0)
                    out[i] = xw != 0 ? Mix256(pixel[0], 256 - xw, pixel[1], xw) : pixel[0];
                else if (xw == 0)
                    out[i] = Mix256(pixel[0], 256 - yw, pixel[stride], yw);
                else
                    out[i] = Mix256(Mix256(pixel[0], 256 - yw, pixel[stride], yw), 256 - xw,
                                    Mix256(pixel[1], 256 - yw, pixel[stride + 1], yw), xw);
            } else if (x.grows) {
                Sum sum = Span(pixel, yw, stride);
                if (xw != 0)
                    sum = Mix(sum, Span(pixel + 1, yw, stride), xw);
                out[i] = Pack(sum, 14, opaque);
            } else if (y.grows) {
                Sum sum = Span(pixel, xw, 1);
                if (yw != 0)
                    sum = Mix(sum, Span(pixel + stride, xw, 1), yw);
                out[i] = Pack(sum, 14, opaque);
            } else {
                // Each source row's span over the columns, then those spans over the rows, in
                // 4 bits less so that the products fit.
                const std::uint32_t share = yw & 0xFFFF;
                const std::uint32_t full = yw >> 16;
                const std::uint32_t* at = pixel;
                Sum across = Span(at, xw, 1);
                Sum sum;
                for (int k = 0; k < 4; ++k)
                    sum.c[k] = (across.c[k] >> 4) * share;
                std::uint32_t left = kWhole - share;
                for (; left > full; left -= full) {
                    at += stride;
                    across = Span(at, xw, 1);
                    for (int k = 0; k < 4; ++k)
                        sum.c[k] += (across.c[k] >> 4) * full;
                }
                if (left != 0) {
                    across = Span(at + stride, xw, 1);
                    for (int k = 0; k < 4; ++k)
                        sum.c[k] += (across.c[k] >> 4) * left;
                }
                out[i] = Pack(sum, 24, opaque);
            }
        }
    }
};

QImage NewOrThrow(int width, int height, QImage::Format format) {
    QImage image(width, height, format);
    if (image.isNull())
        throw OutOfMemoryException("Not enough memory for a picture of " + std::to_string(width) +
                                   " x " + std::to_string(height) + " pixels.");
    return image;
}

void RefuseNoPixels(int width, int height) {
    if (width <= 0 || height <= 0)
        throw OutOfBoundsException("picture size " + std::to_string(width) + " x " +
                                   std::to_string(height) + " has no pixels");
}

Scaling ScalingOf(const QImage& plane, int width, int height) {
    return Scaling{
        plane.constBits(),        plane.bytesPerLine() / 4,       plane.bytesPerLine(),
        !plane.hasAlphaChannel(), MakeAxis(plane.width(), width), MakeAxis(plane.height(), height)};
}

}  // namespace

int BandRows(std::int64_t rowSize, std::int64_t bandSize) noexcept {
    return static_cast<int>(std::clamp<std::int64_t>(bandSize / std::max<std::int64_t>(rowSize, 1),
                                                     1, std::numeric_limits<int>::max()));
}

QImage ConvertedInBands(const QImage& image, QImage::Format format) {
    if (image.isNull() || image.format() == format)
        return image;
    const int width = image.width();
    const int height = image.height();
    QImage converted = NewOrThrow(width, height, format);
    uchar* const to = converted.bits();
    const qsizetype toLine = converted.bytesPerLine();
    const uchar* const from = image.constBits();
    const qsizetype line = image.bytesPerLine();
    // Qt converts the band whole: fewer pixels than it splits.
    const int bandRows = BandRows(width, QtSplitSizes().pixels - 1);
    ForEachBand(height, bandRows, std::int64_t{width} * height, [&](int first, int end) {
        QImage view(from + static_cast<qsizetype>(first) * line, width, end - first, line,
                    image.format());
        if (image.colorCount() > 0)
            view.setColorTable(image.colorTable());
        const QImage part = view.convertToFormat(format);
        if (part.isNull())
            throw OutOfMemoryException("Not enough memory to convert a picture.");
        const auto bytes = static_cast<std::size_t>(std::min(toLine, part.bytesPerLine()));
        for (int row = first; row < end; ++row)
            std::memcpy(to + static_cast<qsizetype>(row) * toLine, part.constScanLine(row - first),
                        bytes);
    });
    return converted;
}

QImage SmoothScaled(const QImage& source, int width, int height) {
    RefuseNoPixels(width, height);
    if (source.isNull())
        return source;
    if (source.width() == width && source.height() == height)
        return source;
    const QImage::Format format = source.format();
    // Qt scales other formats another way (a painter's transformation): those are left to it,
    // whole, so that they keep its pixels. Only the kit's small pictures with alpha come here.
    if (format != QImage::Format_RGB32 && format != QImage::Format_ARGB32_Premultiplied)
        return source.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const QImage& plane = source;
    QImage scaled = NewOrThrow(width, height, plane.format());
    const Scaling scaling = ScalingOf(plane, width, height);
    uchar* const to = scaled.bits();
    const qsizetype line = scaled.bytesPerLine();
    // A band's rows read about as many source rows each as the height shrinks by, each as wide
    // as the wider of the two, and write as many pixels again at most: four bytes each, twice.
    const std::int64_t rowWork =
        std::int64_t{std::max(width, plane.width())} * std::max(1, plane.height() / height);
    const int bandRows = BandRows(2 * 4 * rowWork);
    const std::int64_t pixels =
        std::max(std::int64_t{width} * height, std::int64_t{plane.width()} * plane.height());
    ForEachBand(height, bandRows, pixels, [&](int first, int end) {
        for (int row = first; row < end; ++row)
            scaling.ScaleRow(
                row, reinterpret_cast<std::uint32_t*>(to + static_cast<qsizetype>(row) * line), 0,
                width);
    });
    return scaled;
}

struct SmoothScaling::Plan {
    Scaling scaling;
};

SmoothScaling::SmoothScaling(const QImage& source, int width, int height) {
    RefuseNoPixels(width, height);
    assert(source.format() == QImage::Format_RGB32 ||
           source.format() == QImage::Format_ARGB32_Premultiplied);
    m_plan = std::make_unique<const Plan>(Plan{ScalingOf(source, width, height)});
}

SmoothScaling::~SmoothScaling() = default;

void SmoothScaling::ScaleRow(int row, std::uint32_t* out, int first, int end) const {
    m_plan->scaling.ScaleRow(row, out, first, end);
}

void FillInBands(QImage& image, std::uint32_t pixel) {
    const int width = image.width();
    if (image.isNull() || image.depth() != 32)
        return;
    uchar* const bits = image.bits();
    const qsizetype line = image.bytesPerLine();
    const int bandRows = BandRows(std::int64_t{width} * 4);
    ForEachBand(
        image.height(), bandRows, std::int64_t{width} * image.height(), [&](int first, int end) {
            for (int row = first; row < end; ++row)
                std::fill_n(
                    reinterpret_cast<std::uint32_t*>(bits + static_cast<qsizetype>(row) * line),
                    width, pixel);
        });
}

}  // namespace platform
