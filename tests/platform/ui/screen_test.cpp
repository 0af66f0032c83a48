#include "platform/ui/screen.h"

#include "support/scoped_env.h"

#include <gtest/gtest.h>

#include <string>

using namespace platform;

TEST(ScreenTest, MalvorenScreenSetsTheFullAndTheAvailableSize) {
    ScopedEnv screen{"MALVOREN_SCREEN", "1024x600"};
    const ScreenArea area = MainScreen();
    EXPECT_EQ(area.width, 1024);
    EXPECT_EQ(area.height, 600);
    EXPECT_EQ(area.availableWidth, 1024);
    EXPECT_EQ(area.availableHeight, 600);
    const ScreenSize available = MainScreenSize();
    EXPECT_EQ(available.width, 1024);
    EXPECT_EQ(available.height, 600);
}

TEST(ScreenTest, UnreadableSizesFallBack) {
    // No application object here, so no screen: the fallback of 1280 x 800.
    for (const char* text : {"wide", "0x600", "1024x", "1024x600junk", "-5x10"}) {
        ScopedEnv screen{"MALVOREN_SCREEN", text};
        const ScreenArea area = MainScreen();
        EXPECT_EQ(area.width, 1280) << text;
        EXPECT_EQ(area.height, 800) << text;
        EXPECT_EQ(area.availableWidth, 1280) << text;
        EXPECT_EQ(area.availableHeight, 800) << text;
    }
}

TEST(ScreenTest, MalvorenScreensSetsSeveralMonitorsThePrimaryFirst) {
    ScopedEnv one{"MALVOREN_SCREEN", "1024x600"};
    ScopedEnv several{"MALVOREN_SCREENS", "1920x1080+1280+0,1280x1024+0+0,800x600-800-100"};
    const std::vector<Monitor> monitors = Monitors();
    const std::vector<Monitor> expected = {
        {{1280, 0, 1920, 1080}, {1280, 0, 1920, 1080}},
        {{0, 0, 1280, 1024}, {0, 0, 1280, 1024}},
        {{-800, -100, 800, 600}, {-800, -100, 800, 600}},
    };
    EXPECT_EQ(monitors, expected);
    // The main screen is the first, with its origin.
    const ScreenArea main = MainScreen();
    EXPECT_EQ(main.width, 1920);
    EXPECT_EQ(main.availableHeight, 1080);
    EXPECT_EQ(AvailableArea(), (ScreenRect{1280, 0, 1920, 1080}));
}

TEST(ScreenTest, UnreadableMonitorListsGiveWayToTheOneScreen) {
    ScopedEnv one{"MALVOREN_SCREEN", "1024x600"};
    for (const char* text : {"", "1920x1080", "1920x1080+0+0,", "1920x1080+0+0,wide", "0x600+0+0",
                             "1920x1080+0+0junk", "1920x1080 +0 +0"}) {
        ScopedEnv several{"MALVOREN_SCREENS", text};
        const std::vector<Monitor> monitors = Monitors();
        ASSERT_EQ(monitors.size(), 1u) << text;
        EXPECT_EQ(monitors.front().full, (ScreenRect{0, 0, 1024, 600})) << text;
        EXPECT_EQ(AvailableArea(), (ScreenRect{0, 0, 1024, 600})) << text;
    }
}

struct CentredCase {
    const char* name;
    ScreenRect ownerFrame;
    int width;
    int height;
    FrameRoom room;
    std::vector<Monitor> monitors;
    ScreenPoint expected;
};

Monitor Whole(ScreenRect r) {
    return Monitor{r, r};
}

