#pragma once

#include <QImage>

#include <cstdint>
#include <memory>

/// Picture work of a job in bands of rows on the job's workers (ForEachBand, parallel.h), with
/// the job's stop looked at between bands: each band is small enough that Qt does its part
/// whole on the thread that asks (QtSplitSizes, qt_measured.h) and never hands it to its own
/// pool, which nobody could stop and which the window's painting shares.
namespace platform {

/// The one band rule of a job's picture work, for every loop that cuts a picture into bands
/// of rows (the fills, conversions and scalings here, the tool's own scaler, the JPEG reader,
/// the PNG encoder and decoder): a band holds about kBandBytes of rows, a quarter of a million
/// pixels of four bytes. That is a fraction of a millisecond of work, so a stop or the window's
/// loop waits no longer between two bands, and it keeps each worker's buffers small. Where Qt
/// does a band's work, the band also stays below what Qt splits over its pool (QtSplitSizes).
inline constexpr std::int64_t kBandBytes = std::int64_t{1} << 20;

/// The rows of a band: as many rows of `rowSize` as `bandSize` holds (both in one unit, bytes
/// or pixels), at least one.
int BandRows(std::int64_t rowSize, std::int64_t bandSize = kBandBytes) noexcept;

/// `source` scaled to width × height pixel for pixel as QImage::scaled(width, height,
/// Qt::IgnoreAspectRatio, Qt::SmoothTransformation) scales it: area averaging along a side that
/// shrinks, bilinear along one that grows, each result row from the source rows it covers.
/// RGB32 and ARGB32_Premultiplied (every picture of a job) are scaled so; another format, which
/// Qt scales through a painter's transformation, is left to Qt whole. The same size gives
/// `source` itself. Throws OutOfBoundsException for a size without pixels, OutOfMemoryException
/// when the memory cannot be had, ThreadEndException at the job's stop.
QImage SmoothScaled(const QImage& source, int width, int height);

/// SmoothScaled's pixels a part of a row at a time, for a caller that keeps only some of them
/// (the tool's box filter keeps the outer ring) and so scales nothing only to overwrite it.
class SmoothScaling {
public:
    /// `source` (RGB32 or ARGB32_Premultiplied; read, never copied, so it must stay unchanged
    /// while this lives) to width × height. Throws OutOfBoundsException for a size without
    /// pixels.
    SmoothScaling(const QImage& source, int width, int height);
    ~SmoothScaling();
    SmoothScaling(const SmoothScaling&) = delete;
    SmoothScaling& operator=(const SmoothScaling&) = delete;

    /// Writes the result pixels [first, end) of result row `row` to out[first] ... out[end - 1],
    /// each as SmoothScaled makes it, and nothing else. Only reads the source, so several
    /// threads may call it at once.
    void ScaleRow(int row, std::uint32_t* out, int first, int end) const;

private:
    struct Plan;
    std::unique_ptr<const Plan> m_plan;
};

/// `image` converted to `format` as QImage::convertToFormat converts it, band by band;
/// `image` itself when it has that format already. Throws OutOfMemoryException when the memory
/// cannot be had, ThreadEndException at the job's stop.
QImage ConvertedInBands(const QImage& image, QImage::Format format);

/// Sets every pixel of a 32-bit `image` to `pixel`, band by band. Throws ThreadEndException at
/// the job's stop.
void FillInBands(QImage& image, std::uint32_t pixel);

}  // namespace platform
