/*
 * Decides whether a display named by DISPLAY or WAYLAND_DISPLAY can serve, by running the
 * handshake in a forked child and reading the child's report from a socket pair; Why and LogLine
 * then turn the resulting DisplayCheck into a clause for the user and a line for the debug log.
 * Once the fork succeeds, the parent waits with a DisplayWaitClock, then kills and reaps the child
 * whatever the wait's outcome, and maps that outcome to a verdict. A report is one packet: its
 * first byte is the verdict and the rest is the detail. An X connection descriptor passed back is
 * kept in a HeldDisplayConnection only when the verdict is Usable, and is closed otherwise.
 */
#include "platform/process/display_probe.h"

#include "platform/process/display_check_child.h"
#include "platform/process/display_handshakes.h"
#include "platform/process/display_wait.h"

#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>

namespace platform {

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
        // The screen number is what follows the last '.' only when that dot comes after the last
        // ':'; for example ":0.2" gives "2", while ":1" and "a.b:1" give the default screen, "0".
        case DisplayVerdict::NoSuchScreen: {
            const std::size_t dot = name.rfind('.');
            const std::size_t colon = name.rfind(':');
            const bool screenGiven =
                dot != std::string::npos && colon != std::string::npos && dot > colon;
            return server + where + " has no screen " +
                   (screenGiven ? name.substr(dot + 1) : std::string("0"));
        }
        case DisplayVerdict::Silent:
            // This counts whole seconds of kDisplayAnswerTime, not the limit given to
            // CheckDisplay: 3000 ms gives "3".
            return server + where + " did not answer within " +
                   std::to_string(kDisplayAnswerTime.count() / 1000) + " seconds";
        case DisplayVerdict::Stopped:
            return "the check of " + where + " was stopped";
        case DisplayVerdict::NotChecked:
            return where + " could not be checked (no process could be started for it)";
        case DisplayVerdict::Unusable:
            return server + where + " answered in a way Qt cannot use" +
                   (x ? " (its set-up does not hold together, or it has no usable screen)" : "");
        case DisplayVerdict::Overloaded:
            // The ceiling is 3000 ms × 10 = 30000 ms, which prints as "30".
            return server + where + " did not answer within " +
                   std::to_string(kDisplayAnswerTime.count() * kDisplayCeilingFactor / 1000) +
                   " seconds, most of which it or this program spent waiting for a processor "
                   "(the machine is too busy)";
    }
    // Reached only for a value outside the enumerators.
    return "";
}

// Closing the descriptor ends the check's own client on the X server, so a server that resets when
// its last client leaves may reset from here on.
HeldDisplayConnection::~HeldDisplayConnection() {
    ::close(m_fd);
}

std::string DisplayCheck::LogLine() const {
    // The entries follow DisplayVerdict's order, so they must change whenever it does; an index
    // past the end prints "?".
    static constexpr const char* kNames[] = {
        "usable", "unnamed", "bad name",    "unreachable", "refused",   "no such screen",
        "silent", "stopped", "not checked", "unusable",    "overloaded"};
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
    // With an empty name no child is started, and the verdict stays Unnamed.
    if (name.empty())
        return check;
    int fds[2];
    // A SOCK_SEQPACKET pair keeps the child's report as one message with its boundary, and
    // SOCK_CLOEXEC keeps both ends out of any program started by exec.
    if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, fds) != 0) {
        check.verdict = DisplayVerdict::NotChecked;
        check.detail = std::string("socketpair failed: ") + std::strerror(errno);
        return check;
    }
    // The id is read before the fork, so the child is given the caller's id rather than its own.
    const pid_t parent = ::getpid();
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(fds[0]);
        // The child's own bound is the ceiling, for example 3000 ms × 10 = 30 s, so it ends by
        // itself even if the parent never kills it.
        BecomeCheckChild(parent, fds[1], limit * kDisplayCeilingFactor);
        Report(kind == DisplayKind::X11 ? XHandshake(name) : WaylandHandshake(name));
    }
    ::close(fds[1]);
    // There is no child here, so the read end is closed as well and nothing is waited for.
    if (child < 0) {
        ::close(fds[0]);
        check.verdict = DisplayVerdict::NotChecked;
        check.detail = std::string("fork failed: ") + std::strerror(errno);
        return check;
    }
    std::string report;
    int connection = -1;
    // The clock watches the child and this thread, so that time either of them spends waiting for
    // a processor does not count against the display.
    DisplayWaitClock clock(child, static_cast<pid_t>(::gettid()), limit, kDisplayCeilingFactor);
    const Await waited = AwaitReport(fds[0], clock, report, connection);
    ::close(fds[0]);
    // Killed whatever it does now: a child still in its handshake would wait for ever.
    ::kill(child, SIGKILL);
    int status = 0;
    // Reaping the child leaves no zombie and gives the status that the Ended case reads; a wait
    // broken by a signal is retried.
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    switch (waited) {
        case Await::Stopped:
            check.verdict = DisplayVerdict::Stopped;
            check.detail = "a stop signal came during the check";
            break;
        case Await::TimedOut:
            // For example, 30000 ms passed with only 2000 ms counted means the ceiling ended the
            // wait, which gives Overloaded rather than Silent.
            check.verdict = clock.Starved() ? DisplayVerdict::Overloaded : DisplayVerdict::Silent;
            check.detail = clock.Account();
            break;
        case Await::Ended:
            // A busy machine, or a program stopped meanwhile, may let the child's own bound (the
            // ceiling) come before the parent looked.
            if (WIFSIGNALED(status) && WTERMSIG(status) == SIGALRM) {
                // The clocks are read once more, so that Starved and Account reflect the time at
                // the child's end rather than at the parent's last look.
                clock.Over();
                check.verdict =
                    clock.Starved() ? DisplayVerdict::Overloaded : DisplayVerdict::Silent;
                check.detail = clock.Account();
            } else {
                // Any other end without a report, such as a crash or an exit, is counted as
                // Silent, with the way it ended in the detail.
                check.verdict = DisplayVerdict::Silent;
                check.detail =
                    "the check's process ended without a report (" + HowItEnded(status) + ")";
            }
            break;
        case Await::Reported:
            // Only values up to Unusable are accepted from the child, so a report can never claim
            // Overloaded or any byte past the enumerators.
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
    // Only a Usable check keeps the descriptor; any other verdict closes it, so it does not leak.
    if (connection >= 0) {
        if (check.verdict == DisplayVerdict::Usable)
            check.held = std::make_shared<const HeldDisplayConnection>(connection);
        else
            ::close(connection);
    }
    return check;
}

}  // namespace platform
