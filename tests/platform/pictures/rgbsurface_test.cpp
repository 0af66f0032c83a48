/*
 * Tests of RGBSurface: single pixels read and written on a picture's colour surface and on its
 * grey mask, four-connected flood fill, and per-channel transform tables. FromRows and ToRows turn
 * grids of letters into pictures and back, so each flood-fill case states its picture before and
 * after as text and is compared row by row.
 */
#include "platform/pictures/rgbsurface.h"

#include "picture_test_util.h"
#include "platform/base/exceptions.h"
#include "platform/pictures/graphics.h"
#include "platform/pictures/picture.h"

#include <gtest/gtest.h>

#include <QImage>

#include <string>
#include <vector>

using namespace platform;
using namespace picturetest;

namespace {

/// Builds a picture from rows of letters: '.' white, 'K' black, 'R' red, 'N' near-white
/// (0xFEFEFE).
PicturePtr FromRows(const std::vector<std::string>& rows) {
    // The first row sets the width, so `rows` must hold at least one row and every row must be at
    // least that long.
    auto picture = Picture::New(static_cast<int>(rows[0].size()), static_cast<int>(rows.size()));
    for (int y = 0; y < picture->Height(); ++y)
        for (int x = 0; x < picture->Width(); ++x) {
            const char c = rows[y][x];
            picture->RGBSurface().SetPixel(x, y,
                                           c == 'K'   ? kBlack
                                           : c == 'R' ? kRed
                                           : c == 'N' ? RGB(254, 254, 254)
                                                      : kWhite);
        }
    return picture;
}

std::vector<std::string> ToRows(Picture& picture) {
    std::vector<std::string> rows;
    for (int y = 0; y < picture.Height(); ++y) {
        std::string row;
        for (int x = 0; x < picture.Width(); ++x) {
            const Color c = At(picture, x, y);
            // Any colour other than black, red or white reads as 'N', so an unexpected colour also
            // shows up as 'N' and not only near-white.
            row += c == kBlack ? 'K' : c == kRed ? 'R' : c == kWhite ? '.' : 'N';
        }
        rows.push_back(row);
    }
    return rows;
}

}  // namespace

TEST(RGBSurfaceTest, PixelsReadBackAsWrittenAndOutsideReadsBlack) {
    Picture picture(3, 3);
    RGBSurface& s = picture.RGBSurface();
    s.SetPixel(2, 1, RGB(0x12, 0x34, 0x56));
    EXPECT_EQ(s.Pixel(2, 1), RGB(0x12, 0x34, 0x56));
    EXPECT_EQ(s.Row(1)[2], 0xFF123456u);  // red in bits 16 to 23, opaque
    s.SetPixel(-1, 0, kRed);
    s.SetPixel(3, 0, kRed);
    // Writes outside the picture are dropped and reads outside give black, so (-1, 0) and (0, 3)
    // read black even after the red writes.
    EXPECT_EQ(s.Pixel(-1, 0), kBlack);
    EXPECT_EQ(s.Pixel(0, 3), kBlack);
    // Row 3 is one past the last row of a 3-row picture; GreyRow throws on the colour surface,
    // which has no grey rows.
    EXPECT_THROW(s.Row(3), OutOfBoundsException);
    EXPECT_THROW(s.GreyRow(0), OutOfBoundsException);
}

TEST(RGBSurfaceTest, MaskPixelsAreGreys) {
    Picture picture(2, 1);
    RGBSurface& mask = picture.Mask()->RGBSurface();
    mask.SetPixel(0, 0, RGB(77, 77, 77));
    mask.SetPixel(1, 0, kRed);  // (255 × 11) / 32 = 87
    EXPECT_EQ(mask.Pixel(0, 0), RGB(77, 77, 77));
    EXPECT_EQ(mask.Pixel(1, 0), RGB(87, 87, 87));
    // A mask keeps one grey byte per pixel: GreyRow gives it, and Row, which holds 32-bit colours,
    // throws.
    EXPECT_EQ(mask.GreyRow(0)[0], 77);
    EXPECT_THROW(mask.Row(0), OutOfBoundsException);
}

struct FloodCase {
    const char* name;
    std::vector<std::string> before;
    int x;
    int y;
    std::vector<std::string> after;
};

// clang-format off
const FloodCase kFloodCases[] = {
    {"FillsTheConnectedArea",
     {"..K..", "..K..", "..K.."}, 0, 0,
     {"RRK..", "RRK..", "RRK.."}},
    {"NeverCrossesADiagonal",
     {".KK", "K.K", "KK."}, 0, 0,
     {"RKK", "K.K", "KK."}},
    {"MatchesTheExactColourOnly",
     {"..N", "...", "N.."}, 1, 1,
     {"RRN", "RRR", "NRR"}},
    {"StaysInsideAClosedRing",
     {".....", ".KKK.", ".K.K.", ".KKK.", "....."}, 2, 2,
     {".....", ".KKK.", ".KRK.", ".KKK.", "....."}},
    {"LeavesAnOpenRingThroughItsGap",
     {".....", ".KKK.", ".K.K.", ".K.K.", "....."}, 2, 2,
     {"RRRRR", "RKKKR", "RKRKR", "RKRKR", "RRRRR"}},
    {"FillsAWindingPath",
     {"...K.", "KK.K.", "...K.", ".KKK.", "....."}, 0, 0,
     {"RRRKR", "KKRKR", "RRRKR", "RKKKR", "RRRRR"}},
    {"OutsideStartDoesNothing",
     {"..", ".."}, 5, 0,
     {"..", ".."}},
    {"SameColourDoesNothing",
     {"RR", "K."}, 0, 0,
     {"RR", "K."}},
};
// clang-format on

