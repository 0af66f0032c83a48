#include "engine/picture/scaler.h"

#include "platform/base/exceptions.h"
#include "platform/job/signals.h"
#include "platform/job/thread.h"
#include "platform/pictures/graphics.h"
#include "platform/pictures/rgbsurface.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using platform::Picture;
using platform::PicturePtr;
using platform::RGB;

namespace {

/// A size × size gradient: red 10 × column, green 10 × row, blue 77.
PicturePtr Gradient(int size) {
    auto picture = Picture::New(size, size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            picture->RGBSurface().SetPixel(x, y, RGB(10 * x, 10 * y, 77));
    return picture;
}

}  // namespace

struct BoxCase {
    const char* name;
    int source;
    int size;
    std::vector<int> expected;  // red at columns 1, 2, ... of row 1 (green down column 1)
};

// With p = i × source / size, each inner value is 10 × (trunc(p − D) + trunc(p − D + E)) / 2,
// the integer mean of two samples taken twice.
const BoxCase kBoxCases[] = {
    // Ratio 0.8 (D 0.45, E 0.5), step 1.25: p 1.25 → columns 0 and 1 → 5; p 2.5 → 2 and 2;
    // p 3.75 → 3 and 3; p 5 → 4 and 5 → 45.
    {"ShrinkAboveHalf", 25, 20, {5, 20, 30, 45}},
    // Ratio 0.4 (D 0.75, E 2), step 2.5: p 2.5 → 1 and 3; p 5 → 4 and 6; p 7.5 → 6 and 8;
    // p 10 → 9 and 11.
    {"ShrinkBelowHalf", 25, 10, {20, 50, 70, 100}},
    // Ratio exactly 0.5 (D 0, E 1): columns 2j and 2j + 1.
    {"ExactlyHalf", 20, 10, {25, 45, 65, 85}},
    // Ratio 2.5 (D 0.45, E 0.5), step 0.4: p 0.4 → trunc(−0.05) = 0 and 0; p 0.8 → 0, 0;
    // p 1.2 → 0, 1 → 5; p 1.6 → 1, 1; p 2 → 1, 2 → 15; p 2.4 → 1, 2 → 15; p 2.8 → 2, 2.
    {"Enlarge", 10, 25, {0, 0, 5, 10, 15, 15, 20}},
    // Ratio 1: columns j − 1 and j, a half-pixel shift up and left.
    {"SameSize", 12, 12, {5, 15, 25, 35}},
};

class BoxFilterTest : public ::testing::TestWithParam<BoxCase> {};

TEST_P(BoxFilterTest, SamplesFollowTheRatio) {
    const BoxCase& c = GetParam();
    PicturePtr result = Variables::ScalePicture1(Gradient(c.source), c.size, c.size);
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->Width(), c.size);
    EXPECT_EQ(result->Height(), c.size);
    for (std::size_t k = 0; k < c.expected.size(); ++k) {
        const int at = static_cast<int>(k) + 1;
        EXPECT_EQ(result->RGBSurface().Pixel(at, 1).r, c.expected[k]) << "column " << at;
        EXPECT_EQ(result->RGBSurface().Pixel(1, at).g, c.expected[k]) << "row " << at;
        EXPECT_EQ(result->RGBSurface().Pixel(at, at).b, 77);
    }
}

