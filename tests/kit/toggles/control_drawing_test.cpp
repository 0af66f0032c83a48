/*
 * Checks three drawing helpers against pictures whose pixels are known in advance. Each background
 * case fills a kit::Backdrop with colours, an optional backdrop picture and the control's place on
 * it, paints a 5 × 5 control and compares two corners with either the plain colour or the backdrop
 * pixel the position maps to. The texture-fill tests use a striped texture to show one draw,
 * tiling, greying and transparency. The last tests decode the tick picture from text and expect a
 * null picture for text that is no picture.
 */
#include "kit/base/control_drawing.h"

#include "kit/toggles/checkbox_tick.h"
#include "paint_probe.h"
#include "platform/pictures/graphics.h"

#include <gtest/gtest.h>

#include <QImage>

using platform::Picture;
using platform::PicturePtr;
using toggles_test::Hex;
using toggles_test::PixelAt;

namespace {

// A 10 × 10 backdrop whose pixel (x, y) has red 10x + 5 and green 10y + 5, so a pixel tells
// where it came from.
PicturePtr CoordinateBackdrop() {
    // Pixel (3, 4) gets red 35 and green 45. The largest value is 95, so all 100 pixels differ and
    // stay in range.
    PicturePtr backdrop = Picture::New(10, 10);
    for (int y = 0; y < 10; ++y) {
        for (int x = 0; x < 10; ++x)
            backdrop->Image().setPixel(x, y, qRgb(10 * x + 5, 10 * y + 5, 0));
    }
    return backdrop;
}

// Uses the same formula as CoordinateBackdrop, so expected colours are computed rather than
// written out; change both together.
platform::Color FromBackdrop(int x, int y) {
    return platform::RGB(10 * x + 5, 10 * y + 5, 0);
}

struct BackgroundCase {
    const char* name;
    bool hasBackcolor;
    bool withBackdrop;
    // The control's top-left corner in the backdrop's coordinates.
    int left, top;
    // what lands at (0, 0) and (4, 4) of a 5 × 5 control; -1 means the plain colour
    int x0, y0, x4, y4;
};
// clang-format off
const BackgroundCase kBackgroundCases[] = {
    {"OwnColourHidesTheBackdrop",   true,  true,  3,  4,  -1, -1, -1, -1},
    {"NoBackdropShowsWindowColour", false, false, 3,  4,  -1, -1, -1, -1},
    {"SliceUnderTheControl",        false, true,  3,  4,   3,  4,  7,  8},
    // Left one less than the backdrop's width: one column of slice, the rest window colour.
    {"LastColumnStillSliced",       false, true,  9,  2,   9,  2, -1, -1},
    {"LeftAtTheWidthGetsNoSlice",   false, true,  10, 2,  -1, -1, -1, -1},
    {"TopAtTheHeightGetsNoSlice",   false, true,  2,  10, -1, -1, -1, -1},
    // A negative position passes the test; the part before the backdrop keeps the colour.
    {"NegativeLeftSlicesThePart",   false, true,  -2, 0,  -1, -1,  2,  4},
};
// clang-format on

class BackgroundTest : public ::testing::TestWithParam<BackgroundCase> {};

TEST_P(BackgroundTest, PaintsWhatLiesBehindTheControl) {
    const BackgroundCase& c = GetParam();
    const PicturePtr backdrop = CoordinateBackdrop();
    kit::Backdrop behind;
    behind.hasBackcolor = c.hasBackcolor;
    behind.backcolor = Hex(0x123456);
    behind.windowColor = Hex(0xEDEDED);
    // Borrowed raw pointer; the PicturePtr keeps the backdrop alive until the test ends.
    behind.picture = c.withBackdrop ? backdrop.get() : nullptr;
    behind.left = c.left;
    behind.top = c.top;
    behind.width = 5;
    behind.height = 5;
    const PicturePtr picture = Picture::New(5, 5);
    kit::DrawControlBackground(picture->Graphics(), behind);
    // A control with its own colour paints that colour; otherwise the window colour fills whatever
    // the slice does not cover.
    const platform::Color plain = c.hasBackcolor ? Hex(0x123456) : Hex(0xEDEDED);
    EXPECT_EQ(PixelAt(*picture, 0, 0), c.x0 < 0 ? plain : FromBackdrop(c.x0, c.y0));
    // Slice case: at (3, 4), control pixel (4, 4) maps to backdrop (7, 8). Negative case: at left
    // −2, pixel 0 maps to x −2, outside, and pixel 4 to x 2.
    EXPECT_EQ(PixelAt(*picture, 4, 4), c.x4 < 0 ? plain : FromBackdrop(c.x4, c.y4));
}

// The generator turns each case name into a test name, so names must stay unique and valid
// identifiers.
INSTANTIATE_TEST_SUITE_P(Backgrounds, BackgroundTest, ::testing::ValuesIn(kBackgroundCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A 4 × 3 texture whose columns are red, green, blue and white.
PicturePtr StripedTexture() {
    PicturePtr texture = Picture::New(4, 3);
    // Each column has its own colour, so a pixel's colour gives its column within a tile.
    const QRgb columns[] = {qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255), qRgb(255, 255, 255)};
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 4; ++x)
            texture->Image().setPixel(x, y, columns[x]);
    }
    return texture;
}

