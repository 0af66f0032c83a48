/*
 * Checks a PNG's bytes against its format before any decoder sees them: first the 33 bytes up to
 * the end of its header, then each block in turn until the end block. Only `bytes` is judged,
 * while `fileSize` tells whether a block running past them is cut short or merely not read yet. In
 * the second case the check returns without a fault, keeping the header's size once it is known.
 * Every refusal goes through Found with a fault kind and a reason in words.
 */
#include "platform/pictures/png_check.h"

#include "platform/pictures/format_check.h"

#include <libdeflate.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace platform {

namespace {

using namespace formatcheck;
using Fault = PictureCheck::Fault;

// Compares exactly four bytes, the length of a block name.
bool IsType(const unsigned char* p, const char* type) {
    return std::memcmp(p, type, 4) == 0;
}

std::string TypeName(const unsigned char* p) {
    return "\"" + std::string(reinterpret_cast<const char*>(p), 4) + "\"";
}

// Block names may hold only ASCII letters, because the case of the first letter carries meaning
// further down.
bool IsLetter(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// The bit depths allowed for each colour type: 0 grey, 2 RGB, 3 palette, 4 grey with alpha, 6
// RGBA. Any other colour type fits no depth.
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

}  // namespace

PictureCheck CheckPng(std::string_view bytes, std::uintmax_t fileSize) {
    PictureCheck check;
    check.kind = PictureKind::PNG;
    const auto* d = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t seen = bytes.size();
    // 33 bytes are the 8-byte signature, the header block's length and name (4 + 4), its 13 data
    // bytes and its 4-byte checksum.
    if (fileSize < 33)
        return Found(check, Fault::CutShort, "it ends inside its header");
    if (seen < 33)
        return check;
    if (Big32(d + 8) != 13 || !IsType(d + 12, "IHDR"))
        return Found(check, Fault::Damaged, "its first block is not a header");
    // The checksum covers the name and the data (4 + 13 = 17 bytes from offset 12) and is stored
    // right after them, at 29.
    if (libdeflate_crc32(0, d + 12, 17) != Big32(d + 29))
        return Found(check, Fault::Damaged, "the checksum of its header is wrong");
    const std::uint32_t width = Big32(d + 16);
    const std::uint32_t height = Big32(d + 20);
    if (width == 0 || height == 0 || width > 0x7fffffffu || height > 0x7fffffffu)
        return Found(check, Fault::Damaged, "its header gives a size of " + Size(width, height));
    const int depth = d[24];
    const int colour = d[25];
    // The bytes after depth and colour are compression and filter, which must be 0, and interlace,
    // which is 0 or 1.
    if (!PngDepthFits(colour, depth) || d[26] != 0 || d[27] != 0 || d[28] > 1)
        return Found(check, Fault::Damaged, "its header describes no kind of PNG picture");
    check.width = width;
    check.height = height;

    bool palette = false;
    bool inData = false;
    bool afterData = false;
    // Each block takes 12 + length bytes: length, name, data and checksum.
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
        // Example: a block at 33 with length 100 needs a file of at least 145 bytes. A length is
        // at most 0x7fffffff, so this uintmax_t sum cannot wrap.
        if (at + 12 + length > fileSize)
            return Found(check, Fault::CutShort,
                         "its " + TypeName(type) + " block of " + Bytes(length) +
                             " runs past the end of the file");
        if (at + 12 + length > seen)
            return check;
        const unsigned char* body = d + at + 8;
        // Bit 0x20 set (a lower-case first letter) marks an ancillary block.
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
            // A block following pixel data closes that data, so later IDAT blocks never set inData
            // again.
            afterData = inData;
            if (IsType(type, "IEND"))
                break;
            if (IsType(type, "IHDR"))
                return Found(check, Fault::Damaged, "it holds a second header");
            if (IsType(type, "PLTE")) {
                if (colour == 3) {
                    if (palette || inData)
                        return Found(check, Fault::Damaged, "its palette is out of place");
                    // 768 bytes are 256 colours of 3 bytes each.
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
    // Reaching the end block without any IDAT block.
    if (!inData)
        return Found(check, Fault::Damaged, "it holds no pixel data");
    return check;
}

}  // namespace platform
