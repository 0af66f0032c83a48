/*
 * Tests UI_Module's shared texture and style registries and its Rotate and Flip picture
 * transforms. The registry tests reset UI_Module before and after each test, so what one test
 * registers never reaches the next. The transform tests build pictures whose pixels hold their own
 * coordinates, red for x and green for y, then read the colours back to see where each pixel
 * landed.
 */
#include "kit/base/ui_module.h"

#include "kit_test_util.h"
#include "platform/pictures/graphics.h"
#include "platform/pictures/rgbsurface.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using platform::Color;
using platform::Picture;
using platform::PicturePtr;
using platform::RGB;

namespace {

// The registries are static members of UI_Module, so a fixture is the only thing that stops
// entries from one test showing up in another.
class RegistryTest : public ::testing::Test {
protected:
    void SetUp() override { UI_Module::ResetDefaults(); }
    // Resetting on the way out as well matters because RotateTest and FlipTest use no fixture and
    // would otherwise run with whatever a registry test left behind.
    void TearDown() override { UI_Module::ResetDefaults(); }
};

/// A picture whose pixel (x, y) has red x and green y, so that moves can be read back.
PicturePtr Coordinates(int w, int h) {
    PicturePtr pic = Picture::New(w, h);
    // Reading back works only while x and y fit in one colour level, which is why the tests keep
    // pictures small, at most 17 on a side.
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x)
            pic->RGBSurface().SetPixel(x, y, RGB(x, y, 0));
    }
    return pic;
}

/// The source column of each column of row 0 (by its red level).
std::vector<int> ColumnsOf(Picture& pic, int row = 0) {
    std::vector<int> columns;
    // The row parameter lets FlipTest also check a lower row and confirm that every row moves the
    // same way.
    for (int x = 0; x < pic.Width(); ++x)
        columns.push_back(pic.RGBSurface().Pixel(x, row).r);
    return columns;
}

/// The source row of each row of column 0 (by its green level).
std::vector<int> RowsOf(Picture& pic, int column = 0) {
    std::vector<int> rows;
    for (int y = 0; y < pic.Height(); ++y)
        rows.push_back(pic.RGBSurface().Pixel(column, y).g);
    return rows;
}

}  // namespace

// The first registration creates the registry with a 1 x 1 placeholder at index 0 and puts the new
// picture at index 1. Names match regardless of case.
TEST_F(RegistryTest, FirstRegistrationMakesThePlaceholderThenAppends) {
    PicturePtr tick = Picture::New(17, 17);
    UI_Module::AddTexture(tick, "checkbox-tick");
    ASSERT_TRUE(UI_Module::Textures);
    EXPECT_EQ(UI_Module::Textures->size(), 2u);
    EXPECT_EQ(UI_Module::TextureIndex("checkbox-tick"), 1);
    EXPECT_EQ(UI_Module::TextureIndex("CHECKBOX-TICK"), 1);
    EXPECT_EQ(UI_Module::TextureIndex("never registered"), 0);
    // Gives 0 because the placeholder is itself registered under this name, case aside. The next
    // test replaces it through the same match.
    EXPECT_EQ(UI_Module::TextureIndex("UI_Module"), 0);
    PicturePtr placeholder = UI_Module::GetTexture(0);
    ASSERT_TRUE(placeholder);
    EXPECT_EQ(placeholder->Width(), 1);
    EXPECT_EQ(placeholder->Height(), 1);
    EXPECT_EQ(UI_Module::GetTexture(1), tick);  // the picture itself, shared
    // Indices outside the registry, past the end or negative, give null rather than the
    // placeholder.
    EXPECT_EQ(UI_Module::GetTexture(2), nullptr);
    EXPECT_EQ(UI_Module::GetTexture(-1), nullptr);
}

// Registering a name again, even in different case, keeps its slot and its index. Only the stored
// picture changes, so the size stays 3.
TEST_F(RegistryTest, RegisteringAgainKeepsTheIndexAndReplacesThePicture) {
    UI_Module::AddTexture(Picture::New(6, 17), "Arrows");  // a pop-up menu opens first
    UI_Module::AddTexture(Picture::New(17, 17), "checkbox-tick");
    PicturePtr again = Picture::New(17, 17);
    UI_Module::AddTexture(again, "Checkbox-Tick");
    EXPECT_EQ(UI_Module::TextureIndex("Arrows"), 1);
    EXPECT_EQ(UI_Module::TextureIndex("checkbox-tick"), 2);
    EXPECT_EQ(UI_Module::GetTexture(2), again);
    EXPECT_EQ(UI_Module::Textures->size(), 3u);
    // Registering under the placeholder's name replaces it at index 0.
    PicturePtr own = Picture::New(2, 2);
    UI_Module::AddTexture(own, "ui_module");
    EXPECT_EQ(UI_Module::GetTexture(0), own);
}

