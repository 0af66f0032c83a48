/*
 * Sorts a picture file's bytes by their first bytes into BMP, JPEG or PNG and hands them to that
 * format's checker, turning empty or unknown input into a NotAPicture fault. It also bounds a
 * file's byte count from its header size and words a check's fault, or a palette index past its
 * end, as a refusal that follows the file's name.
 */
#include "platform/pictures/picturecheck.h"

#include "platform/pictures/bmp_check.h"
#include "platform/pictures/format_check.h"
#include "platform/pictures/jpeg_check.h"
#include "platform/pictures/png_check.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace platform {

namespace {

using namespace formatcheck;
using Fault = PictureCheck::Fault;

}  // namespace

PictureCheck CheckPictureBytes(std::string_view bytes, std::uintmax_t fileSize) noexcept {
    try {
        const auto* d = reinterpret_cast<const unsigned char*>(bytes.data());
        const std::size_t n = bytes.size();
        // An empty file is judged by its size, not by the bytes given.
        if (fileSize == 0)
            return Found({}, Fault::NotAPicture, "it is empty");
        if (n >= 2 && d[0] == 'B' && d[1] == 'M')
            return CheckBmp(bytes, fileSize);
        if (n >= 2 && d[0] == 0xFF && d[1] == 0xD8)
            return CheckJpeg(bytes, fileSize);
        // The PNG signature is compared over as many of its 8 bytes as were given; only a full
        // 8-byte match reaches CheckPng.
        if (n >= 1 && d[0] == kPngSignature[0]) {
            const std::size_t sure = std::min<std::size_t>(n, 8);
            if (std::memcmp(d, kPngSignature, sure) == 0) {
                // A file of fewer than 8 bytes that matches the signature so far ends inside it.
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
        // Any exception from a checker is reported as a memory shortage, so the noexcept promise
        // holds.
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
    // Dividing before multiplying keeps w × h × 8 + kRoom from overflowing; past that, the largest
    // value is given. E.g. 1000 × 1000 gives 8,000,000 + 16,777,216 = 24,777,216.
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

// E.g. x 0, y 2, index 5, count 1 gives "its pixel 1 of row 3 from the top names colour 5, past
// the end of its palette of 1 colour".
std::string PaletteIndexReason(int x, int y, int index, int count) {
    return "its pixel " + std::to_string(x + 1) + " of row " + std::to_string(y + 1) +
           " from the top names colour " + std::to_string(index) +
           ", past the end of its palette of " + std::to_string(count) +
           (count == 1 ? " colour" : " colours");
}

}  // namespace platform
