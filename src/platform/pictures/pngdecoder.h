#pragma once

#include "platform/pictures/picturecheck.h"

#include <QImage>

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

/// What decoding a PNG file gave: its pixels, or none and why.
struct PngDecode {
    enum class Refusal {
        None,
        Fault,        ///< cut short or damaged: `check` says how
        TooLarge,     ///< its header's size is above the caps
        OutOfMemory,  ///< the system would not give the memory it needs
        Stopped,      ///< the job's stop came between two bands of its rows
    };
    /// RGB32 when the file has no transparency, else ARGB32 (not premultiplied); null when
    /// refused.
    QImage image;
    Refusal refusal = Refusal::None;
    /// Kind PNG and the header's size as far as it was read; the fault and its reason when the
    /// refusal is Fault.
    PictureCheck check;
    std::string tooLarge;  ///< the refusal in words when it is TooLarge, a sentence

    bool Decoded() const { return refusal == Refusal::None && !image.isNull(); }
};

/// Whether `DecodePng` computes the checksums of a file's critical blocks again.
enum class PngChecksums {
    Compute,
    /// The file passed `CheckPictureBytes`, which computed them all: not again.
    Checked,
};

/// Decodes a whole PNG file of any colour type, depth and interlacing with libpng: palettes
/// and grey of fewer than 8 bits expanded, 16-bit samples rounded to 8 (v * 255 / 65535 to the
/// nearest), grey made RGB, a `tRNS` colour key or palette alpha made the alpha channel. Every
/// cost is bounded before it is paid: a size above the caps (kMaxPictureSide, `maxPixels`) is
/// refused from the header, and a block beside the pixels may take no more than
/// kMaxPngSideBlock bytes of memory. The library's errors, and its warnings of damaged data
/// (pixel data short, a bad stream, a wrong checksum, transparency it cannot use), refuse the
/// file, CutShort when the bytes end before the picture does, else Damaged; so does a pixel
/// that names a colour past the end of its palette. It prints nothing.
/// Pixel data beyond the last row and notes on ancillary blocks (colour profiles, text) are
/// passed over, as every viewer passes over them. The job's stop (StopBetweenBands) ends the
/// decoding between two bands of rows, as Stopped. Never throws.
PngDecode DecodePng(std::string_view bytes, std::int64_t maxPixels,
                    PngChecksums checksums = PngChecksums::Compute) noexcept;

/// As `DecodePng`, for a file whose bytes are not needed afterwards. An 8-bit RGB file whose
/// checksums were checked has its pixel data inflated by libdeflate and its rows' filters
/// reversed by our own code (`InflateRgbRows`), the pixels the same, in about half the time
/// libpng alone takes; everything else of the file is still libpng's to read and judge, and a
/// file that is not plainly well formed is decoded by libpng alone. The pixel data's blocks may be
/// moved together inside `bytes` then, which are left as they were whenever libpng reads them.
PngDecode DecodePngInPlace(std::string& bytes, std::int64_t maxPixels,
                           PngChecksums checksums) noexcept;

}  // namespace platform
