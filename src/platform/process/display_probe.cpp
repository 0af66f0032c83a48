#include "platform/process/display_probe.h"

#include "platform/job/signals.h"
#include "platform/process/qt_platform_plugins.h"
#include "platform/process/x_library_check.h"

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <wayland-client-core.h>
#include <xcb/xcb.h>

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace platform {
namespace {

std::string Env(const char* name) {
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

bool StartsWith(const std::string& text, const char* head) {
    return text.rfind(head, 0) == 0;
}

// The longest detail a check's child reports: its report is one message of the socket.
constexpr std::size_t kDisplayDetailMax = 400;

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

// What a handshake found, and at which step, for the debug log.
struct Finding {
    DisplayVerdict verdict = DisplayVerdict::Usable;
    std::string detail;
    int connection = -1;  ///< X: the socket of the check's connection, left open when usable
};

std::string XcbErrorName(int error) {
    switch (error) {
        case XCB_CONN_ERROR:
            return "a stream error, or the server refused or closed the connection";
        case XCB_CONN_CLOSED_EXT_NOTSUPPORTED:
            return "an extension is missing";
        case XCB_CONN_CLOSED_MEM_INSUFFICIENT:
            return "no memory";
        case XCB_CONN_CLOSED_REQ_LEN_EXCEED:
            return "a request too long";
        case XCB_CONN_CLOSED_PARSE_ERR:
            return "the display name could not be parsed";
        case XCB_CONN_CLOSED_INVALID_SCREEN:
            return "no such screen";
        default:
            return "error " + std::to_string(error);
    }
}

// The handshakes, run in the child. libxcb keeps the server's reason for a refusal to itself,
// so whether anything accepted at all is asked apart, to tell a missing display from one that
// refuses.
Finding XcbHandshake(const std::string& name, xcb_connection_t*& kept) {
    int screen = 0;
    xcb_connection_t* connection = xcb_connect(name.c_str(), &screen);
    const int error = xcb_connection_has_error(connection);
    Finding found;
    if (error == 0) {
        const xcb_setup_t* setup = xcb_get_setup(connection);
        const std::string_view reply(reinterpret_cast<const char*>(setup),
                                     8 + std::size_t{setup->length} * 4);
        if (screen < 0 || screen >= xcb_setup_roots_length(setup)) {
            found = {DisplayVerdict::NoSuchScreen,
                     "libxcb's set-up lists " + std::to_string(xcb_setup_roots_length(setup)) +
                         " screens, and screen " + std::to_string(screen) + " was asked for"};
        } else if (const std::string fault = XSetupFault(reply, screen); !fault.empty()) {
            found = {DisplayVerdict::Unusable, "libxcb's set-up reply: " + fault};
        } else {
            // A server that completes the set-up and then closes or never answers lets Qt in,
            // to fail at its first request.
            xcb_generic_error_t* failure = nullptr;
            xcb_get_input_focus_reply_t* answer =
                xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), &failure);
            if (!answer) {
                found = {DisplayVerdict::Refused,
                         "libxcb's set-up passed, then its round trip (GetInputFocus) got " +
                             (failure ? "X error " + std::to_string(failure->error_code)
                                      : "no reply: " +
                                            XcbErrorName(xcb_connection_has_error(connection)))};
            }
            std::free(answer);
            std::free(failure);
        }
    } else if (error == XCB_CONN_CLOSED_PARSE_ERR) {
        found = {DisplayVerdict::BadName, "libxcb: " + XcbErrorName(error)};
    } else if (error == XCB_CONN_CLOSED_INVALID_SCREEN) {
        found = {DisplayVerdict::NoSuchScreen, "libxcb: " + XcbErrorName(error)};
    } else {
        const bool reachable = XDisplayReachable(name);
        found = {reachable ? DisplayVerdict::Refused : DisplayVerdict::Unreachable,
                 "libxcb's connection failed (" + XcbErrorName(error) + "); its socket " +
                     (reachable ? "accepts a connection" : "accepts none")};
    }
    if (found.verdict == DisplayVerdict::Usable)
        kept = connection;  // see XHandshake
    else
        xcb_disconnect(connection);
    return found;
}

// The socket the child reports on, for the X library's handler of a broken connection, which
// must not return (the library would end the process with a status of its own).
int g_reportFd = -1;
// Where the child's standard error goes: what the X library says when it refuses a display
// ("Broken initial reply") is read back from here for the debug log.
int g_childErrorFd = -1;

// The verdict's byte, then the detail, in one message; with it, the check's connection to a
// display that serves, for the parent to keep open.
void Report(const Finding& found) {
    std::string message(1, static_cast<char>(found.verdict));
    message += found.detail.substr(0, kDisplayDetailMax);
    iovec part{message.data(), message.size()};
    msghdr header{};
    header.msg_iov = &part;
    header.msg_iovlen = 1;
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
    if (found.connection >= 0) {
        header.msg_control = control;
        header.msg_controllen = sizeof control;
        cmsghdr* passed = CMSG_FIRSTHDR(&header);
        passed->cmsg_level = SOL_SOCKET;
        passed->cmsg_type = SCM_RIGHTS;
        passed->cmsg_len = CMSG_LEN(sizeof(int));
        std::memcpy(CMSG_DATA(passed), &found.connection, sizeof(int));
    }
    const ssize_t sent = ::sendmsg(g_reportFd, &header, MSG_NOSIGNAL);
    ::_exit(sent == static_cast<ssize_t>(message.size()) ? 0 : 1);
}

// What the libraries wrote to the child's standard error so far, on one line.
std::string ChildErrorText() {
    if (g_childErrorFd < 0)
        return "";
    char text[200];
    const ssize_t got = ::pread(g_childErrorFd, text, sizeof text, 0);
    std::string said(text, got > 0 ? static_cast<std::size_t>(got) : 0);
    while (!said.empty() && std::isspace(static_cast<unsigned char>(said.back())))
        said.pop_back();
    for (char& c : said) {
        if (c == '\n')
            c = ' ';
    }
    return said;
}

void ReportBrokenConnection() {
    std::string detail =
        "libxcb's set-up and round trip passed; the X library's connection broke "
        "in its round trip (XSync)";
    if (const std::string said = ChildErrorText(); !said.empty())
        detail += ": " + said;
    Report({DisplayVerdict::Refused, detail});
}

// Qt's X plugin connects through the X library (Xlib on top of libxcb), which reads the set-up
// reply by rules of its own and asks the server for more (big requests, the resource
// database) before it returns: what it refuses, Qt cannot open.
// An X server resets when its last client leaves unless told otherwise (a bare Xvfb, a server
// that `xinit` started for this program alone), and turns away the connections that arrive
// while it resets. So the check's first connection stays open while the X library makes the
// second, and is handed to the parent, which keeps it until Qt's own connection is made.
Finding XHandshake(const std::string& name) {
    xcb_connection_t* kept = nullptr;
    Finding found = XcbHandshake(name, kept);
    if (found.verdict != DisplayVerdict::Usable)
        return found;
    if (XLibraryOpens(name, ReportBrokenConnection))
        return {DisplayVerdict::Usable,
                "libxcb's set-up and round trip and the X library's connection passed",
                xcb_get_file_descriptor(kept)};
    std::string detail =
        "libxcb's set-up and round trip passed; the X library refused the "
        "display (XOpenDisplay)";
    if (const std::string said = ChildErrorText(); !said.empty())
        detail += ": " + said;
    return {DisplayVerdict::Unusable, detail};
}

Finding WaylandHandshake(const std::string& name) {
    wl_display* display = wl_display_connect(name.c_str());
    if (!display)
        return {DisplayVerdict::Unreachable,
                std::string("wl_display_connect failed: ") + std::strerror(errno)};
    const int answered = wl_display_roundtrip(display);
    const int error = wl_display_get_error(display);
    wl_display_disconnect(display);
    if (answered < 0)
        return {DisplayVerdict::Refused,
                std::string("the first round trip failed: ") + std::strerror(error)};
    return {DisplayVerdict::Usable, "the first round trip was answered"};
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

// Closes every descriptor above standard error but `a` and `b` (-1: none).
void CloseAllBut(int a, int b) {
    int keep[] = {std::min(a, b), std::max(a, b)};
    unsigned from = STDERR_FILENO + 1;
    for (const int fd : keep) {
        if (fd < static_cast<int>(from))
            continue;
        if (static_cast<unsigned>(fd) > from)
            ::close_range(from, static_cast<unsigned>(fd) - 1, 0);
        from = static_cast<unsigned>(fd) + 1;
    }
    ::close_range(from, ~0U, 0);
}

// Makes the forked process a check's child that ends with the program, and by itself at
// `limit`, and holds nothing of the program's but `report`, where it reports. The program
// kills it at its bound; but a program killed outright, or stopped, cannot, and a child left
// in a handshake with a server that never answers would hold the program's output open
// (`malvoren | cat` waiting on) for as long as that server lives.
void BecomeCheckChild(pid_t parent, int report, std::chrono::milliseconds limit) {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    // The program may have ended before the line above, and no death signal comes then.
    if (::getppid() != parent)
        ::_exit(1);
    // Its own bound, an alarm that ends it: the parent counts a child ended so as one that did
    // not answer in time.
    ::signal(SIGALRM, SIG_DFL);
    sigset_t alarm;
    sigemptyset(&alarm);
    sigaddset(&alarm, SIGALRM);
    ::sigprocmask(SIG_UNBLOCK, &alarm, nullptr);
    const std::int64_t ms = std::max<std::int64_t>(limit.count(), 1);
    itimerval bound{};
    bound.it_value.tv_sec = static_cast<time_t>(ms / 1000);
    bound.it_value.tv_usec = static_cast<suseconds_t>(ms % 1000 * 1000);
    ::setitimer(ITIMER_REAL, &bound, nullptr);
    InChildDefaultStopSignals();
    // Standard input and output become /dev/null. The libraries' own complaints would be a
    // second line beside the program's: standard error goes to a file of the child's own, read
    // back for the debug log when a library refuses.
    if (report <= STDERR_FILENO)
        report = ::fcntl(report, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    const int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    if (null >= 0) {
        ::dup2(null, STDIN_FILENO);
        ::dup2(null, STDOUT_FILENO);
    }
    g_childErrorFd = ::memfd_create("malvoren-display-check", MFD_CLOEXEC);
    if (g_childErrorFd >= 0 || null >= 0)
        ::dup2(g_childErrorFd >= 0 ? g_childErrorFd : null, STDERR_FILENO);
    else
        ::close(STDERR_FILENO);
    // What else the program holds open (its files, a pipe its caller gave it) stays with it.
    CloseAllBut(report, g_childErrorFd);
    g_reportFd = report;
}

// What came of waiting for the child's report.
enum class Await { Reported, TimedOut, Ended, Stopped };

// Waits for the child's report (its verdict's byte, then its detail, and the connection it
// passes) until `limit`.
Await AwaitReport(int fd, std::chrono::milliseconds limit, std::string& report, int& connection) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + limit;
    for (;;) {
        if (StopSignal() != 0)
            return Await::Stopped;
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0)
            return Await::TimedOut;
        pollfd waiting{fd, POLLIN, 0};
        const int ready = ::poll(&waiting, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return Await::TimedOut;
        // The report is one message: one read has it all, and the connection passed with it.
        char bytes[1 + kDisplayDetailMax];
        iovec part{bytes, sizeof bytes};
        msghdr header{};
        header.msg_iov = &part;
        header.msg_iovlen = 1;
        alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
        header.msg_control = control;
        header.msg_controllen = sizeof control;
        const ssize_t got = ::recvmsg(fd, &header, MSG_CMSG_CLOEXEC);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return Await::Ended;  // the child died without a word: the handshake killed it
        report.assign(bytes, static_cast<std::size_t>(got));
        for (cmsghdr* c = CMSG_FIRSTHDR(&header); c; c = CMSG_NXTHDR(&header, c)) {
            if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_RIGHTS &&
                c->cmsg_len == CMSG_LEN(sizeof(int)))
                std::memcpy(&connection, CMSG_DATA(c), sizeof(int));
        }
        return Await::Reported;
    }
}

// How a child that ended without its report ended, for the debug log.
std::string HowItEnded(int status) {
    if (WIFSIGNALED(status))
        return "killed by signal " + std::to_string(WTERMSIG(status));
    if (WIFEXITED(status))
        return "status " + std::to_string(WEXITSTATUS(status));
    return "unknown";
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
        case DisplayVerdict::Unusable:
            return server + where + " answered in a way Qt cannot use" +
                   (x ? " (its set-up does not hold together, or it has no usable screen)" : "");
    }
    return "";
}

