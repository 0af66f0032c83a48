/*
 * Checks, one table of desktops at a time, how the platform layer answers questions about window
 * behaviour. Each desktop comes from DesktopOf, built from a platform name, a flag and a Qt
 * release. The later tests name the flag as Qt's title bars being off. The rows set X ("xcb"),
 * Wayland and its kin, the headless "offscreen" and "minimal", another platform and an empty name
 * side by side. A change to one answer then shows at once which platforms it moves. Each check
 * carries its row's name into the failure message, since a loop otherwise reports only the line of
 * the check.
 */
#include "platform/desktop/window_answers.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

using platform::Desktop;
using platform::DesktopKind;
using platform::DesktopOf;
using platform::FixedSizeWay;
using platform::QtRelease;

// Only the platform name decides this answer. The flag and the Qt release vary across the X and
// Wayland rows without changing the expected way, so neither may start to matter for fixed-size
// windows.
TEST(WindowAnswersTest, AWindowOfFixedSizeTakesTheGivenSizeOnWaylandAlone) {
    struct Case {
        const char* name;
        Desktop desktop;
        FixedSizeWay way;
    };
    const Case cases[] = {
        {"X", DesktopOf("xcb", false, QtRelease::Measured), FixedSizeWay::Limits},
        {"X on another Qt", DesktopOf("xcb", false, QtRelease::Other), FixedSizeWay::Limits},
        {"Wayland", DesktopOf("wayland", false, QtRelease::Measured),
         FixedSizeWay::TakeTheGivenSize},
        {"Wayland on another Qt", DesktopOf("wayland", true, QtRelease::Other),
         FixedSizeWay::TakeTheGivenSize},
        {"no display", DesktopOf("offscreen", false, QtRelease::Measured), FixedSizeWay::Limits},
        {"another platform", DesktopOf("vnc", false, QtRelease::Measured), FixedSizeWay::Limits},
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::FixedSizeWayOf(c.desktop), c.way) << c.name;
}

// Wayland rows expect the blocking box to be shown anew instead of raised, whatever the flag or
// release. Every other platform, the headless one included, expects it raised.
TEST(WindowAnswersTest, ABlockedWindowsModalWindowIsShownAnewOnWaylandAloneElseRaised) {
    using platform::BlockedWindowWay;
    struct Case {
        const char* name;
        Desktop desktop;
        BlockedWindowWay way;
    };
    const Case cases[] = {
        {"X", DesktopOf("xcb", false, QtRelease::Measured), BlockedWindowWay::RaiseTheBlocker},
        {"X on another Qt", DesktopOf("xcb", false, QtRelease::Other),
         BlockedWindowWay::RaiseTheBlocker},
        {"Wayland", DesktopOf("wayland", false, QtRelease::Measured),
         BlockedWindowWay::ShowTheBlockerAnew},
        {"Wayland on another Qt, no title bars of Qt's",
         DesktopOf("wayland", true, QtRelease::Other), BlockedWindowWay::ShowTheBlockerAnew},
        {"no display", DesktopOf("offscreen", false, QtRelease::Measured),
         BlockedWindowWay::RaiseTheBlocker},
        {"another platform", DesktopOf("vnc", false, QtRelease::Measured),
         BlockedWindowWay::RaiseTheBlocker},
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::BlockedWindowWayOf(c.desktop), c.way) << c.name;
}

