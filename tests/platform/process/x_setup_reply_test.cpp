#include "platform/process/x_setup_reply.h"

#include "platform/process/fake_x_server.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace {

using fakex::kBeforeScreens;
using fakex::SetupReply;
using fakex::SetupShape;

struct SetupCase {
    const char* name;
    SetupShape shape;
    int screen;
    bool serves;
    const char* fault;  // what the debug log says of a reply that does not serve
};

// A screen of the test's replies is 40 bytes, its one depth 8 and its one visual 24: 72 bytes,
// after the 52 before the screens (a whole one-screen reply is 124 bytes).
const SetupCase kSetupCases[] = {
    // clang-format off
    {"WellFormedServes",                   {},                                       0, true,  ""},
    {"SecondScreenOfTwoServes",            {.screens = 2},                           1, true,  ""},
    {"ScreenNotListedDoesNot",             {},                                       1, false,
        "screen 1 was asked for, and it lists 1"},
    {"ScreensClaimedButCutOffDoNot",       {.cutAfter = kBeforeScreens},             0, false,
        "screen 0 of 1 runs past the reply's 52 bytes"},
    {"ScreenCutInItsMiddleDoesNot",        {.cutAfter = kBeforeScreens + 20},        0, false,
        "screen 0 of 1 runs past the reply's 72 bytes"},
    {"VisualsRunningPastTheEndDoNot",      {.visuals = 40},                          0, false,
        "screen 0 of 1: the 40 visuals of depth 24 run past the reply"},
    {"RootVisualNotListedDoesNot",         {.listedVisual = 0x22},                   0, false,
        "screen 0 of 1: its root visual 0x21 is not among the visuals of its root depth 24"},
    {"ScreenWithoutWidthDoesNot",          {.width = 0},                             0, false,
        "screen 0 of 1 is 0 by 768 pixels"},
    {"ScreenWithoutRootWindowDoesNot",     {.root = 0},                              0, false,
        "screen 0 of 1 has no root window"},
    // The first screen ends at 52 + 72 = 124; the second would need 40 more, and 132 came.
    {"SecondScreenCutOffAfterTheFirstDoesNot", {.screens = 2, .cutAfter = kBeforeScreens + 80}, 1, false,
        "screen 1 of 2 runs past the reply's 132 bytes"},
    // clang-format on
};

class XSetupFaultTest : public ::testing::TestWithParam<SetupCase> {};

TEST_P(XSetupFaultTest, ReadsTheReplyWithinItsLengthAndChecksTheScreen) {
    const SetupCase& c = GetParam();
    const std::string setup = SetupReply(c.shape);
    EXPECT_EQ(platform::XSetupFault(setup, c.screen).empty(), c.serves);
    EXPECT_EQ(platform::XSetupFault(setup, c.screen), c.fault);
    // Whatever the reply claims, only its own bytes are read: one short of its length fails.
    EXPECT_FALSE(
        platform::XSetupFault(std::string_view(setup).substr(0, setup.size() - 1), c.screen)
            .empty());
}

INSTANTIATE_TEST_SUITE_P(Replies, XSetupFaultTest, ::testing::ValuesIn(kSetupCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(XSetupFault, RefusesAFailedOrTooShortReply) {
    std::string setup = SetupReply({});
    EXPECT_EQ(platform::XSetupFault(setup.substr(0, 39), 0),
              "the reply is 39 bytes, shorter than its fixed 40");
    EXPECT_EQ(platform::XSetupFault(setup.substr(0, 100), 0),
              "its length field says 124 bytes, and 100 came");
    setup[0] = 0;  // failed
    EXPECT_EQ(platform::XSetupFault(setup, 0), "its status is 0, not success");
    EXPECT_EQ(platform::XSetupFault(SetupReply({}), -1), "screen -1 was asked for");
    EXPECT_FALSE(platform::XSetupFault(SetupReply({}), -1).empty());
}

}  // namespace