// A null picture still creates the registry with its placeholder, but the name is never recorded
// and so falls back to index 0.
TEST_F(RegistryTest, NoPictureStoresNothingButMakesTheRegistry) {
    UI_Module::AddTexture(nullptr, "checkbox-tick");
    ASSERT_TRUE(UI_Module::Textures);
    EXPECT_EQ(UI_Module::Textures->size(), 1u);
    EXPECT_EQ(UI_Module::TextureIndex("checkbox-tick"), 0);
}

// The placeholder can be fetched before anything is registered, so index 0 is always usable for a
// fallback texture.
TEST_F(RegistryTest, LookupsBeforeAnyRegistrationFindThePlaceholder) {
    EXPECT_EQ(UI_Module::TextureIndex("Arrows"), 0);
    ASSERT_TRUE(UI_Module::GetTexture(0));
    EXPECT_EQ(UI_Module::GetTexture(0)->Width(), 1);
}

// While Styles is empty, StyleFor has nothing to return and StyleVersionFor falls back to "1.0".
// Once the maps exist, only the names in them change, and other names keep the same fallbacks.
TEST_F(RegistryTest, TheNamedStyleRegistryIsAbsentSoBuiltInStylesApply) {
    EXPECT_FALSE(UI_Module::Styles);
    EXPECT_EQ(UI_Module::StyleFor("UI_Button"), std::nullopt);
    EXPECT_EQ(UI_Module::StyleVersionFor("UI_PopupMenu"), "1.0");
    UI_Module::Styles.emplace()["UI_PopupMenu"] = "packed";
    UI_Module::StylesVersion.emplace()["UI_PopupMenu"] = "1.0.1";
    EXPECT_EQ(UI_Module::StyleFor("UI_PopupMenu"), "packed");
    EXPECT_EQ(UI_Module::StyleFor("UI_Button"), std::nullopt);
    EXPECT_EQ(UI_Module::StyleVersionFor("UI_PopupMenu"), "1.0.1");
    EXPECT_EQ(UI_Module::StyleVersionFor("UI_Checkbox"), "1.0");
}

TEST(RotateTest, QuarterTurnsMoveEveryPixel) {
    PicturePtr source = Coordinates(6, 17);
    // A quarter turn of 6 x 17 is 17 x 6. For example, (2, 3) goes to (17 - 1 - 3, 2) = (13, 2).
    PicturePtr clockwise = UI_Module::Rotate(source, 90, RGB(0, 0, 0), 0);
    ASSERT_EQ(clockwise->Width(), 17);
    ASSERT_EQ(clockwise->Height(), 6);
    // (x, y) lands at (H-1-y, x): (0, 0) at (16, 0), (5, 16) at (0, 5).
    EXPECT_EQ(clockwise->RGBSurface().Pixel(16, 0), RGB(0, 0, 0));
    EXPECT_EQ(clockwise->RGBSurface().Pixel(0, 5), RGB(5, 16, 0));
    EXPECT_EQ(clockwise->RGBSurface().Pixel(13, 2), RGB(2, 3, 0));  // from (2, 3)
    PicturePtr counter = UI_Module::Rotate(source, 270, RGB(0, 0, 0), 0);
    ASSERT_EQ(counter->Width(), 17);
    // (x, y) lands at (y, W-1-x): (0, 0) at (0, 5), (5, 0) at (0, 0).
    EXPECT_EQ(counter->RGBSurface().Pixel(0, 5), RGB(0, 0, 0));
    EXPECT_EQ(counter->RGBSurface().Pixel(0, 0), RGB(5, 0, 0));
    EXPECT_EQ(counter->RGBSurface().Pixel(3, 2), RGB(3, 3, 0));  // from (3, 3)
    // The image is only written out for inspection; nothing compares it.
    kittest::SavePng(clockwise->Image(), "rotate_90_of_6x17.png");
}

