#include "platform/widgets/waiting.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using platform::AppModalBlock;
using platform::BlockSeen;
using platform::WaitBlock;

struct RuleCase {
    const char* name;
    bool withinOwner;
    AppModalBlock answer;
    WaitBlock expected;
};

// clang-format off
const RuleCase kRuleCases[] = {
    // Within its owner the program blocks the owner alone, whichever means the desktop names for
    // a window over every window: Qt's window modality would block the owner's other windows.
    {"WithinItsOwnerUnderQtsModality",  true,  AppModalBlock::QtModality, WaitBlock::WithinItsOwner},
    {"WithinItsOwnerUnderTheOwnBlock",  true,  AppModalBlock::OwnBlock,   WaitBlock::WithinItsOwner},
    // With no owner, the desktop's answer names the means (the no-owner windows of every kind
    // included: a modal window shown within none, a message dialog the main window cannot own).
    {"OverAllWhereQtsModalityServes",   false, AppModalBlock::QtModality, WaitBlock::QtModalityOverAll},
    {"OverAllWhereTheCloseMustGetThrough", false, AppModalBlock::OwnBlock, WaitBlock::OwnBlockOverAll},
};
// clang-format on

class WaitRuleTest : public ::testing::TestWithParam<RuleCase> {};

TEST_P(WaitRuleTest, AWaitingWindowBlocksByTheMeansItsRowNames) {
    const RuleCase& c = GetParam();
    EXPECT_EQ(platform::WaitBlockOf(c.withinOwner, c.answer), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Rows, WaitRuleTest, ::testing::ValuesIn(kRuleCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct EndCase {
    const char* name;
    platform::WaitHeard heard;
    bool ends;
};

// clang-format off
//                                  answered deleted hidden byTheProgram showingAgain
const EndCase kEndCases[] = {
    {"NothingYet",                  {false, false, false, false, false}, false},
    {"ItsAnswer",                   {true,  false, false, false, false}, true},
    {"ItsDeletion",                 {false, true,  false, false, false}, true},
    // Gone from sight unanswered: a hide of the program's other than to show it again.
    {"AHideOfTheProgramsOwn",       {false, false, true,  true,  false}, true},
    // New title buttons (new flags hide a shown window) or a window brought back on top.
    {"AHideToShowItAgain",          {false, false, true,  true,  true},  false},
    // A minimise, the window's or its owner's: the user comes back to a window that waits.
    {"TheDesktopsHide",             {false, false, true,  false, false}, false},
    {"TheDesktopsHideWhileShownAgain", {false, false, true, false, true}, false},
    // Its answer ends it, whatever hides it meanwhile.
    {"AnAnswerAsItIsShownAgain",    {true,  false, true,  true,  true},  true},
};
// clang-format on

class WaitEndTest : public ::testing::TestWithParam<EndCase> {};

TEST_P(WaitEndTest, AWaitEndsAtItsAnswerItsDeletionOrTheProgramsHide) {
    const EndCase& c = GetParam();
    EXPECT_EQ(platform::WaitEndsAt(c.heard), c.ends);
}

INSTANTIATE_TEST_SUITE_P(Ends, WaitEndTest, ::testing::ValuesIn(kEndCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Shorthands for a block as the window asked about sees it.
constexpr BlockSeen kOff{false, true, false, false};          // not on the screen
constexpr BlockSeen kOverAll{true, true, false, false};       // blocks every other window
constexpr BlockSeen kOverAllMine{true, true, true, false};    // the window asked about is its own
constexpr BlockSeen kWithinMine{true, false, false, true};    // within the window's own owner
constexpr BlockSeen kWithinOther{true, false, false, false};  // within another window
constexpr BlockSeen kWithinItself{true, false, true, false};  // the window is the waiting one

struct BlockCase {
    const char* name;
    std::vector<BlockSeen> blocks;  // made in this order, the latest last
    std::optional<std::size_t> expected;
};

const BlockCase kBlockCases[] = {
    {"NoBlockBlocksNothing", {}, std::nullopt},
    {"ABlockOverAllBlocksAnyOtherWindow", {kOverAll}, 0},
    {"ABlockOffTheScreenBlocksNothing", {kOff}, std::nullopt},
    {"AWindowOfTheBlocksOwnIsNeverBlockedByIt", {kOverAllMine}, std::nullopt},
    {"ABlockWithinBlocksItsOwnersWindow", {kWithinMine}, 0},
    // The owner's other windows (transient for it, not its children) stay usable.
    {"ABlockWithinLeavesOtherWindowsAlone", {kWithinOther}, std::nullopt},
    // The window asked about waits itself, made after a box over every window (a box of the
    // job's, then a "replace?" box within a file dialog): the blocks made before it never block it.
    {"AWaitingWindowIsFreeOfTheBlocksBeforeIt", {kOverAll, kWithinItself}, std::nullopt},
    {"AWindowOfALaterBlockIsFreeOfEarlierOnes", {kOverAll, kOverAllMine}, std::nullopt},
    // Index 1 blocks; index 0 would as well, but the latest answers.
    {"TwoBlocksOverAllTheLatestKeepsTheInput", {kOverAll, kOverAll}, 1},
    // The latest is off the screen (a box whose wait ended): the one before answers.
    {"ABlockOffTheScreenLeavesItToTheOneBefore", {kWithinMine, kOff}, 0},
    {"ABlockWithinElsewhereLeavesItToTheOneBefore", {kOverAll, kWithinOther}, 0},
};

class BlockOfTest : public ::testing::TestWithParam<BlockCase> {};

TEST_P(BlockOfTest, TheLatestBlockInForceThatKeepsTheWindowAnswers) {
    const BlockCase& c = GetParam();
    EXPECT_EQ(platform::BlockOf(c.blocks), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Blocks, BlockOfTest, ::testing::ValuesIn(kBlockCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
