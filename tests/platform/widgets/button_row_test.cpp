#include "platform/widgets/button_row.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using Cut = std::pair<std::size_t, int>;  // a button's index and the share it was cut to

struct RowCase {
    const char* name;
    std::vector<int> needs;
    int gap;
    int room;
    /// What each button's cut caption leaves of its share unused (none when empty).
    std::vector<int> slack;
    std::vector<int> widths;
    std::vector<Cut> cuts;
};

// Shares are what is left (room − gaps − the widths given so far) over the buttons still to
// place, truncated; the narrowest need goes first.
// clang-format off
const RowCase kRowCases[] = {
    // 80 + 100 + 90 + 2 × 6 = 282: they fit to the pixel.
    {"ThoseThatFitTakeTheirNeeds",       {80, 100, 90}, 6, 282, {}, {80, 100, 90}, {}},
    // 281 − 12 = 269 left: 80 ≤ 269 / 3 = 89 whole, 90 ≤ 189 / 2 = 94 whole, 100 > 99 / 1
    // cut to 99.
    {"OnePixelShortCutsOnlyTheWidest",   {80, 100, 90}, 6, 281, {}, {80, 99, 90}, {{1, 99}}},
    // 320 − 20 = 300 left: 200 > 100, 250 > 200 / 2 = 100, 300 > 100 / 1: three even shares.
    {"AllWideShareEvenly",               {300, 200, 250}, 10, 320, {}, {100, 100, 100},
                                         {{1, 100}, {2, 100}, {0, 100}}},
    // The 200 cut to 100 takes 80: 220 left, 250 cut to 220 / 2 = 110, 300 to 110 / 1 = 110.
    {"ACutNarrowerThanItsShareLeavesMore", {300, 200, 250}, 10, 320, {0, 20, 0}, {110, 80, 110},
                                         {{1, 100}, {2, 110}, {0, 110}}},
    // 60 ≤ 200 / 2 = 100 stays whole; 400 is cut to what is left, 140.
    {"TheNarrowStayWholeTheWideShareTheRest", {60, 400}, 0, 200, {}, {60, 140}, {{1, 140}}},
    // 150 > 298 / 2 = 149, cut to 149, takes 129: 169 left, and 160 fits whole.
    {"ACutCanLeaveTheNextWhole",         {150, 160}, 0, 298, {20, 0}, {129, 160}, {{0, 149}}},
    // 200 − 4 = 196: the first of two equal needs is cut first, to 98, taking 93; the second
    // to 196 − 93 = 103.
    {"EqualNeedsAreCutInTheirOrder",     {120, 120}, 4, 200, {5, 0}, {93, 103},
                                         {{0, 98}, {1, 103}}},
    // A negative gap counts as none: 99 left, 50 > 49 cut to 49, then 50 ≤ 50 whole.
    {"ANegativeGapCountsAsNone",         {50, 50}, -1, 99, {}, {49, 50}, {{0, 49}}},
    // No room at all: a share of 0.
    {"NoRoomCutsToNothing",              {80}, 6, -10, {}, {0}, {{0, 0}}},
    {"NoButtonsTakeNothing",             {}, 6, 100, {}, {}, {}},
};
// clang-format on

class ShareButtonRowTest : public ::testing::TestWithParam<RowCase> {};

TEST_P(ShareButtonRowTest, GivesEachButtonItsWidth) {
    const RowCase& c = GetParam();
    std::vector<Cut> cuts;
    const std::vector<int> widths =
        platform::ShareButtonRow(c.needs, c.gap, c.room, [&](std::size_t index, int share) {
            cuts.emplace_back(index, share);
            return share - (c.slack.empty() ? 0 : c.slack[index]);
        });
    EXPECT_EQ(widths, c.widths);
    EXPECT_EQ(cuts, c.cuts);
}

INSTANTIATE_TEST_SUITE_P(Rows, ShareButtonRowTest, ::testing::ValuesIn(kRowCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
