#include "kit/base/caption_fit.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

struct FitCase {
    const char* name;
    double captionWidth;
    int padding;
    int minWidth;
    int maxWidth;
    int width;
    bool cut;
};

std::ostream& operator<<(std::ostream& os, const FitCase& c) {
    return os << c.name;
}

// The width is the caption's measure with its fraction dropped plus twice the padding, at least
// the least width and at most the room; the caption is cut when it needs more than it gets.
const FitCase kFitCases[] = {
    // 30.6 -> 30 + 2 * 15 = 60, below 80.
    {"AShortCaptionTakesTheLeastWidth", 30.6, 15, 80, 355, 80, false},
    // 100.9 -> 100 + 30 = 130.
    {"ACaptionWithinTheRoomTakesWhatItNeeds", 100.9, 15, 80, 355, 130, false},
    // 325.9 -> 325 + 30 = 355: exactly the room, whole.
    {"ACaptionThatNeedsTheWholeRoomIsWhole", 325.9, 15, 80, 355, 355, false},
    // 326 + 30 = 356, a pixel more than the room.
    {"ALongerCaptionIsCutToTheRoom", 326.0, 15, 80, 355, 355, true},
    // 200 + 30 = 230 in a room of 50, narrower than the least width of 80: the room wins.
    {"TheRoomWinsOverTheLeastWidth", 200.0, 15, 80, 50, 50, true},
    // Some 24,000 pixels of a 2,000-letter caption, and more than an int holds.
    {"ACaptionOfThousandsOfPixelsTakesTheRoom", 23955.4, 15, 80, 355, 355, true},
    {"AMeasureBeyondAnyIntTakesTheRoom", 1e12, 15, 80, 355, 355, true},
    {"NoRoomLeavesNoWidth", 10.0, 15, 80, 0, 0, true},
    {"ANegativeRoomLeavesNoWidth", 10.0, 15, 0, -5, 0, true},
    {"NoCaptionNoPaddingNoLeastIsNothing", 0.0, 0, 0, 0, 0, false},
};

class FitToCaptionTest : public ::testing::TestWithParam<FitCase> {};

TEST_P(FitToCaptionTest, TakesWhatTheCaptionNeedsWithinTheRoom) {
    const FitCase& c = GetParam();
    const kit::CaptionFit fit =
        kit::FitToCaption(c.captionWidth, c.padding, c.minWidth, c.maxWidth);
    EXPECT_EQ(fit.width, c.width);
    EXPECT_EQ(fit.cut, c.cut);
}

INSTANTIATE_TEST_SUITE_P(Cases, FitToCaptionTest, ::testing::ValuesIn(kFitCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
