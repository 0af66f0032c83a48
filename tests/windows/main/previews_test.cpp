#include "windows/main/previews.h"

#include "platform/job/parallel.h"
#include "platform/pictures/graphics.h"
#include "platform/pictures/picture.h"
#include "support/inspection.h"

#include <gtest/gtest.h>

#include <QImage>

#include <cctype>
#include <cstdint>
#include <string>

namespace {

using mainwindow::MakeSkinThumbnail;
using mainwindow::SkinThumbnail;

struct ThumbnailCase {
    const char* rule;
    int bitmapWidth, bitmapHeight;
    std::int32_t inWidth, inHeight;
    int width, height;                // the copy's size, 0 × 0 for none
    int coveredWidth, coveredHeight;  // the part of the bitmap it stands for
};

const ThumbnailCase kThumbnailCases[] = {
    {"a skin of at most 512 a side is copied as it is, its sprite area left out", 300, 260, 300,
     200, 300, 200, 300, 200},
    // ceil(1030 / 512) = 3: ceil(1030 / 3) = 344; ceil(1100 / 512) = 3: ceil(1100 / 3) = 367.
    {"a larger side is reduced by the smallest whole factor", 1030, 1100, 1030, 1100, 344, 367,
     1030, 1100},
    // 1536 / 3 = 512 across; 40 rows stay.
    {"each side is reduced on its own", 1536, 40, 1536, 40, 512, 40, 1536, 40},
    // 512 stays; ceil(513 / 512) = 2: ceil(513 / 2) = 257.
    {"512 stays and 513 halves", 512, 513, 512, 513, 512, 257, 512, 513},
    // The skin's 600 × 700 of a 600 × 2000 bitmap: 300 × 350.
    {"only the skin's part of the bitmap is taken", 600, 2000, 600, 700, 300, 350, 600, 700},
    {"a bitmap smaller than the skin stands for its own part", 400, 300, 600, 1000, 400, 300, 400,
     300},
    {"a skin of no width has no copy", 300, 300, 0, 200, 0, 0, 0, 0},
    {"a skin of a negative height has no copy", 300, 300, 200, -5, 0, 0, 0, 0},
};

class ThumbnailTest : public ::testing::TestWithParam<ThumbnailCase> {};

TEST_P(ThumbnailTest, Rule) {
    const ThumbnailCase& c = GetParam();
    platform::Picture bitmap(c.bitmapWidth, c.bitmapHeight);
    const SkinThumbnail copy = MakeSkinThumbnail(bitmap, c.inWidth, c.inHeight);
    if (c.width == 0) {
        EXPECT_FALSE(copy.picture);
        return;
    }
    ASSERT_TRUE(copy.picture);
    EXPECT_EQ(copy.picture->Width(), c.width);
    EXPECT_EQ(copy.picture->Height(), c.height);
    EXPECT_EQ(copy.coveredWidth, c.coveredWidth);
    EXPECT_EQ(copy.coveredHeight, c.coveredHeight);
    EXPECT_EQ(copy.skinWidth, c.inWidth);
    EXPECT_EQ(copy.skinHeight, c.inHeight);
}

INSTANTIATE_TEST_SUITE_P(Sizes, ThumbnailTest, ::testing::ValuesIn(kThumbnailCases),
                         [](const auto& info) {
                             std::string name;
                             for (const char* p = info.param.rule; *p; ++p)
                                 if (std::isalnum(static_cast<unsigned char>(*p)))
                                     name += *p;
                             return name;
                         });

QRgb PixelAt(const platform::Picture& p, int x, int y) {
    return p.Image().pixel(x, y);
}

TEST(ThumbnailTest, EachPixelIsTheRoundedMeanOfItsBoxTheLastBoxesSmaller) {
    // 1030 × 1100 is reduced by 3 each way into 344 × 367. Red is 255 in every third column
    // (x % 3 == 0), green 90 in every third row (y % 3 == 1), blue 5 where both are 0 mod 3.
    platform::Picture bitmap(1030, 1100);
    QImage& image = bitmap.Image();
    for (int y = 0; y < 1100; ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < 1030; ++x)
            row[x] =
                qRgb(x % 3 == 0 ? 255 : 0, y % 3 == 1 ? 90 : 0, x % 3 == 0 && y % 3 == 0 ? 5 : 0);
    }
    const SkinThumbnail copy = MakeSkinThumbnail(bitmap, 1030, 1100);
    ASSERT_TRUE(copy.picture);
    const platform::Picture& p = *copy.picture;
    EXPECT_FALSE(p.HasAlpha());
    // A whole box of 9: red 3 × 255 / 9 = 85, green 3 × 90 / 9 = 30, blue 5 / 9 = 0.56 -> 1.
    EXPECT_EQ(PixelAt(p, 0, 0), qRgb(85, 30, 1));
    EXPECT_EQ(PixelAt(p, 200, 150), qRgb(85, 30, 1));
    // The last column's boxes hold column 1029 alone (1029 % 3 == 0), 3 rows: red 255, green
    // 90 / 3 = 30, blue 5 / 3 = 1.67 -> 2.
    EXPECT_EQ(PixelAt(p, 343, 0), qRgb(255, 30, 2));
    // The last row's boxes hold rows 1098 (% 3 == 0) and 1099 (% 3 == 1), 3 columns: red
    // 2 × 255 / 6 = 85, green 3 × 90 / 6 = 45, blue 5 / 6 = 0.83 -> 1.
    EXPECT_EQ(PixelAt(p, 0, 366), qRgb(85, 45, 1));
    // The corner: (1029, 1098) and (1029, 1099): red 255, green 90 / 2 = 45, blue 5 / 2 = 2.5,
    // rounded up to 3.
    EXPECT_EQ(PixelAt(p, 343, 366), qRgb(255, 45, 3));
}

