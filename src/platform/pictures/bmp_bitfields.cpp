/*
 * Decodes a BMP's bit-field pixels into a QImage. Each of the four masks becomes a Channel that
 * finds its shift and width and, up to 16 bits, fills a table of 8-bit levels from
 * BmpChannelLevel. The stored rows are then read in bands through ForEachBand, bottom-up storage
 * mapped to picture rows, each pixel's channels packed with qRgba. The Channels are built before
 * the bands run and only read inside them.
 */
#include "platform/pictures/bmp_bitfields.h"

#include "platform/job/parallel.h"
#include "platform/pictures/banded.h"
#include "platform/pictures/format_check.h"

#include <array>
#include <bit>
#include <cassert>
#include <cstdint>
#include <vector>

namespace platform {

namespace {

using formatcheck::Little16;

/// One channel of a pixel: where its mask takes it from, and its levels. Channels of up to 16
/// bits look their level up (at most 64 KiB); wider ones, rare, work it out.
class Channel {
public:
    Channel() = default;
    explicit Channel(std::uint32_t mask)
        : m_mask(mask)
        , m_shift(mask == 0 ? 0 : std::countr_zero(mask))
        , m_bits(std::popcount(mask)) {
        if (m_bits == 0 || m_bits > 16)
            return;
        // One level per value: 2^bits entries, 65536 bytes at 16 bits.
        m_levels.resize(std::size_t{1} << m_bits);
        for (std::size_t v = 0; v < m_levels.size(); ++v)
            m_levels[v] = BmpChannelLevel(static_cast<std::uint32_t>(v), m_bits);
    }

    int Level(std::uint32_t pixel) const {
        if (m_bits == 0)
            return 0;
        const std::uint32_t v = (pixel & m_mask) >> m_shift;
        // A contiguous mask leaves v below 2^m_bits, so it indexes the table.
        return m_bits <= 16 ? m_levels[v] : BmpChannelLevel(v, m_bits);
    }

private:
    std::uint32_t m_mask = 0;
    int m_shift = 0;
    int m_bits = 0;
    std::vector<std::uint8_t> m_levels;
};

}  // namespace

std::uint8_t BmpChannelLevel(std::uint32_t v, int bits) noexcept {
    const std::uint64_t top = (std::uint64_t{1} << bits) - 1;
    // Adding top before dividing by 2 × top rounds v × 255 / top to the nearest; 5 bits, v = 16:
    // (8160 + 31) / 62 = 132.
    return static_cast<std::uint8_t>((std::uint64_t{v} * 510 + top) / (2 * top));
}

QImage DecodeBmpBitFields(std::string_view bytes, const PictureCheck& check) {
    const BmpBitFields& fields = check.bitFields;
    const int width = static_cast<int>(check.width);
    const int height = static_cast<int>(check.height);
    const bool alpha = fields.masks[3] != 0;
    QImage image(width, height, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (image.isNull())
        return image;
    std::array<Channel, 4> channels;
    for (std::size_t c = 0; c < 4; ++c)
        channels[c] = Channel(fields.masks[c]);
    const std::size_t pixelBytes = fields.bits / 8;
    // Rows pad to whole 32-bit words: width 3 at 16 bits is 48 bits, 8 bytes, 2 of them padding.
    const std::size_t rowBytes = (static_cast<std::size_t>(width) * fields.bits + 31) / 32 * 4;
    // The check found every row inside the file.
    assert(fields.offset + rowBytes * static_cast<std::size_t>(height) <= bytes.size());
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data()) + fields.offset;
    uchar* const bits = image.bits();
    const qsizetype line = image.bytesPerLine();
    ForEachBand(
        height, BandRows(std::int64_t{width} * 4), std::int64_t{width} * height,
        [&](int first, int end) {
            for (int y = first; y < end; ++y) {
                // Stored bottom-up, picture row 0 reads stored row height - 1.
                const int stored = fields.topDown ? y : height - 1 - y;
                const unsigned char* p = data + static_cast<std::size_t>(stored) * rowBytes;
                auto* row = reinterpret_cast<QRgb*>(bits + static_cast<qsizetype>(y) * line);
                for (int x = 0; x < width; ++x, p += pixelBytes) {
                    // Pixels are 2 or 4 bytes; four are two little-endian halves, the high one
                    // shifted up.
                    const std::uint32_t v =
                        pixelBytes == 2 ? Little16(p) : Little16(p) | Little16(p + 2) << 16;
                    row[x] = qRgba(channels[0].Level(v), channels[1].Level(v), channels[2].Level(v),
                                   alpha ? channels[3].Level(v) : 255);
                }
            }
        });
    return image;
}

}  // namespace platform
