#include "platform/process/display_probe.h"

#include "support/socket_server.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

using testsupport::SocketServer;

SocketServer LocalListener(const std::string& path, bool abstract) {
    return SocketServer::Local(path, abstract);
}

SocketServer LoopbackListener(int port) {
    return SocketServer::Loopback(port);
}

// An X display number of which no server runs here, nor at the next number.
int FreeDisplayNumber() {
    for (int n = 4700 + ::getpid() % 200;; ++n) {
        if (!fs::exists("/tmp/.X11-unix/X" + std::to_string(n)) &&
            !fs::exists("/tmp/.X11-unix/X" + std::to_string(n + 1)))
            return n;
    }
}

TEST(XDisplayReachable, ReachesTheLocalServerOfItsNumberOnly) {
    const int n = FreeDisplayNumber();
    const std::string number = std::to_string(n);
    const std::string next = std::to_string(n + 1);
    // The X servers of Linux listen on the abstract socket beside the file one.
    const SocketServer server = LocalListener("/tmp/.X11-unix/X" + number, true);
    ASSERT_TRUE(server.Listens());
    struct Case {
        const char* name;
        std::string display;
        bool reachable;
    };
    const Case cases[] = {
        // clang-format off
        {"NumberAlone",        ":" + number,            true},
        {"WithScreen",         ":" + number + ".0",     true},
        {"UnixHost",           "unix:" + number,        true},
        {"UnixProtocol",       "unix/:" + number,       true},
        {"OtherNumber",        ":" + next,              false},
        {"Empty",              "",                      false},
        {"NoNumber",           ":",                     false},
        {"NotANumber",         ":x",                    false},
        {"TrailingGarbage",    ":" + number + "x",      false},
        {"NoColon",            number,                  false},
        // clang-format on
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::XDisplayReachable(c.display), c.reachable) << c.name;
}

TEST(XDisplayReachable, ReachesAServerOnAnotherHostThroughItsPort) {
    // A display number whose port 6000 + N is free on the loopback, and the next one too.
    int n = 4000 + ::getpid() % 500;
    for (; n < 5000; ++n) {
        const SocketServer probe = LoopbackListener(6000 + n + 1);
        if (probe.Listens())
            break;
    }
    const SocketServer server = LoopbackListener(6000 + n);
    ASSERT_TRUE(server.Listens());
    EXPECT_TRUE(platform::XDisplayReachable("127.0.0.1:" + std::to_string(n)));
    EXPECT_TRUE(platform::XDisplayReachable("tcp/127.0.0.1:" + std::to_string(n) + ".0"));
    EXPECT_FALSE(platform::XDisplayReachable("127.0.0.1:" + std::to_string(n + 1)));
}

// Short, so the silent cases end soon; the verdict, not the time, is what the tests check.
constexpr std::chrono::milliseconds kShortLimit{500};

TEST(CheckDisplay, WaylandVerdictFollowsWhatTheSocketDoes) {
    testsupport::TempFolder runtime;
    const std::string silent = (runtime / "silent").string();
    const std::string closing = (runtime / "closing").string();
    const SocketServer silentServer = SocketServer::Local(silent, false);
    const SocketServer closingServer =
        SocketServer::Local(closing, false, SocketServer::Kind::Closing);
    ASSERT_TRUE(silentServer.Listens() && closingServer.Listens());
    struct Case {
        const char* name;
        std::string display;
        platform::DisplayVerdict verdict;
    };
    const Case cases[] = {
        // clang-format off
        {"AcceptsAndNeverSpeaks", silent,                           platform::DisplayVerdict::Silent},
        {"AcceptsAndCloses",      closing,                          platform::DisplayVerdict::Refused},
        {"NoSocket",              (runtime / "none").string(),      platform::DisplayVerdict::Unreachable},
        {"Unnamed",               "",                               platform::DisplayVerdict::Unnamed},
        // clang-format on
    };
    for (const Case& c : cases) {
        const platform::DisplayCheck check =
            platform::CheckDisplay(platform::DisplayKind::Wayland, c.display, kShortLimit);
        EXPECT_EQ(check.verdict, c.verdict) << c.name;
        EXPECT_EQ(check.name, c.display) << c.name;
    }
}

