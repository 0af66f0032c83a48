#pragma once

#include "platform/pictures/picturecheck.h"

#include <QImage>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

/// What decoding a JPEG file gave: its pixels, or none and why.
struct JpegDecode {
    enum class Refusal {
        None,
        Fault,        ///< cut short, damaged or unsupported: `check` says how
        TooLarge,     ///< its decoding needs more working memory than a JPEG may take
        OutOfMemory,  ///< the system would not give the memory it needs
        Stopped,      ///< the job's stop came during its decoding
    };
    QImage image;  ///< RGB32, opaque; null when refused
    Refusal refusal = Refusal::None;
    /// Kind JPEG and the frame's size as far as the header was read; the fault and its reason
    /// when the refusal is Fault.
    PictureCheck check;
    std::string tooLarge;  ///< the refusal in words when it is TooLarge, a sentence

    bool Decoded() const { return refusal == Refusal::None && !image.isNull(); }
};

/// The most memory libjpeg may take for one picture besides the decoded pixels: four bytes a
/// pixel at the pixel cap (`maxPixels`), plus 16 MiB for its tables and rows. A progressive
/// picture keeps 2 bytes a coefficient, 64 a block: with colour halved both ways (what cameras
/// and editors write) that is 3 bytes a pixel, so such a picture fits at any size the caps
/// allow; with full colour, 6 bytes a pixel, up to two thirds of the cap. 416 MB at the
/// default cap of 100 megapixels, as much as the picture itself.
std::size_t JpegWorkingMemoryLimit(std::int64_t maxPixels) noexcept;

/// Decodes a whole JPEG file, as Qt's reader did (baseline, progressive or arithmetic coded;
/// greyscale, colour or CMYK), into an opaque RGB32 picture without reading its EXIF
/// orientation. Every cost is bounded before it is paid: a frame above the caps (kMaxPictureSide,
/// `maxPixels`) is refused from its header, libjpeg's working memory is capped
/// (`JpegWorkingMemoryLimit`), and decoding stops as soon as the file holds more than
/// `maxScans` scans. Any warning of corrupt or missing data refuses the file: data that ends
/// before the last row (a file cut short, whether or not it still ends with an end marker) is
/// CutShort, and so is one whose data ends where a restart marker is due (a file cut inside that
/// marker or just before it), while a restart marker or another block met where a scan still
/// needs data, or a marker other than an end marker where a restart marker is due (the file goes
/// on past it), is Damaged; a well-formed kind the library does not decode (12-bit
/// samples, a lossless or hierarchical process) is Unsupported; the rest is Damaged. A file whose
/// scans end, whole, before every component has been scanned or, in a progressive file, before
/// every coefficient of every component has come to its last bit (a file cut where one of its
/// scans ends, with or without an end marker put back) is CutShort, though no warning says so.
/// A file that lacks only its end marker decodes, unless it is arithmetic-coded: such a scan has
/// no warning of its own for data that stops short (its decoder reads zeros past the data, as the
/// standard says, and a whole scan too lacks a few of them), so one whose data runs past the
/// file's end is CutShort, a whole one without its end marker among them. The
/// job's stop ends the decoding at the library's next progress report or between two bands of rows,
/// as Stopped. Never throws.
JpegDecode DecodeJpeg(std::string_view bytes, std::int64_t maxPixels,
                      int maxScans = kMaxJpegScans) noexcept;

}  // namespace platform
