#include "platform/pictures/pngdecoder.h"

#include "platform/pictures/hugepages.h"
#include "platform/pictures/picture.h"

#include <png.h>

#include <algorithm>
#include <cstring>

namespace platform {

namespace {

/// Everything the library's callbacks note. Errors and refusing warnings leave through the
/// library's own jump buffer, so nothing with a destructor may live in a frame between the
/// `setjmp` in `Run` and the callbacks: only plain values are kept here.
struct Trap {
    const unsigned char* data = nullptr;
    std::size_t size = 0;
    std::size_t at = 0;
    bool error = false;        // an error: `text` says which
    bool warning = false;      // a warning of damaged data: likewise
    bool cutShort = false;     // the library asked for bytes past the file's end
    bool sizeRefused = false;  // the header's size is above the caps
    bool outOfMemory = false;  // the picture's own pixels could not be had
    char text[160] = {};
};

Trap& TrapOf(png_structp png) {
    return *static_cast<Trap*>(png_get_error_ptr(png));
}

void Note(Trap& trap, png_const_charp message) {
    std::strncpy(trap.text, message != nullptr ? message : "", sizeof trap.text - 1);
    trap.text[sizeof trap.text - 1] = '\0';
}

// libpng's default handlers print on stderr; an error handler that returns falls back to them.
[[noreturn]] void OnError(png_structp png, png_const_charp message) {
    Trap& trap = TrapOf(png);
    trap.error = true;
    Note(trap, message);
    png_longjmp(png, 1);
}

bool EndsWith(const char* text, const char* tail) {
    const std::size_t n = std::strlen(text);
    const std::size_t m = std::strlen(tail);
    return n >= m && std::strcmp(text + n - m, tail) == 0;
}

/// Warnings that say nothing against the picture: a note on an ancillary block the library then
/// ignores (a colour profile it finds odd, text, a checksum of such a block: "iCCP: ...",
/// "tEXt: CRC error"), and pixel data that goes on past the last row, which readers pass over.
/// A warning on the transparency block stays a refusal: dropping it would change the pixels.
bool Harmless(const char* message) {
    const auto ancillaryNote = [&] {
        return std::strlen(message) > 5 && message[4] == ':' && message[0] >= 'a' &&
               message[0] <= 'z' && std::strncmp(message, "tRNS", 4) != 0;
    };
    return ancillaryNote() || EndsWith(message, "Extra compressed data") ||
           EndsWith(message, "Too much image data");
}

void OnWarning(png_structp png, png_const_charp message) {
    if (message != nullptr && Harmless(message))
        return;
    // Anything else stops the decoding there: the library would go on with what it could make
    // of the data, a picture no other viewer shows.
    Trap& trap = TrapOf(png);
    trap.warning = true;
    Note(trap, message);
    png_longjmp(png, 1);
}

void OnRead(png_structp png, png_bytep out, std::size_t count) {
    Trap& trap = *static_cast<Trap*>(png_get_io_ptr(png));
    if (count > trap.size - trap.at) {
        trap.cutShort = true;
        png_error(png, "the file ends before its picture");
    }
    std::memcpy(out, trap.data + trap.at, count);
    trap.at += count;
}

/// Decodes into `image`: false when the library or a callback took the way out, which `trap`
/// explains. The picture lives in the caller's frame.
bool Run(png_structp png, png_infop info, std::int64_t maxPixels, PngChecksums checksums,
         Trap& trap, QImage& image) {
    if (setjmp(png_jmpbuf(png)))
        return false;
    // The header's size is refused by the library before it allocates a row, and no block
    // beside the pixels (text, a profile, inflated or not) may take more than a file's check
    // lets it hold.
    png_set_user_limits(png, kMaxPictureSide, kMaxPictureSide);
    png_set_chunk_malloc_max(png, kMaxPngSideBlock);
    if (checksums == PngChecksums::Checked)
        png_set_crc_action(png, PNG_CRC_QUIET_USE, PNG_CRC_DEFAULT);
    png_set_read_fn(png, &trap, OnRead);
    png_read_info(png, info);
    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    if (static_cast<std::int64_t>(width) * height > maxPixels) {
        trap.sizeRefused = true;
        return false;
    }
    const int colour = png_get_color_type(png, info);
    const bool alpha =
        (colour & PNG_COLOR_MASK_ALPHA) != 0 || png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    // Palette and grey below 8 bits become 8-bit samples, tRNS the alpha channel.
    png_set_expand(png);
    // 16-bit samples rounded to the nearest 8-bit level, not cut: 0x80FF is 128, not 129.
    png_set_scale_16(png);
    png_set_gray_to_rgb(png);
    // A row of QRgb as it lies in memory on this machine: blue, green, red, alpha.
    png_set_bgr(png);
    if (!alpha)
        png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    const int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != std::size_t{width} * 4)
        png_error(png, "its rows do not come out as four bytes a pixel");
    image = QImage(static_cast<int>(width), static_cast<int>(height),
                   alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (image.isNull()) {
        trap.outOfMemory = true;
        return false;
    }
    // Written once, row after row: whole pages spare most of the page faults.
    AdviseHugePages(image.bits(), static_cast<std::size_t>(image.sizeInBytes()));
    uchar* const bits = image.bits();
    const auto stride = static_cast<std::size_t>(image.bytesPerLine());
    for (int pass = 0; pass < passes; ++pass) {
        for (png_uint_32 y = 0; y < height; ++y)
            png_read_row(png, bits + y * stride, nullptr);
    }
    // Reads on to the end block: the library warns of anything wrong on the way.
    png_read_end(png, nullptr);
    return true;
}

std::string Quoted(const char* text) {
    return "\"" + std::string(text) + "\"";
}

PngDecode Fault(PngDecode decode, PictureCheck::Fault fault, std::string reason) {
    decode.image = QImage();
    decode.refusal = PngDecode::Refusal::Fault;
    decode.check.fault = fault;
    decode.check.reason = std::move(reason);
    return decode;
}

bool Says(const Trap& trap, const char* words) {
    return std::strstr(trap.text, words) != nullptr;
}

/// The refusal of a file whose error or warning stopped the decoding, in the words the other
/// formats' refusals use where the library's message is one of the usual ones.
PngDecode Refusal(PngDecode decode, const Trap& trap) {
    using F = PictureCheck::Fault;
    if (trap.cutShort)
        return Fault(std::move(decode), F::CutShort, "it ends before its picture");
    if (Says(trap, "Not enough image data"))
        return Fault(std::move(decode), F::Damaged,
                     "its pixel data stops short of its " + std::to_string(decode.check.width) +
                         " x " + std::to_string(decode.check.height) + " pixels");
    if (Says(trap, "bad adaptive filter"))
        return Fault(std::move(decode), F::Damaged,
                     "a row of its pixel data has an unknown filter");
    if (Says(trap, "IDAT:"))
        return Fault(std::move(decode), F::Damaged,
                     "its pixel data cannot be inflated (" + Quoted(trap.text) + ")");
    if (Says(trap, "CRC error"))
        return Fault(std::move(decode), F::Damaged, "the checksum of a block is wrong");
    return Fault(
        std::move(decode), F::Damaged,
        std::string(trap.warning ? "its decoder warns " : "its decoder says ") + Quoted(trap.text));
}

}  // namespace

PngDecode DecodePng(std::string_view bytes, std::int64_t maxPixels,
                    PngChecksums checksums) noexcept {
    PngDecode decode;
    decode.check.kind = PictureKind::PNG;
    try {
        Trap trap{};
        trap.data = reinterpret_cast<const unsigned char*>(bytes.data());
        trap.size = bytes.size();
        png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &trap, OnError, OnWarning);
        png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
        if (info == nullptr) {
            png_destroy_read_struct(&png, nullptr, nullptr);
            decode.refusal = PngDecode::Refusal::OutOfMemory;
            return decode;
        }
        const bool decoded = Run(png, info, maxPixels, checksums, trap, decode.image);
        decode.check.width = png_get_image_width(png, info);
        decode.check.height = png_get_image_height(png, info);
        png_destroy_read_struct(&png, &info, nullptr);
        if (decoded && !decode.image.isNull())
            return decode;
        if (trap.sizeRefused || Says(trap, "exceeds user limit")) {
            // The library keeps no size it refused: the header's own, which the file's check
            // read before it.
            if (!decode.check.Sized() && bytes.size() >= 24) {
                const auto big = [&](std::size_t at) {
                    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data()) + at;
                    return (std::int64_t{p[0]} << 24) | (p[1] << 16) | (p[2] << 8) | p[3];
                };
                decode.check.width = big(16);
                decode.check.height = big(20);
            }
            decode.image = QImage();
            decode.refusal = PngDecode::Refusal::TooLarge;
            const std::string size = PictureSizeRefusal(decode.check.width, decode.check.height);
            decode.tooLarge = !size.empty()
                                  ? size
                                  : "A picture of " + std::to_string(decode.check.width) + " x " +
                                        std::to_string(decode.check.height) +
                                        " pixels is too large: at most " +
                                        std::to_string(maxPixels) + " pixels are handled.";
            return decode;
        }
        if (trap.outOfMemory || Says(trap, "Out of memory") || Says(trap, "out of memory")) {
            decode.image = QImage();
            decode.refusal = PngDecode::Refusal::OutOfMemory;
            return decode;
        }
        return Refusal(std::move(decode), trap);
    } catch (...) {
        decode.image = QImage();
        decode.refusal = PngDecode::Refusal::OutOfMemory;
        return decode;
    }
}

}  // namespace platform
