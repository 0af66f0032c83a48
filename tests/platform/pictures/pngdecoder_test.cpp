#include "platform/pictures/pngdecoder.h"

#include "platform/pictures/picture.h"
#include "platform/pictures/picturefile.h"
#include "support/png_bytes.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <QImage>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

using namespace platform;
using testsupport::PngChunk;
using testsupport::StoredZlib;
using testsupport::TempFolder;

namespace {

const std::string kSignature("\x89PNG\r\n\x1a\n", 8);

QImage Noise(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    std::uint32_t state = 777;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            state = state * 1664525u + 1013904223u;
            // Smooth ramps plus noise, so every filter sees carries and borrows.
            image.setPixel(
                x, y, qRgb((x * 9 + (state >> 28)) & 255, (y * 5 + x) & 255, (state >> 24) & 255));
        }
    return image;
}

void PutU32(std::string& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<char>(v >> shift));
}

void PutChunk(std::string& out, const char* type, const std::string& body) {
    PutU32(out, static_cast<std::uint32_t>(body.size()));
    const std::string typed = std::string(type, 4) + body;
    out += typed;
    PutU32(out, static_cast<std::uint32_t>(
                    crc32(0, reinterpret_cast<const Bytef*>(typed.data()), typed.size())));
}

/// How the test writes a PNG of an image: the filter of each row, the IDAT chunk size and
/// the header's fields, and what it adds or breaks.
struct Shape {
    int bitDepth = 8;
    int colourType = 2;
    int interlace = 0;
    std::size_t idatBytes = 1 << 20;
    int rowsMissing = 0;
    bool harmlessChunks = false;
    bool transparency = false;
    bool gamma = false;
    int filterOverride = -1;
};

unsigned char Predict(int filter, int a, int b, int c) {
    switch (filter) {
        case 1:
            return static_cast<unsigned char>(a);
        case 2:
            return static_cast<unsigned char>(b);
        case 3:
            return static_cast<unsigned char>((a + b) / 2);
        case 4: {
            const int p = a + b - c;
            const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
            return static_cast<unsigned char>(pa <= pb && pa <= pc ? a : pb <= pc ? b : c);
        }
        default:
            return 0;
    }
}

/// The image as a PNG whose row y takes filter y % 5 (the textbook definitions).
std::string WritePng(const QImage& image, const Shape& shape = {}) {
    const int w = image.width();
    const int h = image.height();
    std::string ihdr;
    PutU32(ihdr, static_cast<std::uint32_t>(w));
    PutU32(ihdr, static_cast<std::uint32_t>(h));
    ihdr += {static_cast<char>(shape.bitDepth), static_cast<char>(shape.colourType), 0, 0,
             static_cast<char>(shape.interlace)};
    std::string raw;
    std::vector<unsigned char> prior(static_cast<std::size_t>(w) * 3, 0), row(prior.size());
    for (int y = 0; y < h - shape.rowsMissing; ++y) {
        for (int x = 0; x < w; ++x) {
            const QRgb p = image.pixel(x, y);
            row[3 * x] = static_cast<unsigned char>(qRed(p));
            row[3 * x + 1] = static_cast<unsigned char>(qGreen(p));
            row[3 * x + 2] = static_cast<unsigned char>(qBlue(p));
        }
        const int filter = shape.filterOverride >= 0 ? shape.filterOverride : y % 5;
        raw.push_back(static_cast<char>(filter));
        for (std::size_t i = 0; i < row.size(); ++i) {
            const int a = i >= 3 ? row[i - 3] : 0;
            const int c = i >= 3 ? prior[i - 3] : 0;
            raw.push_back(static_cast<char>(row[i] - Predict(filter % 5, a, prior[i], c)));
        }
        prior = row;
    }
    std::string zlib(compressBound(raw.size()), '\0');
    uLongf size = zlib.size();
    compress(reinterpret_cast<Bytef*>(zlib.data()), &size,
             reinterpret_cast<const Bytef*>(raw.data()), raw.size());
    zlib.resize(size);

    std::string png("\x89PNG\r\n\x1a\n", 8);
    PutChunk(png, "IHDR", ihdr);
    if (shape.harmlessChunks) {
        PutChunk(png, "pHYs", std::string("\x00\x00\x0b\x13\x00\x00\x0b\x13\x01", 9));
        PutChunk(png, "tEXt", std::string("Comment\0skin", 12));
    }
    if (shape.gamma)
        PutChunk(png, "gAMA", std::string("\x00\x00\xb1\x8f", 4));
    if (shape.transparency)
        PutChunk(png, "tRNS", std::string("\x00\x01\x00\x02\x00\x03", 6));
    for (std::size_t at = 0; at < zlib.size(); at += shape.idatBytes)
        PutChunk(png, "IDAT", zlib.substr(at, shape.idatBytes));
    if (shape.harmlessChunks)
        PutChunk(png, "tIME", std::string("\x07\xea\x0c\x0b\x09\x00\x00", 7));
    PutChunk(png, "IEND", {});
    return png;
}

std::string Big32(std::uint32_t v) {
    return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
            static_cast<char>(v)};
}

std::string Bytes(std::initializer_list<int> values) {
    std::string out;
    for (const int v : values)
        out += static_cast<char>(v);
    return out;
}

std::string Header(std::uint32_t w, std::uint32_t h, int depth, int colour, int interlace) {
    return PngChunk("IHDR", Big32(w) + Big32(h) + Bytes({depth, colour, 0, 0, interlace}));
}

