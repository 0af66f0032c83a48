#pragma once

#include "platform/pictures/png_rows.h"

#include <QtGlobal>

#include <cstddef>

namespace platform {

/// Inflating is the one part of decoding a PNG that runs on a single thread, and libdeflate
/// takes less time for it than zlib inside libpng: 46 ms against 75 over a photo-like
/// 1920 x 3000 picture's rows, 3.7 against 39 over a skin's graphics of 2560 x 2133. The
/// whole decoding, this way against libpng alone, takes 103 ms against 196 and 62 against
/// 119 (bench/png_decode_bench.cpp: medians of five, 8 cores shared at a load of 50; a
/// first run gave 143 against 213 and 72 against 192). So the pixel data of an 8-bit RGB file,
/// whose blocks' checksums were checked and whose header libpng has read, is inflated by
/// libdeflate in one call into the end of the picture's own memory (`bits`, `pictureBytes`):
/// the rows written in front of it (four bytes a pixel at most) never reach what is still to
/// be read (three bytes a pixel and a filter byte). `data` is the file's `size` bytes, of
/// which libpng has read `readTo`, the first IDAT block's length and type last; the IDAT
/// blocks' bodies are moved together inside them for it. False, with the bytes as they were,
/// for anything but a stream that gives exactly the picture's rows out of exactly its IDAT
/// blocks, with its checksum right, followed by nothing libpng would say a word against:
/// libpng then reads the file itself, and refuses it in its own words where it is damaged.
/// Never throws.
bool InflateRgbRows(unsigned char* data, std::size_t size, std::size_t readTo, uchar* bits,
                    std::size_t pictureBytes, int width, int height) noexcept;

/// How reversing the rows' filters ended.
enum class Unfiltered { Done, Stopped, UnknownFilter };

/// Reverses the filters of the rows `InflateRgbRows` left at the end of the picture, each
/// row's bytes put where libpng puts a row read in the file's own order (at the end of its
/// picture row, `RowForm::Rgb`), and hands them on in bands (`Publish`). Stopped at the job's
/// stop, between two bands; UnknownFilter at a row whose filter is none of PNG's five.
Unfiltered UnfilterRgbRows(uchar* bits, std::size_t stride, std::size_t pictureBytes, int width,
                           int height, RowRelay& relay);

}  // namespace platform