TEST(CheckDisplay, XVerdictFollowsWhatTheServerDoes) {
    // The abstract sockets of two free display numbers: X clients on Linux try them first.
    const int n = FreeDisplayNumber();
    const SocketServer silentServer =
        SocketServer::Local("/tmp/.X11-unix/X" + std::to_string(n), true);
    const SocketServer closingServer = SocketServer::Local(
        "/tmp/.X11-unix/X" + std::to_string(n + 1), true, SocketServer::Kind::Closing);
    ASSERT_TRUE(silentServer.Listens() && closingServer.Listens());
    struct Case {
        const char* name;
        std::string display;
        platform::DisplayVerdict verdict;
    };
    const Case cases[] = {
        // clang-format off
        {"AcceptsAndNeverSpeaks", ":" + std::to_string(n),          platform::DisplayVerdict::Silent},
        {"AcceptsAndCloses",      ":" + std::to_string(n + 1),      platform::DisplayVerdict::Refused},
        {"NothingThere",          ":" + std::to_string(n + 2),      platform::DisplayVerdict::Unreachable},
        {"NoDisplayName",         "nonsense",                       platform::DisplayVerdict::BadName},
        // clang-format on
    };
    for (const Case& c : cases) {
        if (c.verdict == platform::DisplayVerdict::Unreachable &&
            fs::exists("/tmp/.X11-unix/X" + std::to_string(n + 2)))
            continue;
        EXPECT_EQ(
            platform::CheckDisplay(platform::DisplayKind::X11, c.display, kShortLimit).verdict,
            c.verdict)
            << c.name;
    }
}

// The order of the displays tried and the platform chosen, with checks that answer from a
// table: the X display ":1" and the Wayland display "w" serve or not as each case says.
struct ChoiceCase {
    const char* name;
    platform::DisplayEnvironment env;
    bool xServes;
    bool waylandServes;
    const char* qpa;    // the platform chosen; "" for none
    const char* tried;  // the displays checked, in order: "x" and "w"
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
    // clang-format on
};

class ChooseWindowPlatformTest : public ::testing::TestWithParam<ChoiceCase> {};

TEST_P(ChooseWindowPlatformTest, TriesInQtsOrderAndTakesTheFirstThatServes) {
    const ChoiceCase& c = GetParam();
    std::string tried;
    const platform::WindowPlatform chosen = platform::ChooseWindowPlatform(
        c.env, [&](platform::DisplayKind kind, const std::string& name) {
            const bool x = kind == platform::DisplayKind::X11;
            tried += x ? "x" : "w";
            const bool serves = x ? c.xServes : c.waylandServes;
            return platform::DisplayCheck{
                kind, name,
                serves ? platform::DisplayVerdict::Usable : platform::DisplayVerdict::Refused};
        });
    EXPECT_EQ(chosen.qpa, c.qpa);
    EXPECT_EQ(tried, c.tried);
    EXPECT_EQ(chosen.Refusal().empty(), !std::string(c.qpa).empty()) << chosen.Refusal();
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
    struct Case {
        const char* name;
        platform::DisplayCheck check;
        const char* why;
    };
    const Case cases[] = {
        // clang-format off
        {"Refused",     {DisplayKind::X11, ":41", DisplayVerdict::Refused},
            "the X server at DISPLAY=:41 refused this program or closed the connection (no authority to use it?)"},
        {"Gone",        {DisplayKind::X11, ":77", DisplayVerdict::Unreachable}, "no X server answers at DISPLAY=:77"},
        {"NoScreen0",   {DisplayKind::X11, ":41", DisplayVerdict::NoSuchScreen}, "the X server at DISPLAY=:41 has no screen 0"},
        {"BadName",     {DisplayKind::X11, "x", DisplayVerdict::BadName}, "DISPLAY=x is no display name"},
        {"Closed",      {DisplayKind::Wayland, "w", DisplayVerdict::Refused},
            "the Wayland compositor at WAYLAND_DISPLAY=w closed the connection"},
        {"NoWayland",   {DisplayKind::Wayland, "w", DisplayVerdict::Unreachable},
            "no Wayland compositor answers at WAYLAND_DISPLAY=w"},
        {"Usable",      {DisplayKind::Wayland, "w", DisplayVerdict::Usable}, ""},
        // clang-format on
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.check.Why(), c.why) << c.name;
}

}  // namespace
