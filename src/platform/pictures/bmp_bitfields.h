#pragma once

#include "platform/pictures/picturecheck.h"

#include <QImage>

#include <cstdint>
#include <string_view>

namespace platform {

/// The 8-bit level of the value `v` of a channel of `bits` bits (1 to 32): v * 255 / (2^n - 1)
/// to the nearest level, so that a channel's top value is 255 at any width and 0 stays 0
/// (halves never occur: 2^n - 1 is odd). A shift alone tops out below 255 (31 of 5 bits at
/// 248), and so does keeping a wide channel's top 8 or 16 bits (1023 of 10 bits is 65472 of
/// 16, which ImageMagick writes as 254): a skin's key colours, full white or magenta, would no
/// longer be themselves.
std::uint8_t BmpChannelLevel(std::uint32_t v, int bits) noexcept;

/// Decodes the pixels of a BMP whose check passed with bit fields (`check.bitFields`), from
/// `bytes`, the whole file it checked: each channel is cut out by its mask and brought to 8 bits
/// (BmpChannelLevel), whatever its width up to 32 bits; Qt's reader shows a channel of more
/// than 8 bits black. The picture is RGB32, or ARGB32 when an alpha mask is given. A null
/// picture when its memory cannot be had. Runs in bands of rows (ForEachBand): throws
/// ThreadEndException at the job's stop.
QImage DecodeBmpBitFields(std::string_view bytes, const PictureCheck& check);

}  // namespace platform