/// A PNG file made block by block: `between` (a palette, a transparency block) after its
/// header, its pixel data `rows` as they stand (each row its filter byte, then its bytes) in one
/// stored zlib stream.
std::string Png(std::uint32_t w, std::uint32_t h, int depth, int colour, int interlace,
                const std::string& between, const std::string& rows) {
    return kSignature + Header(w, h, depth, colour, interlace) + between +
           PngChunk("IDAT", StoredZlib(rows)) + PngChunk("IEND", "");
}

struct KindCase {
    const char* name;
    int depth;
    int colour;     // 0 grey, 2 RGB, 3 palette, 4 grey + alpha, 6 RGBA
    int interlace;  // 1: Adam7
    std::uint32_t width;
    std::uint32_t height;
    std::string between;  // PLTE and tRNS blocks
    std::string rows;
    std::vector<QRgb> pixels;  // row by row, alpha first (0xAARRGGBB), not premultiplied
};

// Interlaced 2 x 2: of the seven passes only three hold pixels: the first (0, 0), the sixth
// (1, 0) and the seventh (the whole row 1), each row of a pass with its own filter byte.
// 16-bit samples become v * 255 / 65535 to the nearest: 0x12FF = 4863 -> 18.92 -> 19 (0x13),
// where cutting to the high byte gives 18; 0xFF00 = 65280 -> 254.0 -> 254 (0xFE), where the
// high byte gives 255.
const KindCase kKinds[] = {
    // clang-format off
    // 1 bit: 0x80 is the pixels 1, 0; grey 1 is white.
    {"Grey1Bit", 1, 0, 0, 2, 1, "", Bytes({0, 0x80}), {0xFFFFFFFF, 0xFF000000}},
    // 2 bits: 0x60 is 01 10 -> 1, 2, times 85: 85 (0x55), 170 (0xAA).
    {"Grey2Bits", 2, 0, 0, 2, 1, "", Bytes({0, 0x60}), {0xFF555555, 0xFFAAAAAA}},
    // 4 bits: 0x3C is 3, 12, times 17: 51 (0x33), 204 (0xCC).
    {"Grey4Bits", 4, 0, 0, 2, 1, "", Bytes({0, 0x3C}), {0xFF333333, 0xFFCCCCCC}},
    {"Grey8Bits", 8, 0, 0, 2, 1, "", Bytes({0, 0x12, 0xFE}), {0xFF121212, 0xFFFEFEFE}},
    {"Grey16BitsRounded", 16, 0, 0, 2, 1, "", Bytes({0, 0x12, 0xFF, 0xFF, 0x00}),
        {0xFF131313, 0xFFFEFEFE}},
    // tRNS on grey names the one level that is transparent, in the file's own depth.
    {"Grey1BitKeyed", 1, 0, 0, 2, 1, PngChunk("tRNS", Bytes({0, 1})), Bytes({0, 0x80}),
        {0x00FFFFFF, 0xFF000000}},
    {"Grey4BitsKeyed", 4, 0, 0, 2, 1, PngChunk("tRNS", Bytes({0, 12})), Bytes({0, 0x3C}),
        {0xFF333333, 0x00CCCCCC}},
    {"Grey8BitsKeyed", 8, 0, 0, 2, 1, PngChunk("tRNS", Bytes({0, 0x12})), Bytes({0, 0x12, 0xFE}),
        {0x00121212, 0xFFFEFEFE}},
    // The key is 0x12FF: 0x1300 rounds to the same 19 but is not the key, so it stays opaque.
    {"Grey16BitsKeyedOnAll16Bits", 16, 0, 0, 2, 1, PngChunk("tRNS", Bytes({0x12, 0xFF})),
        Bytes({0, 0x12, 0xFF, 0x13, 0x00}), {0x00131313, 0xFF131313}},
    {"GreyAlpha8Bits", 8, 4, 0, 2, 1, "", Bytes({0, 0x40, 0x80, 0xC0, 0xFF}),
        {0x80404040, 0xFFC0C0C0}},
    // 0x4000 = 16384 -> 63.75 -> 64 (0x40); 0x8000 = 32768 -> 127.5 -> 128 (0x80).
    {"GreyAlpha16Bits", 16, 4, 0, 2, 1, "", Bytes({0, 0x40, 0x00, 0x80, 0x00, 0xFF, 0xFF, 0, 0}),
        {0x80404040, 0x00FFFFFF}},
    // Palettes: (10, 20, 30), (200, 100, 50), then more as the depth needs.
    {"Palette1Bit", 1, 3, 0, 2, 1, PngChunk("PLTE", Bytes({10, 20, 30, 200, 100, 50})),
        Bytes({0, 0x40}), {0xFF0A141E, 0xFFC86432}},
    // 0xB0 is 10 11 -> entries 2 (1, 2, 3) and 3 (250, 251, 252).
    {"Palette2Bits", 2, 3, 0, 2, 1,
        PngChunk("PLTE", Bytes({10, 20, 30, 200, 100, 50, 1, 2, 3, 250, 251, 252})),
        Bytes({0, 0xB0}), {0xFF010203, 0xFFFAFBFC}},
    // 0x10 is entries 1 and 0.
    {"Palette4Bits", 4, 3, 0, 2, 1, PngChunk("PLTE", Bytes({10, 20, 30, 200, 100, 50})),
        Bytes({0, 0x10}), {0xFFC86432, 0xFF0A141E}},
    {"Palette8Bits", 8, 3, 0, 2, 1, PngChunk("PLTE", Bytes({10, 20, 30, 200, 100, 50})),
        Bytes({0, 1, 0}), {0xFFC86432, 0xFF0A141E}},
    // tRNS gives the first entries' alpha, 0 and 0x80; the third entry, past it, is opaque.
    {"Palette8BitsWithAlpha", 8, 3, 0, 3, 1,
        PngChunk("PLTE", Bytes({10, 20, 30, 200, 100, 50, 1, 2, 3})) + PngChunk("tRNS", Bytes({0, 0x80})),
        Bytes({0, 0, 1, 2}), {0x000A141E, 0x80C86432, 0xFF010203}},
    {"Palette2BitsWithAlpha", 2, 3, 0, 2, 1,
        PngChunk("PLTE", Bytes({10, 20, 30, 200, 100, 50})) + PngChunk("tRNS", Bytes({0x40})),
        Bytes({0, 0x10}), {0x400A141E, 0xFFC86432}},
    {"Rgb8Bits", 8, 2, 0, 2, 1, "", Bytes({0, 1, 2, 3, 250, 251, 252}), {0xFF010203, 0xFFFAFBFC}},
    {"Rgb8BitsKeyed", 8, 2, 0, 2, 1, PngChunk("tRNS", Bytes({0, 1, 0, 2, 0, 3})),
        Bytes({0, 1, 2, 3, 250, 251, 252}), {0x00010203, 0xFFFAFBFC}},
    // (0x12FF, 0xFF00, 0) -> (19, 254, 0); (0xFFFF, 0x8080, 0x0101) -> (255, 128, 1):
    // 0x8080 = 32896 -> 128.0, 0x0101 = 257 -> 1.0.
    {"Rgb16Bits", 16, 2, 0, 2, 1, "",
        Bytes({0, 0x12, 0xFF, 0xFF, 0x00, 0, 0, 0xFF, 0xFF, 0x80, 0x80, 0x01, 0x01}),
        {0xFF13FE00, 0xFFFF8001}},
    // The editors' kind: the key (0x12FF, 0xFF00, 0) makes the first pixel transparent; the
    // second differs from it only in blue's low byte (0x0001 -> 0.004 -> 0) and stays opaque.
    {"Rgb16BitsKeyedOnAll16Bits", 16, 2, 0, 2, 1,
        PngChunk("tRNS", Bytes({0x12, 0xFF, 0xFF, 0x00, 0, 0})),
        Bytes({0, 0x12, 0xFF, 0xFF, 0x00, 0, 0, 0x12, 0xFF, 0xFF, 0x00, 0x00, 0x01}),
        {0x0013FE00, 0xFF13FE00}},
    {"Rgba8Bits", 8, 6, 0, 2, 1, "", Bytes({0, 10, 20, 30, 0x40, 1, 2, 3, 0xFF}),
        {0x400A141E, 0xFF010203}},
    {"Rgba16Bits", 16, 6, 0, 2, 1, "",
        Bytes({0, 0xFF, 0xFF, 0, 0, 0, 0, 0x80, 0x00, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}),
        {0x80FF0000, 0xFF0000FF}},
    {"Grey8BitsInterlaced", 8, 0, 1, 2, 2, "", Bytes({0, 0x10, 0, 0x20, 0, 0x30, 0x40}),
        {0xFF101010, 0xFF202020, 0xFF303030, 0xFF404040}},
    // Each pass row is packed on its own: 0x80 (pixel 1), 0x00 (0), 0x40 (0, 1).
    {"Grey1BitInterlaced", 1, 0, 1, 2, 2, "", Bytes({0, 0x80, 0, 0x00, 0, 0x40}),
        {0xFFFFFFFF, 0xFF000000, 0xFF000000, 0xFFFFFFFF}},
    {"Palette4BitsInterlaced", 4, 3, 1, 2, 2, PngChunk("PLTE", Bytes({10, 20, 30, 200, 100, 50})),
        Bytes({0, 0x10, 0, 0x00, 0, 0x01}), {0xFFC86432, 0xFF0A141E, 0xFF0A141E, 0xFFC86432}},
    // Key (0, 0, 0xFFFF); (0, 0, 0xFFFE) is not the key though 0xFFFE rounds to 255 as well.
    {"Rgb16BitsKeyedInterlaced", 16, 2, 1, 2, 2, PngChunk("tRNS", Bytes({0, 0, 0, 0, 0xFF, 0xFF})),
        Bytes({0, 0, 0, 0, 0, 0xFF, 0xFF,  0, 0, 0, 0, 0, 0xFF, 0xFE,
               0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0xFF, 0xFF}),
        {0x000000FF, 0xFF0000FF, 0xFFFFFFFF, 0x000000FF}},
    {"Rgba8BitsInterlaced", 8, 6, 1, 2, 2, "",
        Bytes({0, 1, 2, 3, 0, 0, 4, 5, 6, 0x7F, 0, 7, 8, 9, 0xFF, 10, 11, 12, 0x01}),
        {0x00010203, 0x7F040506, 0xFF070809, 0x010A0B0C}},
    // clang-format on
};