// Where the program blocks an application-modal box's windows itself, and where it hands the
// keyboard that lands on a blocked window on to the box.
TEST(WindowAnswersTest, BoxesBlockOnTheirOwnOnWaylandAndHandTheKeyboardOnOnX) {
    using platform::AppModalBlock;
    struct Case {
        const char* name;
        Desktop desktop;
        AppModalBlock block;
        bool handsTheKeyboard;
    };
    // The two answers part on headless and other platforms: these keep Qt's own modality like X,
    // yet do not hand the keyboard on, which only the X rows expect.
    const Case cases[] = {
        {"X", DesktopOf("xcb", false, QtRelease::Measured), AppModalBlock::QtModality, true},
        {"X on another Qt", DesktopOf("xcb", false, QtRelease::Other), AppModalBlock::QtModality,
         true},
        {"Wayland", DesktopOf("wayland", false, QtRelease::Measured), AppModalBlock::OwnBlock,
         false},
        {"Wayland on another Qt, no title bars of Qt's",
         DesktopOf("wayland", true, QtRelease::Other), AppModalBlock::OwnBlock, false},
        {"no display", DesktopOf("offscreen", false, QtRelease::Measured),
         AppModalBlock::QtModality, false},
        {"another platform", DesktopOf("vnc", false, QtRelease::Measured),
         AppModalBlock::QtModality, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(platform::AppModalBlockOf(c.desktop), c.block) << c.name;
        EXPECT_EQ(platform::HandsTheKeyboardToTheBlocker(c.desktop), c.handsTheKeyboard) << c.name;
    }
}

// Where the program speaks to the display server beside Qt: to place a window not yet shown
// without a position a window manager keeps as the user's, to learn which window has the
// keyboard or of a release before Qt hears of it, and to say a window modal within its owner.
TEST(WindowAnswersTest, TheProgramAsksTheServerItselfOnXAlone) {
    struct Case {
        const char* name;
        Desktop desktop;
        bool placesOnTheServer;
        bool asksForTheKeyboard;
        bool asksForTheButtons;
        bool tellsOfModality;
    };
    // All four answers move together in this table: true on X under either Qt release, false on
    // Wayland, headless and other platforms. A platform that needs them split would need a row of
    // its own.
    const Case cases[] = {
        {"X", DesktopOf("xcb", false, QtRelease::Measured), true, true, true, true},
        {"X on another Qt", DesktopOf("xcb", false, QtRelease::Other), true, true, true, true},
        {"Wayland", DesktopOf("wayland", false, QtRelease::Measured), false, false, false, false},
        {"Wayland on another Qt, no title bars of Qt's",
         DesktopOf("wayland", true, QtRelease::Other), false, false, false, false},
        {"no display", DesktopOf("offscreen", false, QtRelease::Measured), false, false, false,
         false},
        {"another platform", DesktopOf("vnc", false, QtRelease::Measured), false, false, false,
         false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(platform::PlacesUnshownWindowsOnTheServer(c.desktop), c.placesOnTheServer)
            << c.name;
        EXPECT_EQ(platform::AsksTheServerForTheKeyboard(c.desktop), c.asksForTheKeyboard) << c.name;
        EXPECT_EQ(platform::AsksTheServerForTheButtons(c.desktop), c.asksForTheButtons) << c.name;
        EXPECT_EQ(platform::TellsTheWindowManagerOfModality(c.desktop), c.tellsOfModality)
            << c.name;
    }
}

// What a window cannot count on where the compositor alone places and stacks the windows: the
// preview's scroll range and About's modality follow these.
TEST(WindowAnswersTest, PlacesGoUnreportedAndModalChildrenMayHideOnWaylandAlone) {
    struct Case {
        const char* name;
        Desktop desktop;
        bool reportsPlaces;
        bool modalChildMayHide;
    };
    // The "wayland-egl" row expects the same answers as Wayland. The empty name, a desktop not
    // named yet, expects the X-like answers: places reported and modal children kept above.
    const Case cases[] = {
        {"X", DesktopOf("xcb", false, QtRelease::Measured), true, false},
        {"X on another Qt", DesktopOf("xcb", false, QtRelease::Other), true, false},
        {"Wayland", DesktopOf("wayland", false, QtRelease::Measured), false, true},
        {"Wayland on another Qt, no title bars of Qt's",
         DesktopOf("wayland", true, QtRelease::Other), false, true},
        {"Wayland's kin", DesktopOf("wayland-egl", false, QtRelease::Measured), false, true},
        {"no display: Qt keeps the place it was given",
         DesktopOf("offscreen", false, QtRelease::Measured), true, false},
        {"another platform", DesktopOf("vnc", false, QtRelease::Measured), true, false},
        {"none named yet", DesktopOf("", false, QtRelease::Other), true, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(platform::ReportsWindowPlaces(c.desktop), c.reportsPlaces) << c.name;
        EXPECT_EQ(platform::ModalChildMayHideUnderItsOwner(c.desktop), c.modalChildMayHide)
            << c.name;
    }
}

// A run whose windows reach no screen shows its messages on standard error, and a platform the
// user named that shows nothing is kept: offscreen and minimal alone, options or not.
TEST(WindowAnswersTest, NothingReachesAScreenOffscreenOrMinimalAlone) {
    struct Case {
        const char* name;
        Desktop desktop;
        bool reachesNoScreen;
    };
    // The "offscreen:x=1" row expects options after the colon not to hide the headless platform.
    // The empty name, like X and Wayland, counts as reaching a screen here.
    const Case cases[] = {
        {"offscreen", DesktopOf("offscreen", false, QtRelease::Measured), true},
        {"offscreen with options", DesktopOf("offscreen:x=1", false, QtRelease::Other), true},
        {"minimal", DesktopOf("minimal", false, QtRelease::Measured), true},
        {"X", DesktopOf("xcb", false, QtRelease::Measured), false},
        {"Wayland", DesktopOf("wayland", false, QtRelease::Measured), false},
        {"another platform", DesktopOf("vnc", false, QtRelease::Measured), false},
        {"none named yet", DesktopOf("", false, QtRelease::Other), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::ReachesNoScreen(c.desktop), c.reachesNoScreen) << c.name;
}

// A value comes back only where setting it would raise Qt's limit. Unset, Qt's own 100 ms and a
// minute short of a day all become a day. A day already, or anything longer that the user set,
// gives nullopt. Off Wayland nothing is set even where a limit stands.
TEST(WindowAnswersTest, QtsFrameCallbackLimitIsRaisedToADayOnWaylandAlone) {
    constexpr int kDay = 86400000;  // 24 × 60 × 60 × 1000 ms
    struct Case {
        const char* name;
        Desktop desktop;
        std::optional<int> current;
        std::optional<int> set;
    };
    // These rows pass no Qt release to DesktopOf and take its default, so this answer must not
    // hinge on the release.
    const Case cases[] = {
        {"unset on Wayland", DesktopOf("wayland", false), std::nullopt, kDay},
        {"Qt's own 100 ms", DesktopOf("wayland", false), 100, kDay},
        {"a minute short of a day", DesktopOf("wayland", false), kDay - 60000, kDay},
        {"a day already", DesktopOf("wayland", false), kDay, std::nullopt},
        {"longer, the user's", DesktopOf("wayland", false), kDay + 1, std::nullopt},
        {"X", DesktopOf("xcb", false), std::nullopt, std::nullopt},
        {"no display", DesktopOf("offscreen", false), 100, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::QtFrameCallbackLimitToSet(c.desktop, c.current), c.set) << c.name;
}

TEST(WindowAnswersTest, QtsTitleBarIsMeasuredOnlyWhereQtDrawsItsOwnOnTheMeasuredQt) {
    struct Case {
        const char* name;
        Desktop desktop;
        bool ownDecoration;
        bool bar;
    };
    // Only the first row gets a bar: Wayland, Qt's own decoration, decorations not switched off
    // and the measured release. Changing any one of these, or moving to X or offscreen, gives no
    // bar.
    const Case cases[] = {
        {"Wayland, Qt's own", DesktopOf("wayland", false, QtRelease::Measured), true, true},
        {"Wayland, another decoration", DesktopOf("wayland", false, QtRelease::Measured), false,
         false},
        {"Wayland, decorations off", DesktopOf("wayland", true, QtRelease::Measured), true, false},
        {"Wayland, another Qt", DesktopOf("wayland", false, QtRelease::Other), true, false},
        {"X: the window manager's", DesktopOf("xcb", false, QtRelease::Measured), true, false},
        {"no display", DesktopOf("offscreen", false, QtRelease::Measured), true, false},
    };
    for (const Case& c : cases) {
        const std::optional<platform::QtTitleBar> bar =
            platform::TitleBarOf(c.desktop, c.ownDecoration);
        // A mismatch returns from the whole test, so the rows after it go unchecked until it
        // passes.
        ASSERT_EQ(bar.has_value(), c.bar) << c.name;
        if (bar) {
            // The right side of the measured bar must stay at 77, the figure the frame widths
            // below are worked from.
            EXPECT_EQ(bar->rightOfTheTitle, 77) << c.name;
        }
    }
}

TEST(WindowAnswersTest, TheFrameHoldsTheTitleBetweenTheIconAndTheButtons) {
    // The measured bar: 77 right of the title, 35 left of it.
    const platform::QtTitleBar bar = platform::kQtWaylandTitleBar;
    struct Case {
        const char* name;
        double placed;
        double drawn;
        double frame;
    };
    const Case cases[] = {
        // "Check for update": 96 placed, 112 drawn: right 2 × 112 - 96 + 2 × 77 = 282; left
        // 96 + 2 × 35 = 166.
        {"drawn wider than placed: the right side", 96, 112, 282},
        // Placed 300, drawn 200: right 2 × 200 - 300 + 154 = 254; left 300 + 70 = 370.
        {"placed wider than drawn: the left side", 300, 200, 370},
        // No title: right 154, left 70.
        {"no title: the buttons", 0, 0, 154},
    };
    // The expected frame is the larger of the two sides worked out in each row's comment. Twice 77
    // is added on the right and twice 35 on the left; with no title the buttons' 154 wins over 70.
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(platform::TitleFrameWidth(bar, c.placed, c.drawn), c.frame) << c.name;
}

}  // namespace