INSTANTIATE_TEST_SUITE_P(Ratios, BoxFilterTest, ::testing::ValuesIn(kBoxCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(BoxFilterTest, MeanDropsTheRemainder) {
    // Same size: pixel (1, 1) averages (0, 0), (1, 0), (0, 1) and (1, 1); red
    // (255 + 255 + 255 + 254) / 4 = 1019 / 4 = 254.
    auto source = Picture::New(3, 3);
    source->RGBSurface().SetPixel(0, 0, RGB(255, 0, 0));
    source->RGBSurface().SetPixel(1, 0, RGB(255, 0, 0));
    source->RGBSurface().SetPixel(0, 1, RGB(255, 0, 0));
    source->RGBSurface().SetPixel(1, 1, RGB(254, 0, 0));
    PicturePtr result = Variables::ScalePicture1(source, 3, 3);
    EXPECT_EQ(result->RGBSurface().Pixel(1, 1), RGB(254, 0, 0));
}

TEST(BoxFilterTest, UniformSourceStaysUniform) {
    auto source = Picture::New(37, 23);
    source->Graphics().ForeColor = RGB(12, 200, 99);
    source->Graphics().FillRect(0, 0, 37, 23);
    for (const auto& [w, h] : {std::pair{80, 11}, std::pair{37, 23}, std::pair{5, 60}}) {
        PicturePtr result = Variables::ScalePicture1(source, w, h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                ASSERT_EQ(result->RGBSurface().Pixel(x, y), RGB(12, 200, 99))
                    << w << "x" << h << " at " << x << "," << y;
    }
}

TEST(BoxFilterTest, TinyResultIsThePlainDrawingAlone) {
    PicturePtr result = Variables::ScalePicture1(Gradient(10), 2, 7);
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->Width(), 2);
    EXPECT_EQ(result->Height(), 7);
}

TEST(BoxFilterTest, HugeEnlargementReadsTheLastColumnInsteadOfBeyondIt) {
    // 2 → 100 is 50 times: column 98 has p = 1.96, samples trunc(1.51) = 1 and
    // trunc(2.01) = 2, which is past the last column and reads column 1: red 10.
    PicturePtr result = Variables::ScalePicture1(Gradient(2), 100, 100);
    EXPECT_EQ(result->RGBSurface().Pixel(98, 98), RGB(10, 10, 77));
}

// A close of the job's window (or a stop signal) during the filter ends the job within a band
// of rows; outside a job's span the same kill changes nothing.
TEST(BoxFilterTest, AStopAskedForEndsTheFilterWithinABand) {
    const PicturePtr source = Gradient(20);
    platform::RequestKill();
    EXPECT_NE(Variables::ScalePicture1(source, 40, 40), nullptr);
    {
        const platform::StoppableSpan job;
        EXPECT_THROW(Variables::ScalePicture1(source, 40, 40), platform::ThreadEndException);
    }
    platform::ClearKill();
}

TEST(BoxFilterTest, NoSourceGivesNoPictureAndBadSizesThrow) {
    EXPECT_EQ(Variables::ScalePicture1(nullptr, 10, 10), nullptr);
    EXPECT_THROW(Variables::ScalePicture1(Gradient(4), 0, 10), platform::OutOfBoundsException);
}

// The outer rows and columns are the plain scaled drawing of the source onto a new picture,
// whether the source is opaque or has a mask, growing, shrinking or both.
TEST(BoxFilterTest, OuterRingIsTheScaledDrawing) {
    auto source = Picture::New(29, 17);
    unsigned state = 99;
    for (int y = 0; y < 17; ++y)
        for (int x = 0; x < 29; ++x) {
            state = state * 1103515245u + 12345u;
            source->RGBSurface().SetPixel(x, y, RGB(8 * x, 14 * y, (state >> 16) & 255));
        }
    auto masked = source->Copy();
    masked->Mask()->Graphics().ForeColor = RGB(255, 255, 255);
    masked->Mask()->Graphics().FillRect(3, 2, 5, 4);
    for (const PicturePtr& pic : {source, masked}) {
        for (const auto& [w, h] : {std::pair{29, 17}, std::pair{61, 40}, std::pair{13, 8},
                                   std::pair{50, 9}, std::pair{7, 33}, std::pair{2, 5}}) {
            const PicturePtr result = Variables::ScalePicture1(pic, w, h);
            auto drawn = Picture::New(w, h);
            drawn->Graphics().DrawPicture(*pic, 0, 0, w, h, 0, 0, 29, 17);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    if (x != 0 && y != 0 && x != w - 1 && y != h - 1 && w > 2 && h > 2)
                        continue;
                    ASSERT_EQ(result->RGBSurface().Pixel(x, y), drawn->RGBSurface().Pixel(x, y))
                        << (pic == masked ? "masked " : "opaque ") << w << "x" << h << " at " << x
                        << "," << y;
                }
            EXPECT_FALSE(result->HasMask());
            EXPECT_FALSE(result->HasAlpha());
        }
    }
}

namespace {

// Source columns and rows of the pinned pictures: red by column, green by row, blue 77.
const int kColumnRed[] = {50, 110, 170, 250, 20, 90};
const int kRowGreen[] = {200, 100, 0, 250, 40};

/// A width × height picture (at most 6 × 5) of kColumnRed across and kRowGreen down.
PicturePtr Stripes(int width, int height) {
    auto picture = Picture::New(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            picture->RGBSurface().SetPixel(x, y, RGB(kColumnRed[x], kRowGreen[y], 77));
    return picture;
}

}  // namespace

// Every pixel of a few small results. Red follows the columns alone and green the rows alone, in
// the smooth scaling of the outer ring as in the box filter inside it, so each row gives a side's
// values: the smooth ones along the whole side (the outer ring's), and the box filter's for the
// inner pixels (none when the result is 2 pixels or less across or down: the plain drawing then
// makes it all). Blue stays 77.
//
// Smooth, shrinking s pixels to n: weights in 16384ths, a whole pixel weighing
// f = ceil(n × 16384 / s); result pixel i starts at i × floor(s × 65536 / n) in 16.16 fixed point,
// its first source pixel weighs f times the part of it that lies inside, the next whole ones f,
// the last what is left of 16384; the weighted sum / 16384, truncated.
// Smooth, growing (or the same size): result pixel i reads the source at
// at = 32768 × s / n − 32768 + i × floor(s × 65536 / n) in 16.16, and mixes the pixel at
// floor(at) with the next by w = (at / 256) mod 256 in 256ths: (a × (256 − w) + b × w) / 256,
// truncated; before the first pixel or from the last on, w is 0.
// Box: the mean of the two samples of BoxCase's rule, truncated.
struct PinnedCase {
    const char* name;
    int sourceWidth, sourceHeight, width, height;
    std::vector<int> smoothRed, boxRed, smoothGreen, boxGreen;
};

// clang-format off
const PinnedCase kPinnedCases[] = {
    // Red 5 → 3, f = ceil(3 × 16384 / 5) = 9831, step 1.6667:
    //   50 × 9831 + 110 × 6553 = 1212380 / 16384 → 73;
    //   110 × 3277 + 170 × 9831 + 250 × 3276 = 2850740 → 173;
    //   250 × 6554 + 20 × 9830 = 1835100 → 112.
    //   Box (ratio 0.6: back 0.45, distance 0.5): p = 1.6667 − 0.45 = 1.2167 → columns 1, 1 → 110.
    // Green 5 → 3, the same weights: 200 × 9831 + 100 × 6553 = 2621500 → 160;
    //   100 × 3277 + 0 × 9831 + 250 × 3276 = 1146700 → 69; 250 × 6554 + 40 × 9830 = 2031700
    //   → 124. Box: rows 1, 1 → 100.
    {"ShrinkOddSizes", 5, 5, 3, 3, {73, 173, 112}, {110}, {160, 69, 124}, {100}},
    // Red 3 → 5, step floor(3 × 65536 / 5) = 39321, at from 19660 − 32768 = −13108:
    //   −13108 → 50; 26213 (w 102) → (50 × 154 + 110 × 102) / 256 = 73; 65534 (just short of
    //   column 1, w 255) → (50 + 110 × 255) / 256 = 109; 104855 (column 1, w 153)
    //   → (110 × 103 + 170 × 153) / 256 = 145; 144176 (the last column) → 170.
    //   Box (ratio 1.6667), p = 0.6 i − 0.45: 0.15 → 0, 0 → 50; 0.75 → 0, 1 → 80;
    //   1.35 → 1, 1 → 110.
    // Green 2 → 5, step 26214, at from 13107 − 32768 = −19661: −19661 → 200;
    //   6553 (w 25) → (200 × 231 + 100 × 25) / 256 = 190; 32767 (w 127)
    //   → (200 × 129 + 100 × 127) / 256 = 150; 58981 (w 230) → (200 × 26 + 100 × 230) / 256
    //   = 110; 85195 (the last row) → 100.
    //   Box (ratio 2.5), p = 0.4 i − 0.45: −0.05 → 0, 0; 0.35 → 0, 0; 0.75 → 0, 1 → 150.
    {"GrowOddSizes", 3, 2, 5, 5, {50, 73, 109, 145, 170}, {50, 80, 110},
        {200, 190, 150, 110, 100}, {200, 200, 150}},
    // Red 6 → 3: f = 8192, two whole columns each: (50 + 110) / 2 = 80, (170 + 250) / 2 = 210,
    //   (20 + 90) / 2 = 55. Box (exactly half: back 0, distance 1): p = 2 → columns 2, 3 → 210.
    // Green 2 → 5 as above.
    {"ExactlyHalfAcrossGrowingDown", 6, 2, 3, 5, {80, 210, 55}, {210},
        {200, 190, 150, 110, 100}, {200, 200, 150}},
    // Red 1 → 3: the one column everywhere.
    // Green 5 → 4, f = ceil(4 × 16384 / 5) = 13108: 200 × 13108 + 100 × 3276 = 2949200 → 180;
    //   100 × 9831 + 0 × 6553 = 983100 → 60; 0 × 6554 + 250 × 9830 = 2457500 → 149;
    //   250 × 3277 + 40 × 13107 = 1343530 → 82.
    //   Box (ratio 0.8), p = 1.25 i − 0.45: 0.8 → rows 0, 1 → (200 + 100) / 2 = 150;
    //   2.05 → 2, 2 → 0.
    {"OnePixelWideSourceGrows", 1, 5, 3, 4, {50, 50, 50}, {50}, {180, 60, 149, 82}, {150, 0}},
    // Red 5 → 4, f = 13108: 50 × 13108 + 110 × 3276 = 1015760 → 61;
    //   110 × 9831 + 170 × 6553 = 2195420 → 133; 170 × 6554 + 250 × 9830 = 3571680 → 217;
    //   250 × 3277 + 20 × 13107 = 1081390 → 66.
    // Green 5 → 1, f = 3277: (200 + 100 + 0 + 250) × 3277 + 40 × 3276 = 1933390 → 118.
    {"OnePixelRowResult", 5, 5, 4, 1, {61, 133, 217, 66}, {}, {118}, {}},
    // Red 3 → 2, f = 10923: 50 × 10923 + 110 × 5461 = 1146860 → 69;
    //   110 × 5461 + 170 × 10923 = 2457620 → 150. Green 2 → 5 as above.
    {"TwoPixelColumnResult", 3, 2, 2, 5, {69, 150}, {}, {200, 190, 150, 110, 100}, {}},
    // The same size: the smooth scaling reads every pixel where it is; the box filter
    // (back 0.45, distance 0.5) averages columns i − 1 and i: (50 + 110) / 2 = 80,
    // (110 + 170) / 2 = 140, (170 + 250) / 2 = 210; rows (200 + 100) / 2 = 150,
    // (100 + 0) / 2 = 50, (0 + 250) / 2 = 125.
    {"SameSize", 5, 5, 5, 5, {50, 110, 170, 250, 20}, {80, 140, 210},
        {200, 100, 0, 250, 40}, {150, 50, 125}},
};
// clang-format on

class PinnedPixelsTest : public ::testing::TestWithParam<PinnedCase> {};

TEST_P(PinnedPixelsTest, EveryPixelOfTheResult) {
    const PinnedCase& c = GetParam();
    const PicturePtr result =
        Variables::ScalePicture1(Stripes(c.sourceWidth, c.sourceHeight), c.width, c.height);
    ASSERT_NE(result, nullptr);
    ASSERT_EQ(result->Width(), c.width);
    ASSERT_EQ(result->Height(), c.height);
    ASSERT_EQ(c.smoothRed.size(), static_cast<std::size_t>(c.width));
    ASSERT_EQ(c.smoothGreen.size(), static_cast<std::size_t>(c.height));
    const bool inner = c.width > 2 && c.height > 2;
    ASSERT_EQ(c.boxRed.size(), inner ? static_cast<std::size_t>(c.width - 2) : 0u);
    ASSERT_EQ(c.boxGreen.size(), inner ? static_cast<std::size_t>(c.height - 2) : 0u);
    for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x) {
            const bool ring = !inner || x == 0 || y == 0 || x == c.width - 1 || y == c.height - 1;
            const platform::Color expected = ring ? RGB(c.smoothRed[x], c.smoothGreen[y], 77)
                                                  : RGB(c.boxRed[x - 1], c.boxGreen[y - 1], 77);
            EXPECT_EQ(result->RGBSurface().Pixel(x, y), expected) << "at " << x << "," << y;
        }
}

INSTANTIATE_TEST_SUITE_P(Pictures, PinnedPixelsTest, ::testing::ValuesIn(kPinnedCases),
                         [](const auto& info) { return std::string(info.param.name); });
