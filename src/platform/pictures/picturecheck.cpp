#include "platform/pictures/picturecheck.h"

#include <libdeflate.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>

namespace platform {

namespace {

using Fault = PictureCheck::Fault;

std::uint32_t Big32(const unsigned char* p) {
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
           std::uint32_t{p[3]};
}

std::uint32_t Big16(const unsigned char* p) {
    return (std::uint32_t{p[0]} << 8) | std::uint32_t{p[1]};
}

std::uint32_t Little16(const unsigned char* p) {
    return std::uint32_t{p[0]} | (std::uint32_t{p[1]} << 8);
}

std::uint32_t Little32(const unsigned char* p) {
    return Little16(p) | (Little16(p + 2) << 16);
}

PictureCheck Found(PictureCheck check, Fault fault, std::string reason) {
    check.fault = fault;
    check.reason = std::move(reason);
    return check;
}

std::string Bytes(std::uintmax_t n) {
    return std::to_string(n) + (n == 1 ? " byte" : " bytes");
}

std::string Size(std::int64_t width, std::int64_t height) {
    return std::to_string(width) + " x " + std::to_string(height) + " pixels";
}

// ----- PNG -----

constexpr unsigned char kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};

bool IsType(const unsigned char* p, const char* type) {
    return std::memcmp(p, type, 4) == 0;
}

std::string TypeName(const unsigned char* p) {
    return "\"" + std::string(reinterpret_cast<const char*>(p), 4) + "\"";
}

bool IsLetter(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool PngDepthFits(int colour, int depth) {
    switch (colour) {
        case 0:
            return depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16;
        case 3:
            return depth == 1 || depth == 2 || depth == 4 || depth == 8;
        case 2:
        case 4:
        case 6:
            return depth == 8 || depth == 16;
        default:
            return false;
    }
}

PictureCheck CheckPng(std::string_view bytes, std::uintmax_t fileSize) {
    PictureCheck check;
    check.kind = PictureKind::PNG;
    const auto* d = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t seen = bytes.size();
    if (fileSize < 33)
        return Found(check, Fault::CutShort, "it ends inside its header");
    if (seen < 33)
        return check;
    if (Big32(d + 8) != 13 || !IsType(d + 12, "IHDR"))
        return Found(check, Fault::Damaged, "its first block is not a header");
    if (libdeflate_crc32(0, d + 12, 17) != Big32(d + 29))
        return Found(check, Fault::Damaged, "the checksum of its header is wrong");
    const std::uint32_t width = Big32(d + 16);
    const std::uint32_t height = Big32(d + 20);
    if (width == 0 || height == 0 || width > 0x7fffffffu || height > 0x7fffffffu)
        return Found(check, Fault::Damaged, "its header gives a size of " + Size(width, height));
    const int depth = d[24];
    const int colour = d[25];
    if (!PngDepthFits(colour, depth) || d[26] != 0 || d[27] != 0 || d[28] > 1)
        return Found(check, Fault::Damaged, "its header describes no kind of PNG picture");
    check.width = width;
    check.height = height;

    bool palette = false;
    bool inData = false;
    bool afterData = false;
    for (std::uintmax_t at = 33;;) {
        if (at + 8 > fileSize)
            return Found(check, Fault::CutShort,
                         at >= fileSize ? "it ends before its end block"
                                        : "it ends inside the header of a block");
        if (at + 8 > seen)
            return check;
        const unsigned char* type = d + at + 4;
        const std::uint32_t length = Big32(d + at);
        if (length > 0x7fffffffu)
            return Found(check, Fault::Damaged,
                         "a block claims " + Bytes(length) + ", more than any block may hold");
        if (!std::all_of(type, type + 4, IsLetter))
            return Found(check, Fault::Damaged,
                         "a block at byte " + std::to_string(at) + " has no valid name");
        if (at + 12 + length > fileSize)
            return Found(check, Fault::CutShort,
                         "its " + TypeName(type) + " block of " + Bytes(length) +
                             " runs past the end of the file");
        if (at + 12 + length > seen)
            return check;
        const unsigned char* body = d + at + 8;
        const bool critical = (type[0] & 0x20) == 0;
        // A reader passes over an ancillary block whose checksum is wrong.
        const bool intact = libdeflate_crc32(0, type, length + 4) == Big32(body + length);
        if (critical && !intact)
            return Found(check, Fault::Damaged,
                         "the checksum of its " + TypeName(type) + " block is wrong");
        if (IsType(type, "IDAT")) {
            if (colour == 3 && !palette)
                return Found(check, Fault::Damaged, "its pixel data comes before its palette");
            // Pixel data after other blocks that followed it is ignored by readers.
            if (!afterData)
                inData = true;
        } else {
            afterData = inData;
            if (IsType(type, "IEND"))
                break;
            if (IsType(type, "IHDR"))
                return Found(check, Fault::Damaged, "it holds a second header");
            if (IsType(type, "PLTE")) {
                if (colour == 3) {
                    if (palette || inData)
                        return Found(check, Fault::Damaged, "its palette is out of place");
                    if (length == 0 || length % 3 != 0 || length > 768)
                        return Found(
                            check, Fault::Damaged,
                            "its palette of " + Bytes(length) + " is no list of 1 to 256 colours");
                    palette = true;
                }
            } else if (critical) {
                return Found(check, Fault::Damaged,
                             "it holds a " + TypeName(type) + " block that no PNG reader knows");
            } else if (length > kMaxPngSideBlock) {
                return Found(check, Fault::Damaged,
                             "its " + TypeName(type) + " block of " + Bytes(length) +
                                 " is larger than the " + std::to_string(kMaxPngSideBlock) +
                                 " bytes a block beside the pixels may take");
            }
        }
        at += 12 + std::uintmax_t{length};
    }
    if (!inData)
        return Found(check, Fault::Damaged, "it holds no pixel data");
    return check;
}

// ----- JPEG -----

bool IsFrameMarker(unsigned marker) {
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

/// What a JPEG's frame header and scans tell of the least data that can fill the frame.
struct JpegFrame {
    unsigned marker = 0;
    std::int64_t width = 0;
    std::int64_t height = 0;
    int components = 0;
    int h[4] = {};  // sampling factors, 1 to 4 in a valid file
    int v[4] = {};
};

JpegFrame ReadFrame(unsigned marker, const unsigned char* body, std::uint32_t length) {
    JpegFrame frame;
    frame.marker = marker;
    frame.height = Big16(body + 1);
    frame.width = Big16(body + 3);
    const int declared = length >= 8 ? body[5] : 0;
    frame.components = std::min({declared, 4, static_cast<int>((length - 8) / 3)});
    for (int c = 0; c < frame.components; ++c) {
        frame.h[c] = std::clamp(body[7 + 3 * c] >> 4, 1, 4);
        frame.v[c] = std::clamp(body[7 + 3 * c] & 15, 1, 4);
    }
    return frame;
}

/// The fewest bytes of entropy-coded data that can fill `frame`: 0 when no bound is known.
///
/// Every 8 x 8 block of every component has its DC coefficient coded in some scan, and a
/// Huffman code takes at least one bit, even for a difference of 0 (the code of category 0
/// alone). A sequential scan also ends each block's AC coefficients with the end-of-block
/// code, another bit at least (a block that codes all 63 takes far more): 2 bits a block. A
/// progressive file's first DC scan codes one symbol for each block (DC has no runs); its AC
/// scans may cover any number of blocks with one end-of-band run, so only that one bit a block
/// counts. Blocks are counted without the padding an interleaved scan adds, and the data's
/// bytes with their restart markers, stuffed zeros and fill bits: both err on the side of the
/// file. A flat picture coded with the shortest codes meets the bound and passes. Arithmetic
/// coding may take less than a bit a block, and the other processes are not decoded: no
/// bound for them.
std::uint64_t LeastJpegDataBytes(const JpegFrame& frame, std::uint64_t& blocks) {
    blocks = 0;
    int bitsPerBlock = 0;
    if (frame.marker == 0xC0 || frame.marker == 0xC1)
        bitsPerBlock = 2;
    else if (frame.marker == 0xC2)
        bitsPerBlock = 1;
    if (bitsPerBlock == 0 || frame.components == 0)
        return 0;
    int hMax = 1;
    int vMax = 1;
    for (int c = 0; c < frame.components; ++c) {
        hMax = std::max(hMax, frame.h[c]);
        vMax = std::max(vMax, frame.v[c]);
    }
    const auto up = [](std::int64_t n, std::int64_t d) { return (n + d - 1) / d; };
    for (int c = 0; c < frame.components; ++c) {
        const std::int64_t across = up(up(frame.width * frame.h[c], hMax), 8);
        const std::int64_t down = up(up(frame.height * frame.v[c], vMax), 8);
        blocks += static_cast<std::uint64_t>(across * down);
    }
    return (blocks * static_cast<std::uint64_t>(bitsPerBlock) + 7) / 8;
}

/// The refusal of a file whose scans hold fewer bytes than its frame needs, if it is one.
bool JpegDataTooSmall(PictureCheck& check, const JpegFrame& frame, std::uintmax_t dataBytes) {
    std::uint64_t blocks = 0;
    const std::uint64_t least = LeastJpegDataBytes(frame, blocks);
    if (dataBytes >= least)
        return false;
    check.fault = Fault::Damaged;
    check.reason = "its " + Bytes(dataBytes) + " of pixel data cannot fill its " +
                   Size(frame.width, frame.height) + ", whose " + std::to_string(blocks) +
                   " blocks need at least " + Bytes(least);
    return true;
}

PictureCheck CheckJpeg(std::string_view bytes, std::uintmax_t fileSize) {
    PictureCheck check;
    check.kind = PictureKind::JPEG;
    const auto* d = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t seen = bytes.size();
    JpegFrame frame;
    int scans = 0;
    bool inScan = false;
    std::uintmax_t scanStart = 0;
    std::uintmax_t dataBytes = 0;  // the entropy-coded bytes of every scan so far
    for (std::uintmax_t at = 2;;) {
        // The next marker: an 0xFF (after any fill bytes) followed by a byte that is neither
        // 0xFF nor 0 (0xFF 0 stands for 0xFF inside the pixel data), past a restart marker.
        // Stray bytes between blocks are passed over here; the decoder refuses them.
        unsigned marker = 0;
        std::uintmax_t markerAt = 0;
        while (marker == 0) {
            if (at >= seen) {
                if (seen < fileSize)
                    return check;
                if (inScan)
                    dataBytes += seen - scanStart;
                if (JpegDataTooSmall(check, frame, dataBytes))
                    return check;
                check.endsInPixelData = inScan;
                return Found(check, Fault::CutShort,
                             frame.marker == 0 ? "it ends before its frame header"
                             : scans == 0      ? "it ends before its pixel data"
                                               : "it ends before its end marker");
            }
            const void* ff = std::memchr(d + at, 0xFF, seen - at);
            if (ff == nullptr) {
                at = seen;
                continue;
            }
            markerAt = static_cast<std::uintmax_t>(static_cast<const unsigned char*>(ff) - d);
            at = markerAt + 1;
            while (at < seen && d[at] == 0xFF)
                ++at;
            if (at >= seen)
                continue;
            const unsigned m = d[at++];
            if (m == 0 || (m >= 0xD0 && m <= 0xD7) || m == 0x01)
                continue;
            marker = m;
        }
        if (inScan)
            dataBytes += markerAt - scanStart;
        inScan = false;
        if (marker == 0xD9) {
            if (scans == 0)
                return Found(check, Fault::Damaged, "it ends before its pixel data");
            JpegDataTooSmall(check, frame, dataBytes);
            return check;
        }
        if (marker == 0xD8)
            return Found(check, Fault::Damaged, "it starts a second picture inside the first");
        if (at + 2 > fileSize)
            return Found(check, Fault::CutShort, "it ends inside the header of a block");
        if (at + 2 > seen)
            return check;
        const std::uint32_t length = Big16(d + at);
        if (length < 2)
            return Found(check, Fault::Damaged,
                         "a block at byte " + std::to_string(at) + " claims " + Bytes(length));
        if (at + length > fileSize)
            return Found(check, Fault::CutShort,
                         "a block of " + Bytes(length) + " runs past the end of the file");
        if (at + length > seen)
            return check;
        if (IsFrameMarker(marker)) {
            if (frame.marker != 0)
                return Found(check, Fault::Damaged, "it holds a second frame header");
            if (length < 8)
                return Found(check, Fault::Damaged, "its frame header is too short");
            frame = ReadFrame(marker, d + at + 2, length);
            check.height = frame.height;
            check.width = frame.width;
            if (check.width == 0 || check.height == 0)
                return Found(check, Fault::Damaged,
                             "its frame header gives a size of " + Size(check.width, check.height));
        } else if (marker == 0xDA) {
            if (frame.marker == 0)
                return Found(check, Fault::Damaged, "its pixel data comes before its frame header");
            // Counted whatever follows: a file need not end for its scans to cost.
            if (++scans > kMaxJpegScans)
                return Found(check, Fault::Damaged,
                             "its pixel data comes in more than the " +
                                 std::to_string(kMaxJpegScans) + " scans a picture may take");
            inScan = true;
            scanStart = at + length;
        }
        at += length;
    }
}

// ----- BMP -----

/// Walks a BMP's run-length data (RLE8 with 8 bits a pixel, RLE4 with 4) from `start` to its
/// end code, without decoding it: every run and every move must stay inside its row and the
/// picture, and the data must reach the end code. The data codes the bottom row first and
/// moves up; its faults name rows as the picture shows them, counted from the top. Readers fill
/// what they can of a file that breaks these, a picture no two of them show alike.
PictureCheck WalkRunLengths(PictureCheck check, const unsigned char* d, std::uintmax_t size,
                            std::uintmax_t start, std::uint32_t bits) {
    const std::int64_t width = check.width;
    const std::int64_t height = check.height;
    // `y` counts the rows coded so far: row height - y from the top.
    const auto at = [height](std::int64_t x, std::int64_t y) {
        if (y >= height)
            return std::string("above its top row");
        return "pixel " + std::to_string(x + 1) + " of row " + std::to_string(height - y) +
               " from the top";
    };
    const auto endsEarly = [&] {
        return Found(check, Fault::CutShort, "its run-length data ends before its end code");
    };
    const auto aboveTheTop = [&] {
        return Found(check, Fault::Damaged,
                     "its run-length data goes on above the top of its " + std::to_string(height) +
                         (height == 1 ? " row" : " rows"));
    };
    const auto past = [&](std::int64_t x, std::int64_t y, std::int64_t n) {
        if (y >= height)
            return aboveTheTop();
        return Found(check, Fault::Damaged,
                     "a run of " + std::to_string(n) + " pixels from " + at(x, y) +
                         " runs past the end of its row of " + std::to_string(width) + " pixels");
    };
    std::int64_t x = 0;
    std::int64_t y = 0;
    for (std::uintmax_t i = start;;) {
        if (size - i < 2)
            return endsEarly();
        const std::int64_t n = d[i];
        const unsigned code = d[i + 1];
        i += 2;
        if (n > 0) {
            // A run of n pixels of one value (RLE4: two alternating values).
            if (y >= height || x + n > width)
                return past(x, y, n);
            x += n;
            continue;
        }
        if (code == 0) {  // end of the row
            x = 0;
            if (++y > height)
                return aboveTheTop();
            continue;
        }
        if (code == 1)  // end of the picture
            return check;
        if (code == 2) {  // a move right and up
            if (size - i < 2)
                return endsEarly();
            const std::int64_t dx = d[i];
            const std::int64_t dy = d[i + 1];
            i += 2;
            const std::int64_t toX = x + dx;
            const std::int64_t toY = y + dy;
            // The move may end at a row's end, or at the start of the row past the last.
            if (toX > width || toY > height || (toY == height && toX > 0))
                return Found(check, Fault::Damaged,
                             "a move of " + std::to_string(dx) + " pixels across and " +
                                 std::to_string(dy) + " rows up from " + at(x, y) + " leaves its " +
                                 Size(width, height));
            x = toX;
            y = toY;
            continue;
        }
        // `code` pixels as they stand, padded to a whole number of 16-bit words.
        const std::uintmax_t bytes = bits == 8 ? code : (code + 1) / 2;
        if (size - i < (bytes + 1) / 2 * 2)
            return endsEarly();
        if (y >= height || x + code > width)
            return past(x, y, code);
        x += code;
        i += (bytes + 1) / 2 * 2;
    }
}

/// What a BMP's header gives, read by its kind.
struct BmpHeader {
    std::uint32_t size = 0;        ///< 12, 40, 64, 108 or 124 bytes
    bool core = false;             ///< 12 bytes: 16-bit sizes, no compression or colour count
    bool masksInside = false;      ///< the colour masks stand inside it (Windows' 4th and 5th)
    std::uint32_t entryBytes = 4;  ///< the bytes of a colour table's entry
    std::uint32_t bits = 0;
    std::uint32_t compression = 0;
    std::uint32_t coloursUsed = 0;
    bool topDown = false;
    /// The byte after it, past the 14 of the file header.
    std::uintmax_t End() const { return 14 + std::uintmax_t{size}; }
};

/// A step of a BMP's check: the check's answer when the step settles it (a fault, or the end
/// of the bytes seen), nothing when the next step goes on.
using BmpStep = std::optional<PictureCheck>;

std::string Colours(std::uintmax_t n) {
    return std::to_string(n) + (n == 1 ? " colour" : " colours");
}

/// A colour mask as its 32 bits are usually written: "0x" and eight hexadecimal digits.
std::string MaskText(std::uint32_t v) {
    static const char kDigits[] = "0123456789ABCDEF";
    std::string out = "0x";
    for (int shift = 28; shift >= 0; shift -= 4)
        out += kDigits[(v >> shift) & 15];
    return out;
}

/// The header's kind and its fields: its size, its pixels' size and its colour planes.
BmpStep ReadBmpHeader(PictureCheck& check, std::string_view bytes, std::uintmax_t fileSize,
                      BmpHeader& header) {
    const auto* d = reinterpret_cast<const unsigned char*>(bytes.data());
    if (fileSize < 18)
        return Found(check, Fault::CutShort, "it ends inside its header");
    if (bytes.size() < 18)
        return check;
    // The header kinds Qt's reader takes field by field: the core header of OS/2 1.x and
    // Windows 2, the Windows info header, OS/2 2.x's of 64 bytes, and Windows' 4th and 5th. It
    // reads any other size as a core header, whose fields do not stand where such a header has
    // them: a picture read from places the header does not name.
    header.size = Little32(d + 14);
    switch (header.size) {
        case 12:
            header.core = true;
            header.entryBytes = 3;
            break;
        case 40:
        case 64:
            break;
        case 108:
        case 124:
            header.masksInside = true;
            break;
        case 52:
        case 56:
            return Found(check, Fault::Unsupported,
                         "its header is of Adobe's " + std::to_string(header.size) + "-byte kind");
        default:
            return Found(check, Fault::Damaged,
                         "its header of " + Bytes(header.size) + " is of no known kind");
    }
    if (header.End() > fileSize)
        return Found(check, Fault::CutShort, "it ends inside its header");
    if (header.End() > bytes.size())
        return check;
    std::int64_t width = 0;
    std::int64_t height = 0;
    std::uint32_t planes = 0;
    if (header.core) {
        width = Little16(d + 18);
        height = Little16(d + 20);
        planes = Little16(d + 22);
        header.bits = Little16(d + 24);
    } else {
        width = static_cast<std::int32_t>(Little32(d + 18));
        height = static_cast<std::int32_t>(Little32(d + 22));
        planes = Little16(d + 26);
        header.bits = Little16(d + 28);
        header.compression = Little32(d + 30);
        header.coloursUsed = Little32(d + 46);
    }
    // A negative height is a picture stored top row first.
    header.topDown = height < 0;
    if (height < 0)
        height = -height;
    if (width <= 0 || height <= 0 || height > std::numeric_limits<std::int32_t>::max())
        return Found(check, Fault::Damaged, "its header gives a size of " + Size(width, height));
    if (planes != 1)
        return Found(
            check, Fault::Damaged,
            "its header gives " + std::to_string(planes) + " colour planes, where a BMP has one");
    check.width = width;
    check.height = height;
    return std::nullopt;
}

/// A colour mask's fault: a channel is one run of bits inside the pixel's.
std::optional<std::string> BmpMaskFault(const char* channel, std::uint32_t mask,
                                        std::uint32_t bits) {
    if (mask == 0)
        return std::nullopt;
    const std::uint32_t run = mask >> std::countr_zero(mask);
    if ((run & (run + 1)) != 0)
        return std::string("its ") + channel + " mask " + MaskText(mask) +
               " is not one run of bits";
    if (bits == 16 && mask > 0xFFFF)
        return std::string("its ") + channel + " mask " + MaskText(mask) +
               " reaches past the 16 bits of its pixels";
    return std::nullopt;
}

/// How the pixels are coded: the bits a pixel, the compression, and the colour masks that cut
/// a pixel into channels. Sets the run-length and bit-field parts of the check; `maskBytes` is
/// what the masks take between the header and the colour table.
BmpStep CheckBmpCoding(PictureCheck& check, std::string_view bytes, std::uintmax_t fileSize,
                       const BmpHeader& header, std::uintmax_t& maskBytes) {
    const auto* d = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::uint32_t bits = header.bits;
    const std::uint32_t compression = header.compression;
    // OS/2 numbers its own methods from 3 on.
    if (header.size == 64 && compression >= 3)
        return Found(check, Fault::Unsupported, "its pixels are coded by one of OS/2's methods");
    // The header of a JPEG or PNG picture inside gives 0 bits a pixel, or what the picture has.
    if (compression == 4 || compression == 5)
        return Found(check, Fault::Unsupported,
                     std::string("its pixels are a ") + (compression == 4 ? "JPEG" : "PNG") +
                         " picture inside it");
    // 2 bits a pixel are Windows CE's, 64 the wide-gamut pixels of Windows' imaging: both well
    // formed, neither read here.
    if (bits == 2 || bits == 64)
        return Found(check, Fault::Unsupported,
                     "its pixels have " + std::to_string(bits) + " bits each");
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
        return Found(check, Fault::Damaged,
                     "its header gives " + std::to_string(bits) + " bits a pixel");
    switch (compression) {
        case 0:  // plain rows
            break;
        case 1:
        case 2: {
            const std::uint32_t runBits = compression == 1 ? 8 : 4;
            if (bits != runBits)
                return Found(check, Fault::Damaged,
                             "its run-length data is for " + std::to_string(runBits) +
                                 " bits a pixel, and its pixels have " + std::to_string(bits));
            // Run-length data codes the bottom row first and moves up: it has no other way.
            if (header.topDown)
                return Found(check, Fault::Damaged,
                             "its header has its rows stored top row first, which run-length "
                             "data cannot be");
            check.runLengths = true;
            return std::nullopt;
        }
        case 3:  // plain rows, colour masks
            if (bits != 16 && bits != 32)
                return Found(
                    check, Fault::Damaged,
                    "its colour masks are for 16 or 32 bits a pixel, and its pixels have " +
                        std::to_string(bits));
            maskBytes = header.masksInside ? 0 : 12;
            break;
        case 6:
            return Found(check, Fault::Unsupported, "its pixels have an alpha mask of their own");
        default:
            return Found(check, Fault::Damaged,
                         "its header gives compression " + std::to_string(compression) +
                             ", which no BMP has");
    }
    if (bits != 16 && compression != 3)
        return std::nullopt;
    // Plain 16-bit pixels hold 5 bits of red, green and blue; colour masks stand right after
    // a 40-byte header, or inside a larger one, which adds one for alpha.
    BmpBitFields& fields = check.bitFields;
    fields.bits = bits;
    fields.topDown = header.topDown;
    fields.masks = {0x7C00, 0x03E0, 0x001F, 0};
    if (compression != 3)
        return std::nullopt;
    const std::uintmax_t masksEnd = std::uintmax_t{54} + (header.masksInside ? 16 : 12);
    if (masksEnd > fileSize)
        return Found(check, Fault::CutShort, "it ends inside its colour masks");
    if (masksEnd > bytes.size()) {
        fields.bits = 0;
        return check;
    }
    static const char* const kChannels[4] = {"red", "green", "blue", "alpha"};
    for (std::size_t c = 0; c < 4; ++c) {
        fields.masks[c] = c < 3 || header.masksInside ? Little32(d + 54 + 4 * c) : 0;
        if (const auto fault = BmpMaskFault(kChannels[c], fields.masks[c], bits)) {
            fields.bits = 0;
            return Found(check, Fault::Damaged, *fault);
        }
    }
    return std::nullopt;
}

/// Where the pixels stand, after the header, its masks and its colour table, and whether the
/// file holds them: plain rows whole, run-length data to its end code.
PictureCheck CheckBmpLayout(PictureCheck check, std::string_view bytes, std::uintmax_t fileSize,
                            const BmpHeader& header, std::uintmax_t maskBytes) {
    const auto* d = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::uint32_t bits = header.bits;
    // Pictures of 1 to 8 bits a pixel name colours of their table, which holds as many as the
    // header says, or as many as the pixels can name when it says 0; its entries take 3 bytes
    // after a core header, 4 after the others. The table a picture of more bits may carry is
    // passed over by every reader, which go to the pixels' offset: it is not counted.
    std::uintmax_t colours = 0;
    if (bits <= 8) {
        colours = header.coloursUsed != 0 ? header.coloursUsed : std::uintmax_t{1} << bits;
        if (colours > 256)
            return Found(check, Fault::Damaged,
                         "its header gives a colour table of " + Colours(colours) +
                             ", more than the 256 a BMP may hold");
    }
    const std::uintmax_t tableStart = header.End() + maskBytes;
    const std::uintmax_t tableEnd = tableStart + colours * header.entryBytes;
    // The pixels stand where the file's header says (Qt's reader goes on after the table when
    // the offset lies before its end, ImageMagick goes to the offset): a header whose offset
    // falls inside its own header, masks or table contradicts itself, and no reading of it is
    // the one its writer meant, whatever the file's length. A table or masks that run past the
    // file's end leave the pixels past it too, which the rows' check below says. The file's
    // own size field is not weighed: many writers leave it wrong, and readers pass over it.
    const std::uint32_t offset = Little32(d + 10);
    if (offset < tableEnd) {
        const std::string inside = offset < header.End() ? ", inside its header"
                                   : offset < tableStart
                                       ? ", inside its colour masks"
                                       : ", inside its colour table of " + Colours(colours) +
                                             " from byte " + std::to_string(tableStart) +
                                             " to byte " + std::to_string(tableEnd);
        return Found(check, Fault::Damaged,
                     "its pixel data is said to start at byte " + std::to_string(offset) + inside);
    }
    check.bitFields.offset = offset;
    if (!check.runLengths) {
        // Plain rows have a size the header fixes, whichever way up they are stored.
        const std::uintmax_t rowBytes =
            (static_cast<std::uintmax_t>(check.width) * bits + 31) / 32 * 4;
        const auto rows = static_cast<std::uintmax_t>(check.height);
        const std::uintmax_t room = fileSize > offset ? fileSize - offset : 0;
        if (rowBytes > room / rows) {
            // Up to 2^34 bytes a row times 2^31 rows can exceed any count of bytes.
            const bool countable = rowBytes <= std::numeric_limits<std::uintmax_t>::max() / rows;
            return Found(check, Fault::CutShort,
                         "its " + Size(check.width, check.height) + " need " +
                             (countable ? Bytes(rowBytes * rows) : "more bytes than a file holds") +
                             " from byte " + std::to_string(offset) +
                             ", and the file ends at byte " + std::to_string(fileSize));
        }
        return check;
    }
    // Run-length data ends where its end code stands.
    if (offset >= fileSize)
        return Found(check, Fault::CutShort,
                     "its pixel data is said to start at byte " + std::to_string(offset) +
                         ", and the file ends at byte " + std::to_string(fileSize));
    // The data is walked once the whole file is at hand.
    if (bytes.size() == fileSize)
        return WalkRunLengths(check, d, fileSize, offset, bits);
    return check;
}

PictureCheck CheckBmp(std::string_view bytes, std::uintmax_t fileSize) {
    PictureCheck check;
    check.kind = PictureKind::BMP;
    BmpHeader header;
    if (auto settled = ReadBmpHeader(check, bytes, fileSize, header))
        return std::move(*settled);
    std::uintmax_t maskBytes = 0;
    if (auto settled = CheckBmpCoding(check, bytes, fileSize, header, maskBytes))
        return std::move(*settled);
    PictureCheck laid = CheckBmpLayout(check, bytes, fileSize, header, maskBytes);
    // Bit fields are for a decoder: only a file that passed carries them.
    if (laid.fault != Fault::None)
        laid.bitFields = {};
    return laid;
}

}  // namespace

PictureCheck CheckPictureBytes(std::string_view bytes, std::uintmax_t fileSize) noexcept {
    try {
        const auto* d = reinterpret_cast<const unsigned char*>(bytes.data());
        const std::size_t n = bytes.size();
        if (fileSize == 0)
            return Found({}, Fault::NotAPicture, "it is empty");
        if (n >= 2 && d[0] == 'B' && d[1] == 'M')
            return CheckBmp(bytes, fileSize);
        if (n >= 2 && d[0] == 0xFF && d[1] == 0xD8)
            return CheckJpeg(bytes, fileSize);
        if (n >= 1 && d[0] == kPngSignature[0]) {
            const std::size_t sure = std::min<std::size_t>(n, 8);
            if (std::memcmp(d, kPngSignature, sure) == 0) {
                if (fileSize < 8) {
                    PictureCheck check;
                    check.kind = PictureKind::PNG;
                    return Found(check, Fault::CutShort, "it ends inside its signature");
                }
                if (sure == 8)
                    return CheckPng(bytes, fileSize);
            }
        }
        return Found({}, Fault::NotAPicture, "it is not a BMP, PNG or JPEG file");
    } catch (...) {
        return Found({}, Fault::Damaged, "there was not enough memory to check it");
    }
}

std::uintmax_t MaxPictureFileBytes(std::int64_t width, std::int64_t height) noexcept {
    // Eight bytes a pixel is a 16-bit PNG with alpha stored uncompressed; the rest is room for
    // the rows' filter bytes, block headers and metadata.
    constexpr std::uintmax_t kRoom = std::uintmax_t{16} << 20;
    if (width <= 0 || height <= 0)
        return kRoom;
    const auto w = static_cast<std::uintmax_t>(width);
    const auto h = static_cast<std::uintmax_t>(height);
    const std::uintmax_t most = std::numeric_limits<std::uintmax_t>::max();
    if (w > (most - kRoom) / 8 / h)
        return most;
    return w * h * 8 + kRoom;
}

std::string PictureFaultText(const std::string& name, const PictureCheck& check) {
    switch (check.fault) {
        case Fault::None:
            return {};
        case Fault::NotAPicture:
            return name + " holds no readable picture: " + check.reason + ".";
        case Fault::CutShort:
            return name + " is cut short: " + check.reason + ".";
        case Fault::Unsupported:
            return name + " is of a kind this tool does not read: " + check.reason + ".";
        case Fault::Damaged:
            break;
    }
    return name + " is damaged: " + check.reason + ".";
}

std::string PaletteIndexReason(int x, int y, int index, int count) {
    return "its pixel " + std::to_string(x + 1) + " of row " + std::to_string(y + 1) +
           " from the top names colour " + std::to_string(index) +
           ", past the end of its palette of " + std::to_string(count) +
           (count == 1 ? " colour" : " colours");
}

}  // namespace platform
