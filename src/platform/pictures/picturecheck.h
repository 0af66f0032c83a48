#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

/// The three formats a skin bitmap may have, as a file's first bytes tell them.
enum class PictureKind { None, BMP, PNG, JPEG };

/// Where a BMP's pixels stand and how each is cut into channels, for a BMP whose pixels of 16
/// or 32 bits hold their channels where colour masks say (compression 3), or 5 bits each of
/// red, green and blue (plain 16-bit pixels).
struct BmpBitFields {
    std::uint32_t bits = 0;    ///< 16 or 32 bits a pixel, stored low byte first
    std::uint32_t offset = 0;  ///< the byte of the file where the first stored row starts
    bool topDown = false;      ///< the top row is stored first (a negative height)
    /// Red, green, blue and alpha (0: none), each one run of bits inside the pixel's. Channels
    /// may share bits: each reads its own.
    std::array<std::uint32_t, 4> masks{};
};

/// What a look at a picture file's bytes found, before any decoder is trusted with them.
struct PictureCheck {
    enum class Fault {
        None,         ///< nothing wrong in the bytes seen
        NotAPicture,  ///< not a BMP, PNG or JPEG file
        CutShort,     ///< the file ends before what it announces
        Damaged,      ///< the bytes contradict the format, or themselves
        /// a well-formed kind of the format that this tool does not read (a 12-bit JPEG)
        Unsupported,
    };
    Fault fault = Fault::None;
    std::string reason;  ///< what is wrong, in words that follow the file's name
    PictureKind kind = PictureKind::None;
    /// The size the header gives, when the bytes seen reach it; 0 x 0 before.
    std::int64_t width = 0;
    std::int64_t height = 0;
    /// A JPEG cut short inside its pixel data, after which only its end marker may be missing:
    /// its decoder (`DecodeJpeg`) tells.
    bool endsInPixelData = false;
    /// A BMP whose pixels are run-length coded (RLE8 or RLE4), which may leave pixels unset.
    bool runLengths = false;
    /// A BMP whose channels the header's colour masks place: set when `bitFields.bits` is not 0.
    BmpBitFields bitFields;

    bool Sized() const { return width > 0 && height > 0; }
};

/// How much of a file is read for its header: a JPEG's frame header may follow blocks of
/// metadata (each at most 64 KiB).
inline constexpr std::size_t kPictureHeadBytes = std::size_t{1} << 20;

/// A block beside a PNG's pixels (text, a colour profile) larger than this is refused: the PNG
/// library would take that much memory for it whatever the picture's size.
inline constexpr std::uint32_t kMaxPngSideBlock = 8000000;

/// A JPEG whose pixel data comes in more scans than this is refused, whatever its end marker,
/// before it is decoded, and its decoding stops there. Each scan may take the decoder over
/// every block of the picture again: at 8192 x 6144 pixels that is some 5 ms, so the cap keeps
/// a file of empty scans to half a second at that size. Encoders write 10 scans for a colour
/// progressive picture (libjpeg's, as Qt and most editors use it), 6 for a grey one, rarely
/// more than 20 with a searched script; 100 leaves room for any of them.
inline constexpr int kMaxJpegScans = 100;

/// Checks the bytes of a picture file whose size is `fileSize`; `bytes` is the file or its
/// first bytes. Every length the format gives is checked against the file: a block that runs
/// past its end makes the file cut short, whatever a decoder would do with it, and a PNG's
/// critical blocks must hold their checksums. A JPEG that stops before its end marker is cut
/// short, however little of its pixel data it holds; with its end marker, pixel data too small
/// for its frame makes it damaged; a hierarchical one (a DHP or EXP block, a differential frame)
/// is unsupported. A BMP's header fields are weighed against each
/// other: its pixels must start at or past the end of its header, its colour masks and its
/// colour table, or the file is damaged, as is a colour mask that is not one run of bits
/// inside the pixel's; a well-formed kind that this tool does not read (pixels coded as JPEG
/// or PNG, an alpha mask after an info header, 2 or 64 bits a pixel, Adobe's header, OS/2's
/// own coding) is unsupported. Its run-length data is walked to its end code when `bytes` is
/// the whole file: a run or a move past its row or the picture, or data that ends before the
/// end code, makes the file damaged or cut short, its rows named from the top. Faults that lie
/// beyond the bytes given are not seen; a PNG's pixel data is left to its decoder (`DecodePng`).
/// Whatever the bytes, it allocates nothing of the picture's size. Never throws.
PictureCheck CheckPictureBytes(std::string_view bytes, std::uintmax_t fileSize) noexcept;

/// The most bytes a file of a picture of `width` x `height` pixels may take, in any of the
/// three formats and with room for metadata: a larger file is refused before it is read.
std::uintmax_t MaxPictureFileBytes(std::int64_t width, std::int64_t height) noexcept;

/// The refusal of a file whose check found a fault: its name, then that it is cut short or
/// damaged and why.
std::string PictureFaultText(const std::string& name, const PictureCheck& check);

/// Why a palette picture is damaged whose pixel `x`, `y` (0-based, from the top left) names the
/// colour `index` of a palette of `count` colours, `index` being `count` or more: in the words
/// of a check's reason.
std::string PaletteIndexReason(int x, int y, int index, int count);

}  // namespace platform