// Every expected point worked out by hand: frame = content + room; left = owner.left +
// (owner.width - frame width) / 2, top likewise; then into the owner's monitor's available area.
const CentredCase kCentredCases[] = {
    // clang-format off
    // 520 + (560 - 400) / 2 = 600; 302 + (396 - 300) / 2 = 350.
    {"CentredOverTheOwner", {520, 302, 560, 396}, 400, 300, {},
        {Whole({0, 0, 1600, 1000})}, {600, 350}},
    // Frame 402 x 321: 500 + 198 / 2 = 599, + 1 = 600; 280 + 119 / 2 = 339, + 20 = 359.
    {"TheFrameIsCentredNotTheContent", {500, 280, 600, 440}, 400, 300, {1, 20, 1, 1},
        {Whole({0, 0, 1600, 1000})}, {600, 359}},
    // 1300 - 50 = 1250 > 1600 - 400 = 1200; 800 - 50 = 750 > 1000 - 300 = 700.
    {"KeptInsideTheRightAndBottomEdges", {1300, 800, 300, 200}, 400, 300, {},
        {Whole({0, 0, 1600, 1000})}, {1200, 700}},
    // Frame 402 x 321: -50 - 101 = -151 and -30 - 110 = -140 both go to 0; content at 1, 20.
    {"KeptInsideTheLeftAndTopEdges", {-50, -30, 200, 100}, 400, 300, {1, 20, 1, 1},
        {Whole({0, 0, 1600, 1000})}, {1, 20}},
    // The owner's centre (640, 512) is on LEFT, though RIGHT is the primary:
    // 360 + 80 = 440; 314 + 48 = 362.
    {"OnTheOwnersMonitorNotThePrimary", {360, 314, 560, 396}, 400, 300, {},
        {Whole({1280, 0, 1920, 1080}), Whole({0, 0, 1280, 1024})}, {440, 362}},
    // Centre (1200, 200) on LEFT: 1000 - 100 = 900 > 1280 - 600 = 680; 100 - 50 = 50.
    {"NotAcrossTheEdgeOfTheOwnersMonitor", {1000, 100, 400, 200}, 600, 300, {},
        {Whole({1280, 0, 1920, 1080}), Whole({0, 0, 1280, 1024})}, {680, 50}},
    // A panel takes the top 30 rows: 600 + 50 = 650; 0 - 50 = -50 < 30.
    {"OutOfThePanels", {600, 0, 400, 200}, 300, 300, {},
        {Monitor{{0, 0, 1600, 1000}, {0, 30, 1600, 970}}}, {650, 30}},
    // 100 - 300 = -200 = 800 - 1000, below 0; 100 - 200 = -100 = 600 - 700, below 0.
    {"LargerThanTheAreaKeepsItsTopLeft", {100, 100, 400, 300}, 1000, 700, {},
        {Whole({0, 0, 800, 600})}, {0, 0}},
    // The centre (1020, 200) is in the gap between the monitors; 100 columns of the owner are on
    // A, 40 on B: A. 900 + 20 = 920 > 1000 - 200 = 800; 100 + 50 = 150.
    {"BetweenMonitorsTheOneShowingMost", {900, 100, 240, 200}, 200, 100, {},
        {Whole({1100, 0, 1000, 800}), Whole({0, 0, 1000, 800})}, {800, 150}},
    // clang-format on
};

class CentredOverTest : public ::testing::TestWithParam<CentredCase> {};

TEST_P(CentredOverTest, OpensWhereExpected) {
    const CentredCase& c = GetParam();
    const ScreenPoint at = CentredOver(c.ownerFrame, c.width, c.height, c.room, c.monitors);
    EXPECT_EQ(at.x, c.expected.x);
    EXPECT_EQ(at.y, c.expected.y);
}