HeldDisplayConnection::~HeldDisplayConnection() {
    ::close(m_fd);
}

std::string DisplayCheck::LogLine() const {
    static constexpr const char* kNames[] = {
        "usable",         "unnamed", "bad name", "unreachable", "refused",
        "no such screen", "silent",  "stopped",  "not checked", "unusable"};
    const auto index = static_cast<std::size_t>(verdict);
    std::string line = (kind == DisplayKind::X11 ? "DISPLAY=" : "WAYLAND_DISPLAY=") + name + ": " +
                       (index < std::size(kNames) ? kNames[index] : "?");
    if (!detail.empty())
        line += ": " + detail;
    return line;
}

DisplayCheck CheckDisplay(DisplayKind kind, const std::string& name,
                          std::chrono::milliseconds limit) {
    DisplayCheck check{kind, name, DisplayVerdict::Unnamed};
    if (name.empty())
        return check;
    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, fds) != 0) {
        check.verdict = DisplayVerdict::NotChecked;
        check.detail = std::string("socketpair failed: ") + std::strerror(errno);
        return check;
    }
    const pid_t parent = ::getpid();
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(fds[0]);
        BecomeCheckChild(parent, fds[1], limit);
        Report(kind == DisplayKind::X11 ? XHandshake(name) : WaylandHandshake(name));
    }
    ::close(fds[1]);
    if (child < 0) {
        ::close(fds[0]);
        check.verdict = DisplayVerdict::NotChecked;
        check.detail = std::string("fork failed: ") + std::strerror(errno);
        return check;
    }
    std::string report;
    int connection = -1;
    const Await waited = AwaitReport(fds[0], limit, report, connection);
    ::close(fds[0]);
    // Killed whatever it does now: a child still in its handshake would wait for ever.
    ::kill(child, SIGKILL);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    switch (waited) {
        case Await::Stopped:
            check.verdict = DisplayVerdict::Stopped;
            check.detail = "a stop signal came during the check";
            break;
        case Await::TimedOut:
            check.verdict = DisplayVerdict::Silent;
            check.detail = "no report within " + std::to_string(limit.count()) + " ms";
            break;
        case Await::Ended:
            check.verdict = DisplayVerdict::Silent;
            // A busy machine may let the child's own bound come before the parent's.
            check.detail =
                WIFSIGNALED(status) && WTERMSIG(status) == SIGALRM
                    ? "no report within " + std::to_string(limit.count()) + " ms"
                    : "the check's process ended without a report (" + HowItEnded(status) + ")";
            break;
        case Await::Reported:
            if (static_cast<std::uint8_t>(report[0]) >
                static_cast<std::uint8_t>(DisplayVerdict::Unusable)) {
                check.verdict = DisplayVerdict::Silent;
                check.detail = "the check's process reported nonsense";
            } else {
                check.verdict = static_cast<DisplayVerdict>(report[0]);
                check.detail = report.substr(1);
            }
            break;
    }
    if (connection >= 0) {
        if (check.verdict == DisplayVerdict::Usable)
            check.held = std::make_shared<const HeldDisplayConnection>(connection);
        else
            ::close(connection);
    }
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
    const auto add = [&reasons](const std::string& reason) {
        if (!reasons.empty())
            reasons += ", and ";
        reasons += reason;
    };
    for (const std::string& plugin : withoutPlugin) {
        // The two that a desktop serves come in packages of their own (Debian's names).
        if (StartsWith(plugin, "wayland"))
            add("Qt's plugin for Wayland (\"" + plugin +
                "\") is not installed (package qt6-wayland)");
        else if (plugin == "xcb")
            add("Qt's plugin for X (\"xcb\") is not installed (package libqt6gui6)");
        else
            add("Qt has no platform plugin \"" + plugin + "\" (QT_QPA_PLATFORM)");
    }
    for (const DisplayCheck& check : checks)
        add(check.Why());
    if (reasons.empty())
        reasons = "no display of a platform it can use is named";
    return "malvoren: the main window cannot open: " + reasons + ".";
}

