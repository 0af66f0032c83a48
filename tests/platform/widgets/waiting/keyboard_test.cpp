#include "platform/widgets/waiting/keyboard.h"

#include <gtest/gtest.h>

#include <string>

using namespace platform;

namespace {

// Whether the window the closing one belongs to, and the main window, are on the screen (and
// are not the closing window).
enum class Owner { Open, Gone };
enum class Main { Open, Gone };

struct HeirCase {
    const char* name;
    KeyboardAt at;
    Owner owner;
    Main main;
    KeyboardHeir expected;
};

const HeirCase kHeirCases[] = {
    // clang-format off
    // The second Settings applied: back to the main window it was shown over, the first
    // Settings left where it is.
    {"TheClosingWindowsKeysGoToItsOwner",         KeyboardAt::ClosingWindow, Owner::Open, Main::Open, KeyboardHeir::Owner},
    // The logo notice over More Options: back to More Options, not to the main window.
    {"AnOwnerThatIsNotTheMainWindowHasThemFirst", KeyboardAt::ClosingWindow, Owner::Open, Main::Gone, KeyboardHeir::Owner},
    // A box of the closing window's own had them (the check window's offer answered).
    {"NoWindowHasThemAndTheOwnerTakesThem",       KeyboardAt::NoWindow,      Owner::Open, Main::Open, KeyboardHeir::Owner},
    {"AnOwnerGoneLeavesThemToTheMainWindow",      KeyboardAt::ClosingWindow, Owner::Gone, Main::Open, KeyboardHeir::MainWindow},
    // The user went to another window of ours: they stay there.
    {"KeysTheUserTookElsewhereStayThere",         KeyboardAt::OtherWindow,   Owner::Open, Main::Open, KeyboardHeir::Nobody},
    // The main window itself closes (it has no owner, and no main window stays).
    {"TheLastWindowHandsThemToNoOne",             KeyboardAt::ClosingWindow, Owner::Gone, Main::Gone, KeyboardHeir::Nobody},
    // clang-format on
};

class KeyboardHeirTest : public ::testing::TestWithParam<HeirCase> {};

}  // namespace

TEST_P(KeyboardHeirTest, AClosingWindowGivesTheKeyboardBackToWhomItBelongs) {
    const HeirCase& c = GetParam();
    EXPECT_EQ(KeyboardHeirAtClose(c.at, c.owner == Owner::Open, c.main == Main::Open), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Closes, KeyboardHeirTest, ::testing::ValuesIn(kHeirCases),
                         [](const auto& info) { return std::string(info.param.name); });
