#include "platform/signals.h"

#include "platform/dispatch.h"

#include <fcntl.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QPointer>
#include <QSocketNotifier>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <utility>

namespace platform {
namespace {

// Written by the handler, which may run on any thread: only lock-free atomics and write(2).
std::atomic<int> g_signal{0};
std::atomic<int> g_wakeFd{-1};
static_assert(std::atomic<int>::is_always_lock_free);

int g_readFd = -1;
// Read by the threads that write a job's files (AtomicFile) while the job's thread holds it.
std::atomic<int> g_spans{0};

constexpr int kStopSignals[] = {SIGTERM, SIGINT, SIGHUP};

std::function<void(int)>& OnStop() {
    static std::function<void(int)> onStop;
    return onStop;
}

// Dies with the application object, so that a test's short-lived one leaves nothing behind.
QPointer<QSocketNotifier>& Watcher() {
    static QPointer<QSocketNotifier> watcher;
    return watcher;
}

extern "C" void HandleStopSignal(int signal) {
    NoteStopSignal(signal);
}

void Drain() {
    char bytes[64];
    while (::read(g_readFd, bytes, sizeof bytes) > 0) {
    }
}

void Watch() {
    QCoreApplication* app = QCoreApplication::instance();
    if (Watcher() || !app || g_readFd < 0)
        return;
    auto* watcher = new QSocketNotifier(g_readFd, QSocketNotifier::Read, app);
    QObject::connect(watcher, &QSocketNotifier::activated, watcher, [] {
        Drain();
        if (StopSignal() != 0 && OnStop())
            Dispatch([] { OnStop()(StopStatus()); });
    });
    Watcher() = watcher;
}

// The watcher needs the application object; signals are handled from the start of main().
void WatchWhenTheApplicationStarts() {
    Watch();
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(WatchWhenTheApplicationStarts)

void InstallStopSignals(std::function<void(int status)> onStop) {
    OnStop() = std::move(onStop);
    if (g_readFd < 0) {
        int fds[2];
        // Non-blocking both ways: a handler never waits on a full pipe, the watcher never on
        // an empty one.
        if (::pipe2(fds, O_NONBLOCK | O_CLOEXEC) == 0) {
            g_readFd = fds[0];
            g_wakeFd.store(fds[1]);
        }
        struct sigaction action {};
        action.sa_handler = HandleStopSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        for (const int signal : kStopSignals) {
            // A signal ignored from the start stays ignored: nohup ignores SIGHUP, and a shell
            // without job control ignores SIGINT for the commands it runs in the background.
            struct sigaction inherited {};
            if (::sigaction(signal, nullptr, &inherited) == 0 && inherited.sa_handler == SIG_IGN)
                continue;
            ::sigaction(signal, &action, nullptr);
        }
    }
    Watch();
    // A signal that came before the watcher existed still reaches it.
    if (StopSignal() != 0)
        NoteStopSignal(StopSignal());
}

int StopSignal() noexcept {
    return g_signal.load();
}

int StopStatus() noexcept {
    const int signal = StopSignal();
    return signal == 0 ? 0 : 128 + signal;
}

std::string StopSignalName(int signal) {
    switch (signal) {
        case SIGTERM:
            return "SIGTERM";
        case SIGINT:
            return "SIGINT";
        case SIGHUP:
            return "SIGHUP";
        default:
            return "signal " + std::to_string(signal);
    }
}

void NoteStopSignal(int signal) noexcept {
    const int savedErrno = errno;
    int none = 0;
    g_signal.compare_exchange_strong(none, signal);
    const int fd = g_wakeFd.load();
    if (fd >= 0) {
        const char byte = 1;
        // A full pipe already wakes the watcher; nothing more to say.
        [[maybe_unused]] const ssize_t written = ::write(fd, &byte, 1);
    }
    errno = savedErrno;
}

void ClearStopSignal() noexcept {
    g_signal.store(0);
    if (g_readFd >= 0)
        Drain();
}

StoppableSpan::StoppableSpan() noexcept {
    ++g_spans;
}

StoppableSpan::~StoppableSpan() {
    --g_spans;
}

bool StopRequested() noexcept {
    return g_spans > 0 && StopSignal() != 0;
}

}  // namespace platform