WindowPlatform ChooseWindowPlatform(
    const DisplayEnvironment& env,
    const std::function<DisplayCheck(DisplayKind, const std::string&)>& check,
    const std::function<bool(const std::string&)>& hasPlugin) {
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
        const std::string plugin = QtPlatformPluginName(entry);
        if (hasPlugin && !hasPlugin(plugin)) {
            chosen.withoutPlugin.push_back(plugin);
            continue;
        }
        const bool x = StartsWith(entry, "xcb");
        const bool wayland = StartsWith(entry, "wayland");
        if (!x && !wayland) {
            chosen.qpa = entry;  // needs no display of ours to check: the user's choice
            return chosen;
        }
        // Qt's Wayland plugin falls back on the usual socket name, as libwayland does.
        const std::string name = x ? env.x11 : (env.wayland.empty() ? "wayland-0" : env.wayland);
        const DisplayKind kind = x ? DisplayKind::X11 : DisplayKind::Wayland;
        // A refusal or an answer Qt could not use is tried twice more, a moment apart: a
        // server busy with other clients (a screen reader polling it, a loaded machine) has
        // been seen to turn away one connection and serve the next.
        DisplayCheck result = check(kind, name);
        for (int again = 0; again < 2 && (result.verdict == DisplayVerdict::Refused ||
                                          result.verdict == DisplayVerdict::Unusable);
             ++again) {
            std::this_thread::sleep_for(std::chrono::milliseconds(250));
            result = check(kind, name);
        }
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

namespace {

// A reader of the set-up reply that never reads past its end.
class SetupReader {
public:
    explicit SetupReader(std::string_view bytes)
        : m_bytes(bytes) {}
    bool Has(std::size_t at, std::size_t count) const {
        return at <= m_bytes.size() && count <= m_bytes.size() - at;
    }
    template <typename T>
    T At(std::size_t at) const {
        T value{};
        std::memcpy(&value, m_bytes.data() + at, sizeof value);  // in the client's byte order
        return value;
    }

private:
    std::string_view m_bytes;
};

constexpr std::size_t kSetupHead = 40;  // the fixed part of a set-up reply
constexpr std::size_t kPixmapFormatSize = 8;
constexpr std::size_t kScreenSize = 40;
constexpr std::size_t kDepthSize = 8;
constexpr std::size_t kVisualSize = 24;

std::size_t Padded(std::size_t n) {
    return (n + 3) / 4 * 4;
}

// An X resource id as the X tools print it.
std::string Hex(std::uint32_t id) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%x", static_cast<unsigned>(id));
    return text;
}

}  // namespace

