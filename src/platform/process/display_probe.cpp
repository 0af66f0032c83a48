#include "platform/process/display_probe.h"

#include "platform/job/signals.h"

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <wayland-client-core.h>
#include <xcb/xcb.h>

#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

namespace platform {
namespace {

std::string Env(const char* name) {
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

bool StartsWith(const std::string& text, const char* head) {
    return text.rfind(head, 0) == 0;
}

// A display on another host that does not answer is given this long; one on this machine
// answers at once or refuses.
constexpr int kConnectTimeoutMs = 3000;

/// Connects a socket of `family` to `address` and closes it again; true when the other end
/// accepted within kConnectTimeoutMs.
bool Accepts(int family, const sockaddr* address, socklen_t length) {
    const int fd = ::socket(family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return false;
    bool accepted = ::connect(fd, address, length) == 0;
    if (!accepted && errno == EINPROGRESS) {
        pollfd waiting{fd, POLLOUT, 0};
        int error = 0;
        socklen_t size = sizeof error;
        accepted = ::poll(&waiting, 1, kConnectTimeoutMs) == 1 &&
                   ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0;
    }
    ::close(fd);
    return accepted;
}

/// A local socket at `path`; an abstract one (Linux) when `abstract`.
bool LocalAccepts(const std::string& path, bool abstract) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::size_t offset = abstract ? 1 : 0;
    if (path.empty() || path.size() + offset >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path + offset, path.data(), path.size());
    const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + offset +
                                               path.size() + (abstract ? 0 : 1));
    return Accepts(AF_UNIX, reinterpret_cast<const sockaddr*>(&address), length);
}

bool TcpAccepts(const std::string& host, int port) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0)
        return false;
    bool accepted = false;
    for (const addrinfo* a = found; a && !accepted; a = a->ai_next)
        accepted = Accepts(a->ai_family, a->ai_addr, a->ai_addrlen);
    ::freeaddrinfo(found);
    return accepted;
}

// The handshakes, run in the child. libxcb keeps the server's reason for a refusal to itself,
// so whether anything accepted at all is asked apart, to tell a missing display from one that
// refuses.
DisplayVerdict XHandshake(const std::string& name) {
    int screen = 0;
    xcb_connection_t* connection = xcb_connect(name.c_str(), &screen);
    const int error = xcb_connection_has_error(connection);
    DisplayVerdict verdict = DisplayVerdict::Usable;
    if (error == 0) {
        const int screens = xcb_setup_roots_length(xcb_get_setup(connection));
        if (screen < 0 || screen >= screens)
            verdict = DisplayVerdict::NoSuchScreen;
    } else if (error == XCB_CONN_CLOSED_PARSE_ERR) {
        verdict = DisplayVerdict::BadName;
    } else if (error == XCB_CONN_CLOSED_INVALID_SCREEN) {
        verdict = DisplayVerdict::NoSuchScreen;
    } else {
        verdict = XDisplayReachable(name) ? DisplayVerdict::Refused : DisplayVerdict::Unreachable;
    }
    xcb_disconnect(connection);
    return verdict;
}

DisplayVerdict WaylandHandshake(const std::string& name) {
    wl_display* display = wl_display_connect(name.c_str());
    if (!display)
        return DisplayVerdict::Unreachable;
    const int answered = wl_display_roundtrip(display);
    wl_display_disconnect(display);
    return answered < 0 ? DisplayVerdict::Refused : DisplayVerdict::Usable;
}

// The child only reports: a stop signal meant for the program (Ctrl+C reaches the whole
// group) ends it at once instead of waking the parent's loop through the shared pipe.
void InChildDefaultStopSignals() {
    for (const int s : {SIGTERM, SIGINT, SIGHUP}) {
        struct sigaction old {};
        if (::sigaction(s, nullptr, &old) == 0 && old.sa_handler != SIG_IGN)
            ::signal(s, SIG_DFL);
    }
}

