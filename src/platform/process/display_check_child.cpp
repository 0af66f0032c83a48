#include "platform/process/display_check_child.h"

#include "platform/job/signals.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <string>

namespace platform {
namespace {

// The longest detail a check's child reports: its report is one message of the socket.
constexpr std::size_t kDisplayDetailMax = 400;
// The first byte of the child's note of the server's process, which comes before its report;
// a report's first byte is its verdict, and no verdict has this value.
constexpr char kServerNote = '\x7f';

// The socket the child reports on, for the X library's handler of a broken connection, which
// must not return (the library would end the process with a status of its own).
int g_reportFd = -1;
// Where the child's standard error goes: what the X library says when it refuses a display
// ("Broken initial reply") is read back from here for the debug log.
int g_childErrorFd = -1;

// The child only reports: a stop signal meant for the program (Ctrl+C reaches the whole
// group) ends it at once instead of waking the parent's loop through the shared pipe.
void InChildDefaultStopSignals() {
    for (const int s : {SIGTERM, SIGINT, SIGHUP}) {
        struct sigaction old {};
        if (::sigaction(s, nullptr, &old) == 0 && old.sa_handler != SIG_IGN)
            ::signal(s, SIG_DFL);
    }
}

// Closes the descriptors from `first` to `last`; one by one up to the process's limit where the
// kernel is older than close_range (Linux 5.9).
void CloseRange(unsigned first, unsigned last) {
    if (::close_range(first, last, 0) == 0 || errno != ENOSYS)
        return;
    const long open = ::sysconf(_SC_OPEN_MAX);
    const unsigned end = std::min(last, static_cast<unsigned>(open > 0 ? open : 1024) - 1);
    for (unsigned fd = first; fd <= end; ++fd)
        ::close(static_cast<int>(fd));
}

// Closes every descriptor above standard error but `a` and `b` (-1: none).
void CloseAllBut(int a, int b) {
    int keep[] = {std::min(a, b), std::max(a, b)};
    unsigned from = STDERR_FILENO + 1;
    for (const int fd : keep) {
        if (fd < static_cast<int>(from))
            continue;
        if (static_cast<unsigned>(fd) > from)
            CloseRange(from, static_cast<unsigned>(fd) - 1);
        from = static_cast<unsigned>(fd) + 1;
    }
    CloseRange(from, ~0U);
}

}  // namespace

// The program kills its check's child at its bound; but a program killed outright, or stopped,
// cannot, and a child left in a handshake with a server that never answers would hold the
// program's output open (`malvoren | cat` waiting on) for as long as that server lives.
void BecomeCheckChild(pid_t parent, int report, std::chrono::milliseconds ceiling) {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    // The program may have ended before the line above, and no death signal comes then.
    if (::getppid() != parent)
        ::_exit(1);
    // Its own bound, an alarm at the program's ceiling that ends it: the parent counts a child
    // ended so as one that did not answer in time.
    ::signal(SIGALRM, SIG_DFL);
    sigset_t alarm;
    sigemptyset(&alarm);
    sigaddset(&alarm, SIGALRM);
    ::sigprocmask(SIG_UNBLOCK, &alarm, nullptr);
    const std::int64_t ms = std::max<std::int64_t>(ceiling.count(), 1);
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

void ReportServer(pid_t server) {
    if (server <= 0)
        return;
    const std::string note = kServerNote + std::to_string(server);
    (void)::send(g_reportFd, note.data(), note.size(), MSG_NOSIGNAL);
}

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

// Waits for the child's report (its verdict's byte, then its detail, and the connection it
// passes) until `limit`.
Await AwaitReport(int fd, DisplayWaitClock& clock, std::string& report, int& connection) {
    for (;;) {
        if (StopSignal() != 0)
            return Await::Stopped;
        // A report that stands in the socket is taken even once the time is over: this process
        // may have waited for a processor itself while the check answered.
        const bool over = clock.Over();
        pollfd waiting{fd, POLLIN, 0};
        const int ready =
            ::poll(&waiting, 1, over ? 0 : static_cast<int>(clock.NextLook().count()));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready < 0 || (ready == 0 && over))
            return Await::TimedOut;
        if (ready == 0)
            continue;  // the clock decides whether that time counted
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
        if (bytes[0] == kServerNote) {
            const std::string pid(bytes + 1, static_cast<std::size_t>(got) - 1);
            if (!pid.empty() && pid.size() < 10 &&
                pid.find_first_not_of("0123456789") == std::string::npos)
                clock.SetServer(static_cast<pid_t>(std::stol(pid)));
            continue;
        }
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

}  // namespace platform
