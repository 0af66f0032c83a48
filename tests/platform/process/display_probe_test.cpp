#include "platform/process/display_probe.h"

#include "platform/process/platform_start_guard.h"
#include "platform/process/window_platform.h"
#include "platform/process/x_display_socket.h"
#include "platform/process/x_setup_reply.h"
#include "support/socket_server.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QGuiApplication>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

using testsupport::SocketServer;

SocketServer LocalListener(const std::string& path, bool abstract) {
    return SocketServer::Local(path, abstract);
}

SocketServer LoopbackListener(int port) {
    return SocketServer::Loopback(port);
}

// An X display number of which no server runs here, nor at the next two. Each process has a
// lane of three numbers of its own: the cases run side by side as processes of consecutive ids,
// and one that looked at its numbers before another made its sockets must not take them too.
int FreeDisplayNumber() {
    for (int n = 4700 + (::getpid() % 1000) * 3;; n += 3000) {
        if (!fs::exists("/tmp/.X11-unix/X" + std::to_string(n)) &&
            !fs::exists("/tmp/.X11-unix/X" + std::to_string(n + 1)) &&
            !fs::exists("/tmp/.X11-unix/X" + std::to_string(n + 2)))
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
        {"Unusable",    {DisplayKind::X11, ":41", DisplayVerdict::Unusable},
            "the X server at DISPLAY=:41 answered in a way Qt cannot use (its set-up does not hold together, or it has no usable screen)"},
        {"Usable",      {DisplayKind::Wayland, "w", DisplayVerdict::Usable}, ""},
        // clang-format on
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.check.Why(), c.why) << c.name;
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

}  // namespace

