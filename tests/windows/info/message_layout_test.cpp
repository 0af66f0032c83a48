#include "windows/info/message_layout.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct HeightCase {
    const char* name;
    int current;
    int text;
    int height;
};
const HeightCase kHeightCases[] = {
    // clang-format off
    {"TextThatFitsKeepsTheLayout",   130,  54, 130},
    {"OnePixelMoreGrowsByOne",       130,  55, 131},  // 130 + (55 - 54)
    {"TallTextGrows",                130, 100, 176},  // 100 + 76
    {"EmptyTextKeepsTheHeight",      176,   0, 176},
    {"ShortTextNeverShrinks",        176,  20, 176},
    {"ShorterTallTextNeverShrinks",  176,  60, 176},  // 60 + 76 = 136 < 176
    {"TallerTextGrowsFurther",       176, 120, 196},  // 120 + 76
    // clang-format on
};

class MessageHeightTest : public ::testing::TestWithParam<HeightCase> {};

TEST_P(MessageHeightTest, GrowsWithTheTextAndNeverShrinks) {
    EXPECT_EQ(messagelayout::WindowHeight(GetParam().current, GetParam().text), GetParam().height);
}
INSTANTIATE_TEST_SUITE_P(Heights, MessageHeightTest, ::testing::ValuesIn(kHeightCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A 768-pixel available area leaves 768 − 48 = 720 pixels for the window.
TEST(MessageLayout, WindowStaysWithinTheScreenAndTheRestScrolls) {
    EXPECT_EQ(messagelayout::MaxHeight(768), 720);
    EXPECT_EQ(messagelayout::MaxHeight(100), 130);  // a tiny screen keeps the laid-out height
    struct Case {
        int current, text, max, height, overflow;
    };
    const Case cases[] = {
        // clang-format off
        {130,   54, 720, 130,    0},
        {130,  100, 720, 176,    0},  // 100 + 76, as without a bound
        {130,  644, 720, 720,    0},  // 644 + 76 = 720: just fits
        {130,  645, 720, 720,    1},  // one pixel to scroll
        {130, 1050, 720, 720,  406},  // 70 lines of 15 px: 1050 − (720 − 76)
        {720,   20, 720, 720,    0},  // a short text after a long one: no shrinking
        // clang-format on
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const int height = messagelayout::WindowHeight(c.current, c.text, c.max);
        EXPECT_EQ(height, c.height);
        EXPECT_EQ(messagelayout::TextOverflow(height, c.text), c.overflow);
    }
}

}  // namespace