// Waits for the child's one byte until `limit`; nothing when it did not come in time or a stop
// signal came first (`stopped`).
std::optional<std::uint8_t> AwaitVerdict(int fd, std::chrono::milliseconds limit, bool& stopped) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + limit;
    for (;;) {
        if (StopSignal() != 0) {
            stopped = true;
            return std::nullopt;
        }
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0)
            return std::nullopt;
        pollfd waiting{fd, POLLIN, 0};
        const int ready = ::poll(&waiting, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return std::nullopt;
        std::uint8_t byte = 0;
        const ssize_t got = ::read(fd, &byte, 1);
        if (got < 0 && errno == EINTR)
            continue;
        if (got != 1)
            return std::nullopt;  // the child died without a word: the handshake killed it
        return byte;
    }
}

}  // namespace

std::string DisplayCheck::Why() const {
    const bool x = kind == DisplayKind::X11;
    const std::string where = (x ? "DISPLAY=" : "WAYLAND_DISPLAY=") + name;
    const std::string server = x ? "the X server at " : "the Wayland compositor at ";
    switch (verdict) {
        case DisplayVerdict::Usable:
            return "";
        case DisplayVerdict::Unnamed:
            return x ? "DISPLAY names no display" : "WAYLAND_DISPLAY names no display";
        case DisplayVerdict::BadName:
            return where + " is no display name";
        case DisplayVerdict::Unreachable:
            return (x ? "no X server answers at " : "no Wayland compositor answers at ") + where;
        case DisplayVerdict::Refused:
            return x ? server + where +
                           " refused this program or closed the connection (no authority to "
                           "use it?)"
                     : server + where + " closed the connection";
        case DisplayVerdict::NoSuchScreen: {
            const std::size_t dot = name.rfind('.');
            const std::size_t colon = name.rfind(':');
            const bool screenGiven =
                dot != std::string::npos && colon != std::string::npos && dot > colon;
            return server + where + " has no screen " +
                   (screenGiven ? name.substr(dot + 1) : std::string("0"));
        }
        case DisplayVerdict::Silent:
            return server + where + " did not answer within " +
                   std::to_string(kDisplayAnswerTime.count() / 1000) + " seconds";
        case DisplayVerdict::Stopped:
            return "the check of " + where + " was stopped";
        case DisplayVerdict::NotChecked:
            return where + " could not be checked (no process could be started for it)";
    }
    return "";
}

DisplayCheck CheckDisplay(DisplayKind kind, const std::string& name,
                          std::chrono::milliseconds limit) {
    DisplayCheck check{kind, name, DisplayVerdict::Unnamed};
    if (name.empty())
        return check;
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        check.verdict = DisplayVerdict::NotChecked;
        return check;
    }
    const pid_t child = ::fork();
    if (child == 0) {
        InChildDefaultStopSignals();
        ::close(fds[0]);
        // The libraries' own complaints would be a second line beside the program's.
        const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (null >= 0)
            ::dup2(null, STDERR_FILENO);
        const auto verdict = static_cast<std::uint8_t>(
            kind == DisplayKind::X11 ? XHandshake(name) : WaylandHandshake(name));
        const ssize_t written = ::write(fds[1], &verdict, 1);
        ::_exit(written == 1 ? 0 : 1);
    }
    ::close(fds[1]);
    if (child < 0) {
        ::close(fds[0]);
        check.verdict = DisplayVerdict::NotChecked;
        return check;
    }
    bool stopped = false;
    const std::optional<std::uint8_t> verdict = AwaitVerdict(fds[0], limit, stopped);
    ::close(fds[0]);
    // Killed whatever it does now: a child still in its handshake would wait for ever.
    ::kill(child, SIGKILL);
    while (::waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
    }
    if (stopped)
        check.verdict = DisplayVerdict::Stopped;
    else if (!verdict || *verdict > static_cast<std::uint8_t>(DisplayVerdict::NotChecked))
        check.verdict = DisplayVerdict::Silent;
    else
        check.verdict = static_cast<DisplayVerdict>(*verdict);
    return check;
}