TEST(RotateTest, NegativeAnglesCountOnceFrom360) {
    PicturePtr source = Coordinates(6, 17);
    struct Pair {
        double negative;
        double positive;
    };
    // Each negative angle must give exactly the image of its positive partner, which is 360
    // degrees higher.
    for (const Pair& p : {Pair{-90, 270}, Pair{-270, 90}, Pair{-180, 180}}) {
        PicturePtr a = UI_Module::Rotate(source, p.negative, RGB(0, 0, 0), 0);
        PicturePtr b = UI_Module::Rotate(source, p.positive, RGB(0, 0, 0), 0);
        EXPECT_EQ(a->Image(), b->Image()) << p.negative;
    }
}

TEST(RotateTest, NoTurnIsTheSamePictureAndOtherAnglesGiveNothingVisible) {
    PicturePtr source = Coordinates(3, 2);
    // Whole turns return the source pointer itself, not a copy.
    for (double angle : {0.0, 360.0, -360.0})
        EXPECT_EQ(UI_Module::Rotate(source, angle, RGB(0, 0, 0), 0), source) << angle;
    // These results fit 360 being added once to a negative angle: -450 becomes -90 and matches no
    // quarter turn. A positive 450 is not reduced to 90.
    for (double angle : {45.0, 450.0, -450.0}) {
        PicturePtr nothing = UI_Module::Rotate(source, angle, RGB(0, 0, 0), 0);
        ASSERT_TRUE(nothing) << angle;
        // Drawn anywhere, it changes no pixel.
        PicturePtr target = Picture::New(2, 2);
        target->Graphics().DrawPicture(*nothing, 0, 0);
        // New pictures start white, so any visible drawing would have changed this pixel.
        EXPECT_EQ(target->RGBSurface().Pixel(0, 0), RGB(255, 255, 255)) << angle;
    }
    EXPECT_EQ(UI_Module::Rotate(nullptr, 90, RGB(0, 0, 0), 0), nullptr);
}

TEST(RotateTest, QuarterTurnsTurnTheMaskAndTheHalfTurnDropsIt) {
    PicturePtr source = Coordinates(4, 2);
    // Mask column 0 transparent, the rest opaque.
    platform::Graphics& mask = source->Mask()->Graphics();
    // In the mask, white marks a pixel transparent and black marks it opaque, as the later rows of
    // 255 and 0 show.
    mask.ForeColor = RGB(255, 255, 255);
    mask.FillRect(0, 0, 1, 2);
    PicturePtr turned = UI_Module::Rotate(source, 90, RGB(0, 0, 0), 0);
    ASSERT_TRUE(turned->HasMask());
    // Source column 0 becomes result row 0.
    EXPECT_EQ(kittest::MaskRow(*turned, 0), (std::vector<int>{255, 255}));
    EXPECT_EQ(kittest::MaskRow(*turned, 1), (std::vector<int>{0, 0}));

    PicturePtr half = UI_Module::Rotate(source, 180, RGB(0, 0, 0), 0);
    // The half turn returns no mask. The pixel from masked source (0, 0) therefore shows the
    // result's own white at (3, 1) instead of the source colour.
    EXPECT_FALSE(half->HasMask());
    // The masked column shows the new picture's white, at its mirrored place (3, 1).
    EXPECT_EQ(half->RGBSurface().Pixel(3, 1), RGB(255, 255, 255));
    EXPECT_EQ(half->RGBSurface().Pixel(0, 0), RGB(3, 1, 0));  // from (3, 1)
}

