#include "platform/pictures/bmp_bitfields.h"

#include "platform/pictures/picturecheck.h"
#include "platform/pictures/picturefile.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <QImage>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

using namespace platform;

namespace {

std::string Little(std::uint32_t v, int bytes) {
    std::string out;
    for (int i = 0; i < bytes; ++i)
        out += static_cast<char>((v >> (8 * i)) & 0xFF);
    return out;
}

/// A BMP of 4 x 2 pixels of `bits` (16 or 32), the top row first in `pixels`, stored bottom row
/// first unless `topDown` (a negative height). With a header of 40 bytes, `masks` (red, green,
/// blue) follow it and the pixels are colour masked when there are any; with one of 124 bytes
/// they stand inside it, alpha fourth.
std::string MaskedBmp(std::uint32_t bits, std::uint32_t headerSize,
                      const std::vector<std::uint32_t>& masks,
                      const std::array<std::uint32_t, 8>& pixels, bool topDown = false) {
    std::string rows;
    for (int stored = 0; stored < 2; ++stored) {
        const int y = topDown ? stored : 1 - stored;
        for (int x = 0; x < 4; ++x)
            rows += Little(pixels[static_cast<std::size_t>(4 * y + x)], static_cast<int>(bits / 8));
    }
    std::string info = Little(headerSize, 4) + Little(4, 4) +
                       Little(static_cast<std::uint32_t>(topDown ? -2 : 2), 4) + Little(1, 2) +
                       Little(bits, 2) + Little(masks.empty() ? 0 : 3, 4) +
                       Little(static_cast<std::uint32_t>(rows.size()), 4) + Little(2835, 4) +
                       Little(2835, 4) + Little(0, 4) + Little(0, 4);
    std::string between;
    for (const std::uint32_t mask : masks)
        (headerSize == 40 ? between : info) += Little(mask, 4);
    info.resize(headerSize, '\0');
    const auto offset = static_cast<std::uint32_t>(14 + info.size() + between.size());
    return "BM" + Little(offset + static_cast<std::uint32_t>(rows.size()), 4) + Little(0, 4) +
           Little(offset, 4) + info + between + rows;
}

struct MaskCase {
    const char* name;
    std::string bmp;
    std::array<QRgb, 8> pixels;  // as decoded, alpha kept; the top row first
    /// What ImageMagick 6.9.11 (Q16) writes at 8 bits for the same file, alpha left out; all 0
    /// where its levels are not ours to within one.
    std::array<QRgb, 8> imageMagick;
};

constexpr std::array<QRgb, 8> kUnlikeImageMagick{};

// Each channel of n bits and value v becomes round(v * 255 / (2^n - 1)). ImageMagick keeps a
// channel's top 16 bits (v * 2^(16 - n)), the low bits 0 past 8 bits, and writes 8 bits as
// floor(x / 257): one level under ours here and there, and 254 for a full channel of 10 or 11
// bits, where ours is 255. Its values were read once with `convert FILE -depth 8 txt:-`.
const MaskCase kMaskCases[] = {
    // clang-format off
    // 5-6-5: red 1 -> 8.2 -> 8, blue 3 -> 24.7 -> 25 (ImageMagick 24), green 1 -> 4.05 -> 4,
    // green 32 -> 129.5 -> 130, red 16 -> 131.6 -> 132.
    {"FiveSixFive", MaskedBmp(16, 40, {0xF800, 0x07E0, 0x001F},
        {0x0000, 0x07E0, 0x0003, 0x0800, 0xFFFF, 0x0020, 0x0400, 0x8000}),
        {0xFF000000, 0xFF00FF00, 0xFF000019, 0xFF080000, 0xFFFFFFFF, 0xFF000400, 0xFF008200, 0xFF840000},
        {0x000000, 0x00FF00, 0x000018, 0x080000, 0xFFFFFF, 0x000400, 0x008200, 0x840000}},
    // Rows stored top first (a negative height) read the same.
    {"FiveSixFiveTopRowFirst", MaskedBmp(16, 40, {0xF800, 0x07E0, 0x001F},
        {0x0000, 0x07E0, 0x0003, 0x0800, 0xFFFF, 0x0020, 0x0400, 0x8000}, true),
        {0xFF000000, 0xFF00FF00, 0xFF000019, 0xFF080000, 0xFFFFFFFF, 0xFF000400, 0xFF008200, 0xFF840000},
        {0x000000, 0x00FF00, 0x000018, 0x080000, 0xFFFFFF, 0x000400, 0x008200, 0x840000}},
    // Plain 16-bit pixels are 5-5-5: 0x0421 is 1 in each -> 8, 0x0C63 3 in each -> 25.
    {"PlainSixteenBitsAreFiveFiveFive", MaskedBmp(16, 40, {},
        {0x0000, 0x0421, 0x03E0, 0x001F, 0x7FFF, 0x0C63, 0x4210, 0x7C00}),
        {0xFF000000, 0xFF080808, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF, 0xFF191919, 0xFF848484, 0xFFFF0000},
        {0x000000, 0x080808, 0x00FF00, 0x0000FF, 0xFFFFFF, 0x181818, 0x848484, 0xFF0000}},
    // 10 bits: 1023 -> 255 (ImageMagick 65472 / 257 -> 254), 1, 2 -> 0.25, 0.50 -> 0, 3 ->
    // 0.75 -> 1, 512 -> 127.6 -> 128, 514 -> 128.1 -> 128, 700 -> 174.5 -> 174 (174.487),
    // 100 -> 24.9 -> 25, 255 -> 63.6 -> 64, 256 -> 63.8 -> 64.
    {"TenTenTenLow", MaskedBmp(32, 40, {0x3FF00000, 0x000FFC00, 0x000003FF},
        {0x00000000, 0x3FFFFFFF, 1u << 20 | 2u << 10 | 3, 512u << 20 | 514u << 10 | 700,
         1023u << 20, 1023u << 10, 1023, 100u << 20 | 255u << 10 | 256}),
        {0xFF000000, 0xFFFFFFFF, 0xFF000001, 0xFF8080AE, 0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFF194040},
        {0x000000, 0xFEFEFE, 0x000000, 0x7F80AE, 0xFE0000, 0x00FE00, 0x0000FE, 0x183F3F}},
    // The same values two bits higher, the two low bits set and in no channel.
    {"TenTenTenHigh", MaskedBmp(32, 40, {0xFFC00000, 0x003FF000, 0x00000FFC},
        {0x00000000, 0xFFFFFFFC, 1u << 22 | 2u << 12 | 3u << 2, 512u << 22 | 514u << 12 | 700u << 2,
         1023u << 22 | 3, 1023u << 12 | 3, 1023u << 2 | 3, 100u << 22 | 255u << 12 | 256u << 2}),
        {0xFF000000, 0xFFFFFFFF, 0xFF000001, 0xFF8080AE, 0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFF194040},
        {0x000000, 0xFEFEFE, 0x000000, 0x7F80AE, 0xFE0000, 0x00FE00, 0x0000FE, 0x183F3F}},
    // A fifth header's alpha of 2 bits: 3 -> 255, 2 -> 170, 1 -> 85, 0 -> 0 (ImageMagick keeps
    // the top bits: 192, 128, 64, 0). Colours as above.
    {"TenTenTenTwoWithAlpha", MaskedBmp(32, 124, {0x3FF00000, 0x000FFC00, 0x000003FF, 0xC0000000},
        {0xC0000000, 0xFFFFFFFF, 0x3FFFFFFF, 0x40000000 | 512u << 20, 0x80000000 | 1023u << 10,
         0xC0000000 | 100u << 20 | 255u << 10 | 256, 0x80000000, 0x40000000 | 1023}),
        {0xFF000000, 0xFFFFFFFF, 0x00FFFFFF, 0x55800000, 0xAA00FF00, 0xFF194040, 0xAA000000, 0x550000FF},
        {0x000000, 0xFEFEFE, 0xFEFEFE, 0x7F0000, 0x00FE00, 0x183F3F, 0x000000, 0x0000FE}},
    // 11-11-10: 2047 -> 255, 1024 of 11 bits -> 127.56 -> 128 (ImageMagick 127), 512 of 10
    // -> 128; 300 -> 37.4 -> 37, 600 -> 74.7 -> 75 (ImageMagick 74), 900 -> 224.3 -> 224.
    {"ElevenElevenTen", MaskedBmp(32, 40, {0xFFE00000, 0x001FFC00, 0x000003FF},
        {0x00000000, 0xFFFFFFFF, 1u << 21 | 1u << 10 | 1, 1024u << 21 | 1024u << 10 | 512,
         2047u << 21, 2047u << 10, 1023, 300u << 21 | 600u << 10 | 900}),
        {0xFF000000, 0xFFFFFFFF, 0xFF000000, 0xFF808080, 0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFF254BE0},
        {0x000000, 0xFEFEFE, 0x000000, 0x7F7F7F, 0xFE0000, 0x00FE00, 0x0000FE, 0x254AE0}},
    // 16-bit channels, green and blue on the same bits: 0x8000 -> 127.5 -> 128 (ImageMagick
    // 127), 0x7FFF -> 127.5 -> 127, 0x0080 -> 0.5 -> 0, 0x00FF -> 0.99 -> 1, 0x0100 -> 1,
    // 0x1234 -> 18.1 -> 18, 0x5678 -> 86.1 -> 86.
    {"SixteenBitChannelsSharingBits", MaskedBmp(32, 40, {0xFFFF0000, 0x0000FFFF, 0x0000FFFF},
        {0x00000000, 0xFFFFFFFF, 0x00010001, 0x80008000, 0x7FFF0080, 0x00FF8080, 0x01000100, 0x12345678}),
        {0xFF000000, 0xFFFFFFFF, 0xFF000000, 0xFF808080, 0xFF7F0000, 0xFF018080, 0xFF010101, 0xFF125656},
        {0x000000, 0xFFFFFF, 0x000000, 0x7F7F7F, 0x7F0000, 0x008080, 0x000000, 0x125656}},
    // A channel of all 32 bits, one of 24 over it and one of 8: 2^31 -> 127.50000003 -> 128,
    // 0x7FFFFFFF -> 127.49999997 -> 127, 0x00808080 of 32 bits -> 0.50000 -> 0 (0.4999999),
    // of 24 bits -> 128.0, 0x01010101 of 32 bits -> 1.0039 -> 1.
    {"ThirtyTwoAndTwentyFourBitChannels", MaskedBmp(32, 40, {0xFFFFFFFF, 0x00FFFFFF, 0x000000FF},
        {0x00000000, 0xFFFFFFFF, 0x80000000, 0x00808080, 0x7FFFFFFF, 0x00FFFFFF, 0x01010101, 0x12345678}),
        {0xFF000000, 0xFFFFFFFF, 0xFF800000, 0xFF008080, 0xFF7FFFFF, 0xFF01FFFF, 0xFF010101, 0xFF123478},
        {0x000000, 0xFFFFFF, 0x7F0000, 0x008080, 0x7FFFFF, 0x00FFFF, 0x010101, 0x123478}},
    // 4-4-4-4: v -> v * 17, so 15 is 255 and 8 is 136. ImageMagick takes 4 bits as v * 16 (15
    // -> 240, its alpha 240 too): a picture that says opaque white is no longer either.
    {"FourFourFourFourWithAlpha", MaskedBmp(16, 124, {0x0F00, 0x00F0, 0x000F, 0xF000},
        {0xF000, 0xFFFF, 0xF111, 0xF888, 0x0FFF, 0x8F00, 0xF0F0, 0x7123}),
        {0xFF000000, 0xFFFFFFFF, 0xFF111111, 0xFF888888, 0x00FFFFFF, 0x88FF0000, 0xFF00FF00, 0x77112233},
        kUnlikeImageMagick},
    // clang-format on
};

class BmpMaskTest : public ::testing::TestWithParam<MaskCase> {};

TEST_P(BmpMaskTest, EachChannelIsScaledToItsFullRange) {
    const MaskCase& c = GetParam();
    const PictureCheck check = CheckPictureBytes(c.bmp, c.bmp.size());
    ASSERT_EQ(check.fault, PictureCheck::Fault::None) << check.reason;
    ASSERT_NE(check.bitFields.bits, 0u);
    const QImage image = DecodeBmpBitFields(c.bmp, check);
    ASSERT_EQ(image.size(), QSize(4, 2));
    for (int i = 0; i < 8; ++i) {
        const QRgb got = image.pixel(i % 4, i / 4);
        const QRgb want = c.pixels[static_cast<std::size_t>(i)];
        EXPECT_EQ(got, want) << "pixel " << i % 4 << ", " << i / 4 << std::hex << ": " << got;
        if (c.imageMagick == kUnlikeImageMagick)
            continue;
        const QRgb theirs = c.imageMagick[static_cast<std::size_t>(i)];
        EXPECT_LE(std::abs(qRed(got) - qRed(theirs)), 1) << "pixel " << i;
        EXPECT_LE(std::abs(qGreen(got) - qGreen(theirs)), 1) << "pixel " << i;
        EXPECT_LE(std::abs(qBlue(got) - qBlue(theirs)), 1) << "pixel " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Masks, BmpMaskTest, ::testing::ValuesIn(kMaskCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A skin bitmap's alpha is flattened on white as it is read: c * a / 255 + 255 - a to the
// nearest level. The 10-10-10-2 row's alphas are 255, 255, 0, 85, 170, 255, 170, 85: 128 red at
// 85 is (128 * 85 + 255 * 170) / 255 = 212.7 -> 213 (0xD5), its 0s 170 (0xAA); 255 green at 170
// stays 255, its 0s 85 (0x55); black at 170 is 85, blue 255 at 85 has its 0s at 170.
TEST(BmpMaskTest, AlphaIsFlattenedOnWhiteAsASkinBitmapIsRead) {
    const MaskCase& c = kMaskCases[5];
    ASSERT_STREQ(c.name, "TenTenTenTwoWithAlpha");
    testsupport::TempFolder folder;
    const PictureRead read = ReadPictureFile(folder.Write("skin.bmp", c.bmp));
    ASSERT_NE(read.picture, nullptr) << read.refusal;
    const std::array<QRgb, 8> flat = {0xFF000000, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFD5AAAA,
                                      0xFF55FF55, 0xFF194040, 0xFF555555, 0xFFAAAAFF};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(read.picture->Image().pixel(i % 4, i / 4), flat[static_cast<std::size_t>(i)])
            << "pixel " << i;
}

TEST(BmpChannelLevelTest, TopValuesAreFullAtEveryWidth) {
    for (int bits = 1; bits <= 32; ++bits) {
        const auto top = static_cast<std::uint32_t>((std::uint64_t{1} << bits) - 1);
        EXPECT_EQ(BmpChannelLevel(top, bits), 255) << bits;
        EXPECT_EQ(BmpChannelLevel(0, bits), 0) << bits;
    }
    // 8 bits are themselves; 1 bit is black or white; 2^31 of 32 bits is 127.50000003 -> 128.
    EXPECT_EQ(BmpChannelLevel(0x7F, 8), 0x7F);
    EXPECT_EQ(BmpChannelLevel(1, 1), 255);
    EXPECT_EQ(BmpChannelLevel(0x80000000u, 32), 128);
}

}  // namespace
