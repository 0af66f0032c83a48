#include "platform/process/x_display_socket.h"

#include "platform/process/fake_x_server.h"
#include "support/socket_server.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

namespace {

using fakex::FreeDisplayNumber;
using testsupport::SocketServer;

SocketServer LocalListener(const std::string& path, bool abstract) {
    return SocketServer::Local(path, abstract);
}

SocketServer LoopbackListener(int port) {
    return SocketServer::Loopback(port);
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

}  // namespace

// The process behind a local display's socket is the one that listens there (here the test
// itself); a display over TCP, one where nothing listens, and no display name have none.
TEST(XDisplayServerProcess, NamesTheLocalListenerOnly) {
    const int n = FreeDisplayNumber();
    const std::string number = std::to_string(n);
    const SocketServer server = LocalListener("/tmp/.X11-unix/X" + number, true);
    ASSERT_TRUE(server.Listens());
    const pid_t self = ::getpid();
    struct Case {
        const char* name;
        std::string display;
        pid_t server;
    };
    const Case cases[] = {
        // clang-format off
        {"NumberAlone",  ":" + number,                    self},
        {"WithScreen",   "unix:" + number + ".0",         self},
        {"NothingThere", ":" + std::to_string(n + 1),     0},
        {"OverTcp",      "127.0.0.1:" + number,           0},
        {"NoName",       "nonsense",                      0},
        // clang-format on
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::XDisplayServerProcess(c.display), c.server) << c.name;
}