std::string XSetupFault(std::string_view setup, int screen) {
    const SetupReader reply(setup);
    if (screen < 0)
        return "screen " + std::to_string(screen) + " was asked for";
    if (!reply.Has(0, kSetupHead))
        return "the reply is " + std::to_string(setup.size()) + " bytes, shorter than its fixed " +
               std::to_string(kSetupHead);
    if (reply.At<std::uint8_t>(0) != 1)
        return "its status is " + std::to_string(reply.At<std::uint8_t>(0)) + ", not success";
    // The reply's own length, in 4-byte units after its first 8 bytes, bounds the walk.
    const std::size_t length = 8 + std::size_t{reply.At<std::uint16_t>(6)} * 4;
    if (length > setup.size() || length < kSetupHead)
        return "its length field says " + std::to_string(length) + " bytes, and " +
               std::to_string(setup.size()) + " came";
    const SetupReader within(setup.substr(0, length));
    const std::size_t vendorLength = within.At<std::uint16_t>(24);
    const std::size_t maxRequest = within.At<std::uint16_t>(26);
    const std::size_t screens = within.At<std::uint8_t>(28);
    const std::size_t formats = within.At<std::uint8_t>(29);
    if (maxRequest == 0)
        return "its maximum request length is 0";
    if (static_cast<std::size_t>(screen) >= screens)
        return "screen " + std::to_string(screen) + " was asked for, and it lists " +
               std::to_string(screens);
    std::size_t at = kSetupHead + Padded(vendorLength) + formats * kPixmapFormatSize;
    for (std::size_t s = 0; s < screens; ++s) {
        const std::string which = "screen " + std::to_string(s) + " of " + std::to_string(screens);
        if (!within.Has(at, kScreenSize))
            return which + " runs past the reply's " + std::to_string(length) + " bytes";
        const auto root = within.At<std::uint32_t>(at);
        const auto width = within.At<std::uint16_t>(at + 20);
        const auto height = within.At<std::uint16_t>(at + 22);
        const auto rootVisual = within.At<std::uint32_t>(at + 32);
        const auto rootDepth = within.At<std::uint8_t>(at + 38);
        const std::size_t depths = within.At<std::uint8_t>(at + 39);
        at += kScreenSize;
        bool rootVisualListed = false;
        for (std::size_t d = 0; d < depths; ++d) {
            if (!within.Has(at, kDepthSize))
                return which + ": its depth " + std::to_string(d) + " runs past the reply";
            const auto depth = within.At<std::uint8_t>(at);
            const std::size_t visuals = within.At<std::uint16_t>(at + 2);
            at += kDepthSize;
            if (!within.Has(at, visuals * kVisualSize))
                return which + ": the " + std::to_string(visuals) + " visuals of depth " +
                       std::to_string(depth) + " run past the reply";
            for (std::size_t v = 0; v < visuals; ++v) {
                if (depth == rootDepth && within.At<std::uint32_t>(at) == rootVisual)
                    rootVisualListed = true;
                at += kVisualSize;
            }
        }
        if (s != static_cast<std::size_t>(screen))
            continue;
        if (root == 0)
            return which + " has no root window";
        if (width == 0 || height == 0)
            return which + " is " + std::to_string(width) + " by " + std::to_string(height) +
                   " pixels";
        if (rootDepth == 0)
            return which + " has a root depth of 0";
        if (!rootVisualListed)
            return which + ": its root visual " + Hex(rootVisual) +
                   " is not among the visuals of its root depth " + std::to_string(rootDepth);
    }
    return "";
}

