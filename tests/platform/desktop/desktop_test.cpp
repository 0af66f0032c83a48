#include "platform/desktop/desktop.h"

#include "platform/desktop/qt_measured.h"
#include "support/scoped_env.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using platform::DesktopKind;

// How Qt's platform name, as QT_QPA_PLATFORM or Qt gives it, becomes the desktop fact.
struct DesktopCase {
    const char* name;
    const char* platform;
    bool decorationsOff;
    DesktopKind kind;
    bool qtDrawsTitleBars;
    bool setsWindowOpacity;
};

const DesktopCase kDesktops[] = {
    // clang-format off
    {"XSetsOpacityAndLeavesTitleBarsToTheWindowManager", "xcb",          false, DesktopKind::X,         false, true},
    {"XWithOptionsIsX",                                "xcb:nomitshm",   false, DesktopKind::X,         false, true},
    {"XKeepsNoTitleBarsWhateverTheDecorationSwitch",   "xcb",            true,  DesktopKind::X,         false, true},
    {"ALongerNameIsNotX",                              "xcbish",         false, DesktopKind::Other,     false, false},
    {"WaylandHasQtDrawTheTitleBars",                   "wayland",        false, DesktopKind::Wayland,   true,  false},
    {"WaylandWithDecorationsOffDrawsNone",             "wayland",        true,  DesktopKind::Wayland,   false, false},
    {"WaylandsKinAreWayland",                          "wayland-egl",    false, DesktopKind::Wayland,   true,  false},
    {"OffscreenShowsNothing",                          "offscreen",      false, DesktopKind::NoDisplay, false, false},
    {"OffscreenWithOptionsShowsNothing",               "offscreen:x=1",  false, DesktopKind::NoDisplay, false, false},
    {"MinimalShowsNothing",                            "minimal",        false, DesktopKind::NoDisplay, false, false},
    {"AnotherPlatformIsOther",                         "vnc",            false, DesktopKind::Other,     false, false},
    {"NoneNamedIsOther",                               "",               false, DesktopKind::Other,     false, false},
    // clang-format on
};

class DesktopOfTest : public ::testing::TestWithParam<DesktopCase> {};

TEST_P(DesktopOfTest, NamesTheDesktopAndWhatItOffers) {
    const DesktopCase& c = GetParam();
    const platform::Desktop desktop = platform::DesktopOf(c.platform, c.decorationsOff);
    EXPECT_EQ(desktop.kind, c.kind);
    EXPECT_EQ(desktop.qtDrawsTitleBars, c.qtDrawsTitleBars);
    EXPECT_EQ(desktop.setsWindowOpacity, c.setsWindowOpacity);
}

INSTANTIATE_TEST_SUITE_P(Platforms, DesktopOfTest, ::testing::ValuesIn(kDesktops),
                         [](const auto& info) { return std::string(info.param.name); });

// The Qt half of the value is the Qt given, whatever the platform; the run's own is the one
// that runs, and what the program uses (UsesQtMeasured) follows it.
TEST(TheDesktopTest, TheQtThatRunsIsHalfTheValue) {
    for (const platform::QtRelease qt : {platform::QtRelease::Measured, platform::QtRelease::Other})
        for (const char* name : {"xcb", "wayland", "offscreen", ""})
            EXPECT_EQ(platform::DesktopOf(name, false, qt).qt, qt) << name;
    EXPECT_EQ(platform::DesktopOf("wayland", false).qt, platform::QtRelease::Other);
    const platform::QtRelease running =
        platform::UsesQtMeasured() ? platform::QtRelease::Measured : platform::QtRelease::Other;
    EXPECT_EQ(platform::TheDesktop().qt, running);
    EXPECT_EQ(platform::TheDesktop().qt, platform::RunsTheMeasuredQt()
                                             ? platform::QtRelease::Measured
                                             : platform::QtRelease::Other);
}

// Before a GUI application exists (main choosing the platform, the pool's start), the desktop is
// the one Qt will be given, read at each ask, and the decoration switch with it.
TEST(TheDesktopTest, BeforeQtStartsItIsThePlatformQtWillBeGiven) {
    {
        const ScopedEnv wayland("QT_QPA_PLATFORM", "wayland");
        const ScopedEnv decorations("QT_WAYLAND_DISABLE_WINDOWDECORATION", "1");
        EXPECT_EQ(platform::TheDesktop().kind, DesktopKind::Wayland);
        EXPECT_FALSE(platform::TheDesktop().qtDrawsTitleBars);
    }
    {
        const ScopedEnv x("QT_QPA_PLATFORM", "xcb");
        EXPECT_EQ(platform::TheDesktop().kind, DesktopKind::X);
    }
    const ScopedEnv none("QT_QPA_PLATFORM", std::nullopt);
    EXPECT_EQ(platform::TheDesktop().kind, DesktopKind::Other);
}

// A test's scoped desktop is the run's desktop while it lives, whatever Qt runs on or will be
// given; scopes nest, and each gives back the one before it.
TEST(TheDesktopTest, AScopedDesktopIsTheRunsWhileItLives) {
    const ScopedEnv x("QT_QPA_PLATFORM", "xcb");
    {
        const platform::ScopedDesktop wayland(
            platform::DesktopOf("wayland", true, platform::QtRelease::Other));
        EXPECT_EQ(platform::TheDesktop().kind, DesktopKind::Wayland);
        EXPECT_FALSE(platform::TheDesktop().qtDrawsTitleBars);
        EXPECT_EQ(platform::TheDesktop().qt, platform::QtRelease::Other);
        {
            const platform::ScopedDesktop none(platform::DesktopOf("offscreen", false));
            EXPECT_EQ(platform::TheDesktop().kind, DesktopKind::NoDisplay);
        }
        EXPECT_EQ(platform::TheDesktop().kind, DesktopKind::Wayland);
    }
    EXPECT_EQ(platform::TheDesktop().kind, DesktopKind::X);
}

}  // namespace
