#include "platform/process/display_probe.h"

#include "platform/process/fake_x_server.h"
#include "support/busy_machine.h"
#include "support/socket_server.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>

namespace fs = std::filesystem;

namespace {

using fakex::AnswerEveryRequest;
using fakex::FakeXServer;
using fakex::FreeDisplayNumber;
using fakex::kBeforeScreens;
using fakex::ReadOpening;
using fakex::SetupReply;
using testsupport::SocketServer;

// Why each verdict keeps a display from serving, as the clause the refusal's line names it by.
TEST(DisplayCheck, WhyNamesTheDisplayAndWhatItDid) {
    using platform::DisplayKind;
    using platform::DisplayVerdict;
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
        {"Silent",      {DisplayKind::X11, ":41", DisplayVerdict::Silent},
            "the X server at DISPLAY=:41 did not answer within 3 seconds"},
        // The ceiling: 10 x 3 seconds.
        {"Overloaded",  {DisplayKind::Wayland, "w", DisplayVerdict::Overloaded},
            "the Wayland compositor at WAYLAND_DISPLAY=w did not answer within 30 seconds, most of which it or "
            "this program spent waiting for a processor (the machine is too busy)"},
        {"Usable",      {DisplayKind::Wayland, "w", DisplayVerdict::Usable}, ""},
        // clang-format on
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.check.Why(), c.why) << c.name;
}

// Short, so the silent cases end soon; the verdict, not the time, is what the tests check.
constexpr std::chrono::milliseconds kShortLimit{500};

// A socket file that nobody listens on any more, as a server that died leaves it: bound, then
// closed.
bool MakeStaleSocket(const std::string& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), std::min(path.size(), sizeof address.sun_path - 1));
    const bool bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return bound;
}

TEST(CheckDisplay, WaylandVerdictFollowsWhatTheSocketDoes) {
    testsupport::TempFolder runtime;
    const std::string silent = (runtime / "silent").string();
    const std::string closing = (runtime / "closing").string();
    const std::string stale = (runtime / "stale").string();
    ASSERT_TRUE(MakeStaleSocket(stale));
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
        {"StaleSocket",           stale,                            platform::DisplayVerdict::Unreachable},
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
    EXPECT_TRUE(testsupport::WaitUntil([&] { return server.Clients() == 1; })) << server.Clients();
    platform::DisplayCheck next = platform::CheckDisplay(platform::DisplayKind::X11, display);
    EXPECT_EQ(next.verdict, platform::DisplayVerdict::Usable) << next.detail;
    EXPECT_EQ(server.TurnedAway(), 0);
    first = {};
    next = {};
    EXPECT_TRUE(testsupport::WaitUntil([&] { return server.Clients() == 0; })) << server.Clients();
}

}  // namespace
