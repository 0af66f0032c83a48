/*
 * Tests the pure text and arithmetic pieces of the border method on hand-built lines.
 * ComputeShifts halves the difference between output and input size. ShiftXLine, ShiftYLine,
 * ShiftIconXLine and ShiftIconYLine each rewrite one XML line by a given shift. SizeLine puts the
 * output size into the first width line. ShiftLines runs these passes over a whole skin and leaves
 * a RunningLine cursor on the line it stopped at, so a caller can name the line that failed.
 */
#include "engine/picture/border_lines.h"

#include "platform/base/exceptions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// An input of 1024 by 768 and an output of 1280 by 1024 give sx = sy = 128, sprite shift 256.
constexpr std::int32_t kSx = 128;
// Both shifts are equal here, so a case that swaps the x and y tables would not show it.
constexpr std::int32_t kSy = 128;
// Rows at or past this input height belong to the sprite area and move by twice sy: y="800"
// becomes 800 + 256 = 1056, while the last skin row, y="767", moves only to 895.
constexpr std::int32_t kInHeight = 768;

// One row per rewrite: the case name, the input line, the shift passed in and the exact line
// expected back.
struct LineCase {
    const char* name;
    const char* in;
    std::int32_t shift;
    const char* out;
};

// Gives each instantiated test the case's own name, so a failure names its rule.
std::string CaseName(const ::testing::TestParamInfo<LineCase>& info) {
    return info.param.name;
}

// clang-format off
const LineCase kXCases[] = {
    {"AbsoluteMovesBySx",        R"(<pos x="10" y="20"/>)",          kSx,  R"(<pos x="138" y="20"/>)"},
    {"ExpressionEvaluated",      R"(<pos x="10+5" y="20"/>)",        0,    R"(<pos x="15" y="20"/>)"},
    {"RelativePlusUntouched",    R"(<off x="+5" y="20"/>)",          kSx,  R"(<off x="+5" y="20"/>)"},
    {"RelativeMinusUntouched",   R"(<off x="-5" y="20"/>)",          kSx,  R"(<off x="-5" y="20"/>)"},
    {"RelativeDxFreezesLine",    R"(<pos x="10" dx="+3"/>)",         kSx,  R"(<pos x="10" dx="+3"/>)"},
    {"EmptyValueUntouched",      R"(<pos x="" y="20"/>)",            kSx,  R"(<pos x="" y="20"/>)"},
    {"IconLineLeftToIconPass",   R"(<icon> x="10" x="20")",          kSx,  R"(<icon> x="10" x="20")"},
    {"DxAloneNotShifted",        R"(<pos dx="10"/>)",                kSx,  R"(<pos dx="10"/>)"},
    {"OnlyFirstXShifted",        R"(<a x="1" b x="2"/>)",            kSx,  R"(<a x="129" b x="2"/>)"},
    {"NegativeShift",            R"(<pos x="50"/>)",                 -112, R"(<pos x="-62"/>)"},
    {"UnclosedValueUntouched",   R"(<pos x="10)",                    kSx,  R"(<pos x="10)"},
};

// Signed values keep a "+" after moving ("+5" becomes "+133", "-5" becomes "+123"), a negative sum
// stays negative ("-2"), a zero sum is written "0", and "+0" is left as it stands.
const LineCase kYCases[] = {
    {"AbsoluteMovesBySy",         R"(<pos x="10" y="20"/>)",            kSy, R"(<pos x="10" y="148"/>)"},
    {"LastSkinRowBySy",           R"(<pos y="767"/>)",                  kSy, R"(<pos y="895"/>)"},
    // The skin's height is the first row of the sprite area, where the bordered bitmap has it.
    {"SkinHeightIsTheFirstSpriteRow", R"(<customicons x="0" y="768"/>)", kSy, R"(<customicons x="0" y="1024"/>)"},
    {"SpriteRowByTwiceSy",        R"(<pos y="800"/>)",                  kSy, R"(<pos y="1056"/>)"},
    {"PlusZeroUnchanged",         R"(<off y="+0"/>)",                   kSy, R"(<off y="+0"/>)"},
    {"PlusMovesKeepingSign",      R"(<off y="+5"/>)",                   kSy, R"(<off y="+133"/>)"},
    {"MinusTurnsPositive",        R"(<off y="-5"/>)",                   kSy, R"(<off y="+123"/>)"},
    {"MinusStaysNegative",        R"(<off y="-5"/>)",                   3,   R"(<off y="-2"/>)"},
    {"MinusSumZero",              R"(<off y="-5"/>)",                   5,   R"(<off y="0"/>)"},
    {"BlankBeforeEqualsSplit",    R"(<pos x="10" y ="20"/>)",           kSy, R"(<pos x="10" y ="148"/>)"},
    {"SplitY1Y2",                 R"(<pos x="10" y1="20" y2="30"/>)",   kSy, R"(<pos x="10" y1="148" y2="158"/>)"},
    // The split rule knows no sprite rule: 800 moves by sy only.
    {"SplitNoSpriteRule",         R"(<pos y1="800"/>)",                 kSy, R"(<pos y1="928"/>)"},
    {"SplitEmptyValueKept",       R"(<pos y1="" y2="5"/>)",             kSy, R"(<pos y1="" y2="133"/>)"},
    {"SplitNeedsPos",             R"(<size y1="20"/>)",                 kSy, R"(<size y1="20"/>)"},
    {"EmptyValueUntouched",       R"(<pos x="1" y=""/>)",               kSy, R"(<pos x="1" y=""/>)"},
    {"IconLineLeftToIconPass",    R"(<icon> y="1" y="2")",              kSy, R"(<icon> y="1" y="2")"},
    {"ExpressionEvaluated",       R"(<pos y="100/2"/>)",                0,   R"(<pos y="50"/>)"},
};