DisplayEnvironment CurrentDisplayEnvironment() {
    DisplayEnvironment env;
    env.qpa = Env("QT_QPA_PLATFORM");
    env.x11 = Env("DISPLAY");
    env.wayland = Env("WAYLAND_DISPLAY");
    env.sessionType = Env("XDG_SESSION_TYPE");
    env.desktop = Env("XDG_CURRENT_DESKTOP") + ":" + Env("XDG_SESSION_DESKTOP");
    return env;
}

std::string WindowPlatform::Refusal() const {
    if (!qpa.empty() || stopped)
        return "";
    std::string reasons;
    for (const DisplayCheck& check : checks) {
        if (!reasons.empty())
            reasons += ", and ";
        reasons += check.Why();
    }
    if (reasons.empty())
        reasons = "no display of a platform it can use is named";
    return "malvoren: the main window cannot open: " + reasons + ".";
}

WindowPlatform ChooseWindowPlatform(
    const DisplayEnvironment& env,
    const std::function<DisplayCheck(DisplayKind, const std::string&)>& check) {
    WindowPlatform chosen;
    std::vector<std::string> order;
    if (!env.qpa.empty()) {
        std::size_t start = 0;
        while (start <= env.qpa.size()) {
            const std::size_t end = env.qpa.find(';', start);
            const std::string entry =
                env.qpa.substr(start, end == std::string::npos ? std::string::npos : end - start);
            if (!entry.empty())
                order.push_back(entry);
            if (end == std::string::npos)
                break;
            start = end + 1;
        }
    } else if (env.x11.empty() && env.wayland.empty()) {
        chosen.qpa = "offscreen";  // over SSH, from a script: the run is headless
        return chosen;
    } else {
        // Qt's own preference, made explicit, so that it never meets a display left out here.
        std::string desktop = env.desktop;
        for (char& c : desktop)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        const bool waylandFirst =
            env.sessionType == "wayland" && desktop.find("gnome") == std::string::npos;
        if (waylandFirst)
            order.push_back("wayland");
        if (!env.x11.empty())
            order.push_back("xcb");
        if (!waylandFirst && !env.wayland.empty())
            order.push_back("wayland");
    }
    for (const std::string& entry : order) {
        const bool x = StartsWith(entry, "xcb");
        const bool wayland = StartsWith(entry, "wayland");
        if (!x && !wayland) {
            chosen.qpa = entry;  // needs no display of ours to check: the user's choice
            return chosen;
        }
        // Qt's Wayland plugin falls back on the usual socket name, as libwayland does.
        const std::string name = x ? env.x11 : (env.wayland.empty() ? "wayland-0" : env.wayland);
        const DisplayCheck result = check(x ? DisplayKind::X11 : DisplayKind::Wayland, name);
        chosen.checks.push_back(result);
        if (result.verdict == DisplayVerdict::Stopped) {
            chosen.stopped = true;
            return chosen;
        }
        if (result.verdict == DisplayVerdict::Usable) {
            chosen.qpa = entry;
            return chosen;
        }
    }
    return chosen;
}

bool XDisplayReachable(const std::string& display) {
    // [protocol/][host]:number[.screen]
    const std::size_t colon = display.rfind(':');
    if (colon == std::string::npos)
        return false;
    std::string host = display.substr(0, colon);
    const std::string rest = display.substr(colon + 1);
    const std::size_t digits = rest.find_first_not_of("0123456789");
    const std::string number = rest.substr(0, digits);
    if (number.empty() || number.size() > 6 || (digits != std::string::npos && rest[digits] != '.'))
        return false;
    // A socket path of its own, as some X servers give it.
    if (!host.empty() && host.front() == '/')
        return LocalAccepts(display, false) || LocalAccepts(host, false);
    std::string protocol;
    if (const std::size_t slash = host.find('/'); slash != std::string::npos) {
        protocol = host.substr(0, slash);
        host = host.substr(slash + 1);
    }
    if (host.empty() || host == "unix" || protocol == "unix") {
        const std::string socket = "/tmp/.X11-unix/X" + number;
        return LocalAccepts(socket, false) || LocalAccepts(socket, true);
    }
    return TcpAccepts(host, 6000 + std::stoi(number));
}

}  // namespace platform