namespace {

// An X server's set-up reply as a test builds it, in this machine's byte order (the client's):
// one screen of 1024 × 768 at depth 24 whose root visual 0x21 is listed, unless a case says
// otherwise.
struct SetupShape {
    int screens = 1;
    std::uint32_t root = 0x100;
    std::uint16_t width = 1024;
    std::uint32_t rootVisual = 0x21;
    std::uint32_t listedVisual = 0x21;
    std::uint16_t visuals = 1;  // the visuals the depth claims (one is written)
    std::size_t cutAfter = 0;   // when non-zero, the reply ends after this many bytes
};

template <typename T>
void Put(std::string& bytes, T value) {
    bytes.append(reinterpret_cast<const char*>(&value), sizeof value);
}

std::string SetupReply(const SetupShape& shape) {
    std::string b;
    Put<std::uint8_t>(b, 1);  // success
    Put<std::uint8_t>(b, 0);
    Put<std::uint16_t>(b, 11);  // protocol 11.0
    Put<std::uint16_t>(b, 0);
    Put<std::uint16_t>(b, 0);  // the length, set below
    Put<std::uint32_t>(b, 12'345'000);
    Put<std::uint32_t>(b, 0x00200000);  // resource id base and mask
    Put<std::uint32_t>(b, 0x001fffff);
    Put<std::uint32_t>(b, 256);     // motion buffer
    Put<std::uint16_t>(b, 4);       // vendor length
    Put<std::uint16_t>(b, 0xffff);  // maximum request length
    Put<std::uint8_t>(b, static_cast<std::uint8_t>(shape.screens));
    Put<std::uint8_t>(b, 1);                       // pixmap formats
    for (std::uint8_t v : {0, 0, 32, 32, 8, 255})  // byte orders, scan lines, key codes
        Put<std::uint8_t>(b, v);
    Put<std::uint32_t>(b, 0);
    b += "fake";
    for (std::uint8_t v : {24, 32, 32, 0, 0, 0, 0, 0})  // depth 24 at 32 bits per pixel
        Put<std::uint8_t>(b, v);
    for (int s = 0; s < shape.screens; ++s) {
        Put<std::uint32_t>(b, shape.root + static_cast<std::uint32_t>(s));
        Put<std::uint32_t>(b, 0x20);  // colormap
        Put<std::uint32_t>(b, 0xffffff);
        Put<std::uint32_t>(b, 0);
        Put<std::uint32_t>(b, 0);  // input masks
        Put<std::uint16_t>(b, shape.width);
        Put<std::uint16_t>(b, 768);
        Put<std::uint16_t>(b, 270);  // millimetres
        Put<std::uint16_t>(b, 203);
        Put<std::uint16_t>(b, 1);  // colormaps
        Put<std::uint16_t>(b, 1);
        Put<std::uint32_t>(b, shape.rootVisual);
        for (std::uint8_t v : {0, 0, 24, 1})  // backing, save unders, root depth, depths
            Put<std::uint8_t>(b, v);
        Put<std::uint8_t>(b, 24);
        Put<std::uint8_t>(b, 0);
        Put<std::uint16_t>(b, shape.visuals);
        Put<std::uint32_t>(b, 0);
        Put<std::uint32_t>(b, shape.listedVisual);
        for (std::uint8_t v : {4, 8})  // TrueColor, 8 bits per channel
            Put<std::uint8_t>(b, v);
        Put<std::uint16_t>(b, 256);
        Put<std::uint32_t>(b, 0xff0000);
        Put<std::uint32_t>(b, 0x00ff00);
        Put<std::uint32_t>(b, 0x0000ff);
        Put<std::uint32_t>(b, 0);
    }
    if (shape.cutAfter != 0)
        b.resize(shape.cutAfter);
    const auto units = static_cast<std::uint16_t>((b.size() - 8) / 4);
    std::memcpy(b.data() + 6, &units, sizeof units);
    return b;
}

bool ReadAll(int fd, char* into, std::size_t count) {
    while (count > 0) {
        const ssize_t got = ::read(fd, into, count);
        if (got <= 0)
            return false;
        into += got;
        count -= static_cast<std::size_t>(got);
    }
    return true;
}

bool Skip(int fd, std::size_t count) {
    std::vector<char> sink(count);
    return count == 0 || ReadAll(fd, sink.data(), count);
}

// The client's opening: 12 bytes, then its authorisation's name and data, each padded to 4.
bool ReadOpening(int fd) {
    char head[12];
    if (!ReadAll(fd, head, sizeof head))
        return false;
    std::uint16_t name = 0;
    std::uint16_t data = 0;
    std::memcpy(&name, head + 6, 2);
    std::memcpy(&data, head + 8, 2);
    return Skip(fd, (name + 3u) / 4 * 4 + (data + 3u) / 4 * 4);
}

// Answers every request with an empty reply of its sequence number (no extension present, no
// property, the focus nowhere), which is all a client asks before its first window.
void AnswerEveryRequest(int fd) {
    for (std::uint16_t sequence = 1;; ++sequence) {
        char head[4];
        if (!ReadAll(fd, head, sizeof head))
            return;
        std::uint16_t units = 0;
        std::memcpy(&units, head + 2, 2);
        std::uint32_t length = units;
        if (length == 0) {  // a big request: its length follows
            if (!ReadAll(fd, reinterpret_cast<char*>(&length), 4) || length < 2)
                return;
            length -= 1;
        }
        if (length == 0 || !Skip(fd, std::size_t{length} * 4 - 4))
            return;
        char reply[32] = {};
        reply[0] = 1;
        std::memcpy(reply + 2, &sequence, 2);
        if (::write(fd, reply, sizeof reply) != static_cast<ssize_t>(sizeof reply))
            return;
    }
}

// An X server that completes each client's set-up with `setup` and then answers its requests;
// when `closeAfterSetUp`, it closes each connection after the set-up instead.
testsupport::SocketServer FakeXServer(int number, std::string setup, bool closeAfterSetUp = false) {
    return testsupport::SocketServer::Local(
        "/tmp/.X11-unix/X" + std::to_string(number), true,
        [setup = std::move(setup), closeAfterSetUp](int fd, int) {
            if (!ReadOpening(fd) ||
                ::write(fd, setup.data(), setup.size()) != static_cast<ssize_t>(setup.size()))
                return;
            if (!closeAfterSetUp)
                AnswerEveryRequest(fd);
        });
}

// The part of a reply up to its first screen: the fixed 40 bytes, the vendor, one format.
constexpr std::size_t kBeforeScreens = 40 + 4 + 8;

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

class XSetupServesTest : public ::testing::TestWithParam<SetupCase> {};

TEST_P(XSetupServesTest, ReadsTheReplyWithinItsLengthAndChecksTheScreen) {
    const SetupCase& c = GetParam();
    const std::string setup = SetupReply(c.shape);
    EXPECT_EQ(platform::XSetupFault(setup, c.screen).empty(), c.serves);
    EXPECT_EQ(platform::XSetupFault(setup, c.screen), c.fault);
    // Whatever the reply claims, only its own bytes are read: one short of its length fails.
    EXPECT_FALSE(
        platform::XSetupFault(std::string_view(setup).substr(0, setup.size() - 1), c.screen)
            .empty());
}

INSTANTIATE_TEST_SUITE_P(Replies, XSetupServesTest, ::testing::ValuesIn(kSetupCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(XSetupServes, RefusesAFailedOrTooShortReply) {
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

// The whole handshake against servers of a test's own: a reply that holds together and answers
// serves; a malformed success (screens claimed, then cut off), one without its root visual and
// one that closes after its set-up do not, and the debug log's detail names the step that
// decided.
TEST(CheckDisplay, XVerdictFollowsTheSetUpAndTheFirstAnswers) {
    const int n = FreeDisplayNumber();
    struct Case {
        const char* name;
        std::string setup;
        bool closeAfterSetUp;
        platform::DisplayVerdict verdict;
        const char* detail;
    };
    const Case cases[] = {
        // clang-format off
        {"WellFormedAndAnswering", SetupReply({}),                               false, platform::DisplayVerdict::Usable,
            "libxcb's set-up and round trip and the X library's connection passed"},
        {"ScreensCutOff",          SetupReply({.cutAfter = kBeforeScreens}),     false, platform::DisplayVerdict::Unusable,
            "libxcb's set-up reply: screen 0 of 1 runs past the reply's 52 bytes"},
        {"RootVisualNotListed",    SetupReply({.listedVisual = 0x22}),           false, platform::DisplayVerdict::Unusable,
            "libxcb's set-up reply: screen 0 of 1: its root visual 0x21 is not among the visuals of its root depth 24"},
        {"ClosesAfterItsSetUp",    SetupReply({}),                               true,  platform::DisplayVerdict::Refused,
            "libxcb's set-up passed, then its round trip (GetInputFocus) got no reply: a stream error, or the server "
            "refused or closed the connection"},
        // clang-format on
    };
    for (const Case& c : cases) {
        const testsupport::SocketServer server = FakeXServer(n, c.setup, c.closeAfterSetUp);
        ASSERT_TRUE(server.Listens()) << c.name;
        const platform::DisplayCheck check = platform::CheckDisplay(
            platform::DisplayKind::X11, ":" + std::to_string(n), std::chrono::milliseconds(3000));
        EXPECT_EQ(check.verdict, c.verdict) << c.name;
        EXPECT_EQ(check.detail, c.detail) << c.name;
        // Only a display that serves keeps the check's connection.
        EXPECT_EQ(check.held != nullptr, c.verdict == platform::DisplayVerdict::Usable) << c.name;
    }
}

// An X server that resets when its last client leaves, as Xvfb does unless told otherwise: a
// connection that arrives within `resetTime` of the last set-up client's leaving is turned
// away (closed before its set-up), as the real server drops the connections that meet its
// reset. `Clients()` counts the set-up connections still open.
class ResettingXServer {
public:
    ResettingXServer(int number, std::chrono::milliseconds resetTime)
        : m_state(std::make_shared<State>())
        , m_server(testsupport::SocketServer::Local(
              "/tmp/.X11-unix/X" + std::to_string(number), true,
              [state = m_state, resetTime, setup = SetupReply({})](int fd, int) {
                  if (!ReadOpening(fd))
                      return;
                  {
                      const std::lock_guard<std::mutex> lock(state->mutex);
                      if (state->clients == 0 && state->everServed &&
                          std::chrono::steady_clock::now() - state->lastLeft < resetTime) {
                          ++state->turnedAway;
                          return;
                      }
                      ++state->clients;
                      state->everServed = true;
                  }
                  if (::write(fd, setup.data(), setup.size()) == static_cast<ssize_t>(setup.size()))
                      AnswerEveryRequest(fd);
                  const std::lock_guard<std::mutex> lock(state->mutex);
                  if (--state->clients == 0)
                      state->lastLeft = std::chrono::steady_clock::now();
              })) {}
    bool Listens() const { return m_server.Listens(); }
    int Clients() const {
        const std::lock_guard<std::mutex> lock(m_state->mutex);
        return m_state->clients;
    }
    int TurnedAway() const {
        const std::lock_guard<std::mutex> lock(m_state->mutex);
        return m_state->turnedAway;
    }

private:
    struct State {
        mutable std::mutex mutex;
        int clients = 0;
        int turnedAway = 0;
        bool everServed = false;
        std::chrono::steady_clock::time_point lastLeft;
    };
    std::shared_ptr<State> m_state;
    testsupport::SocketServer m_server;
};

// Waits up to a few seconds for `done`, which the server's threads make true.
template <typename Done>
bool Eventually(Done done) {
    for (int i = 0; i < 500 && !done(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return done();
}

// The check's two connections never leave such a server without a client, and the first stays
// open after the check, so that the next client (Qt's, here a second check) is served and not
// met by a reset; once the checks are dropped, the server is left without a client.
TEST(CheckDisplay, NeverLeavesAServerThatResetsWithoutAClientUntilDropped) {
    const int n = FreeDisplayNumber();
    // Longer than any gap between the check's connections: a reset would be met for sure.
    const ResettingXServer server(n, std::chrono::milliseconds(2000));
    ASSERT_TRUE(server.Listens());
    const std::string display = ":" + std::to_string(n);
    platform::DisplayCheck first = platform::CheckDisplay(platform::DisplayKind::X11, display);
    EXPECT_EQ(first.verdict, platform::DisplayVerdict::Usable) << first.detail;
    ASSERT_NE(first.held, nullptr);
    // The X library's connection went with the check's process; the first is still there.
    EXPECT_TRUE(Eventually([&] { return server.Clients() == 1; })) << server.Clients();
    platform::DisplayCheck next = platform::CheckDisplay(platform::DisplayKind::X11, display);
    EXPECT_EQ(next.verdict, platform::DisplayVerdict::Usable) << next.detail;
    EXPECT_EQ(server.TurnedAway(), 0);
    first = {};
    next = {};
    EXPECT_TRUE(Eventually([&] { return server.Clients() == 0; })) << server.Clients();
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

// Qt's platform made under the guard on `display`, as the program makes its application.
[[noreturn]] void StartQtUnderTheGuard(const std::string& display, const std::string& line) {
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    ::setenv("DISPLAY", display.c_str(), 1);
    ::unsetenv("WAYLAND_DISPLAY");
    platform::PlatformStartGuard guard(line, 2);
    int argc = 1;
    char name[] = "malvoren";
    char* argv[] = {name, nullptr};
    QGuiApplication app(argc, argv);
    std::exit(0);
}

// Qt's X plugin meets a display that its own connection cannot use (here one that no check
// was asked about): under the guard, the process ends with the one line and status 2, never
// with Qt's abort.
TEST(PlatformStartGuardDeathTest, QtsPlatformFailureBecomesTheOneLine) {
    const int n = FreeDisplayNumber();
    const testsupport::SocketServer server =
        FakeXServer(n, SetupReply({.cutAfter = kBeforeScreens}));
    ASSERT_TRUE(server.Listens());
    const std::string display = ":" + std::to_string(n);
    const std::string line =
        "malvoren: the main window cannot open: the X server at DISPLAY=" + display +
        " answered in a way Qt cannot use.";
    EXPECT_EXIT(StartQtUnderTheGuard(display, line), ::testing::ExitedWithCode(2),
                "^malvoren: the main window cannot open: the X server at DISPLAY=:[0-9]+ "
                "answered in a way Qt cannot use.\n$");
}

}  // namespace