// Only lines that start with "<icon>" and hold more than one x value are rewritten. The first
// three values move and lose their sign, the fourth is kept, and "X=" is written back lower case.
const LineCase kIconXCases[] = {
    {"ThreeValues",   R"(<icon> <pos x="10" y="20"/><off x="+40" y="+0"/><over x="500" y="900"/></icon>)", kSx,
                      R"(<icon> <pos x="138" y="20"/><off x="+40" y="+0"/><over x="628" y="900"/></icon>)"},
    {"FirstPlusDropsSign", R"(<icon> x="+10" x="2.5")", kSx, R"(<icon> x="138" x="131")"},
    {"SingleValueKept",    R"(<icon> <pos x="10" y="20"/></icon>)", kSx, R"(<icon> <pos x="10" y="20"/></icon>)"},
    {"FourthValueCarriedOver", R"(<icon> x="1" x="2" x="3" x="4"/></icon>)", kSx,
                               R"(<icon> x="129" x="130" x="131" x="4"/></icon>)"},
    {"UpperCaseSeparatorWrittenLower", R"(<icon> X="1" x="2")", kSx, R"(<icon> x="129" x="130")"},
    {"NotAnIconLine",  R"(<pos x="1" x="2")", kSx, R"(<pos x="1" x="2")"},
};

// The expected values show the sprite rule in icon lines too: the third value, 900, is past the
// input height of 768 and moves by twice sy to 1156.
const LineCase kIconYCases[] = {
    {"ThreeValues",   R"(<icon> <pos x="10" y="20"/><off x="+40" y="+0"/><over x="500" y="900"/></icon>)", kSy,
                      R"(<icon> <pos x="10" y="148"/><off x="+40" y="+128"/><over x="500" y="1156"/></icon>)"},
    // 2.5 + 128 rounds half away from zero to 131.
    {"RoundsHalfAway", R"(<icon> y="+2.5" y="-0.5")", kSy, R"(<icon> y="131" y="256")"},
    {"SingleValueKept", R"(<icon> <pos y="20"/></icon>)", kSy, R"(<icon> <pos y="20"/></icon>)"},
    {"FourthValueCarriedOver", R"(<icon> y="1" y="2" y="3" y="4"/></icon>)", kSy,
                               R"(<icon> y="129" y="258" y="259" y="4"/></icon>)"},
};
// clang-format on

class BorderXTest : public ::testing::TestWithParam<LineCase> {};
TEST_P(BorderXTest, ShiftsFirstAbsoluteX) {
    // ShiftXLine needs no height, because the x rules have no sprite area.
    EXPECT_EQ(border::ShiftXLine(GetParam().in, GetParam().shift), GetParam().out);
}
INSTANTIATE_TEST_SUITE_P(Lines, BorderXTest, ::testing::ValuesIn(kXCases), CaseName);

class BorderYTest : public ::testing::TestWithParam<LineCase> {};
TEST_P(BorderYTest, ShiftsByTheYRules) {
    // Unlike the x pass, the y pass takes the input height, which decides whether a row moves by
    // sy or by twice sy.
    EXPECT_EQ(border::ShiftYLine(GetParam().in, GetParam().shift, kInHeight), GetParam().out);
}
INSTANTIATE_TEST_SUITE_P(Lines, BorderYTest, ::testing::ValuesIn(kYCases), CaseName);

class BorderIconXTest : public ::testing::TestWithParam<LineCase> {};
TEST_P(BorderIconXTest, ShiftsIconXValues) {
    // The icon passes take only the shift, with no input height.
    EXPECT_EQ(border::ShiftIconXLine(GetParam().in, GetParam().shift), GetParam().out);
}
INSTANTIATE_TEST_SUITE_P(Lines, BorderIconXTest, ::testing::ValuesIn(kIconXCases), CaseName);

class BorderIconYTest : public ::testing::TestWithParam<LineCase> {};
TEST_P(BorderIconYTest, ShiftsIconYValues) {
    EXPECT_EQ(border::ShiftIconYLine(GetParam().in, GetParam().shift), GetParam().out);
}
INSTANTIATE_TEST_SUITE_P(Lines, BorderIconYTest, ::testing::ValuesIn(kIconYCases), CaseName);