// Area and texture are both 4 × 3, so red sits at (0, 0) and white at (3, 2).
TEST(TextureFillTest, ExactlyAsLargeIsDrawnOnce) {
    const PicturePtr texture = StripedTexture();
    const PicturePtr area = Picture::New(4, 3);
    kit::DrawTextureFill(area->Graphics(), texture.get(), false);
    EXPECT_EQ(PixelAt(*area, 0, 0), Hex(0xFF0000));
    EXPECT_EQ(PixelAt(*area, 3, 2), Hex(0xFFFFFF));
}

TEST(TextureFillTest, OnePixelNarrowerIsTiled) {
    const PicturePtr texture = StripedTexture();
    const PicturePtr area = Picture::New(5, 7);
    kit::DrawTextureFill(area->Graphics(), texture.get(), false);
    // With a 4-wide texture, x 4 starts a new tile column, and y 3 and y 6 start new tile rows.
    // The third row has room for only one line, since 6 + 3 exceeds 7.
    EXPECT_EQ(PixelAt(*area, 4, 0), Hex(0xFF0000));  // the second column of tiles starts
    EXPECT_EQ(PixelAt(*area, 1, 3), Hex(0x00FF00));  // second row of tiles
    EXPECT_EQ(PixelAt(*area, 2, 6), Hex(0x0000FF));  // third row, cut after one line
}

TEST(TextureFillTest, GreyedTextureUsesTheLumaOfEachPixel) {
    const PicturePtr texture = StripedTexture();
    const PicturePtr area = Picture::New(4, 3);
    kit::DrawTextureFill(area->Graphics(), texture.get(), true);
    // Each stripe turns to one grey: green is brightest and blue darkest. White comes out as 0xFE,
    // not 0xFF, so these values pin the conversion's rounding.
    EXPECT_EQ(PixelAt(*area, 0, 1), Hex(0x4C4C4C));
    EXPECT_EQ(PixelAt(*area, 1, 1), Hex(0x959595));
    EXPECT_EQ(PixelAt(*area, 2, 1), Hex(0x1D1D1D));
    EXPECT_EQ(PixelAt(*area, 3, 1), Hex(0xFEFEFE));
}

TEST(TextureFillTest, GreyedTransparentPixelsBecomeOpaque) {
    QImage image(2, 1, QImage::Format_ARGB32);
    image.setPixel(0, 0, qRgba(0, 255, 0, 0));  // transparent green
    image.setPixel(1, 0, qRgba(255, 0, 0, 255));
    const Picture texture(image);
    const PicturePtr area = Picture::New(2, 1);
    area->Graphics().ForeColor = Hex(0x000000);
    area->Graphics().FillRect(0, 0, 2, 1);
    kit::DrawTextureFill(area->Graphics(), &texture, true);
    // Greying ignores alpha, so the transparent green still becomes green's grey and covers the
    // black.
    EXPECT_EQ(PixelAt(*area, 0, 0), Hex(0x959595));
    EXPECT_EQ(PixelAt(*area, 1, 0), Hex(0x4C4C4C));
    // Not greyed, the transparent pixel lets the black through.
    kit::DrawTextureFill(area->Graphics(), &texture, false);
    // Drawn without greying, the transparent pixel adds nothing, so the earlier grey stays.
    EXPECT_EQ(PixelAt(*area, 0, 0), Hex(0x959595));
    // ForeColor is still black, so this clears both pixels back to black.
    area->Graphics().FillRect(0, 0, 2, 1);
    kit::DrawTextureFill(area->Graphics(), &texture, false);
    EXPECT_EQ(PixelAt(*area, 0, 0), Hex(0x000000));
}

TEST(TextureFillTest, NoTextureDrawsNothing) {
    const PicturePtr area = Picture::New(3, 3);
    kit::DrawTextureFill(area->Graphics(), nullptr, true);
    // A new picture reads white here, so white at the centre shows nothing was drawn.
    EXPECT_EQ(PixelAt(*area, 1, 1), Hex(0xFFFFFF));
}

TEST(StringToPictureTest, DecodesTheTickAcrossItsLineBreaks) {
    const PicturePtr tick = kit::StringToPicture(kit::kCheckboxTickBase64);
    // Stops the test before the dereferences below when decoding fails.
    ASSERT_TRUE(tick);
    EXPECT_EQ(tick->Width(), 17);
    EXPECT_EQ(tick->Height(), 17);
    ASSERT_TRUE(tick->HasAlpha());
    EXPECT_EQ(qAlpha(tick->Image().pixel(7, 11)), 255);
    EXPECT_EQ(qAlpha(tick->Image().pixel(12, 5)), 255);
    EXPECT_EQ(qAlpha(tick->Image().pixel(0, 0)), 0);
    EXPECT_EQ(PixelAt(*tick, 7, 11), Hex(0xFFFFFF));
}

TEST(StringToPictureTest, TextThatIsNoPictureGivesNone) {
    // Empty text, text that is not base64, and base64 of non-image bytes all give a null picture.
    EXPECT_FALSE(kit::StringToPicture(""));
    EXPECT_FALSE(kit::StringToPicture("not base64 at all!"));
    EXPECT_FALSE(kit::StringToPicture("aGVsbG8gd29ybGQ="));  // "hello world"
}

}  // namespace