TEST(ThumbnailTest, AMaskedBitmapGivesACopyWithItsTransparency) {
    // 1024 × 2 red, its even columns transparent (grey 255): reduced by 2 across into 512 × 2,
    // each pixel the mean of one transparent and one opaque red pixel, in premultiplied
    // colour: alpha (0 + 255) / 2 = 127.5 -> 128, red (0 + 255) / 2 -> 128, which is red 255
    // at alpha 128.
    platform::Picture bitmap(1024, 2);
    bitmap.Graphics().ForeColor = platform::RGB(0xFF, 0, 0);
    bitmap.Graphics().FillRect(0, 0, 1024, 2);
    QImage& mask = bitmap.Mask()->Image();
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 1024; x += 2)
            mask.scanLine(y)[x] = 255;
    const SkinThumbnail copy = MakeSkinThumbnail(bitmap, 1024, 2);
    ASSERT_TRUE(copy.picture);
    ASSERT_EQ(copy.picture->Width(), 512);
    EXPECT_TRUE(copy.picture->HasAlpha());
    EXPECT_EQ(PixelAt(*copy.picture, 0, 0), qRgba(255, 0, 0, 128));
    EXPECT_EQ(PixelAt(*copy.picture, 511, 1), qRgba(255, 0, 0, 128));
}

TEST(ThumbnailTest, TheBitmapIsReducedAsideWhileTheWindowIsServed) {
    // 8192 × 2048 of one grey, long enough to reduce for the hook to run: 512 × 512 of it.
    platform::Picture bitmap(8192, 2048);
    bitmap.Graphics().ForeColor = platform::RGB(0x40, 0x50, 0x60);
    bitmap.Graphics().FillRect(0, 0, 8192, 2048);
    int hookRuns = 0;
    platform::SetWaitHook([&hookRuns] { ++hookRuns; });
    const SkinThumbnail copy = MakeSkinThumbnail(bitmap, 8192, 2048);
    platform::SetWaitHook({});
    EXPECT_GT(hookRuns, 0) << "the reduction did not run aside";
    ASSERT_TRUE(copy.picture);
    EXPECT_EQ(copy.picture->Width(), 512);
    EXPECT_EQ(copy.picture->Height(), 512);
    EXPECT_EQ(PixelAt(*copy.picture, 300, 200), qRgb(0x40, 0x50, 0x60));
}

// A 2560 × 1600 skin (rows 0 to 1199 red, 1200 to 1599 blue) on a bitmap with a grey sprite
// area below: its copy is 512 × 400 (reduced by 5 and 4), and red ends at the copy's row 300.
platform::PicturePtr TwoBandSkin(int bitmapWidth) {
    auto bitmap = platform::Picture::New(bitmapWidth, 2000);
    platform::Graphics& g = bitmap->Graphics();
    g.ForeColor = platform::RGB(0xFF, 0, 0);
    g.FillRect(0, 0, bitmapWidth, 1200);
    g.ForeColor = platform::RGB(0, 0, 0xFF);
    g.FillRect(0, 1200, bitmapWidth, 400);
    g.ForeColor = platform::RGB(0x80, 0x80, 0x80);
    g.FillRect(0, 1600, bitmapWidth, 400);
    return bitmap;
}

