#pragma once

#include <QImage>

#include <optional>
#include <string>
#include <string_view>

namespace platform {

/// Why a picture that Qt's BMP reader decoded from a file with a palette (1, 4 or 8 bits a
/// pixel, run-length coded or not) is damaged: a pixel names a colour past the end of the
/// palette the file gives, which the reader would show black. Nothing when every pixel names
/// one of its colours, or the picture has no palette.
std::optional<std::string> BmpPaletteFault(const QImage& image);

/// Widens the channels of a picture that Qt's BMP reader decoded from `bytes`, a file whose
/// pixels hold channels of fewer than 8 bits (16 bits a pixel: 5-5-5 unless its colour masks
/// say 5-6-5 or another split) to the full range: an n-bit value v becomes v * 255 / (2^n - 1)
/// to the nearest level, so that 31 of 5 bits and 63 of 6 bits are 255. The reader shifts
/// them alone (v * 2^(8 - n)), which leaves full white at (248, 252, 248). Channels of 8 bits
/// or more, and masks that are no one run of bits, are left as the reader gave them.
void WidenBmpChannels(QImage& image, std::string_view bytes);

}  // namespace platform