// The difference is halved with integer division, so odd differences lose their half in either
// direction rather than rounding down.
TEST(BorderShifts, HalfTheDifferenceTruncatedTowardZero) {
    // 255 / 2 = 127.5 -> 127; -255 / 2 = -127.5 -> -127.
    const border::Shifts grow = border::ComputeShifts(1000, 700, 1255, 955);
    EXPECT_EQ(grow.sx, 127);
    EXPECT_EQ(grow.sy, 127);
    const border::Shifts shrink = border::ComputeShifts(1255, 955, 1000, 700);
    EXPECT_EQ(shrink.sx, -127);
    EXPECT_EQ(shrink.sy, -127);
    // Batch mode, 1024 x 768 to 800 x 600: (800 - 1024) / 2 = -112, (600 - 768) / 2 = -84.
    const border::Shifts batch = border::ComputeShifts(1024, 768, 800, 600);
    EXPECT_EQ(batch.sx, -112);
    EXPECT_EQ(batch.sy, -84);
}

TEST(BorderSize, FirstWidthLineTakesOutputSize) {
    // Only the first "width=" found on the line takes the output width, and only the first
    // "height=" after it takes the output height.
    EXPECT_EQ(border::SizeLine(R"(<skin name="a" width="1024" height="768">)", 1280, 1024),
              std::optional<std::string>(R"(<skin name="a" width="1280" height="1024">)"));
    // Any "width=" counts, mainwidth included; the first "height=" follows it.
    EXPECT_EQ(border::SizeLine(R"(<s mainwidth="9" width="1024" height="768">)", 1280, 1024),
              std::optional<std::string>(R"(<s mainwidth="1280" width="1024" height="1024">)"));
    // A line with no "width=" gives nullopt, which is how the size pass knows to look at the next
    // line.
    EXPECT_EQ(border::SizeLine(R"(<skin name="a">)", 1280, 1024), std::nullopt);
}

TEST(BorderShiftLines, RunsEveryPassInOrder) {
    // Each pass stops at its own first matching line. The closing empty line is walked over like
    // the others.
    std::vector<std::string> lines = {
        R"(<skin width="1024" height="768" x="7" y="9">)",
        R"(<pos x="1" y="2"/>)",
        R"(<pos x="10" y="20"/>)",
        R"(<size width="50" height="60"/>)",
        R"(<icon> <pos x="10" y="20"/><off x="+40" y="+0"/><over x="500" y="900"/></icon>)",
        R"(<size width="11" height="12"/>)",
        "",
    };
    // The cursor is an output parameter: ShiftLines writes the index and text of the line it is
    // on, so after a failure they point at that line.
    methodlines::RunningLine cursor;
    // sx and sy are passed in rather than derived, with the input height and the output size that
    // SizeLine writes.
    border::ShiftLines(lines, border::Shifts{kSx, kSy}, kInHeight, 1280, 1024, cursor);
    // The icon line gets both icon passes, and the plain x and y passes leave it alone, as the
    // icon-line cases show.
    const std::vector<std::string> expected = {
        // Line 0: size pass; the x pass starts at line 2, the y pass at line 0 (9 + 128).
        R"(<skin width="1280" height="1024" x="7" y="137">)",
        R"(<pos x="1" y="130"/>)",
        R"(<pos x="138" y="148"/>)",
        R"(<size width="50" height="60"/>)",
        R"(<icon> <pos x="138" y="148"/><off x="+40" y="+128"/><over x="628" y="1156"/></icon>)",
        // A "width=" on line 5 is beyond the size pass.
        R"(<size width="11" height="12"/>)",
        "",
    };
    EXPECT_EQ(lines, expected);
    EXPECT_EQ(cursor.index, 7);  // the number of lines after the last pass
    // The text is empty because the line after the last is no line.
    EXPECT_EQ(cursor.text, "");
}

// Without any "width=" the size pass runs off the end of the lines and throws. Only the cursor
// tells how far it got.
TEST(BorderShiftLines, ShortSkinWithoutWidthFailsOnTheMissingLine) {
    // Three lines and no width line: the cursor can only end at index 3.
    std::vector<std::string> lines = {"<skin>", "<a/>", "</skin>"};
    methodlines::RunningLine cursor;
    EXPECT_THROW(border::ShiftLines(lines, border::Shifts{1, 1}, 10, 20, 20, cursor),
                 platform::OutOfBoundsException);
    EXPECT_EQ(cursor.index, 3);  // reported as line 4: the number of lines plus 1
}

// "2*x" cannot be evaluated as a number, so the x pass throws on its line.
TEST(BorderShiftLines, FailingValueNamesItsLine) {
    std::vector<std::string> lines = {R"(<skin width="1" height="1">)", "<a/>", R"(<pos x="2*x"/>)",
                                      ""};
    methodlines::RunningLine cursor;
    // A bad value throws RuntimeException, unlike the OutOfBoundsException thrown when the lines
    // run out.
    EXPECT_THROW(border::ShiftLines(lines, border::Shifts{1, 1}, 10, 20, 20, cursor),
                 platform::RuntimeException);
    EXPECT_EQ(cursor.index, 2);
    EXPECT_EQ(cursor.text, R"(<pos x="2*x"/>)");
}

}  // namespace