// Horizontal mode 1 mirrors each row and mode 2 copies the left half mirrored onto the right. On
// an odd width the middle column keeps its place. Modes 0 and 7 leave the picture as it was. The
// vertical mode is 0 throughout.
struct FlipCase {
    const char* name;
    int width;
    int horizontal;
    std::vector<int> columns;  // source column of each column
};
// clang-format off
const FlipCase kFlipCases[] = {
    {"MirrorOdd",        5, 1, {4, 3, 2, 1, 0}},
    {"MirrorEven",       4, 1, {3, 2, 1, 0}},
    {"LeftHalfOntoOdd",  5, 2, {0, 1, 2, 1, 0}},
    {"LeftHalfOntoEven", 4, 2, {0, 1, 1, 0}},
    {"NothingForMode0",  4, 0, {0, 1, 2, 3}},
    {"NothingForMode7",  4, 7, {0, 1, 2, 3}},
};
// clang-format on
class FlipTest : public ::testing::TestWithParam<FlipCase> {};
TEST_P(FlipTest, ColumnsComeFrom) {
    const FlipCase& c = GetParam();
    PicturePtr pic = Coordinates(c.width, 3);
    UI_Module::Flip(pic, c.horizontal, 0);
    EXPECT_EQ(ColumnsOf(*pic, 0), c.columns);
    // Row 2 must match row 0, so flipping one row and not the others would fail.
    EXPECT_EQ(ColumnsOf(*pic, 2), c.columns);
}
// Naming each instance after its case makes a failure report, for example, MirrorOdd instead of an
// index.
INSTANTIATE_TEST_SUITE_P(Modes, FlipTest, ::testing::ValuesIn(kFlipCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FlipTest, VerticalModesAndBothAxes) {
    PicturePtr rows = Coordinates(2, 5);
    // With vertical mode 2 on 5 rows, the lower rows mirror the upper ones: row 3 takes row 1 and
    // row 4 takes row 0.
    UI_Module::Flip(rows, 0, 2);
    EXPECT_EQ(RowsOf(*rows), (std::vector<int>{0, 1, 2, 1, 0}));

    // Both mirrors equal a half turn of a picture without a mask.
    PicturePtr both = Coordinates(5, 4);
    UI_Module::Flip(both, 1, 1);
    // This comparison holds only because Coordinates gives no mask; a half turn drops a mask, and
    // Flip leaves it.
    EXPECT_EQ(both->Image(), UI_Module::Rotate(Coordinates(5, 4), 180, RGB(0, 0, 0), 0)->Image());

    // (2, 2): every quarter mirrors the top-left one.
    PicturePtr quarters = Coordinates(6, 6);
    UI_Module::Flip(quarters, 2, 2);
    // On 6 x 6, column c takes its value from 5 - c in the right half, and row r from 5 - r in the
    // lower half. So (5, 5) comes from (0, 0) and (4, 0) from (1, 0).
    EXPECT_EQ(quarters->RGBSurface().Pixel(5, 5), RGB(0, 0, 0));
    EXPECT_EQ(quarters->RGBSurface().Pixel(4, 0), RGB(1, 0, 0));
    EXPECT_EQ(quarters->RGBSurface().Pixel(1, 4), RGB(1, 1, 0));
    EXPECT_EQ(ColumnsOf(*quarters, 5), (std::vector<int>{0, 1, 2, 2, 1, 0}));
    EXPECT_EQ(RowsOf(*quarters, 3), (std::vector<int>{0, 1, 2, 2, 1, 0}));
    // A null picture is accepted and simply ignored.
    UI_Module::Flip(nullptr, 1, 1);  // nothing to do
}

TEST(FlipTest, BlendMixesWithTheMirrorImage) {
    // Columns 0 and 1 are 0 and 200 in red: each becomes a near-even mix of itself and its
    // mirror pixel (128/255 of the mirror over 127/255 of itself).
    PicturePtr pic = Picture::New(2, 1);
    pic->RGBSurface().SetPixel(0, 0, RGB(0, 0, 0));
    pic->RGBSurface().SetPixel(1, 0, RGB(200, 200, 200));
    // Mode 3 blends each pixel with its horizontal mirror instead of replacing it; the vertical
    // mode 0 adds nothing.
    UI_Module::Flip(pic, 3, 0);
    const int left = pic->RGBSurface().Pixel(0, 0).r;
    const int right = pic->RGBSurface().Pixel(1, 0).r;
    EXPECT_NEAR(left, 100, 1);  // 200 × 128 / 255 = 100.4
    EXPECT_NEAR(right, 99, 1);  // 200 × 127 / 255 = 99.6
    // A picture symmetric about its middle stays as it was, within the blend's precision.
    PicturePtr symmetric = Picture::New(3, 1);
    symmetric->RGBSurface().SetPixel(0, 0, RGB(10, 10, 10));
    symmetric->RGBSurface().SetPixel(1, 0, RGB(50, 50, 50));
    symmetric->RGBSurface().SetPixel(2, 0, RGB(10, 10, 10));
    // On an odd width the middle column is its own mirror, so it can only stay within rounding of
    // its value.
    UI_Module::Flip(symmetric, 3, 0);
    EXPECT_NEAR(symmetric->RGBSurface().Pixel(0, 0).r, 10, 1);
    EXPECT_NEAR(symmetric->RGBSurface().Pixel(1, 0).r, 50, 1);
    EXPECT_NEAR(symmetric->RGBSurface().Pixel(2, 0).r, 10, 1);
}
