#include "platform/pictures/png_rows.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>

namespace platform {

namespace {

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

}  // namespace

void Publish(RowRelay& relay, int decoded, bool over) {
    {
        const std::lock_guard<std::mutex> lock(relay.mutex);
        relay.decoded = decoded;
        relay.over = relay.over || over;
    }
    relay.moved.notify_all();
}

void ReorderBands(RowRelay& relay, RowForm form, const PaletteColours& colours, uchar* bits,
                  std::size_t stride, int width, int height) {
    const int bandRows = relay.bandRows;
    const int bands = (height + bandRows - 1) / bandRows;
    for (int band = relay.nextBand.fetch_add(1); band < bands; band = relay.nextBand.fetch_add(1)) {
        const int first = band * bandRows;
        const int end = std::min(height, first + bandRows);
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

}  // namespace platform
