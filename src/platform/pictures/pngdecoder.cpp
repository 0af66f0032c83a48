#include "platform/pictures/pngdecoder.h"

#include "platform/base/hugepages.h"
#include "platform/job/parallel.h"
#include "platform/pictures/banded.h"
#include "platform/pictures/picture.h"
#include "platform/pictures/png_fast_rows.h"
#include "platform/pictures/png_rows.h"

#include <png.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>

namespace platform {

namespace {

/// Everything the library's callbacks note. Errors and refusing warnings leave through the
/// library's own jump buffer, so nothing with a destructor may live in a frame between the
/// `setjmp` in `Run` and the callbacks: only plain values are kept here.
struct Trap {
    const unsigned char* data = nullptr;
    unsigned char* movable = nullptr;  // `data`, when its pixel data may be moved in place
    std::size_t size = 0;
    std::size_t at = 0;
    bool error = false;        // an error: `text` says which
    bool warning = false;      // a warning of damaged data: likewise
    bool cutShort = false;     // the library asked for bytes past the file's end
    bool sizeRefused = false;  // the header's size is above the caps
    bool outOfMemory = false;  // the picture's own pixels could not be had
    bool stopped = false;      // the job's stop came between two bands of rows
    bool badIndex = false;     // a pixel names a colour past the palette's end: which, where
    int badX = 0;
    int badY = 0;
    int badValue = 0;
    int paletteCount = 0;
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

/// A picture of `width` x `height` pixels, four bytes each, to be written once, row after row.
/// A large one lies in memory of its own, all of it in whole huge pages (`MapHugePaged`): one
/// page fault in place of 512 wherever it is first written, which on a virtual machine costs
/// the thread that decodes a good part of its time. Null when the memory cannot be had.
QImage HugePagedImage(int width, int height, QImage::Format format) noexcept {
    const std::size_t stride = static_cast<std::size_t>(width) * 4;
    const std::size_t bytes = stride * static_cast<std::size_t>(height);
    if (bytes < 2 * kHugePageBytes)
        return QImage(width, height, format);
    HugePagedMapping* const mapping = MapHugePaged(bytes);
    if (mapping == nullptr)
        return QImage(width, height, format);
    QImage image(static_cast<uchar*>(mapping->data), width, height, static_cast<qsizetype>(stride),
                 format, &UnmapHugePaged, mapping);
    if (image.isNull())
        UnmapHugePaged(mapping);
    return image;
}

/// The colours of a palette picture, read after its header: the palette's entries, each opaque
/// unless `tRNS` gives it an alpha.
PaletteColours ColoursOf(png_structp png, png_infop info) {
    PaletteColours colours;
    png_colorp palette = nullptr;
    int count = 0;
    if (png_get_PLTE(png, info, &palette, &count) == 0 || palette == nullptr)
        count = 0;
    png_bytep alphas = nullptr;
    int alphaCount = 0;
    if (png_get_tRNS(png, info, &alphas, &alphaCount, nullptr) == 0 || alphas == nullptr)
        alphaCount = 0;
    colours.count = std::clamp(count, 0, 256);
    for (int i = 0; i < colours.count; ++i)
        colours.colour[i] = qRgba(palette[i].red, palette[i].green, palette[i].blue,
                                  i < alphaCount ? alphas[i] : 0xFF);
    return colours;
}

/// Reads the header and sets up the picture in `image`, and a palette picture's colours in
/// `colours`: false when the library or a callback took the way out, which `trap` explains. The
/// picture lives in the caller's frame.
bool Start(png_structp png, png_infop info, std::int64_t maxPixels, PngChecksums checksums,
           Trap& trap, QImage& image, RowForm& form, int& passes, PaletteColours& colours) {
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
    const bool colourKey = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    const bool alpha = (colour & PNG_COLOR_MASK_ALPHA) != 0 || colourKey;
    const bool plain8 = png_get_bit_depth(png, info) == 8 &&
                        png_get_interlace_type(png, info) == PNG_INTERLACE_NONE && !colourKey;
    // Photos and most skins: the library's own byte-by-byte reordering would sit on the one
    // thread that inflates, where other threads can do it meanwhile.
    form = colour == PNG_COLOR_TYPE_PALETTE               ? RowForm::Palette
           : plain8 && colour == PNG_COLOR_TYPE_RGB       ? RowForm::Rgb
           : plain8 && colour == PNG_COLOR_TYPE_RGB_ALPHA ? RowForm::Rgba
                                                          : RowForm::Library;
    if (form == RowForm::Palette) {
        // Every index is looked up in `ReorderBands`, which names the first pixel past the
        // palette; the library's own check would refuse some of them first, in its own words.
        png_set_check_for_invalid_index(png, 0);
        png_set_packing(png);
        colours = ColoursOf(png, info);
    }
    if (form == RowForm::Library) {
        // Grey below 8 bits becomes 8-bit samples, tRNS the alpha channel.
        png_set_expand(png);
        // 16-bit samples rounded to the nearest 8-bit level, not cut: 0x80FF is 128, not 129.
        png_set_scale_16(png);
        png_set_gray_to_rgb(png);
        // A row of QRgb as it lies in memory on this machine: blue, green, red, alpha.
        png_set_bgr(png);
        if (!alpha)
            png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    }
    passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    const std::size_t rowBytes = std::size_t{width} * (form == RowForm::Palette ? 1
                                                       : form == RowForm::Rgb   ? 3
                                                                                : 4);
    if (png_get_rowbytes(png, info) != rowBytes)
        png_error(png, "its rows do not come out as the bytes a pixel expected");
    image = HugePagedImage(static_cast<int>(width), static_cast<int>(height),
                           alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (image.isNull()) {
        trap.outOfMemory = true;
        return false;
    }
    return true;
}

/// Reads every row into the picture, in the form `form` says, and on to the end block: false
/// when the library or a callback took the way out, which the trap explains. A row in the
/// file's own three bytes a pixel, or one index byte a pixel, lies at the end of its picture
/// row, where spreading it to four bytes a pixel from the left overwrites only bytes already
/// read. The rows of an interlaced picture are handed on after its last pass.
bool ReadRows(png_structp png, RowForm form, int passes, uchar* bits, std::size_t stride, int width,
              int height, RowRelay& relay) {
    if (setjmp(png_jmpbuf(png)))
        return false;
    const std::size_t skip = form == RowForm::Rgb       ? static_cast<std::size_t>(width)
                             : form == RowForm::Palette ? 3 * static_cast<std::size_t>(width)
                                                        : 0;
    for (int pass = 0; pass < passes; ++pass) {
        for (int y = 0; y < height; ++y) {
            if (y % relay.bandRows == 0 && StopBetweenBands()) {
                TrapOf(png).stopped = true;
                return false;
            }
            png_read_row(png, bits + static_cast<std::size_t>(y) * stride + skip, nullptr);
            if (form != RowForm::Library && pass + 1 == passes &&
                ((y + 1) % relay.bandRows == 0 || y + 1 == height))
                Publish(relay, y + 1, false);
        }
    }
    // Reads on to the end block: the library warns of anything wrong on the way.
    png_read_end(png, nullptr);
    return true;
}

/// Reverses the filters of the rows libdeflate inflated (`UnfilterRgbRows`): false, as the
/// library would have noted it in `trap`, at the job's stop or a row of an unknown filter.
bool Unfilter(Trap& trap, uchar* bits, std::size_t stride, std::size_t pictureBytes, int width,
              int height, RowRelay& relay) {
    switch (UnfilterRgbRows(bits, stride, pictureBytes, width, height, relay)) {
        case Unfiltered::Done:
            return true;
        case Unfiltered::Stopped:
            trap.stopped = true;
            return false;
        case Unfiltered::UnknownFilter:
            break;
    }
    trap.error = true;
    Note(trap, "bad adaptive filter value");
    return false;
}

/// Decodes into `image`: false when the library or a callback took the way out, which `trap`
/// explains. Rows the library leaves in the file's order are reordered on other threads while
/// it inflates the next ones.
bool Run(png_structp png, png_infop info, std::int64_t maxPixels, PngChecksums checksums,
         Trap& trap, QImage& image) {
    RowForm form = RowForm::Library;
    int passes = 1;
    PaletteColours colours;
    if (!Start(png, info, maxPixels, checksums, trap, image, form, passes, colours))
        return false;
    uchar* const bits = image.bits();
    const auto stride = static_cast<std::size_t>(image.bytesPerLine());
    const int width = image.width();
    const int height = image.height();
    // Bands by the job's one band rule, over the picture's rows of four bytes a pixel; the
    // reading and the reordering share them, and no byte of the picture depends on them.
    RowRelay relay(BandRows(std::int64_t{width} * 4));
    if (form == RowForm::Library)
        return ReadRows(png, form, passes, bits, stride, width, height, relay);
    const auto pictureBytes = static_cast<std::size_t>(image.sizeInBytes());
    const bool inflated =
        form == RowForm::Rgb && checksums == PngChecksums::Checked &&
        InflateRgbRows(trap.movable, trap.size, trap.at, bits, pictureBytes, width, height);
    // Thread 0 inflates, then reorders what is left; the other reorders from the start and
    // keeps up with it easily. A single thread does the one after the other.
    const int threads = std::min(WorkerCount(), 2);
    bool read = false;
    ParallelFor(
        threads,
        [&](int t) {
            if (t == 0) {
                read = inflated ? Unfilter(trap, bits, stride, pictureBytes, width, height, relay)
                                : ReadRows(png, form, passes, bits, stride, width, height, relay);
                Publish(relay, read ? height : relay.decoded, true);
                if (!read)
                    return;
            }
            ReorderBands(relay, form, colours, bits, stride, width, height);
        },
        threads);
    if (read && relay.badIndex) {
        // The file's palette of `count` colours, and a pixel that names one past it: the
        // library would give that pixel black, which no colour of the file says.
        trap.error = true;
        trap.badIndex = true;
        trap.badX = relay.badX;
        trap.badY = relay.badY;
        trap.badValue = relay.badValue;
        trap.paletteCount = colours.count;
        return false;
    }
    return read;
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
    if (trap.badIndex)
        return Fault(std::move(decode), F::Damaged,
                     PaletteIndexReason(trap.badX, trap.badY, trap.badValue, trap.paletteCount));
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

namespace {

PngDecode Decode(std::string_view bytes, unsigned char* movable, std::int64_t maxPixels,
                 PngChecksums checksums) noexcept {
    PngDecode decode;
    decode.check.kind = PictureKind::PNG;
    try {
        Trap trap{};
        trap.data = reinterpret_cast<const unsigned char*>(bytes.data());
        trap.movable = movable;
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
        if (trap.stopped) {
            decode.image = QImage();
            decode.refusal = PngDecode::Refusal::Stopped;
            return decode;
        }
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

}  // namespace

PngDecode DecodePng(std::string_view bytes, std::int64_t maxPixels,
                    PngChecksums checksums) noexcept {
    return Decode(bytes, nullptr, maxPixels, checksums);
}

PngDecode DecodePngInPlace(std::string& bytes, std::int64_t maxPixels,
                           PngChecksums checksums) noexcept {
    return Decode(bytes, reinterpret_cast<unsigned char*>(bytes.data()), maxPixels, checksums);
}

}  // namespace platform
