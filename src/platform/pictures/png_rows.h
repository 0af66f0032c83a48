#pragma once

#include <QRgb>
#include <QtGlobal>

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <mutex>

namespace platform {

/// How the rows of a PNG picture come out of the decoder.
enum class RowForm {
    /// Made blue, green, red, alpha (or filler) by libpng itself: every kind but the three
    /// below.
    Library,
    /// 8-bit red, green, blue, not interlaced, no colour key: the file's own samples, three
    /// bytes a pixel, spread to four bytes a pixel by `ReorderBands`.
    Rgb,
    /// 8-bit red, green, blue, alpha, not interlaced: the file's own samples, red and blue
    /// swapped by `ReorderBands`.
    Rgba,
    /// A palette picture of any depth: one index a byte, each looked up by `ReorderBands`,
    /// where an index past the palette's end is seen. libpng's own check of the indices (off
    /// here) looks only at depths below 8, and only at an index past the end by more than one;
    /// its expansion gives such an index black.
    Palette,
};

/// A palette picture's colours by index, as the picture's pixels (alpha from `tRNS`, else
/// opaque), and how many the file gives: an index at or past `count` names no colour.
struct PaletteColours {
    QRgb colour[256] = {};
    int count = 0;
};

/// Rows handed on from the thread that inflates them to those that put them in order, in
/// bands of `bandRows` rows. A row not yet in order lies at the end of its picture row: three
/// bytes a pixel (Rgb), one index a pixel (Palette), or four in the file's order (Rgba).
struct RowRelay {
    explicit RowRelay(int rowsOfABand)
        : bandRows(rowsOfABand) {}

    const int bandRows;
    std::mutex mutex;
    std::condition_variable moved;
    int decoded = 0;    // rows the decoder has written
    bool over = false;  // the decoder has stopped: at the end, or at a refusal
    std::atomic<int> nextBand{0};
    /// A palette index past the palette's end, in the first row that holds one (under `mutex`).
    bool badIndex = false;
    int badX = 0;
    int badY = 0;
    int badValue = 0;
};

/// Says that the first `decoded` rows are written, and whether the decoder has stopped.
void Publish(RowRelay& relay, int decoded, bool over);

/// Puts bands in order as the decoder finishes them, until none is left or the decoder stopped
/// at a refusal. A palette index past the palette's end is noted in `relay`, the first row's
/// that holds one; the rest of that band is left as it was.
void ReorderBands(RowRelay& relay, RowForm form, const PaletteColours& colours, uchar* bits,
                  std::size_t stride, int width, int height);

}  // namespace platform