bool XSetupServes(std::string_view setup, int screen) {
    return XSetupFault(setup, screen).empty();
}

namespace {

struct StartGuardState {
    std::string line;
    int status = 2;
    QtMessageHandler previous = nullptr;
    // Standard error as it was: the libraries' own complaints while Qt connects (Xlib's
    // "Broken initial reply") go to /dev/null meanwhile, so that a failure says one line.
    int standardError = -1;
};

StartGuardState* g_startGuard = nullptr;
std::mutex g_startGuardMutex;

struct HeldMessage {
    QtMsgType type;
    QByteArray category;
    QString text;
};
std::vector<HeldMessage>* g_held = nullptr;

void StartGuardHandler(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    const std::lock_guard<std::mutex> lock(g_startGuardMutex);
    if (!g_startGuard)
        return;
    if (type == QtFatalMsg) {
        // Qt would abort next: the one line the check gives for a display that cannot serve,
        // then the status it gives.
        const std::string out = g_startGuard->line + "\n";
        const int fd =
            g_startGuard->standardError >= 0 ? g_startGuard->standardError : STDERR_FILENO;
        const ssize_t written = ::write(fd, out.data(), out.size());
        (void)written;
        std::fflush(nullptr);
        ::_exit(g_startGuard->status);
    }
    g_held->push_back({type, QByteArray(context.category ? context.category : ""), text});
}

}  // namespace