class FloodFillTest : public ::testing::TestWithParam<FloodCase> {};

// The fill replaces only pixels of the start pixel's exact colour that are reached through edge
// neighbours; a start outside the picture, or a fill colour equal to the start's, leaves the
// picture unchanged.
TEST_P(FloodFillTest, FillsFourConnectedExactColour) {
    PicturePtr picture = FromRows(GetParam().before);
    picture->RGBSurface().FloodFill(GetParam().x, GetParam().y, kRed);
    EXPECT_EQ(ToRows(*picture), GetParam().after);
}

INSTANTIATE_TEST_SUITE_P(Shapes, FloodFillTest, ::testing::ValuesIn(kFloodCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RGBSurfaceTest, FloodFillOfALargeAreaDoesNotExhaustTheStack) {
    // A comb of 1-pixel teeth: every column is its own run, the worst case for span fills.
    Picture picture(2000, 1000);
    picture.Graphics().ForeColor = kBlack;
    // Black covers columns 1, 3, …, 1999 from row 0 to row 998, so the white columns are joined
    // only through row 999, and the fill must wind along the bottom to reach each one.
    for (int x = 1; x < 2000; x += 2)
        picture.Graphics().FillRect(x, 0, 1, 999);
    picture.RGBSurface().FloodFill(0, 0, kRed);
    EXPECT_EQ(At(picture, 1998, 0), kRed);
    // (1999, 999) lies in the white bottom row, while (1999, 998) is the last black tooth pixel
    // and must stay black.
    EXPECT_EQ(At(picture, 1999, 999), kRed);
    EXPECT_EQ(At(picture, 1999, 998), kBlack);
}

TEST(RGBSurfaceTest, FloodFillOnAMaskFillsGreys) {
    Picture picture(3, 1);
    RGBSurface& mask = picture.Mask()->RGBSurface();
    mask.SetPixel(1, 0, kWhite);
    // The white pixel at x = 1 splits the row, so only x = 0 takes grey 9 and x = 2 keeps grey 0.
    mask.FloodFill(0, 0, RGB(9, 9, 9));
    EXPECT_EQ(mask.Pixel(0, 0).r, 9);
    EXPECT_EQ(mask.Pixel(1, 0).r, 255);
    EXPECT_EQ(mask.Pixel(2, 0).r, 0);
}

TEST(RGBSurfaceTest, TransformMapsEachChannelThroughItsTable) {
    Picture picture(2, 1);
    picture.RGBSurface().SetPixel(0, 0, RGB(10, 20, 30));
    picture.RGBSurface().SetPixel(1, 0, RGB(255, 0, 128));
    picture.Mask()->RGBSurface().SetPixel(1, 0, RGB(40, 40, 40));
    std::vector<std::int32_t> invert(256), plus300(256), minus(256);
    for (int i = 0; i < 256; ++i) {
        invert[i] = 255 - i;
        plus300[i] = i + 300;
        minus[i] = i - 300;
    }
    picture.RGBSurface().Transform(invert, plus300, minus);
    // red 255 − v; green v + 300 clamps to 255; blue v − 300 clamps to 0.
    EXPECT_EQ(At(picture, 0, 0), RGB(245, 255, 0));
    // Pixel (255, 0, 128): red 255 − 255 = 0, green 0 + 300 clamps to 255, blue 128 − 300 clamps
    // to 0.
    EXPECT_EQ(At(picture, 1, 0), RGB(0, 255, 0));
    // Transform leaves the mask's grey of 40 as it was.
    EXPECT_EQ(MaskAt(picture, 1, 0), 40);
}

TEST(RGBSurfaceTest, InvertingTwiceGivesThePictureBack) {
    Picture picture(3, 1);
    picture.RGBSurface().SetPixel(0, 0, RGB(1, 2, 3));
    picture.RGBSurface().SetPixel(2, 0, RGB(200, 100, 0));
    std::vector<std::int32_t> invert(256);
    for (int i = 0; i < 256; ++i)
        invert[i] = 255 - i;
    // With one table, all three channels go through it: (1, 2, 3) becomes (254, 253, 252).
    picture.RGBSurface().Transform(invert);
    EXPECT_EQ(At(picture, 0, 0), RGB(254, 253, 252));
    // The untouched pixel was white, so inverting it gives black.
    EXPECT_EQ(At(picture, 1, 0), kBlack);
    picture.RGBSurface().Transform(invert);
    EXPECT_EQ(At(picture, 0, 0), RGB(1, 2, 3));
    EXPECT_EQ(At(picture, 2, 0), RGB(200, 100, 0));
}

TEST(RGBSurfaceTest, TransformKeepsAlpha) {
    QImage image(1, 1, QImage::Format_ARGB32);
    image.setPixel(0, 0, qRgba(0, 0, 0, 77));
    Picture picture(image);
    std::vector<std::int32_t> invert(256);
    for (int i = 0; i < 256; ++i)
        invert[i] = 255 - i;
    picture.RGBSurface().Transform(invert);
    // Only colour channels are mapped; the pixel turns white and keeps its alpha of 77.
    EXPECT_EQ(picture.Image().pixel(0, 0), qRgba(255, 255, 255, 77));
}

TEST(RGBSurfaceTest, TransformRefusesTablesOfTheWrongSize) {
    Picture picture(1, 1);
    EXPECT_THROW(picture.RGBSurface().Transform(std::vector<std::int32_t>(255)),
                 OutOfBoundsException);
    // The refused table left the pixel white, so nothing was changed before the throw.
    EXPECT_EQ(At(picture, 0, 0), kWhite);
}
