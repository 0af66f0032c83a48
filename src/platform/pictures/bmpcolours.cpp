#include "platform/pictures/bmpcolours.h"

#include "platform/pictures/picturecheck.h"

#include <array>
#include <bit>
#include <cstdint>

namespace platform {

namespace {

std::uint32_t Little32(std::string_view bytes, std::size_t at) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data()) + at;
    return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 |
           std::uint32_t{p[3]} << 24;
}

/// The levels a channel of `mask` takes, as the reader's value of it: index c, the reader's
/// v * 2^(8 - n), gives v * 255 / (2^n - 1) to the nearest. Nothing for a channel of 8 bits or
/// more, none, or one that is no single run of bits.
std::optional<std::array<std::uint8_t, 256>> Widening(std::uint32_t mask) {
    if (mask == 0)
        return std::nullopt;
    const int bits = std::popcount(mask);
    if (bits >= 8 || (mask >> std::countr_zero(mask)) != (1u << bits) - 1)
        return std::nullopt;
    const int top = (1 << bits) - 1;
    std::array<std::uint8_t, 256> levels{};
    for (int c = 0; c < 256; ++c) {
        // The reader's level back to the channel's value; a level it never gives (the low
        // bits set) is taken as the value it starts.
        const int v = c >> (8 - bits);
        // Halves never occur: 255 * v / top is a whole number or lies 1 / top away from one.
        levels[static_cast<std::size_t>(c)] = static_cast<std::uint8_t>((v * 255 + top / 2) / top);
    }
    return levels;
}

}  // namespace

std::optional<std::string> BmpPaletteFault(const QImage& image) {
    const int count = image.colorCount();
    const int width = image.width();
    if (image.format() == QImage::Format_Indexed8) {
        if (count >= 256)
            return std::nullopt;
        for (int y = 0; y < image.height(); ++y) {
            const uchar* row = image.constScanLine(y);
            for (int x = 0; x < width; ++x) {
                if (row[x] >= count)
                    return PaletteIndexReason(x, y, row[x], count);
            }
        }
        return std::nullopt;
    }
    if (image.format() == QImage::Format_Mono || image.format() == QImage::Format_MonoLSB) {
        if (count >= 2)
            return std::nullopt;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < width; ++x) {
                const int index = image.pixelIndex(x, y);
                if (index >= count)
                    return PaletteIndexReason(x, y, index, count);
            }
        }
    }
    return std::nullopt;
}

void WidenBmpChannels(QImage& image, std::string_view bytes) {
    // The info header's size, bits a pixel and compression; its colour masks stand at byte 54,
    // inside a header of 52 bytes or more and right after one of 40.
    if (bytes.size() < 34 || image.isNull() || image.depth() != 32)
        return;
    const std::uint32_t headerSize = Little32(bytes, 14);
    if (headerSize < 40)
        return;
    const std::uint32_t bits = Little32(bytes, 28) & 0xFFFF;
    const std::uint32_t compression = Little32(bytes, 30);
    std::uint32_t masks[3] = {0x7C00, 0x03E0, 0x001F};  // 5-5-5, the plain 16-bit layout
    if (compression == 3 || compression == 6) {
        if (bytes.size() < 66)
            return;
        for (int i = 0; i < 3; ++i)
            masks[i] = Little32(bytes, 54 + 4 * static_cast<std::size_t>(i));
    } else if (compression != 0 || bits != 16) {
        return;
    }
    const auto red = Widening(masks[0]);
    const auto green = Widening(masks[1]);
    const auto blue = Widening(masks[2]);
    if (!red && !green && !blue)
        return;
    const auto level = [](const std::optional<std::array<std::uint8_t, 256>>& table, int c) {
        return table ? (*table)[static_cast<std::size_t>(c)] : c;
    };
    for (int y = 0; y < image.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = row[x];
            row[x] = qRgba(level(red, qRed(p)), level(green, qGreen(p)), level(blue, qBlue(p)),
                           qAlpha(p));
        }
    }
}

}  // namespace platform
