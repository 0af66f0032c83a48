/*
 * Tests the checks that decide whether an X or Wayland display named in the environment can be
 * reached. It opens real listening sockets where a server would listen and asks the checks about
 * display names around them. Listener owns one socket and closes it when it goes; LocalListener
 * and LoopbackListener build its Unix and loopback addresses. Display numbers and ports start from
 * a value keyed on the process id and step past taken ones. DisplayProbe is then checked for how
 * it names the displays it tried.
 */
#include "platform/application.h"

#include "support/temp_folder.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

// A listening socket of the test's own, closed when it goes.
class Listener {
public:
    // A failed bind or listen closes the socket and sets m_fd to -1, so Listens reports false and
    // the destructor closes nothing.
    Listener(int family, const sockaddr* address, socklen_t length)
        : m_fd(::socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
        if (m_fd >= 0 && (::bind(m_fd, address, length) != 0 || ::listen(m_fd, 4) != 0)) {
            ::close(m_fd);
            m_fd = -1;
        }
    }
    ~Listener() {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    // Copies are deleted so that one Listener alone closes each descriptor. The helpers still
    // return one by value, which C++17's guaranteed elision of the returned temporary allows.
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;
    bool Listens() const noexcept { return m_fd >= 0; }

private:
    int m_fd;
};

// A local socket at `path`, abstract (no file) when `abstract`.
Listener LocalListener(const std::string& path, bool abstract) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // An abstract address begins with a zero byte, already there from the value-initialised
    // struct, so the name is copied one byte in. Its length counts only the bytes used, while a
    // file path also counts its terminating zero. For "/tmp/.X11-unix/X5" (17 bytes) the abstract
    // length is the offset of sun_path plus 1 plus 17.
    const std::size_t offset = abstract ? 1 : 0;
    std::memcpy(address.sun_path + offset, path.data(), path.size());
    const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + offset +
                                               path.size() + (abstract ? 0 : 1));
    return Listener(AF_UNIX, reinterpret_cast<const sockaddr*>(&address), length);
}

Listener LoopbackListener(int port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return Listener(AF_INET, reinterpret_cast<const sockaddr*>(&address), sizeof address);
}

// An X display number of which no server runs here, nor at the next number.
int FreeDisplayNumber() {
    // Steps up until neither this number nor the next has a socket file, since the test also needs
    // the next display to be unreachable.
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
    const Listener server = LocalListener("/tmp/.X11-unix/X" + number, true);
    ASSERT_TRUE(server.Listens());
    struct Case {
        const char* name;
        std::string display;
        bool reachable;
    };
    // Only the local forms of the free number reach the listener: bare, with a screen after the
    // dot, and with the "unix" host or protocol. A different number, an empty, missing or
    // non-numeric number, trailing characters or no colon reach nothing.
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
    // Stops at the first n whose next port is free, so the last check below meets no listener. If
    // none is found, n ends at 5000 and the assert below tests that port.
    for (; n < 5000; ++n) {
        const Listener probe = LoopbackListener(6000 + n + 1);
        if (probe.Listens())
            break;
    }
    const Listener server = LoopbackListener(6000 + n);
    ASSERT_TRUE(server.Listens());
    // Both the bare host form and the "tcp/" form with a screen number must reach port 6000 + n.
    EXPECT_TRUE(platform::XDisplayReachable("127.0.0.1:" + std::to_string(n)));
    EXPECT_TRUE(platform::XDisplayReachable("tcp/127.0.0.1:" + std::to_string(n) + ".0"));
    EXPECT_FALSE(platform::XDisplayReachable("127.0.0.1:" + std::to_string(n + 1)));
}

TEST(WaylandDisplayReachable, ReachesTheSocketInTheRuntimeFolderOrAtItsPath) {
    testsupport::TempFolder runtime;
    const Listener compositor = LocalListener((runtime / "wl-test").string(), false);
    ASSERT_TRUE(compositor.Listens());
    // A bare name is looked for in the runtime folder, and a full path is used as it stands. With
    // no runtime folder the bare name reaches nothing, and an empty name reaches nothing even with
    // one.
    EXPECT_TRUE(platform::WaylandDisplayReachable("wl-test", runtime.Path().string()));
    EXPECT_TRUE(platform::WaylandDisplayReachable((runtime / "wl-test").string(), ""));
    EXPECT_FALSE(platform::WaylandDisplayReachable("wl-other", runtime.Path().string()));
    EXPECT_FALSE(platform::WaylandDisplayReachable("wl-test", ""));  // no runtime folder
    EXPECT_FALSE(platform::WaylandDisplayReachable("", runtime.Path().string()));
    // A file that is no socket accepts nothing.
    testsupport::TempFolder other;
    other.Write("wl-file", "");
    EXPECT_FALSE(platform::WaylandDisplayReachable("wl-file", other.Path().string()));
}

// Tried joins the names that are set as VAR=value, with " and " between them when both are set.
// Named reports whether either is set, and naming a display does not make the probe reachable.
TEST(DisplayProbe, NamesTheDisplaysTried) {
    platform::DisplayProbe probe;
    EXPECT_FALSE(probe.Named());
    probe.x11 = ":77";
    EXPECT_EQ(probe.Tried(), "DISPLAY=:77");
    probe.wayland = "wayland-1";
    EXPECT_EQ(probe.Tried(), "DISPLAY=:77 and WAYLAND_DISPLAY=wayland-1");
    probe.x11.clear();
    EXPECT_EQ(probe.Tried(), "WAYLAND_DISPLAY=wayland-1");
    EXPECT_TRUE(probe.Named());
    EXPECT_FALSE(probe.Reachable());
}

}  // namespace
