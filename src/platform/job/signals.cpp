#include "platform/job/signals.h"

#include "platform/base/dispatch.h"
#include "platform/base/exceptions.h"

#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <time.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QPointer>
#include <QSocketNotifier>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>

namespace platform {
namespace {

// Written by the handler, which may run on any thread: only lock-free atomics and write(2).
std::atomic<int> g_signal{0};
std::atomic<int> g_jobCutBySignal{0};
std::atomic<bool> g_jobHadFailed{false};
std::atomic<int> g_wakeFd{-1};
static_assert(std::atomic<int>::is_always_lock_free);

int g_readFd = -1;
// Read by the threads that write a job's files (AtomicFile) and do its pixel work while the
// job's thread holds it.
std::atomic<int> g_spans{0};
// Set on the loop's thread by a close or a quit; read by every thread of the job's work.
std::atomic<bool> g_stopAsked{false};
// Set once the work of the open spans has made its result final; cleared with the outermost span.
std::atomic<bool> g_workFinal{false};
// Set once the work of the open spans has failed on its own, before any stop; cleared with the
// outermost span.
std::atomic<bool> g_workFailed{false};

constexpr int kStopSignals[] = {SIGTERM, SIGINT, SIGHUP};

// The watchdog's own signal, sent by a timer that the first stop signal arms: a real-time one,
// which neither Qt nor the libraries the program loads use (SIGALRM may be a resolver's).
int WatchdogSignal() noexcept {
    return SIGRTMAX - 1;
}
timer_t g_watchdog{};
std::atomic<bool> g_watchdogReady{false};
std::atomic<bool> g_watchdogArmed{false};

// The watched leftovers: fixed slots that the watchdog reads without the heap. A slot is free
// (0), being filled or emptied (1), or holds a file to remove (2) or to rename back (3).
constexpr int kSlotFree = 0;
constexpr int kSlotBusy = 1;
constexpr int kSlotRemove = 2;
constexpr int kSlotRestore = 3;
constexpr int kSlots = 32;
struct LeftoverSlot {
    std::atomic<int> state{kSlotFree};
    char hidden[PATH_MAX];
    char restoreTo[PATH_MAX];
};
LeftoverSlot g_leftovers[kSlots];
// Once the watchdog sweeps, no slot is taken again.
std::atomic<bool> g_sweeping{false};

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
    bool armed = false;
    if (g_watchdogReady.load() && g_watchdogArmed.compare_exchange_strong(armed, true)) {
        struct itimerspec in {};
        in.it_value.tv_sec = kWatchdogSeconds;
        ::timer_settime(g_watchdog, 0, &in, nullptr);
    }
}

// The job's line, written whole by one write(2): formatted and measured here, never in the
// handler. The same words as JobEndLine's.
struct StoppedLine {
    int signal;
    std::string_view stopped;
    std::string_view failed;  // the job had failed before the signal came
};
constexpr StoppedLine kStoppedLines[] = {
    {SIGTERM, "The job was stopped by SIGTERM.\n",
     "The job had already failed when SIGTERM ended the program (status 143).\n"},
    {SIGINT, "The job was stopped by SIGINT.\n",
     "The job had already failed when SIGINT ended the program (status 130).\n"},
    {SIGHUP, "The job was stopped by SIGHUP.\n",
     "The job had already failed when SIGHUP ended the program (status 129).\n"},
};

// How long the watchdog waits for standard error to take the job's line: as long as the
// orderly way's messages wait for a reader, never longer.
constexpr int kLineWaitMs = 100;

// Set once the watchdog has struck: a second strike (its own timer, armed again against a
// write that hangs) ends the program at once.
std::atomic<bool> g_watchdogStruck{false};

// True when the orderly way has not said the job's line and never will now: a job cut short by
// the signal (its span open and its work not final), or one that ended cut short and whose
// line the quit that follows has not said yet.
bool JobLineOwed() noexcept {
    return g_signal.load() != 0 &&
           ((g_spans.load() > 0 && !g_workFinal.load()) || g_jobCutBySignal.load() != 0);
}

// Whether the job whose line is owed had failed on its own before the signal: the one under
// way, else the one that ended.
bool OwedJobHadFailed() noexcept {
    if (g_spans.load() > 0 && !g_workFinal.load())
        return g_workFailed.load();
    return g_jobHadFailed.load();
}

// Writes the job's line to standard error when standard error takes it within a moment: a
// full pipe that no one reads, or a hung terminal, gets nothing rather than holding the end.
void SayJobLineSafely(int signal) noexcept {
    for (const StoppedLine& line : kStoppedLines) {
        if (line.signal != signal)
            continue;
        const std::string_view text = OwedJobHadFailed() ? line.failed : line.stopped;
        struct pollfd ready {};
        ready.fd = STDERR_FILENO;
        ready.events = POLLOUT;
        if (::poll(&ready, 1, kLineWaitMs) != 1 || (ready.revents & POLLOUT) == 0)
            return;
        [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, text.data(), text.size());
        return;
    }
}

// The orderly way out has not ended the program in time: something waits that a signal does
// not end. The files come first; then the job's line, which the orderly way would have said,
// if standard error takes it (it may be the very thing that waits: a second strike of the
// watchdog, armed before the write, ends a write that hangs).
extern "C" void HandleWatchdog(int) {
    if (g_watchdogStruck.exchange(true)) {
        const int status = StopStatus();
        ::_exit(status != 0 ? status : 128 + SIGTERM);
    }
    EndAsTheWatchdogDoes();
}

void MakeWatchdog() {
    struct sigaction action {};
    action.sa_handler = HandleWatchdog;
    sigemptyset(&action.sa_mask);
    // Its own second strike interrupts it (see HandleWatchdog).
    action.sa_flags = SA_NODEFER;
    if (::sigaction(WatchdogSignal(), &action, nullptr) != 0)
        return;
    struct sigevent event {};
    event.sigev_notify = SIGEV_SIGNAL;
    event.sigev_signo = WatchdogSignal();
    if (::timer_create(CLOCK_MONOTONIC, &event, &g_watchdog) == 0)
        g_watchdogReady.store(true);
}

// Copies `path` into a slot's field; false when it does not fit.
bool CopyPath(char (&field)[PATH_MAX], const std::string& path) noexcept {
    if (path.size() >= PATH_MAX)
        return false;
    path.copy(field, path.size());
    field[path.size()] = '\0';
    return true;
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
        MakeWatchdog();
        struct sigaction action {};
        action.sa_handler = HandleStopSignal;
        sigemptyset(&action.sa_mask);
        // No SA_RESTART: a system call that waits ends at the signal (see signals.h).
        action.sa_flags = 0;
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

int LastJobCutBySignal() noexcept {
    return g_jobCutBySignal.load();
}

bool LastJobHadFailed() noexcept {
    return g_jobHadFailed.load();
}

void NoteJobCutBySignal(int signal, bool hadFailed) noexcept {
    g_jobHadFailed.store(signal != 0 && hadFailed);
    g_jobCutBySignal.store(signal);
}

std::string JobEndLine(int signal, bool hadFailed) {
    if (!hadFailed)
        return "The job was stopped by " + StopSignalName(signal) + ".";
    return "The job had already failed when " + StopSignalName(signal) +
           " ended the program (status " + std::to_string(128 + signal) + ").";
}

void ClearStopSignal() noexcept {
    if (g_watchdogReady.load()) {
        const struct itimerspec disarmed {};
        ::timer_settime(g_watchdog, 0, &disarmed, nullptr);
    }
    g_watchdogArmed.store(false);
    g_signal.store(0);
    g_jobCutBySignal.store(0);
    g_jobHadFailed.store(false);
    if (g_readFd >= 0)
        Drain();
}

StoppableSpan::StoppableSpan() noexcept {
    if (g_spans++ == 0) {
        g_workFinal.store(false);
        g_workFailed.store(false);
    }
}

StoppableSpan::~StoppableSpan() {
    if (--g_spans == 0) {
        g_workFinal.store(false);
        g_workFailed.store(false);
    }
}

namespace {

thread_local int t_outsideTheJob = 0;

}  // namespace

OutsideTheJob::OutsideTheJob() noexcept {
    ++t_outsideTheJob;
}

OutsideTheJob::~OutsideTheJob() {
    --t_outsideTheJob;
}

bool OutsideTheJobHere() noexcept {
    return t_outsideTheJob > 0;
}

BackInTheJob::BackInTheJob() noexcept
    : m_outside(std::exchange(t_outsideTheJob, 0)) {
}

BackInTheJob::~BackInTheJob() {
    t_outsideTheJob = m_outside;
}

void MarkWorkFinal() noexcept {
    if (g_spans > 0)
        g_workFinal.store(true);
    // The test seam of the real program: the signal comes at the one moment that decides.
    if (const char* seam = std::getenv("MALVOREN_SIGNAL_WHEN_FINAL")) {
        const int signal = std::atoi(seam);
        if (signal > 0)
            ::raise(signal);
    }
}

bool WorkFinal() noexcept {
    return g_spans > 0 && g_workFinal.load();
}

void MarkWorkFailed() noexcept {
    if (g_spans > 0 && StopSignal() == 0 && !g_stopAsked.load())
        g_workFailed.store(true);
}

bool WorkFailed() noexcept {
    return g_spans > 0 && g_workFailed.load();
}

void AskStop() noexcept {
    g_stopAsked.store(true);
}

void ClearStopAsked() noexcept {
    g_stopAsked.store(false);
}

bool StopAsked() noexcept {
    return g_stopAsked.load();
}

bool StopRequested() noexcept {
    if (t_outsideTheJob > 0)
        return false;
    return g_spans > 0 && !g_workFinal.load() && (StopSignal() != 0 || g_stopAsked.load());
}

void ThrowIfStopped() {
    if (StopRequested())
        throw ThreadEndException();
}

bool StoppableWorkUnderWay() noexcept {
    return g_spans > 0;
}

void WatchedLeftover::Watch(const std::filesystem::path& hidden,
                            const std::filesystem::path& restoreTo) noexcept {
    Forget();
    if (g_sweeping.load())
        return;
    for (int i = 0; i < kSlots; ++i) {
        LeftoverSlot& slot = g_leftovers[i];
        int free = kSlotFree;
        if (!slot.state.compare_exchange_strong(free, kSlotBusy))
            continue;
        const bool restore = !restoreTo.empty();
        if (!CopyPath(slot.hidden, hidden.native()) ||
            (restore && !CopyPath(slot.restoreTo, restoreTo.native()))) {
            slot.state.store(kSlotFree);
            return;
        }
        slot.state.store(restore ? kSlotRestore : kSlotRemove);
        m_slot = i;
        return;
    }
}

void WatchedLeftover::Forget() noexcept {
    if (m_slot < 0)
        return;
    LeftoverSlot& slot = g_leftovers[m_slot];
    slot.state.store(kSlotBusy);
    slot.state.store(kSlotFree);
    m_slot = -1;
}

void EndAsTheWatchdogDoes() noexcept {
    g_watchdogStruck.store(true);
    ClearWatchedLeftovers();
    const int signal = StopSignal();
    if (JobLineOwed()) {
        // Once more for a write that hangs (a file system that hangs under standard error): the
        // second strike ends the program where it waits.
        if (g_watchdogReady.load()) {
            struct itimerspec again {};
            again.it_value.tv_sec = 1;
            ::timer_settime(g_watchdog, 0, &again, nullptr);
        }
        SayJobLineSafely(signal);
    }
    ::_exit(signal != 0 ? 128 + signal : 128 + SIGTERM);
}

void ClearWatchedLeftovers() noexcept {
    const int savedErrno = errno;
    g_sweeping.store(true);
    for (LeftoverSlot& slot : g_leftovers) {
        const int state = slot.state.load();
        if (state == kSlotRemove) {
            ::unlink(slot.hidden);
        } else if (state == kSlotRestore) {
            // As KeptAside::Restore: where the name still holds the earlier file, the rename
            // between two links of it does nothing and the second link goes by itself.
            ::rename(slot.hidden, slot.restoreTo);
            ::unlink(slot.hidden);
        }
    }
    g_sweeping.store(false);
    errno = savedErrno;
}

}  // namespace platform