class PngKindTest : public ::testing::TestWithParam<KindCase> {};

TEST_P(PngKindTest, DecodesEveryPixel) {
    const KindCase& c = GetParam();
    const std::string png =
        Png(c.width, c.height, c.depth, c.colour, c.interlace, c.between, c.rows);
    const PngDecode decode = DecodePng(png, 1'000'000);
    ASSERT_TRUE(decode.Decoded()) << decode.check.reason;
    ASSERT_EQ(decode.image.size(), QSize(static_cast<int>(c.width), static_cast<int>(c.height)));
    const bool transparent =
        c.colour == 4 || c.colour == 6 || c.between.find("tRNS") != std::string::npos;
    EXPECT_EQ(decode.image.format(), transparent ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    for (std::uint32_t i = 0; i < c.pixels.size(); ++i) {
        const int x = static_cast<int>(i % c.width);
        const int y = static_cast<int>(i / c.width);
        EXPECT_EQ(decode.image.pixel(x, y), c.pixels[i])
            << "pixel " << x << ", " << y << ": " << std::hex << decode.image.pixel(x, y);
    }
}

// The skin's reading flattens what the decoder gives on white, as for every other format.
TEST_P(PngKindTest, ASkinBitmapIsTheSamePictureFlattenedOnWhite) {
    const KindCase& c = GetParam();
    TempFolder folder;
    const auto path = folder.Write(
        "skin.png", Png(c.width, c.height, c.depth, c.colour, c.interlace, c.between, c.rows));
    const PictureRead read = ReadPictureFile(path);
    ASSERT_NE(read.picture, nullptr) << read.refusal;
    EXPECT_FALSE(read.picture->HasAlpha());
    for (std::uint32_t i = 0; i < c.pixels.size(); ++i) {
        const int x = static_cast<int>(i % c.width);
        const int y = static_cast<int>(i / c.width);
        const QRgb p = read.picture->Image().pixel(x, y);
        // Opaque pixels as they are, transparent ones white; those between are in their own
        // table below.
        if (qAlpha(c.pixels[i]) == 255) {
            EXPECT_EQ(p, c.pixels[i]) << x << ", " << y;
        } else if (qAlpha(c.pixels[i]) == 0) {
            EXPECT_EQ(p, 0xFFFFFFFFu) << x << ", " << y;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, PngKindTest, ::testing::ValuesIn(kKinds),
                         [](const auto& info) { return std::string(info.param.name); });

struct FlatCase {
    const char* name;
    std::string png;
    QRgb pixel;  // the first pixel, flattened
};

// c * a / 255 + 255 - a to the nearest level.
const FlatCase kFlat[] = {
    // clang-format off
    // (10, 20, 30) at alpha 0x40 = 64: 10 * 64 / 255 + 191 = 193.5 -> 194 (0xC2);
    // 20 -> 196.02 -> 196 (0xC4); 30 -> 198.53 -> 199 (0xC7).
    {"Rgba8Bits", Png(1, 1, 8, 6, 0, "", Bytes({0, 10, 20, 30, 0x40})), 0xFFC2C4C7},
    // Grey 0x40 = 64 at alpha 0x80 = 128: 64 * 128 / 255 + 127 = 159.1 -> 159 (0x9F).
    {"GreyAlpha16Bits", Png(1, 1, 16, 4, 0, "", Bytes({0, 0x40, 0x00, 0x80, 0x00})), 0xFF9F9F9F},
    // Palette entry (200, 100, 50) at alpha 0x80: 200 -> 227.4 -> 227 (0xE3), 100 -> 177.2 ->
    // 177 (0xB1), 50 -> 152.1 -> 152 (0x98).
    {"PaletteAlpha", Png(1, 1, 8, 3, 0, PngChunk("PLTE", Bytes({200, 100, 50})) + PngChunk("tRNS", Bytes({0x80})),
        Bytes({0, 0})), 0xFFE3B198},
    // clang-format on
};

class PngFlatTest : public ::testing::TestWithParam<FlatCase> {};

TEST_P(PngFlatTest, PartlyTransparentPixelsAreBlendedOnWhite) {
    TempFolder folder;
    const PictureRead read = ReadPictureFile(folder.Write("skin.png", GetParam().png));
    ASSERT_NE(read.picture, nullptr) << read.refusal;
    EXPECT_EQ(read.picture->Image().pixel(0, 0), GetParam().pixel)
        << std::hex << read.picture->Image().pixel(0, 0);
}

INSTANTIATE_TEST_SUITE_P(Pixels, PngFlatTest, ::testing::ValuesIn(kFlat),
                         [](const auto& info) { return std::string(info.param.name); });

std::string Deflated(const std::string& raw) {
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    std::string out(size, '\0');
    compress(reinterpret_cast<Bytef*>(out.data()), &size,
             reinterpret_cast<const Bytef*>(raw.data()), static_cast<uLong>(raw.size()));
    out.resize(size);
    return out;
}

/// A 3 x 2 8-bit RGB file, the kind our own decoder also takes, whose pixel data is `zlib`.
std::string RgbWithData(const std::string& zlib) {
    return kSignature + Header(3, 2, 8, 2, 0) + PngChunk("IDAT", zlib) + PngChunk("IEND", "");
}

// 3 x 2 RGB rows, each a filter byte (0: none) and 9 bytes: 2 x 10 = 20 bytes.
const std::string kRgbRows = Bytes({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 9, 8, 7, 6, 5, 4, 3, 2, 1});
// 3 x 2 grey: 2 x (1 + 3) = 8 bytes.
const std::string kGreyRows = Bytes({0, 0x10, 0x20, 0x30, 0, 0x40, 0x50, 0x60});

std::string GreyWithData(const std::string& zlib, int interlace = 0) {
    return kSignature + Header(3, 2, 8, 0, interlace) + PngChunk("IDAT", zlib) +
           PngChunk("IEND", "");
}

std::string WithCrcSpoiled(std::string png, const char* type) {
    const auto at = png.find(type);
    const std::uint32_t length = (static_cast<unsigned char>(png[at - 4]) << 24) |
                                 (static_cast<unsigned char>(png[at - 3]) << 16) |
                                 (static_cast<unsigned char>(png[at - 2]) << 8) |
                                 static_cast<unsigned char>(png[at - 1]);
    png[at + 4 + length + 3] ^= 1;
    return png;
}

struct DamagedCase {
    const char* name;
    std::string png;
    PictureReadProblem problem;
    const char* refusal;  // what the refusal says after the file's name
};

const DamagedCase kDamaged[] = {
    // clang-format off
    {"BadChecksumOfThePixelBlock", WithCrcSpoiled(GreyWithData(Deflated(kGreyRows)), "IDAT"),
        PictureReadProblem::Damaged, " is damaged: the checksum of its \"IDAT\" block is wrong."},
    {"BadChecksumOfTheHeader", WithCrcSpoiled(GreyWithData(Deflated(kGreyRows)), "IHDR"),
        PictureReadProblem::Damaged, " is damaged: the checksum of its header is wrong."},
    {"BadChecksumOfAPalette", WithCrcSpoiled(Png(2, 1, 8, 3, 0, PngChunk("PLTE", Bytes({1, 2, 3})), Bytes({0, 0, 0})), "PLTE"),
        PictureReadProblem::Damaged, " is damaged: the checksum of its \"PLTE\" block is wrong."},
    {"MissingPixelData", kSignature + Header(3, 2, 8, 0, 0) + PngChunk("IEND", ""),
        PictureReadProblem::Damaged, " is damaged: it holds no pixel data."},
    {"UnknownFilterByte", [] { std::string r = kGreyRows; r[4] = 5; return GreyWithData(Deflated(r)); }(),
        PictureReadProblem::Damaged, " is damaged: a row of its pixel data has an unknown filter."},
    {"UnknownFilterByteInRgb", [] { std::string r = kRgbRows; r[10] = 7; return RgbWithData(Deflated(r)); }(),
        PictureReadProblem::Damaged, " is damaged: a row of its pixel data has an unknown filter."},
    {"TruncatedInItsPixelData", GreyWithData(Deflated(kGreyRows)).substr(0, 50),
        PictureReadProblem::Damaged, " is cut short: its \"IDAT\" block of"},
    {"PixelDataOneByteShort", GreyWithData(Deflated(kGreyRows.substr(0, 7))),
        PictureReadProblem::Damaged, " is damaged: its pixel data stops short of its 3 x 2 pixels."},
    {"RgbPixelDataOneByteShort", RgbWithData(Deflated(kRgbRows.substr(0, 19))),
        PictureReadProblem::Damaged, " is damaged: its pixel data stops short of its 3 x 2 pixels."},
    {"PixelDataNotDeflated", GreyWithData("not zlib"),
        PictureReadProblem::Damaged, " is damaged: its pixel data cannot be inflated"},
    // The stream's own checksum (its last 4 bytes) is wrong, found after the last row.
    {"PixelDataChecksumWrong", [] { std::string z = Deflated(kGreyRows); z.back() ^= 1; return GreyWithData(z); }(),
        PictureReadProblem::Damaged, " is damaged: its pixel data cannot be inflated"},
    // Interlaced 3 x 2 grey: four passes hold pixels, 1 x 1, 1 x 1, 1 x 1 and 3 x 1: 10 bytes.
    {"InterlacedOneByteShort", GreyWithData(Deflated(std::string(9, '\0')), 1),
        PictureReadProblem::Damaged, " is damaged: its pixel data stops short of its 3 x 2 pixels."},
    // A palette index past the palette's end has no colour.
    {"TransparencyLongerThanThePalette",
        Png(1, 1, 8, 3, 0, PngChunk("PLTE", Bytes({1, 2, 3})) + PngChunk("tRNS", Bytes({0, 0})), Bytes({0, 0})),
        PictureReadProblem::Damaged, " is damaged: its decoder warns \"tRNS: invalid\"."},
    // A pixel naming a colour past the palette's end has no colour: libpng would give it black.
    // Palettes of one entry (1, 2, 3), or two for 4 bits; indices counted from 0, pixels and
    // rows from 1. The first: index 1 of a palette of 1, the least index past its end.
    {"PaletteIndexJustPastTheEnd", Png(3, 1, 8, 3, 0, PngChunk("PLTE", Bytes({1, 2, 3})), Bytes({0, 0, 1, 0})),
        PictureReadProblem::Damaged, " is damaged: its pixel 2 of row 1 from the top names colour 1, past the end of its palette of 1 colour."},
    {"PaletteIndexPastTheEndInTheLastPixel", Png(3, 2, 8, 3, 0, PngChunk("PLTE", Bytes({1, 2, 3})), Bytes({0, 0, 0, 0, 0, 0, 0, 9})),
        PictureReadProblem::Damaged, " is damaged: its pixel 3 of row 2 from the top names colour 9, past the end of its palette of 1 colour."},
    // 0x02 is the 4-bit indices 0, 2.
    {"PaletteIndexPastTheEnd4Bits", Png(3, 1, 4, 3, 0, PngChunk("PLTE", Bytes({1, 2, 3, 4, 5, 6})), Bytes({0, 0x02, 0x00})),
        PictureReadProblem::Damaged, " is damaged: its pixel 2 of row 1 from the top names colour 2, past the end of its palette of 2 colours."},
    // libpng checks the indices of fewer than 8 bits itself, and warns at the end of the pixel
    // data of an index past the palette's end by more than one: the same words whichever sees
    // it. 0x0F is the 4-bit indices 0, 15; 0x0C the 2-bit indices 0, 0, 3, 0.
    {"PaletteIndexFarPastTheEnd4Bits", Png(3, 1, 4, 3, 0, PngChunk("PLTE", Bytes({1, 2, 3, 4, 5, 6})), Bytes({0, 0x0F, 0x00})),
        PictureReadProblem::Damaged, " is damaged: its pixel 2 of row 1 from the top names colour 15, past the end of its palette of 2 colours."},
    {"PaletteIndexFarPastTheEnd2Bits", Png(3, 1, 2, 3, 0, PngChunk("PLTE", Bytes({1, 2, 3, 4, 5, 6})), Bytes({0, 0x0C})),
        PictureReadProblem::Damaged, " is damaged: its pixel 3 of row 1 from the top names colour 3, past the end of its palette of 2 colours."},
    // 0x20 is the 1-bit indices 0, 0, 1.
    {"PaletteIndexPastTheEnd1Bit", Png(3, 1, 1, 3, 0, PngChunk("PLTE", Bytes({1, 2, 3})), Bytes({0, 0x20})),
        PictureReadProblem::Damaged, " is damaged: its pixel 3 of row 1 from the top names colour 1, past the end of its palette of 1 colour."},
    // Interlaced 2 x 2: the passes hold (1, 1), then (2, 1), then row 2 whole: 0, 7.
    {"PaletteIndexPastTheEndInterlaced", Png(2, 2, 8, 3, 1, PngChunk("PLTE", Bytes({1, 2, 3})), Bytes({0, 0, 0, 0, 0, 0, 7})),
        PictureReadProblem::Damaged, " is damaged: its pixel 2 of row 2 from the top names colour 7, past the end of its palette of 1 colour."},
    {"PaletteIndexPastTheEndWithAlpha",
        Png(2, 1, 8, 3, 0, PngChunk("PLTE", Bytes({1, 2, 3, 4, 5, 6})) + PngChunk("tRNS", Bytes({0x80})), Bytes({0, 1, 2})),
        PictureReadProblem::Damaged, " is damaged: its pixel 2 of row 1 from the top names colour 2, past the end of its palette of 2 colours."},
    // clang-format on
};

class DamagedPngTest : public ::testing::TestWithParam<DamagedCase> {};

TEST_P(DamagedPngTest, IsRefusedNamingTheFileAndWhy) {
    TempFolder folder;
    const auto path = folder.Write("skin.png", GetParam().png);
    testing::internal::CaptureStderr();
    const PictureRead read = ReadPictureFile(path);
    const std::string printed = testing::internal::GetCapturedStderr();
    EXPECT_EQ(read.picture, nullptr);
    EXPECT_EQ(read.refusal.rfind(path.string() + GetParam().refusal, 0), 0u) << read.refusal;
    EXPECT_EQ(read.problem, GetParam().problem);
    // libpng's own text never reaches the terminal.
    EXPECT_EQ(printed, "");
}

INSTANTIATE_TEST_SUITE_P(Files, DamagedPngTest, ::testing::ValuesIn(kDamaged),
                         [](const auto& info) { return std::string(info.param.name); });

// What readers pass over stays readable: pixel data past the last row, a note on a text block,
// an ancillary block whose checksum is wrong.
TEST(PngReaderTest, WhatEveryViewerPassesOverIsRead) {
    const std::string text = PngChunk("tEXt", std::string("Title\0skin", 10));
    std::string spoiledText = text;
    spoiledText.back() ^= 1;
    const std::string cases[] = {
        GreyWithData(Deflated(kGreyRows + Bytes({0, 1, 2, 3}))),
        kSignature + Header(3, 2, 8, 0, 0) + spoiledText + PngChunk("IDAT", Deflated(kGreyRows)) +
            PngChunk("IEND", ""),
        kSignature + Header(3, 2, 8, 0, 0) + text + PngChunk("IDAT", Deflated(kGreyRows)) +
            PngChunk("IEND", ""),
    };
    for (const std::string& png : cases) {
        TempFolder folder;
        const PictureRead read = ReadPictureFile(folder.Write("skin.png", png));
        ASSERT_NE(read.picture, nullptr) << read.refusal;
        EXPECT_EQ(read.picture->Image().pixel(2, 1), 0xFF606060u);
    }
}

TEST(PngReaderTest, ASizeAboveTheCapsIsRefusedFromTheHeader) {
    // 20 x 20 = 400 pixels against a cap of 399.
    const std::string png = Png(20, 20, 8, 0, 0, "", std::string(20 * 21, '\0'));
    const PngDecode decode = DecodePng(png, 399);
    EXPECT_EQ(decode.refusal, PngDecode::Refusal::TooLarge);
    EXPECT_TRUE(decode.image.isNull());
    const PngDecode wide = DecodePng(Png(16385, 1, 8, 0, 0, "", ""), 100'000'000);
    EXPECT_EQ(wide.refusal, PngDecode::Refusal::TooLarge);
    EXPECT_NE(wide.tooLarge.find("16385"), std::string::npos) << wide.tooLarge;
}

struct DecodeCase {
    const char* name;
    int width;
    int height;
    Shape shape;
};

const DecodeCase kDecodeCases[] = {
    // clang-format off
    {"EveryFilterInTurn",        37, 23, {}},
    {"OnePixel",                  1,  1, {}},
    {"OneColumnEveryFilter",      1, 11, {}},
    {"TwoPixelsWide",             2,  9, {}},
    {"OneRow",                   29,  1, {}},
    {"IdatOfSevenBytes",         31, 17, {.idatBytes = 7}},
    {"HarmlessChunksAround",     16, 12, {.harmlessChunks = true}},
    // No colour space block is applied: the pixels are the file's.
    {"ColourSpace",              16, 12, {.gamma = true}},
    {"AllPaeth",                 40, 30, {.filterOverride = 4}},
    {"AllAverage",               40, 30, {.filterOverride = 3}},
    // Long rows of one filter: a pixel at a time, each waiting for the one to its left.
    {"WideAllPaeth",            301,  9, {.filterOverride = 4}},
    {"WideAllAverage",          301,  9, {.filterOverride = 3}},
    // Rows are put in order in bands of sixteen while later ones are inflated: a last band
    // cut short, rows of less than sixteen pixels and of a rest past a multiple of sixteen.
    {"BandsWithAShortLastOne",   45, 70, {}},
    {"NarrowRowsManyBands",       3, 161, {}},
    {"RowsOfSixteenAndARest",    33, 48, {}},
    {"RowsOfExactlySixteen",     16, 33, {.filterOverride = 4}},
    // clang-format on
};

// Every filter, on rows of smooth ramps and noise, in blocks of any size, among harmless blocks.
class PngFilterTest : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(PngFilterTest, GivesThePixelsWritten) {
    const DecodeCase& c = GetParam();
    const QImage image = Noise(c.width, c.height);
    const PngDecode decode = DecodePng(WritePng(image, c.shape), 1'000'000);
    ASSERT_TRUE(decode.Decoded()) << decode.check.reason;
    EXPECT_EQ(decode.image.format(), QImage::Format_RGB32);
    EXPECT_EQ(decode.image, image);
}

// The job's way: libdeflate and our own filter reversal for a checked 8-bit RGB file give the
// pixels libpng gives, every filter, blocks of any size and blocks around them included.
TEST_P(PngFilterTest, InPlaceGivesThePixelsOfLibpng) {
    const DecodeCase& c = GetParam();
    const QImage image = Noise(c.width, c.height);
    const std::string png = WritePng(image, c.shape);
    std::string bytes = png;
    const PngDecode decode = DecodePngInPlace(bytes, 1'000'000, PngChecksums::Checked);
    ASSERT_TRUE(decode.Decoded()) << decode.check.reason;
    EXPECT_EQ(decode.image.format(), QImage::Format_RGB32);
    EXPECT_EQ(decode.image, DecodePng(png, 1'000'000).image);
    EXPECT_EQ(decode.image, image);
}

INSTANTIATE_TEST_SUITE_P(Pngs, PngFilterTest, ::testing::ValuesIn(kDecodeCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A picture of more than 4 MB lies in memory of its own: decoded either way it gives the pixels
// written, and outlives the decoding, written over in a copy and in the picture itself.
TEST(PngInPlaceTest, ALargePictureIsDecodedWholeIntoMemoryOfItsOwn) {
    const QImage image = Noise(1031, 1100);  // 4,536,400 bytes
    const std::string png = WritePng(image, {.idatBytes = 65536});
    std::string bytes = png;
    QImage kept;
    {
        const PngDecode inPlace = DecodePngInPlace(bytes, 10'000'000, PngChecksums::Checked);
        ASSERT_TRUE(inPlace.Decoded()) << inPlace.check.reason;
        EXPECT_EQ(inPlace.image, image);
        kept = inPlace.image;
    }
    const PngDecode alone = DecodePng(png, 10'000'000);
    ASSERT_TRUE(alone.Decoded()) << alone.check.reason;
    EXPECT_EQ(alone.image, image);
    QImage copy = kept;
    copy.setPixel(1030, 1099, 0xFF123456u);
    EXPECT_EQ(kept, image);
    kept.setPixel(0, 0, 0xFF654321u);
    EXPECT_EQ(kept.pixel(0, 0), 0xFF654321u);
    EXPECT_EQ(copy.pixel(1030, 1099), 0xFF123456u);
}

// A large RGBA skin bitmap, in memory of its own too, is flattened on white in place: a pixel
// of alpha 0x80 over white, (0x20 * 128 + 255 * 127 + 127) / 255 = 143 (0x8F) for red,
// (0x40 * 128 + 32385 + 127) / 255 = 159 (0x9F) for green, (0x60 * 128 + 32512) / 255 = 175
// (0xAF) for blue; an opaque one as it is, a transparent one white.
TEST(PngInPlaceTest, ALargeBitmapWithAlphaIsFlattenedOnWhite) {
    QImage image(1031, 1100, QImage::Format_ARGB32);
    image.fill(qRgba(0x20, 0x40, 0x60, 0x80));
    image.setPixel(0, 0, qRgba(1, 2, 3, 255));
    image.setPixel(1030, 1099, qRgba(9, 9, 9, 0));
    TempFolder folder;
    const auto path = folder.Path() / "skin.png";
    ASSERT_TRUE(image.save(QString::fromStdString(path.string()), "PNG"));
    const PictureRead read = ReadPictureFile(path);
    ASSERT_NE(read.picture, nullptr) << read.refusal;
    EXPECT_EQ(read.picture->Image().pixel(500, 500), 0xFF8F9FAFu);
    EXPECT_EQ(read.picture->Image().pixel(0, 0), 0xFF010203u);
    EXPECT_EQ(read.picture->Image().pixel(1030, 1099), 0xFFFFFFFFu);
}

struct AsideCase {
    const char* name;
    std::string png;
};

// 3 x 2 RGB pixel data, deflated; the rows as kRgbRows.
std::string RgbStream() {
    return Deflated(kRgbRows);
}

/// A 3 x 2 RGB file: its header, `before` the pixel data, the pixel data in IDAT blocks of
/// `idatBytes`, `after` it, and its end block.
std::string RgbFile(const std::string& zlib, const std::string& after = "",
                    std::size_t idatBytes = 1 << 20,
                    const std::string& end = PngChunk("IEND", "")) {
    std::string png = kSignature + Header(3, 2, 8, 2, 0);
    for (std::size_t at = 0; at < zlib.size(); at += idatBytes)
        png += PngChunk("IDAT", zlib.substr(at, idatBytes));
    return png + after + end;
}

// Files of the kind the job decodes with libdeflate that are not plainly well formed: libpng
// reads them itself, so the job says and gives what libpng alone says and gives of them.
const AsideCase kAside[] = {
    // clang-format off
    {"StreamChecksumWrong", RgbFile([] { std::string z = RgbStream(); z.back() ^= 1; return z; }(), "", 5)},
    {"StreamNotDeflate", RgbFile("not zlib at all", "", 4)},
    {"RowsOneByteShort", RgbFile(Deflated(kRgbRows.substr(0, 19)), "", 6)},
    {"RowsPastTheLast", RgbFile(Deflated(kRgbRows + Bytes({0, 1, 2})), "", 6)},
    {"BytesAfterTheStream", RgbFile(RgbStream() + "junk", "", 6)},
    {"PixelDataSplitByAnotherBlock", [] {
        const std::string z = RgbStream();
        return kSignature + Header(3, 2, 8, 2, 0) + PngChunk("IDAT", z.substr(0, 5)) +
               PngChunk("tEXt", std::string("a\0b", 3)) + PngChunk("IDAT", z.substr(5)) +
               PngChunk("IEND", "");
    }()},
    {"UnknownCriticalBlockAfter", RgbFile(RgbStream(), PngChunk("QQQQ", "x"), 6)},
    {"TransparencyAfter", RgbFile(RgbStream(), PngChunk("tRNS", Bytes({0, 1, 0, 2, 0, 3})), 6)},
    {"EndBlockWithData", RgbFile(RgbStream(), "", 6, PngChunk("IEND", "x"))},
    {"NoEndBlock", RgbFile(RgbStream(), "", 6, "")},
    {"AncillaryBlockAfter", RgbFile(RgbStream(), PngChunk("tIME", std::string("\x07\xea\x0c\x0b\x09\x00\x00", 7)), 6)},
    // clang-format on
};

class PngAsideTest : public ::testing::TestWithParam<AsideCase> {};

TEST_P(PngAsideTest, InPlaceSaysAndGivesWhatLibpngDoes) {
    const std::string& png = GetParam().png;
    const PngDecode alone = DecodePng(png, 1'000'000, PngChecksums::Compute);
    std::string bytes = png;
    const PngDecode decode = DecodePngInPlace(bytes, 1'000'000, PngChecksums::Checked);
    EXPECT_EQ(decode.refusal, alone.refusal);
    EXPECT_EQ(decode.check.fault, alone.check.fault);
    EXPECT_EQ(decode.check.reason, alone.check.reason);
    EXPECT_EQ(decode.image, alone.image);
    // Whatever libpng read, it read from the file's bytes as they were.
    if (!decode.Decoded()) {
        EXPECT_EQ(bytes, png);
    }
}

INSTANTIATE_TEST_SUITE_P(Files, PngAsideTest, ::testing::ValuesIn(kAside),
                         [](const auto& info) { return std::string(info.param.name); });

// The pixel data in seven-byte blocks moved together, its stream's checksum spoiled: the blocks
// are put back byte for byte before libpng reads them and refuses the file in its words.
TEST(PngInPlaceTest, BlocksMovedTogetherArePutBackForLibpng) {
    std::string z = Deflated(std::string(kRgbRows));
    z.back() ^= 1;
    const std::string png = RgbFile(z, "", 7);
    std::string bytes = png;
    const PngDecode decode = DecodePngInPlace(bytes, 1'000'000, PngChecksums::Checked);
    EXPECT_EQ(decode.refusal, PngDecode::Refusal::Fault);
    EXPECT_NE(decode.check.reason.find("cannot be inflated"), std::string::npos)
        << decode.check.reason;
    EXPECT_EQ(bytes, png);
}

// An unknown filter is refused in the words libpng's own refusal has.
TEST(PngInPlaceTest, AnUnknownFilterIsRefusedAsLibpngRefusesIt) {
    std::string rows = kRgbRows;
    rows[10] = 5;
    const std::string png = RgbFile(Deflated(rows), "", 6);
    std::string bytes = png;
    const PngDecode decode = DecodePngInPlace(bytes, 1'000'000, PngChecksums::Checked);
    const PngDecode alone = DecodePng(png, 1'000'000);
    EXPECT_EQ(decode.refusal, PngDecode::Refusal::Fault);
    EXPECT_EQ(decode.check.reason, "a row of its pixel data has an unknown filter");
    EXPECT_EQ(decode.check.reason, alone.check.reason);
}

}  // namespace
