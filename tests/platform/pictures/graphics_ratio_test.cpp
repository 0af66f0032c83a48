// Drawing on pictures made for a scaled screen: logical coordinates, device pixels.
#include "platform/pictures/graphics.h"
#include "platform/pictures/picture.h"
#include "platform/pictures/rgbsurface.h"
#include "support/inspection.h"

#include <gtest/gtest.h>

#include <QImage>

#include <string>
#include <vector>

using namespace platform;

namespace {

constexpr Color kRed{255, 0, 0};
constexpr Color kBlue{0, 0, 255};
constexpr Color kWhite{255, 255, 255};

/// One device row as letters: 'r' red, 'b' blue, 'w' white, '?' anything else.
std::string DeviceRow(Picture& picture, int y) {
    std::string row;
    RGBSurface& s = picture.RGBSurface();
    for (int x = 0; x < s.Width(); ++x) {
        const Color c = s.Pixel(x, y);
        row += c == kRed ? 'r' : c == kBlue ? 'b' : c == kWhite ? 'w' : '?';
    }
    return row;
}

/// Whether some 2 × 2 block at even device coordinates within the box holds two colours: a
/// drawing made at 1 and doubled never has one.
bool HasMixedBlock(const QImage& image, int left, int top, int right, int bottom) {
    for (int y = top & ~1; y + 1 < bottom; y += 2) {
        for (int x = left & ~1; x + 1 < right; x += 2) {
            const QRgb c = image.pixel(x, y);
            if (image.pixel(x + 1, y) != c || image.pixel(x, y + 1) != c ||
                image.pixel(x + 1, y + 1) != c)
                return true;
        }
    }
    return false;
}

}  // namespace

TEST(PictureRatioTest, ALogicalSizeIsHeldInDevicePixelsRoundedUp) {
    struct Case {
        const char* name;
        int w;
        int h;
        double ratio;
        int deviceW;
        int deviceH;
    };
    // 10 × 1.5 = 15; 7 × 1.5 = 10.5 → 11; 3 × 1.25 = 3.75 → 4; 1.1 × 10 = 11.000000000000002,
    // which is 11, not 12.
    const Case cases[] = {
        {"ratio 1", 10, 7, 1.0, 10, 7},     {"ratio 2", 10, 7, 2.0, 20, 14},
        {"ratio 1.5", 10, 7, 1.5, 15, 11},  {"ratio 1.25", 3, 3, 1.25, 4, 4},
        {"ratio 1.1", 10, 10, 1.1, 11, 11},
    };
    for (const Case& c : cases) {
        PicturePtr p = Picture::New(c.w, c.h, c.ratio);
        EXPECT_EQ(p->Width(), c.w) << c.name;
        EXPECT_EQ(p->Height(), c.h) << c.name;
        EXPECT_EQ(p->DeviceWidth(), c.deviceW) << c.name;
        EXPECT_EQ(p->DeviceHeight(), c.deviceH) << c.name;
        EXPECT_EQ(p->RGBSurface().Width(), c.deviceW) << c.name;
        // The mask is made at the same ratio.
        EXPECT_EQ(p->Mask()->Width(), c.w) << c.name;
        EXPECT_EQ(p->Mask()->DeviceWidth(), c.deviceW) << c.name;
    }
}

TEST(GraphicsRatioTest, RectanglesAndLinesLandOnDevicePixels) {
    PicturePtr p = Picture::New(6, 3, 2.0);
    Graphics& g = p->Graphics();
    EXPECT_EQ(g.Width(), 6);
    EXPECT_EQ(g.Ratio(), 2.0);
    g.ForeColor = kRed;
    // Logical (1, 0) 2 × 1: device columns 2 to 5, rows 0 and 1.
    g.FillRect(1, 0, 2, 1);
    // A line from (3, 1) to (5, 1) with the pen of 1: device columns 6 to 11, rows 2 and 3.
    g.ForeColor = kBlue;
    g.DrawLine(3, 1, 5, 1);
    EXPECT_EQ(DeviceRow(*p, 0), "wwrrrrwwwwww");
    EXPECT_EQ(DeviceRow(*p, 1), "wwrrrrwwwwww");
    EXPECT_EQ(DeviceRow(*p, 2), "wwwwwwbbbbbb");
    EXPECT_EQ(DeviceRow(*p, 3), "wwwwwwbbbbbb");
    EXPECT_EQ(DeviceRow(*p, 4), "wwwwwwwwwwww");
}

TEST(GraphicsRatioTest, ASlantedLineStepsAmongTheDevicePixels) {
    PicturePtr p = Picture::New(3, 3, 2.0);
    Graphics& g = p->Graphics();
    g.ForeColor = kRed;
    // From logical (0, 0) to (2, 2): device (0, 0) to (4, 4) one device pixel a step, with the
    // 2 × 2 device pen of one logical pixel. Doubled from 100 %, it would step two at a time.
    g.DrawLine(0, 0, 2, 2);
    EXPECT_EQ(DeviceRow(*p, 0), "rrwwww");
    EXPECT_EQ(DeviceRow(*p, 1), "rrrwww");
    EXPECT_EQ(DeviceRow(*p, 2), "wrrrww");
    EXPECT_EQ(DeviceRow(*p, 3), "wwrrrw");
    EXPECT_EQ(DeviceRow(*p, 4), "wwwrrr");
    EXPECT_EQ(DeviceRow(*p, 5), "wwwwrr");
}

