/*
 * Each Beep adds one to a shared count whether or not a sound is installed, and ResetBeepCount
 * brings that count back to zero.
 */
#include "platform/ui/beep.h"

#include <gtest/gtest.h>

using namespace platform;

TEST(BeepTest, EveryBeepIsCountedAndSoundsThroughTheInstalledSound) {
    ResetBeepCount();
    int sounded = 0;
    SetBeepSound([&] { ++sounded; });
    Beep();
    Beep();
    EXPECT_EQ(BeepCount(), 2);
    EXPECT_EQ(sounded, 2);
    SetBeepSound({});
    Beep();  // silent, still counted
    EXPECT_EQ(BeepCount(), 3);
    EXPECT_EQ(sounded, 2);
    ResetBeepCount();
    EXPECT_EQ(BeepCount(), 0);
}