PlatformStartGuard::PlatformStartGuard(std::string line, int status) {
    const std::lock_guard<std::mutex> lock(g_startGuardMutex);
    g_startGuard = new StartGuardState{std::move(line), status, nullptr, -1};
    g_held = new std::vector<HeldMessage>;
    std::fflush(stderr);
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (null >= 0) {
        g_startGuard->standardError = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
        if (g_startGuard->standardError >= 0)
            ::dup2(null, STDERR_FILENO);
        ::close(null);
    }
    g_startGuard->previous = qInstallMessageHandler(StartGuardHandler);
}

PlatformStartGuard::~PlatformStartGuard() {
    std::vector<HeldMessage> held;
    QtMessageHandler previous = nullptr;
    {
        const std::lock_guard<std::mutex> lock(g_startGuardMutex);
        previous = g_startGuard->previous;
        qInstallMessageHandler(previous);
        if (g_startGuard->standardError >= 0) {
            std::fflush(stderr);
            ::dup2(g_startGuard->standardError, STDERR_FILENO);
            ::close(g_startGuard->standardError);
        }
        held = std::move(*g_held);
        delete g_held;
        g_held = nullptr;
        delete g_startGuard;
        g_startGuard = nullptr;
    }
    // No platform failed: what Qt said meanwhile is said now, as it would have been.
    if (!previous)
        return;
    for (const HeldMessage& m : held) {
        const QMessageLogContext context(nullptr, 0, nullptr, m.category.constData());
        previous(m.type, context, m.text);
    }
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
