#include "platform/widgets/waiting/keyboard.h"

#include <gtest/gtest.h>

#include <string>

using namespace platform;

namespace {

struct HeirCase {
    const char* name;
    KeyboardAt at;
    bool ownerOpen;
    bool mainOpen;
    KeyboardHeir expected;
};

const HeirCase kHeirCases[] = {
    // clang-format off
    // The second Settings applied: back to the main window it was shown over, the first
    // Settings left where it is.
    {"TheClosingWindowsKeysGoToItsOwner", KeyboardAt::ClosingWindow, true, true,
        KeyboardHeir::Owner},
    // The logo notice over More Options: back to More Options, not to the main window.
    {"AnOwnerThatIsNotTheMainWindowHasThemFirst", KeyboardAt::ClosingWindow, true, false,
        KeyboardHeir::Owner},
    // A box of the closing window's own had them (the check window's offer answered).
    {"NoWindowHasThemAndTheOwnerTakesThem", KeyboardAt::NoWindow, true, true,
        KeyboardHeir::Owner},
    {"AnOwnerGoneLeavesThemToTheMainWindow", KeyboardAt::ClosingWindow, false, true,
        KeyboardHeir::MainWindow},
    // The user went to another window of ours: they stay there.
    {"KeysTheUserTookElsewhereStayThere", KeyboardAt::OtherWindow, true, true,
        KeyboardHeir::Nobody},
    // The main window itself closes (it has no owner, and no main window stays).
    {"TheLastWindowHandsThemToNoOne", KeyboardAt::ClosingWindow, false, false,
        KeyboardHeir::Nobody},
    // clang-format on
};

class KeyboardHeirTest : public ::testing::TestWithParam<HeirCase> {};

}  // namespace

TEST_P(KeyboardHeirTest, AClosingWindowGivesTheKeyboardBackToWhomItBelongs) {
    const HeirCase& c = GetParam();
    EXPECT_EQ(KeyboardHeirAtClose(c.at, c.ownerOpen, c.mainOpen), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Closes, KeyboardHeirTest, ::testing::ValuesIn(kHeirCases),
                         [](const auto& info) { return std::string(info.param.name); });