mainwindow::PreviewScene SceneOf(const SkinThumbnail& skin) {
    mainwindow::PreviewScene scene;
    scene.skin = skin;
    scene.inWidth = 2560;
    scene.inHeight = 1600;
    scene.outWidth = 5120;
    scene.outHeight = 3200;
    scene.windowColor = platform::RGB(0x33, 0x35, 0x38);
    return scene;
}

constexpr QRgb kRed = qRgb(0xFF, 0, 0);
constexpr QRgb kBlue = qRgb(0, 0, 0xFF);
constexpr QRgb kGround = qRgb(0x33, 0x35, 0x38);

TEST(PreviewFromCopyTest, TheInputPreviewDrawsTheCopyWhereTheSkinWouldBe) {
    const SkinThumbnail skin = MakeSkinThumbnail(*TwoBandSkin(2560), 2560, 1600);
    ASSERT_TRUE(skin.picture);
    platform::PicturePtr canvas = platform::Picture::New(179, 116);
    mainwindow::PaintSkinPreview(canvas->Graphics(), SceneOf(skin));
    testsupport::SaveForInspection(*canvas, "previews_input_from_copy", 3);
    // s = min(179 / 2560, 116 / 1600) = 0.06992: 179 × 111 at (0, 0); red to row
    // 1200 × 0.06992 = 83.9, blue below it to row 110, the ground from row 111.
    EXPECT_EQ(PixelAt(*canvas, 0, 0), kRed);
    EXPECT_EQ(PixelAt(*canvas, 178, 82), kRed);
    EXPECT_EQ(PixelAt(*canvas, 0, 86), kBlue);
    EXPECT_EQ(PixelAt(*canvas, 178, 110), kBlue);
    EXPECT_EQ(PixelAt(*canvas, 90, 111), kGround);
}

TEST(PreviewFromCopyTest, ABitmapNarrowerThanTheSkinFillsItsShareOnly) {
    // A bitmap of 1000 columns for a 2560-wide skin: its part, drawn on
    // llround(1000 × 179 / 2560) = llround(69.9) = 70 columns of 179, the ground right of it.
    const SkinThumbnail skin = MakeSkinThumbnail(*TwoBandSkin(1000), 2560, 1600);
    ASSERT_TRUE(skin.picture);
    EXPECT_EQ(skin.coveredWidth, 1000);
    platform::PicturePtr canvas = platform::Picture::New(179, 116);
    mainwindow::PaintSkinPreview(canvas->Graphics(), SceneOf(skin));
    EXPECT_EQ(PixelAt(*canvas, 69, 10), kRed);
    EXPECT_EQ(PixelAt(*canvas, 70, 10), kGround);
}

TEST(PreviewFromCopyTest, TheResizePreviewDrawsBeforeAndAfterFromTheCopy) {
    const SkinThumbnail skin = MakeSkinThumbnail(*TwoBandSkin(2560), 2560, 1600);
    const platform::PicturePtr canvas = platform::Picture::New(213, 253);
    platform::PicturePtr picture =
        mainwindow::ComposeResizePreview(canvas->Graphics(), SceneOf(skin));
    testsupport::SaveForInspection(*picture, "previews_resize_from_copy", 2);
    // Simple, doubled: s = min(213 / 5120, (253 / 2 - 10) / 3200) = 0.036406. Before:
    // 93 × 58 at (trunc(213 - 93.2) / 2, 0) = (59, 0), red to row 58 × 0.75 = 43.5. After:
    // 186 × 116 at ((213 - 186) / 2, 253 - 116) = (13, 137), red to row 137 + 116 × 0.75 = 224.
    EXPECT_EQ(PixelAt(*picture, 59, 0), kRed);
    EXPECT_EQ(PixelAt(*picture, 151, 42), kRed);
    EXPECT_EQ(PixelAt(*picture, 100, 45), kBlue);
    EXPECT_EQ(PixelAt(*picture, 58, 10), kGround);
    EXPECT_EQ(PixelAt(*picture, 152, 10), kGround);
    EXPECT_EQ(PixelAt(*picture, 13, 137), kRed);
    EXPECT_EQ(PixelAt(*picture, 198, 222), kRed);
    EXPECT_EQ(PixelAt(*picture, 100, 225), kBlue);
    EXPECT_EQ(PixelAt(*picture, 198, 252), kBlue);
    EXPECT_EQ(PixelAt(*picture, 12, 200), kGround);
    EXPECT_EQ(PixelAt(*picture, 199, 200), kGround);
}

}  // namespace
