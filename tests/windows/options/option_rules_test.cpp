#include "windows/options/option_rules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using optionrules::PreviewAreas;

struct SizeCase {
    const char* name;
    const char* text;
    bool accepted;
};
const SizeCase kSizeCases[] = {
    // clang-format off
    {"EightIsTheLowestAccepted",  "8",       true},
    {"ThirtySixIsTheHighest",     "36",      true},
    {"UnitsAfterTheNumberRead",   "12 px",   true},
    {"JustBelowEight",            "7.9",     false},
    {"JustAboveThirtySix",        "36.5",    false},
    {"Forty",                     "40",      false},
    {"Zero",                      "0",       false},
    {"Empty",                     "",        false},
    {"NoLeadingNumber",           "px12",    false},
    // clang-format on
};
class TextSizeRuleTest : public ::testing::TestWithParam<SizeCase> {};
TEST_P(TextSizeRuleTest, BoundsAreInclusive) {
    EXPECT_EQ(optionrules::TextSizeAccepted(GetParam().text), GetParam().accepted);
}
INSTANTIATE_TEST_SUITE_P(Sizes, TextSizeRuleTest, ::testing::ValuesIn(kSizeCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TextSizeOnCloseTest, AChangedNumberStoresItsIntegerPartAndTurnsTheTextOptionsOn) {
    // 14.6 against 14: the numbers differ, so 14 is stored (fraction dropped) and the
    // text options are switched on although the stored size does not change.
    const auto changed = optionrules::TextSizeOnClose("14.6", 14);
    EXPECT_TRUE(changed.changed);
    EXPECT_EQ(changed.size, 14);
    const auto other = optionrules::TextSizeOnClose("20", 14);
    EXPECT_TRUE(other.changed);
    EXPECT_EQ(other.size, 20);
    const auto same = optionrules::TextSizeOnClose("14", 14);
    EXPECT_FALSE(same.changed);
    EXPECT_EQ(same.size, 14);
}

struct GridCase {
    const char* name;
    int x, y;
    int cell;
};
const GridCase kGridCases[] = {
    // clang-format off
    {"LeftColumnEndsAt23",          23, 0,  1},
    {"MiddleColumnStartsAt24",      24, 0,  2},
    {"ThirdColumnsLeftLineIsMiddle",56, 0,  2},
    {"RightColumnStartsAt57",       57, 0,  3},
    {"TopRowEndsAt23",              0, 23,  1},
    {"MiddleRowStartsAt24",         0, 24,  4},
    {"ThirdRowsTopLineIsMiddle",    0, 56,  4},
    {"BottomRowStartsAt57",         0, 57,  7},
    {"BottomRightCorner",           76, 76, 9},
    {"CentreBetweenSquares",        48, 27, 5},
    // clang-format on
};
class GridCellTest : public ::testing::TestWithParam<GridCase> {};
TEST_P(GridCellTest, PressSelectsCell) {
    EXPECT_EQ(optionrules::GridCellAt(GetParam().x, GetParam().y), GetParam().cell);
}
INSTANTIATE_TEST_SUITE_P(Presses, GridCellTest, ::testing::ValuesIn(kGridCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ColourFieldTest, AHashIsDroppedAndSixDigitsGiveTheColour) {
    std::string text = "#00FF80";
    EXPECT_EQ(optionrules::ColourFieldOnLeave(text), (platform::Color{0x00, 0xFF, 0x80}));
    EXPECT_EQ(text, "00FF80");
    std::string plain = "a0b0c0";
    EXPECT_EQ(optionrules::ColourFieldOnLeave(plain), (platform::Color{0xA0, 0xB0, 0xC0}));
    EXPECT_EQ(plain, "a0b0c0");
}

struct StepCase {
    const char* name;
    bool gain;
    const char* text;
    bool up;
    const char* result;
};
const StepCase kStepCases[] = {
    // clang-format off
    {"Font990DoesNotStepUp",      false, "990",  true,  "990"},
    {"Font985StepsPastTheLimit",  false, "985",  true,  "995"},
    {"Font10DoesNotStepDown",     false, "10",   false, "10"},
    {"Font15StepsBelowTheLimit",  false, "15",   false, "5"},
    {"Font100Up",                 false, "100",  true,  "110"},
    {"Gain1450StepsUpToTheEnd",   true,  "1450", true,  "1500"},
    {"Gain1460StaysBelow1500",    true,  "1460", true,  "1460"},
    {"Gain150StepsDownToTheEnd",  true,  "150",  false, "100"},
    {"Gain140StaysAbove100",      true,  "140",  false, "140"},
    // clang-format on
};
class ArrowStepTest : public ::testing::TestWithParam<StepCase> {};
TEST_P(ArrowStepTest, StepsWithinTheirLimits) {
    const auto& c = GetParam();
    const std::string result = c.gain ? optionrules::GainArrowStep(c.text, c.up)
                                      : optionrules::FontArrowStep(c.text, c.up);
    EXPECT_EQ(result, c.result);
}
INSTANTIATE_TEST_SUITE_P(Arrows, ArrowStepTest, ::testing::ValuesIn(kStepCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(GainClampTest, TwoSeparateTestsOnLeavingTheField) {
    EXPECT_EQ(optionrules::GainClamp("abc"), "100");
    EXPECT_EQ(optionrules::GainClamp("50"), "100");
    EXPECT_EQ(optionrules::GainClamp("2000"), "1500");
    EXPECT_EQ(optionrules::GainClamp("750 x"), "750 x");
}

struct LogoCase {
    const char* name;
    int outW, inW, outH, inH;
    std::vector<std::int32_t> runOnce;
    bool due;
};
const LogoCase kLogoCases[] = {
    // clang-format off
    {"SmallerOutputShows",          800,  1024, 600,  768, {0},       true},
    {"LargerOutputDoesNot",         1280, 1024, 1024, 768, {0},       false},
    {"OneAxisSmallerShows",         800,  1024, 1024, 768, {0},       true},
    {"HeightOnlySmallerShows",      1280, 1024, 600,  768, {0},       true},
    {"EveryMessageOff",             800,  1024, 600,  768, {1},       false},
    {"IdFourSuppressedLater",       800,  1024, 600,  768, {0, 3, 4}, false},
    {"FourInElementZeroAloneShows", 800,  1024, 600,  768, {4},       true},
    {"NoSkinReadNeverShows",        800,  0,    600,  0,   {0},       false},
    // clang-format on
};
class LogoNoticeTest : public ::testing::TestWithParam<LogoCase> {};
TEST_P(LogoNoticeTest, ShownOnlyOnASmallerOutputAndUnsuppressed) {
    const auto& c = GetParam();
    EXPECT_EQ(optionrules::LogoNoticeDue(c.outW, c.inW, c.outH, c.inH, c.runOnce), c.due);
}
INSTANTIATE_TEST_SUITE_P(Logo, LogoNoticeTest, ::testing::ValuesIn(kLogoCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(LogoNoticeTest, TextIsExact) {
    EXPECT_EQ(optionrules::LogoNoticeText("\n"),
              "You are going to \"downsize\" the skin.\n\n"
              "If you stop the logo resize, the resized skin might not be useable.");
}

TEST(ApplyValuesTest, AnUnusablePercentageKeepsThePreviousOne) {
    EXPECT_EQ(optionrules::FontPercentageOnApply("150.9", 100), 150);
    EXPECT_EQ(optionrules::FontPercentageOnApply("", 120), 120);
    EXPECT_EQ(optionrules::FontPercentageOnApply("-50", 120), 120);
    EXPECT_EQ(optionrules::FontPercentageOnApply("0", 100), 100);
    EXPECT_EQ(optionrules::FontPercentageOnApply("99999999999", 100), 100);
    EXPECT_EQ(optionrules::GainOnApply("1500", 750), 1500);
    EXPECT_EQ(optionrules::GainOnApply("1e12", 750), 750);
}

TEST(LanguageRowTest, TheRowTextIsTheNameBeforeTheFirstStar) {
    EXPECT_EQ(optionrules::LanguageRowText("Francais*/res/Languages/fr.lng"), "Francais");
    EXPECT_EQ(optionrules::LanguageRowText("NoStar"), "NoStar");
}

TEST(PreviewAreasTest, LogoBoxFromTheWorkedExample) {
    // Height 50: 50 x 177 = 8850, / 43 = 205.8, fraction dropped: 205.
    const std::vector<std::string> lines{R"(<skin>)", R"(<logo>)", R"(<pos x="20" y="10"/>)",
                                         R"(<size width="1" height="50"/>)", R"(</logo>)"};
    const PreviewAreas areas = optionrules::ScanPreviewAreas(lines);
    EXPECT_EQ(areas.logo, (std::array<std::int32_t, 4>{20, 10, 205, 50}));
    EXPECT_EQ(areas.close, (std::array<std::int32_t, 4>{0, 0, 0, 0}));
}

TEST(PreviewAreasTest, Height43GivesWidth177) {
    const std::vector<std::string> lines{R"(<LOGO>)", R"(<pos x="1" y="2" height="43"/>)"};
    EXPECT_EQ(optionrules::ScanPreviewAreas(lines).logo,
              (std::array<std::int32_t, 4>{1, 2, 177, 43}));
}

TEST(PreviewAreasTest, LookAheadsStopAtTheLastLine) {
    // "<logo>" as the last line and a close button on the second to last: only the lines
    // that exist are read.
    const std::vector<std::string> lines{R"(<button action="close">)", R"(<pos x="5" y="6"/>)",
                                         R"(<logo>)"};
    const PreviewAreas areas = optionrules::ScanPreviewAreas(lines);
    EXPECT_EQ(areas.logo, (std::array<std::int32_t, 4>{0, 0, 0, 0}));
    EXPECT_EQ(areas.close, (std::array<std::int32_t, 4>{5, 6, 0, 0}));
}

TEST(PreviewAreasTest, AnElementWithinFiveLinesOfTheCloseButtonOverwritesItsPosition) {
    const std::vector<std::string> lines{
        R"(<button action="Close">)",        R"(<pos x="900" y="4"/>)",
        R"(<size width="20" height="18"/>)", R"(</button>)",
        R"(<button action="other">)",        R"(<pos x="100" y="50"/>)"};
    EXPECT_EQ(optionrules::ScanPreviewAreas(lines).close,
              (std::array<std::int32_t, 4>{100, 50, 20, 18}));
}

TEST(PreviewAreasTest, CloseAreaBoundsAreInclusive) {
    const std::array<std::int32_t, 4> close{100, 50, 20, 18};
    EXPECT_TRUE(optionrules::InCloseArea(close, 100, 50));
    EXPECT_TRUE(optionrules::InCloseArea(close, 120, 68));  // x = 100 + 20, y = 50 + 18
    EXPECT_FALSE(optionrules::InCloseArea(close, 121, 60));
    EXPECT_FALSE(optionrules::InCloseArea(close, 110, 69));
    EXPECT_FALSE(optionrules::InCloseArea(close, 99, 60));
    // No close button: only the top-left pixel closes.
    const std::array<std::int32_t, 4> none{0, 0, 0, 0};
    EXPECT_TRUE(optionrules::InCloseArea(none, 0, 0));
    EXPECT_FALSE(optionrules::InCloseArea(none, 1, 0));
}

}  // namespace

// The preview's scroll range follows the window's place: the skin's far edges can be brought to
// the available area's far edges, and no further.
TEST(PreviewScrollTest, TheRangeIsWhatTheWindowHasBeyondTheArea) {
    using optionrules::ScrollRange;
    // A 1600 × 1200 skin; the main screen 1280 × 800 with a 32-row panel atop, at x = 1280
    // (a monitor left of it): the area is (1280, 32, 1280, 768), its far edges at 2560 and 800.
    const platform::ScreenRect area{1280, 32, 1280, 768};
    struct Case {
        const char* rule;
        platform::ScreenRect window;
        ScrollRange range;
        int page;
    };
    // clang-format off
    const Case cases[] = {
        // 1280 + 1600 − 2560 = 320 across, 32 + 1200 − 800 = 432 down; a page is the 768 rows
        // in view less 40.
        {"AtTheAreasOrigin",          {1280, 32, 1600, 1200},  {320, 432}, 728},
        // Dragged 100 left: 220 across, so that no band past the skin's right edge shows.
        {"DraggedLeft",               {1180, 32, 1600, 1200},  {220, 432}, 728},
        // Kept 64 rows lower by a panel: 64 more to scroll, a page of 768 − 64 − 40 = 664.
        {"BelowAPanel",               {1280, 96, 1600, 1200},  {320, 496}, 664},
        // Dragged up 500: its foot at 732, within the area; 732 − 32 = 700 rows in view.
        {"DraggedUp",                 {1280, -468, 1600, 1200}, {320, 0}, 660},
        {"SmallerThanTheArea",        {1300, 40, 640, 480},    {0, 0}, 440},
        // A sliver in view: the page is one step at least.
        {"ASliverInView",             {1280, 790, 640, 480},   {0, 470}, 40},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rule);
        EXPECT_EQ(optionrules::PreviewPageStep(c.window, area, 40), c.page);
        // At 100 %, with the skin as large as the window, the skin's range is the window's.
        EXPECT_EQ(optionrules::PreviewSkinScrollRange(c.window, area, 1.0, c.window.width,
                                                      c.window.height),
                  c.range);
    }
}

// On a scaled screen the window is the skin's size in device pixels, as nearly as Qt's whole
// pixels allow and never more (Qt rounds a side × ratio to the nearest, halves up); the scroll
// range is the skin less the device pixels the window shows, so End brings the skin's last
// column and row to the edge and no background shows past it.
TEST(PreviewScrollTest, AtEveryRatioTheRangeEndsAtTheSkinsEdge) {
    using optionrules::ScrollRange;
    // A square skin; the area is 4000 Qt pixels wide (all of the window in view across) and
    // 720 high (1280 × 720: a 1920 × 1080 monitor at 1.5).
    const platform::ScreenRect area{0, 0, 4000, 720};
    struct Case {
        const char* rule;
        double ratio;
        int skin;
        int side;    // the window's side, in Qt's pixels
        int device;  // its device pixels
        ScrollRange range;
    };
    // clang-format off
    const Case cases[] = {
        // 1600 across: nothing to scroll; 720 rows in view: 1600 − 720 = 880.
        {"AtOneEverySidePixelIsASkinPixel",   1.0,  1600, 1600, 1600, {0, 880}},
        // 1001 / 1.25 = 800.8, yet 801 × 1.25 = 1001.25 rounds to 1001: 801. 720 × 1.25 = 900
        // rows in view: 1001 − 900 = 101.
        {"OneMoreWhereQtRoundsBackToTheSkin", 1.25, 1001, 801,  1001, {0, 101}},
        // 1600 / 1.25 = 1280 exactly; 1600 − 900 = 700.
        {"AnExactQuotientAt125",              1.25, 1600, 1280, 1600, {0, 700}},
        // 1067 × 1.5 = 1600.5 rounds to 1601, one column of background: 1066, 1599 device
        // pixels, one column to scroll. 720 × 1.5 = 1080: 1600 − 1080 = 520.
        {"HalfAPixelOverIsOneLess",           1.5,  1600, 1066, 1599, {1, 520}},
        // 801 × 1.5 = 1201.5 rounds to 1202: 800 (1200), one to scroll; 1201 − 1080 = 121.
        {"OddSkinAt15",                       1.5,  1201, 800,  1200, {1, 121}},
        // 914 × 1.75 = 1599.5 rounds to 1600 (915 gives 1601.25); 720 × 1.75 = 1260:
        // 1600 − 1260 = 340.
        {"RoundingUpToTheSkinAt175",          1.75, 1600, 914,  1600, {0, 340}},
        // 686 × 1.75 = 1200.5 rounds to 1201: 685, 1198.75 rounding to 1199; the window's 685
        // rows are all in view: 1200 − 1199 = 1 each way.
        {"HalfAPixelOverAt175",               1.75, 1200, 685,  1199, {1, 1}},
        // 1600 / 2 = 800; 720 × 2 = 1440: 1600 − 1440 = 160.
        {"EvenAt2",                           2.0,  1600, 800,  1600, {0, 160}},
        // 1601 / 2 = 800.5: 800 (1600), one to scroll; 1601 − 1440 = 161.
        {"OddAt2",                            2.0,  1601, 800,  1600, {1, 161}},
        // 500 / 1.5 = 333.3: 333 × 1.5 = 499.5 rounds to 500, all of it in view.
        {"SmallerThanTheScreen",              1.5,  500,  333,  500,  {0, 0}},
        {"OnePixel",                          1.75, 1,    1,    2,    {0, 0}},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rule);
        EXPECT_EQ(optionrules::PreviewWindowSide(c.skin, c.ratio), c.side);
        EXPECT_EQ(optionrules::DeviceSide(c.side, c.ratio), c.device);
        const platform::ScreenRect window{0, 0, c.side, c.side};
        EXPECT_EQ(optionrules::PreviewSkinScrollRange(window, area, c.ratio, c.skin, c.skin),
                  c.range);
    }
}

// Where the desktop never tells the window its place (Wayland), the preview is no larger than
// the area less the 64 rows allowed for panels, and counted 64 rows lower: End scrolls the
// skin's last row to the window's foot, with no row past the skin in view (it went 64 − 32 =
// 32 rows past under a 32-row panel when the window was the skin's size).
TEST(PreviewScrollTest, WhereThePlaceIsNeverToldTheWindowFitsBelowThePanels) {
    using optionrules::PreviewSize;
    using optionrules::ScrollRange;
    struct Case {
        const char* rule;
        double ratio;
        int skinW, skinH;
        platform::ScreenRect area;
        PreviewSize size;
        ScrollRange range;
    };
    // clang-format off
    const Case cases[] = {
        // 1600 × 1200 on a 1024 × 768 output: 1024 × (768 − 64 = 704); 1600 − 1024 = 576
        // across, 1200 − 704 = 496 down.
        {"AtOne",    1.0,  1600, 1200, {0, 0, 1024, 768}, {1024, 704}, {576, 496}},
        // At 1.5 on 1920 × 1080 (1280 × 720): 1066 columns (1599 device pixels, one to
        // scroll); min(800, 720 − 64 = 656) rows, 984 device rows: 1200 − 984 = 216.
        {"At15",     1.5,  1600, 1200, {0, 0, 1280, 720}, {1066, 656}, {1, 216}},
        // At 1.75 on 2240 × 1260 (1280 × 720): 914 columns (1600); min(685, 656) rows,
        // 656 × 1.75 = 1148 device rows: 1200 − 1148 = 52.
        {"At175",    1.75, 1600, 1200, {0, 0, 1280, 720}, {914, 656},  {0, 52}},
        // A skin smaller than the screen keeps its size: 640 / 2 = 320, 480 / 2 = 240.
        {"SmallAt2", 2.0,  640,  480,  {0, 0, 1280, 720}, {320, 240},  {0, 0}},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rule);
        EXPECT_EQ(optionrules::PreviewWindowSize(c.skinW, c.skinH, c.ratio, c.area, false, 64),
                  c.size);
        // The window as the program counts it: at the area's origin, 64 rows lower.
        const platform::ScreenRect window{c.area.left, c.area.top + 64, c.size.width,
                                          c.size.height};
        EXPECT_EQ(optionrules::PreviewSkinScrollRange(window, c.area, c.ratio, c.skinW, c.skinH),
                  c.range);
    }
    // Where the place is told (X), the window is the skin's size whatever the screen.
    EXPECT_EQ(optionrules::PreviewWindowSize(1600, 1200, 1.5, {0, 0, 1280, 720}, true, 64),
              (PreviewSize{1066, 800}));
}

// Two monitors, LEFT 1280 × 1024 at the origin and RIGHT 1920 × 1080 at 200 % beside it (960
// × 540 of Qt's pixels at x = 1280), a 32-row panel atop RIGHT: the range is reckoned within
// the monitor that holds most of the window.
TEST(PreviewScrollTest, TheAreaIsThatOfTheMonitorHoldingMostOfTheWindow) {
    const std::vector<platform::Monitor> monitors = {
        {{1280, 0, 960, 540}, {1280, 32, 960, 508}},
        {{0, 0, 1280, 1024}, {0, 0, 1280, 1024}},
    };
    const platform::ScreenRect fallback{7, 7, 7, 7};
    struct Case {
        const char* rule;
        platform::ScreenRect window;
        platform::ScreenRect area;
    };
    // clang-format off
    const Case cases[] = {
        {"WhollyOnRight",   {1280, 32, 800, 600},  {1280, 32, 960, 508}},
        {"WhollyOnLeft",    {100, 100, 800, 600},  {0, 0, 1280, 1024}},
        // LEFT holds 380 × 600 = 228000 pixels of it, RIGHT 420 × 540 = 226800.
        {"MostlyOnLeft",    {900, 0, 800, 600},    {0, 0, 1280, 1024}},
        // LEFT 80 × 600 = 48000, RIGHT 720 × 540 = 388800.
        {"MostlyOnRight",   {1200, 0, 800, 600},   {1280, 32, 960, 508}},
        // Off every monitor: the main screen's.
        {"OffEveryMonitor", {5000, 5000, 10, 10},  {1280, 32, 960, 508}},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rule);
        EXPECT_EQ(optionrules::AreaUnder(c.window, monitors, fallback), c.area);
    }
    EXPECT_EQ(optionrules::AreaUnder({0, 0, 1, 1}, {}, fallback), fallback);
}
