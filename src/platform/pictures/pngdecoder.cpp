#include "platform/pictures/pngdecoder.h"

#include "platform/base/hugepages.h"
#include "platform/job/parallel.h"
#include "platform/pictures/picture.h"
#include "platform/pictures/png_paeth.h"

#include <libdeflate.h>
#include <png.h>
#include <sys/mman.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <utility>
#include <vector>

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

/// A palette picture's colours by index, as the picture's pixels (alpha from `tRNS`, else
/// opaque), and how many the file gives: an index at or past `count` names no colour.
struct PaletteColours {
    QRgb colour[256] = {};
    int count = 0;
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

/// How the rows of a picture come out of the library.
enum class RowForm {
    /// Made blue, green, red, alpha (or filler) by the library itself: every kind but the two
    /// below.
    Library,
    /// 8-bit red, green, blue, not interlaced, no colour key: the library hands the file's own
    /// samples, three bytes a pixel, and they are spread to four bytes a pixel here.
    Rgb,
    /// 8-bit red, green, blue, alpha, not interlaced: the file's own samples, red and blue
    /// swapped here.
    Rgba,
    /// A palette picture of any depth: the library hands one index a byte, and each is looked
    /// up here, where an index past the palette's end is seen. The library's own check of the
    /// indices (off here) looks only at depths below 8, and only at an index past the end by
    /// more than one; its expansion gives such an index black.
    Palette,
};

/// Memory of its own for a large picture's pixels.
struct Mapping {
    void* at;
    std::size_t bytes;
};

void Unmap(void* mapping) {
    auto* m = static_cast<Mapping*>(mapping);
    ::munmap(m->at, m->bytes);
    delete m;
}

/// A picture of `width` x `height` pixels, four bytes each, to be written once, row after row.
/// A large one lies in memory of its own, all of it in whole 2 MB pages: one page fault in
/// place of 512 wherever it is first written, which on a virtual machine costs the thread that
/// decodes a good part of its time; memory the allocator gives begins and ends in the middle of
/// such pages, where every small page takes a fault of its own. Null when the memory cannot be
/// had.
QImage HugePagedImage(int width, int height, QImage::Format format) noexcept {
    constexpr std::size_t kHuge = std::size_t{2} << 20;
    const std::size_t stride = static_cast<std::size_t>(width) * 4;
    const std::size_t bytes = stride * static_cast<std::size_t>(height);
    if (bytes < 2 * kHuge)
        return QImage(width, height, format);
    // Whole pages from a boundary on: the last one is taken whole (under 2 MB more than the
    // picture), the slack before the boundary is never touched.
    const std::size_t paged = (bytes + kHuge - 1) & ~(kHuge - 1);
    void* const at =
        ::mmap(nullptr, paged + kHuge, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (at == MAP_FAILED)
        return QImage(width, height, format);
    auto* const mapping = new (std::nothrow) Mapping{at, paged + kHuge};
    if (mapping == nullptr) {
        ::munmap(at, paged + kHuge);
        return QImage(width, height, format);
    }
    const std::uintptr_t first = (reinterpret_cast<std::uintptr_t>(at) + kHuge - 1) & ~(kHuge - 1);
    auto* const pixels = reinterpret_cast<uchar*>(first);
    AdviseHugePages(pixels, paged);
    QImage image(pixels, width, height, static_cast<qsizetype>(stride), format, &Unmap, mapping);
    if (image.isNull())
        Unmap(mapping);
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

/// Rows handed on from the thread that inflates them to those that put them in order.
struct RowRelay {
    std::mutex mutex;
    std::condition_variable moved;
    int decoded = 0;    // rows the library has written
    bool over = false;  // the library has stopped: at the end, or at a refusal
    std::atomic<int> nextBand{0};
    /// A palette index past the palette's end, in the first row that holds one (under `mutex`).
    bool badIndex = false;
    int badX = 0;
    int badY = 0;
    int badValue = 0;
};

/// Rows of a band: as many as take a thread a small fraction of a millisecond to reorder, and
/// the library a millisecond or so to inflate.
constexpr int kBandRows = 16;

void Publish(RowRelay& relay, int decoded, bool over) {
    {
        const std::lock_guard<std::mutex> lock(relay.mutex);
        relay.decoded = decoded;
        relay.over = relay.over || over;
    }
    relay.moved.notify_all();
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
            if (y % kBandRows == 0 && StopBetweenBands()) {
                TrapOf(png).stopped = true;
                return false;
            }
            png_read_row(png, bits + static_cast<std::size_t>(y) * stride + skip, nullptr);
            if (form != RowForm::Library && pass + 1 == passes &&
                ((y + 1) % kBandRows == 0 || y + 1 == height))
                Publish(relay, y + 1, false);
        }
    }
    // Reads on to the end block: the library warns of anything wrong on the way.
    png_read_end(png, nullptr);
    return true;
}

/// Puts one palette row's indices, one byte a pixel at the end of the row, into their colours:
/// false, with the first bad pixel's column and index, at an index past the palette's end.
bool LookUp(const PaletteColours& colours, uchar* row, int width, int& badX, int& badValue) {
    const uchar* const from = row + 3 * static_cast<std::size_t>(width);
    auto* const to = reinterpret_cast<QRgb*>(row);
    // Pixel x's four bytes end before index x + 1: 4x + 4 <= 3 * width + x + 1 for x < width.
    for (int x = 0; x < width; ++x) {
        const int index = from[x];
        if (index >= colours.count) {
            badX = x;
            badValue = index;
            return false;
        }
        to[x] = colours.colour[index];
    }
    return true;
}

/// Puts one row read in the file's own order into blue, green, red, alpha.
void Reorder(RowForm form, uchar* row, int width) {
    if (form == RowForm::Rgba) {
        for (int x = 0; x < width; ++x)
            std::swap(row[4 * x], row[4 * x + 2]);
        return;
    }
    // Sixteen pixels at a time: their 48 source bytes are taken before their 64 are written,
    // and the next sixteen's source still lies beyond what was written.
    const uchar* from = row + width;
    for (int x = 0; x < width; x += 16) {
        const int n = std::min(16, width - x);
        uchar rgb[48] = {};
        std::memcpy(rgb, from + 3 * x, static_cast<std::size_t>(3 * n));
        std::uint32_t bgrx[16];
        for (int i = 0; i < 16; ++i)
            bgrx[i] = 0xFF000000u | std::uint32_t{rgb[3 * i]} << 16 |
                      std::uint32_t{rgb[3 * i + 1]} << 8 | rgb[3 * i + 2];
        std::memcpy(row + 4 * static_cast<std::size_t>(x), bgrx, static_cast<std::size_t>(4 * n));
    }
}

/// Reorders bands as the library finishes them, until none is left or the library stopped at
/// a refusal. A palette index past the palette's end is noted in `relay`, the first row's that
/// holds one.
void ReorderBands(RowRelay& relay, RowForm form, const PaletteColours& colours, uchar* bits,
                  std::size_t stride, int width, int height) {
    const int bands = (height + kBandRows - 1) / kBandRows;
    for (int band = relay.nextBand.fetch_add(1); band < bands; band = relay.nextBand.fetch_add(1)) {
        const int first = band * kBandRows;
        const int end = std::min(height, first + kBandRows);
        {
            std::unique_lock<std::mutex> lock(relay.mutex);
            relay.moved.wait(lock, [&] { return relay.decoded >= end || relay.over; });
            if (relay.decoded < end)
                return;
        }
        for (int y = first; y < end; ++y) {
            uchar* const row = bits + static_cast<std::size_t>(y) * stride;
            if (form != RowForm::Palette) {
                Reorder(form, row, width);
                continue;
            }
            int x = 0;
            int value = 0;
            if (!LookUp(colours, row, width, x, value)) {
                const std::lock_guard<std::mutex> lock(relay.mutex);
                if (!relay.badIndex || y < relay.badY) {
                    relay.badX = x;
                    relay.badY = y;
                    relay.badValue = value;
                }
                relay.badIndex = true;
                break;
            }
        }
    }
}

std::uint32_t BigEndian(const unsigned char* p) {
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
           std::uint32_t{p[3]};
}

/// Whether the library passes over the block `type` of `length` bytes after the pixel data
/// with no more than a note: an ancillary block of a well-formed name, within the memory a side
/// block may take, other than the transparency block (whose faults refuse the file).
bool PassedOverAfterPixels(const unsigned char* type, std::uint32_t length) {
    const auto letter = [](unsigned char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    };
    return letter(type[0]) && letter(type[1]) && letter(type[2]) && letter(type[3]) &&
           (type[0] & 0x20) != 0 && std::memcmp(type, "tRNS", 4) != 0 && length <= kMaxPngSideBlock;
}

/// Inflating is the one part of decoding that runs on a single thread, and zlib inside libpng
/// takes about twice as long as libdeflate over a photo's rows. So the pixel data of an 8-bit
/// RGB file, whose blocks' checksums were checked and whose header the library has read, is
/// inflated by libdeflate in one call into the end of the picture's own memory: the rows
/// written in front of it (four bytes a pixel at most) never reach what is still to be read
/// (three bytes a pixel and a filter byte). The IDAT blocks' bodies are moved together inside
/// the file's bytes for it. False, with the bytes as they were, for anything but a stream that
/// gives exactly the picture's rows out of exactly its IDAT blocks, with its checksum right,
/// followed by nothing the library would say a word against: the library then reads the file
/// itself, and refuses it in its own words where it is damaged.
bool Inflated(Trap& trap, uchar* bits, std::size_t pictureBytes, int width, int height) noexcept {
    try {
        // The library has just read the first IDAT block's length and type.
        if (trap.movable == nullptr || trap.at < 8 || trap.at > trap.size)
            return false;
        unsigned char* const data = trap.movable;
        const std::size_t first = trap.at - 8;
        std::size_t end = first;
        std::size_t streamBytes = 0;
        while (trap.size - end >= 12 && std::memcmp(data + end + 4, "IDAT", 4) == 0) {
            const std::uint32_t length = BigEndian(data + end);
            if (length > trap.size - end - 12)
                return false;
            streamBytes += length;
            end += 12 + std::size_t{length};
        }
        for (std::size_t at = end;;) {
            if (trap.size - at < 12)
                return false;
            const std::uint32_t length = BigEndian(data + at);
            if (std::memcmp(data + at + 4, "IEND", 4) == 0) {
                if (length != 0)
                    return false;
                break;
            }
            if (length > trap.size - at - 12 || !PassedOverAfterPixels(data + at + 4, length))
                return false;
            at += 12 + std::size_t{length};
        }
        const std::size_t rowBytes =
            (std::size_t{static_cast<unsigned>(width)} * 3 + 1) * static_cast<unsigned>(height);
        if (streamBytes == 0 || rowBytes > pictureBytes)
            return false;
        const std::unique_ptr<libdeflate_decompressor, decltype(&libdeflate_free_decompressor)>
            inflater(libdeflate_alloc_decompressor(), &libdeflate_free_decompressor);
        if (!inflater)
            return false;

        // Each body after the first is moved up against the one before it, over the 12 bytes
        // between them (a checksum, a length and a type), which are kept aside to be put back.
        std::vector<std::size_t> bodies;
        std::string between;
        unsigned char* const stream = data + first + 8;
        std::size_t moved = BigEndian(data + first);
        for (std::size_t at = first + 12 + moved; at < end;) {
            const std::uint32_t length = BigEndian(data + at);
            bodies.push_back(at + 8);
            between.append(reinterpret_cast<const char*>(data + at - 4), 12);
            std::memmove(stream + moved, data + at + 8, length);
            moved += length;
            at += 12 + std::size_t{length};
        }
        unsigned char* const rows = bits + (pictureBytes - rowBytes);
        std::size_t in = 0;
        std::size_t out = 0;
        if (libdeflate_zlib_decompress_ex(inflater.get(), stream, streamBytes, rows, rowBytes, &in,
                                          &out) == LIBDEFLATE_SUCCESS &&
            in == streamBytes && out == rowBytes)
            return true;
        // Put back as they were, the last body first: each goes back to the right, over where
        // the ones after it lay while moved together; then the bytes between them.
        for (std::size_t k = bodies.size(); k-- > 0;) {
            const std::uint32_t length =
                BigEndian(reinterpret_cast<const unsigned char*>(between.data()) + 12 * k + 4);
            moved -= length;
            std::memmove(data + bodies[k], stream + moved, length);
        }
        for (std::size_t k = 0; k < bodies.size(); ++k)
            std::memcpy(data + bodies[k] - 12, between.data() + 12 * k, 12);
        return false;
    } catch (...) {
        return false;
    }
}

/// Reverses the filters of the rows `Inflated` left at the end of the picture, each row's
/// bytes put where the library puts a row read in the file's own order (at the end of its
/// picture row), and hands them on in bands as `ReadRows` does. False, with the library's own
/// words in `trap`, for a row whose filter is unknown.
bool UnfilterRows(Trap& trap, uchar* bits, std::size_t stride, std::size_t pictureBytes, int width,
                  int height, RowRelay& relay) {
    const std::size_t n = static_cast<std::size_t>(width) * 3;
    const unsigned char* raw = bits + (pictureBytes - (n + 1) * static_cast<std::size_t>(height));
    // The row above as reversed, kept aside: its place in the picture is put in order by
    // another thread meanwhile. Zeros above the first row.
    std::vector<unsigned char> prior(n, 0);
    const unsigned char* const up = prior.data();
    const std::size_t lead = std::min<std::size_t>(3, n);
    for (int y = 0; y < height; ++y, raw += n + 1) {
        if (y % kBandRows == 0 && StopBetweenBands()) {
            trap.stopped = true;
            return false;
        }
        const unsigned char* in = raw + 1;
        // Written at or before where it is read: a byte is read before anything lands on it.
        unsigned char* out =
            bits + static_cast<std::size_t>(y) * stride + static_cast<std::size_t>(width);
        switch (raw[0]) {
            case 0:
                std::memmove(out, in, n);
                break;
            case 1:
                for (std::size_t i = 0; i < lead; ++i)
                    out[i] = in[i];
                for (std::size_t i = lead; i < n; ++i)
                    out[i] = static_cast<unsigned char>(in[i] + out[i - 3]);
                break;
            case 2:
                for (std::size_t i = 0; i < n; ++i)
                    out[i] = static_cast<unsigned char>(in[i] + up[i]);
                break;
            case 3:
                for (std::size_t i = 0; i < lead; ++i)
                    out[i] = static_cast<unsigned char>(in[i] + (up[i] >> 1));
                for (std::size_t i = lead; i < n; ++i)
                    out[i] = static_cast<unsigned char>(in[i] + ((out[i - 3] + up[i]) >> 1));
                break;
            case 4:
                for (std::size_t i = 0; i < lead; ++i)
                    out[i] = static_cast<unsigned char>(in[i] + up[i]);
                for (std::size_t i = lead; i < n; ++i)
                    out[i] = static_cast<unsigned char>(
                        in[i] + PaethPredictor(out[i - 3], up[i], up[i - 3]));
                break;
            default:
                trap.error = true;
                Note(trap, "bad adaptive filter value");
                return false;
        }
        std::memcpy(prior.data(), out, n);
        if ((y + 1) % kBandRows == 0 || y + 1 == height)
            Publish(relay, y + 1, false);
    }
    return true;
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
    RowRelay relay;
    if (form == RowForm::Library)
        return ReadRows(png, form, passes, bits, stride, width, height, relay);
    const auto pictureBytes = static_cast<std::size_t>(image.sizeInBytes());
    const bool inflated = form == RowForm::Rgb && checksums == PngChecksums::Checked &&
                          Inflated(trap, bits, pictureBytes, width, height);
    // Thread 0 inflates, then reorders what is left; the other reorders from the start and
    // keeps up with it easily. A single thread does the one after the other.
    const int threads = std::min(WorkerCount(), 2);
    bool read = false;
    ParallelFor(
        threads,
        [&](int t) {
            if (t == 0) {
                read = inflated
                           ? UnfilterRows(trap, bits, stride, pictureBytes, width, height, relay)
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
