#include "platform/process/window_platform.h"

#include "platform/process/display_probe.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

namespace {

// The order of the displays tried and the platform chosen, with checks that answer from a
// table: the X display ":1" and the Wayland display "w" serve or not as each case says.
struct ChoiceCase {
    const char* name;
    platform::DisplayEnvironment env;
    bool xServes;
    bool waylandServes;
    const char* qpa;    // the platform chosen; "" for none
    const char* tried;  // the displays checked, in order: "x" and "w"
    // The platform plugins Qt has, " "-separated; nullptr: every one.
    const char* plugins = nullptr;
    const char* says = "";  // a part of the refusal's line
};

const ChoiceCase kChoiceCases[] = {
    // clang-format off
    {"NoDisplayIsHeadless",         {"", "", "", "", ""},                    false, false, "offscreen", ""},
    {"XFirstOutsideWayland",        {"", ":1", "w", "", ""},                 true,  true,  "xcb",       "x"},
    {"WaylandFirstInItsSession",    {"", ":1", "w", "wayland", "KDE:"},      true,  true,  "wayland",   "w"},
    {"GnomeWaylandSessionTakesX",   {"", ":1", "w", "wayland", "GNOME:"},    true,  true,  "xcb",       "x"},
    {"SilentWaylandFallsBackToX",   {"", ":1", "w", "wayland", "KDE:"},      true,  false, "xcb",       "wx"},
    {"RefusingXFallsBackToWayland", {"", ":1", "w", "", ""},                 false, true,  "wayland",   "xw"},
    {"NeitherServes",               {"", ":1", "w", "", ""},                 false, false, "",          "xw"},
    {"OnlyWaylandNamed",            {"", "", "w", "", ""},                   false, true,  "wayland",   "w"},
    {"AskedForXOnly",               {"xcb", ":1", "w", "", ""},              false, true,  "",          "x"},
    {"AskedListTriedInTurn",        {"wayland;xcb", ":1", "w", "", ""},      true,  false, "xcb",       "wx"},
    {"NoDisplayPlatformTakenAsIs",  {"offscreen", ":1", "w", "", ""},        false, false, "offscreen", ""},
    {"AskedForWaylandUnnamed",      {"wayland", "", "", "", ""},             false, false, "",          "w"},
    // Qt's Wayland plugin is a package of its own: without it, X serves the Wayland session.
    {"NoWaylandPluginTakesX",       {"", ":1", "w", "wayland", "KDE:"},      true,  true,  "xcb",       "x",
                                    "xcb offscreen"},
    {"NoWaylandPluginAndNoX",       {"", "", "w", "wayland", "KDE:"},        false, true,  "",          "",
                                    "xcb offscreen", "Qt's plugin for Wayland (\"wayland\") is not installed (package qt6-wayland)"},
    {"UnknownPlatformRefused",      {"bogus", ":1", "w", "", ""},            true,  true,  "",          "",
                                    "xcb wayland offscreen", "Qt has no platform plugin \"bogus\" (QT_QPA_PLATFORM)"},
    {"AskedListPassesOverNoPlugin", {"Bogus:opt;xcb", ":1", "w", "", ""},    true,  true,  "xcb",       "x",
                                    "xcb wayland"},
    // clang-format on
};

class ChooseWindowPlatformTest : public ::testing::TestWithParam<ChoiceCase> {};

TEST_P(ChooseWindowPlatformTest, TriesInQtsOrderAndTakesTheFirstThatServes) {
    const ChoiceCase& c = GetParam();
    std::string tried;
    const platform::WindowPlatform chosen = platform::ChooseWindowPlatform(
        c.env,
        [&](platform::DisplayKind kind, const std::string& name) {
            const bool x = kind == platform::DisplayKind::X11;
            tried += x ? "x" : "w";
            const bool serves = x ? c.xServes : c.waylandServes;
            return platform::DisplayCheck{
                kind, name,
                serves ? platform::DisplayVerdict::Usable : platform::DisplayVerdict::Unreachable};
        },
        [&](const std::string& plugin) {
            return !c.plugins || (" " + std::string(c.plugins) + " ").find(" " + plugin + " ") !=
                                     std::string::npos;
        });
    EXPECT_EQ(chosen.qpa, c.qpa);
    EXPECT_EQ(tried, c.tried);
    EXPECT_EQ(chosen.Refusal().empty(), !std::string(c.qpa).empty()) << chosen.Refusal();
    EXPECT_NE(chosen.Refusal().find(c.says), std::string::npos) << chosen.Refusal();
}

INSTANTIATE_TEST_SUITE_P(Environments, ChooseWindowPlatformTest, ::testing::ValuesIn(kChoiceCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(WindowPlatform, RefusalNamesEachDisplayAndWhy) {
    using platform::DisplayKind;
    using platform::DisplayVerdict;
    platform::WindowPlatform none;
    none.checks = {{DisplayKind::X11, ":41.5", DisplayVerdict::NoSuchScreen},
                   {DisplayKind::Wayland, "w", DisplayVerdict::Silent}};
    EXPECT_EQ(none.Refusal(),
              "malvoren: the main window cannot open: the X server at DISPLAY=:41.5 has no "
              "screen 5, and the Wayland compositor at WAYLAND_DISPLAY=w did not answer within 3 "
              "seconds.");
}

// A plugin passed over is missing from the folders Qt was told to look in: a qt.conf beside the
// program sends Qt to a folder of its own, where the installed package does not help, and the
// line names that folder; the package is named only when Qt looks where the package puts it.
TEST(WindowPlatform, MissingPluginNamesTheFoldersQtLooksIn) {
    struct Case {
        const char* name;
        std::vector<std::string> withoutPlugin;
        std::vector<std::string> folders;
        const char* line;
    };
    const std::string installed = "/usr/lib/qt6/plugins/platforms";
    const Case cases[] = {
        // clang-format off
        {"FoldersUnknown",      {"wayland"}, {},
            "Qt's plugin for Wayland (\"wayland\") is not installed (package qt6-wayland)."},
        {"InstalledFolder",     {"wayland"}, {installed},
            "Qt's plugin for Wayland (\"wayland\") is not in /usr/lib/qt6/plugins/platforms "
            "(package qt6-wayland)."},
        {"QtConfFolder",        {"wayland-egl"}, {"/opt/tool/qt/plugins/platforms"},
            "Qt's plugin for Wayland (\"wayland-egl\") is not in /opt/tool/qt/plugins/platforms."},
        {"PluginPathAndQtConf", {"xcb"}, {"/home/u/p/platforms", "/opt/tool/qt/plugins/platforms"},
            "Qt's plugin for X (\"xcb\") is not in /home/u/p/platforms or "
            "/opt/tool/qt/plugins/platforms."},
        {"PluginPathBeforeInstalled", {"xcb"}, {"/home/u/p/platforms", installed},
            "Qt's plugin for X (\"xcb\") is not in /home/u/p/platforms or "
            "/usr/lib/qt6/plugins/platforms (package libqt6gui6)."},
        // clang-format on
    };
    for (const Case& c : cases) {
        platform::WindowPlatform none;
        none.withoutPlugin = c.withoutPlugin;
        none.pluginFolders = c.folders;
        none.installedPluginFolder = installed;
        EXPECT_EQ(none.Refusal(), "malvoren: the main window cannot open: " + std::string(c.line))
            << c.name;
    }
}

TEST(ChooseWindowPlatform, ARefusalOrAnUnusableAnswerIsTriedTwiceMore) {
    using platform::DisplayVerdict;
    struct Case {
        const char* name;
        std::vector<DisplayVerdict> answers;  // what the X display's checks find, in turn
        const char* qpa;
        int checks;
    };
    const Case cases[] = {
        // clang-format off
        {"RefusedOnceThenServes",  {DisplayVerdict::Refused, DisplayVerdict::Usable},   "xcb", 2},
        {"UnusableOnceThenServes", {DisplayVerdict::Unusable, DisplayVerdict::Usable},  "xcb", 2},
        {"RefusedTwiceThenServes", {DisplayVerdict::Refused, DisplayVerdict::Unusable,
                                    DisplayVerdict::Usable},                             "xcb", 3},
        {"RefusedThrice",          {DisplayVerdict::Refused, DisplayVerdict::Refused},  "",    3},
        {"GoneIsNotTriedAgain",    {DisplayVerdict::Unreachable},                        "",    1},
        {"SilentIsNotTriedAgain",  {DisplayVerdict::Silent},                             "",    1},
        // clang-format on
    };
    for (const Case& c : cases) {
        std::size_t asked = 0;
        const platform::WindowPlatform chosen = platform::ChooseWindowPlatform(
            {"xcb", ":1", "", "", ""}, [&](platform::DisplayKind kind, const std::string& name) {
                const DisplayVerdict verdict = c.answers.at(std::min(asked, c.answers.size() - 1));
                ++asked;
                return platform::DisplayCheck{kind, name, verdict};
            });
        EXPECT_EQ(chosen.qpa, c.qpa) << c.name;
        EXPECT_EQ(asked, static_cast<std::size_t>(c.checks)) << c.name;
        ASSERT_EQ(chosen.checks.size(), 1u) << c.name;  // reported once, as the last try found it
    }
}

}  // namespace