TEST(GraphicsRatioTest, NeighboursAtAFractionalRatioLeaveNoGap) {
    // At 1.5 the logical edges 0..4 fall on device columns floor(1.5 k + 0.5): 0, 2, 3, 5, 6;
    // one-pixel columns in turn red and blue cover all six device columns, some two wide.
    PicturePtr p = Picture::New(4, 1, 1.5);
    Graphics& g = p->Graphics();
    for (int x = 0; x < 4; ++x) {
        g.ForeColor = x % 2 == 0 ? kRed : kBlue;
        g.FillRect(x, 0, 1, 1);
    }
    EXPECT_EQ(DeviceRow(*p, 0), "rrbrrb");
    // A clipped view from logical 1 on starts on device column 2.
    Graphics view = g.Clip(1, 0, 3, 1);
    view.ForeColor = kWhite;
    view.FillRect(0, 0, 1, 1);
    EXPECT_EQ(DeviceRow(*p, 0), "rrwrrb");
}

TEST(GraphicsRatioTest, AFillToThePicturesEdgeReachesItsLastDevicePixels) {
    // 5 × 1.25 = 6.25: the picture is 7 device pixels wide and 2 high (1.25 → 2), while the
    // edge 5 rounds to column 6 (6.25 + 0.5, truncated); a fill to the edge still covers all.
    PicturePtr p = Picture::New(5, 1, 1.25);
    ASSERT_EQ(p->DeviceWidth(), 7);
    Graphics& g = p->Graphics();
    g.ForeColor = kRed;
    g.FillRect(0, 0, 5, 1);
    EXPECT_EQ(DeviceRow(*p, 0), "rrrrrrr");
    EXPECT_EQ(DeviceRow(*p, 1), "rrrrrrr");
    // So does an outline: its right side is the last device column, its bottom the last row.
    g.ForeColor = kWhite;
    g.FillRect(0, 0, 5, 1);
    g.ForeColor = kBlue;
    g.DrawRect(2, 0, 3, 1);
    // Logical 2 is device 3 (2.5 + 0.5).
    EXPECT_EQ(DeviceRow(*p, 0), "wwwbbbb");
    EXPECT_EQ(DeviceRow(*p, 1), "wwwbbbb");
}

TEST(GraphicsRatioTest, APictureOfTheSameRatioLandsPixelForPixel) {
    PicturePtr piece = Picture::New(2, 1, 2.0);
    RGBSurface& s = piece->RGBSurface();
    // Device columns of one logical pixel in two colours: only a drawing at device resolution
    // keeps them apart.
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 4; ++x)
            s.SetPixel(x, y, x % 2 == 0 ? kRed : kBlue);
    }
    PicturePtr p = Picture::New(4, 1, 2.0);
    p->Graphics().DrawPicture(*piece, 1, 0);
    EXPECT_EQ(DeviceRow(*p, 0), "wwrbrbww");
    EXPECT_EQ(DeviceRow(*p, 1), "wwrbrbww");
}

TEST(GraphicsRatioTest, APictureAt1IsScaledOnceFromItsOwnPixels) {
    PicturePtr piece = Picture::New(2, 2);
    piece->Graphics().ForeColor = kBlue;
    piece->Graphics().FillRect(0, 0, 2, 2);
    PicturePtr p = Picture::New(4, 2, 2.0);
    p->Graphics().DrawPicture(*piece, 1, 0);
    // Its 2 × 2 logical place is 4 × 4 device pixels from column 2.
    for (int y = 0; y < 4; ++y)
        EXPECT_EQ(DeviceRow(*p, y), "wwbbbbww") << y;
    // The scaled pixels are kept while the picture stays as it is, and made anew after a change.
    const qint64 first = piece->DrawableImageAt(2.0).cacheKey();
    EXPECT_EQ(piece->DrawableImageAt(2.0).cacheKey(), first);
    piece->Graphics().FillRect(0, 0, 1, 1);
    EXPECT_NE(piece->DrawableImageAt(2.0).cacheKey(), first);
}

TEST(GraphicsRatioTest, TextIsDrawnAtDeviceResolution) {
    PicturePtr p = Picture::New(60, 20, 2.0);
    Graphics& g = p->Graphics();
    g.ForeColor = kWhite;
    g.FillRect(0, 0, 60, 20);
    g.ForeColor = Color{0, 0, 0};
    g.TextSize = 14;
    g.DrawString("Input", 2, 15);
    // The glyphs lie within logical (2, 2) to (40, 18): device (4, 4) to (80, 36).
    EXPECT_TRUE(HasMixedBlock(p->Image(), 4, 4, 80, 36));
    testsupport::SaveForInspection(p->Image(), "ratio2_text.png", 4);
}

TEST(GraphicsRatioTest, OnlyThePartOfALargePictureThatIsSeenIsScaled) {
    // 9000 × 40 at ratio 2 would be 18000 device pixels wide, above the side cap of 16384;
    // drawn at (-100, 0) onto a 4 × 2 view, only its 4 × 2 seen pixels are scaled.
    PicturePtr large = Picture::New(9000, 40);
    large->Graphics().ForeColor = kBlue;
    large->Graphics().FillRect(0, 0, 9000, 40);
    PicturePtr p = Picture::New(4, 2, 2.0);
    EXPECT_NO_THROW(p->Graphics().DrawPicture(*large, -100, 0));
    for (int y = 0; y < 4; ++y)
        EXPECT_EQ(DeviceRow(*p, y), "bbbbbbbb") << y;
}