INSTANTIATE_TEST_SUITE_P(Sheets, CentredOverTest, ::testing::ValuesIn(kCentredCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A rectangle in Qt's pixels on a screen, and where it lies in the display's own pixels. The
// screens are those of a desktop with LEFT 1280 x 1024 at the origin and RIGHT 1920 x 1080 to
// its right, as Qt shows them at each ratio: a screen keeps its origin, its size is divided.
struct DeviceRectCase {
    const char* name;
    ScreenRect rect;
    ScaledScreen screen;
    ScreenRect expected;
};

class DeviceRectTest : public ::testing::TestWithParam<DeviceRectCase> {};

TEST_P(DeviceRectTest, IsTheScreensOriginPlusTheScaledOffset) {
    const DeviceRectCase& c = GetParam();
    EXPECT_EQ(DeviceRect(c.rect, c.screen), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Screens, DeviceRectTest,
    ::testing::Values(
        // Ratio 1: the same pixels.
        DeviceRectCase{
            "AtRatioOne", {100, 50, 292, 80}, {{0, 0, 1280, 1024}, 1.0}, {100, 50, 292, 80}},
        // RIGHT at 2 is 960 x 540 from (1280, 0): (1613, 229) is 333 and 229 in, so
        // 1280 + 666 = 1946 and 458; the size doubles to 584 x 160.
        DeviceRectCase{"RightOfTheOriginAtTwo",
                       {1613, 229, 292, 80},
                       {{1280, 0, 960, 540}, 2.0},
                       {1946, 458, 584, 160}},
        // LEFT at 2 is 640 x 512 from (0, 0): everything doubles.
        DeviceRectCase{
            "AtTheOriginAtTwo", {140, 58, 367, 314}, {{0, 0, 640, 512}, 2.0}, {280, 116, 734, 628}},
        // At 1.5 from (1280, 0): 1481 is 201 in, 301.5 rounds to 302, so 1582; 59 × 1.5 =
        // 88.5 rounds to 89; 367 × 1.5 = 550.5 rounds to 551, 314 × 1.5 = 471.
        DeviceRectCase{"FractionalRatioRoundsToTheNearest",
                       {1481, 59, 367, 314},
                       {{1280, 0, 1280, 720}, 1.5},
                       {1582, 89, 551, 471}},
        // A screen left of the origin: (-700, 10) is 100 and 10 in from (-800, 0), doubled
        // 200 and 20, so -600 and 20.
        DeviceRectCase{"LeftOfTheOrigin",
                       {-700, 10, 50, 40},
                       {{-800, 0, 400, 300}, 2.0},
                       {-600, 20, 100, 80}}),
    [](const auto& info) { return std::string(info.param.name); });

// Whether a window's size after a move to a screen of another ratio is only Qt's conversion
// of its size before (its device pixels kept), to be given back.
struct ConvertedCase {
    const char* name;
    ScreenSize before;
    double oldRatio;
    double newRatio;
    ScreenSize now;
    bool expected;
};

class OnlyConvertedTest : public ::testing::TestWithParam<ConvertedCase> {};

TEST_P(OnlyConvertedTest, TellsQtsConversionFromTheProgramsOwnSize) {
    const ConvertedCase& c = GetParam();
    EXPECT_EQ(OnlyConverted(c.before, c.oldRatio, c.newRatio, c.now), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Moves, OnlyConvertedTest,
    ::testing::Values(
        // 367 x 314 at 1 is 367 x 314 device pixels, at 2 shown as 183.5 x 157.
        ConvertedCase{"ToTwiceTheRatio", {367, 314}, 1.0, 2.0, {184, 157}, true},
        ConvertedCase{"ToTwiceTheRatioRoundedDown", {367, 314}, 1.0, 2.0, {183, 157}, true},
        // 560 x 395 at 2 is 1120 x 790 device pixels, at 1 shown as such.
        ConvertedCase{"ToHalfTheRatio", {560, 395}, 2.0, 1.0, {1120, 790}, true},
        // 560 × 1.5 / 2 = 420, 395 × 1.5 / 2 = 296.25.
        ConvertedCase{"BetweenFractionalRatios", {560, 395}, 1.5, 2.0, {420, 296}, true},
        // The same ratio: nothing to give back, even at the same size.
        ConvertedCase{"SameRatio", {560, 395}, 2.0, 2.0, {560, 395}, false},
        // The preview sized itself for the new ratio: 600 x 400 is not 300 x 200 × 1 / 2.
        ConvertedCase{"ASizeOfTheProgramsOwn", {300, 200}, 1.0, 2.0, {600, 400}, false},
        // 2 pixels off Qt's 150: not its rounding.
        ConvertedCase{"TwoPixelsOff", {300, 200}, 1.0, 2.0, {152, 100}, false}),
    [](const auto& info) { return std::string(info.param.name); });
