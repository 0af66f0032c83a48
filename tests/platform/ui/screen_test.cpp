#include "platform/ui/screen.h"

#include "support/scoped_env.h"

#include <gtest/gtest.h>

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
