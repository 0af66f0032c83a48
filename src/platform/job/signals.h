#pragma once

#include <filesystem>
#include <functional>
#include <string>

/// SIGTERM, SIGINT and SIGHUP end a job as a failure would, rather than killing the process
/// outright: a killed process would leave its temporary files, and an earlier bitmap kept aside,
/// in the user's folder. The handler only records the signal, wakes the event loop and arms the
/// watchdog; the job ends at its next yield (`Yield` throws ThreadEndException inside a
/// `StoppableSpan`), its files are cleaned up as after any failure, and the program then ends
/// with `StopStatus`.
///
/// What the handlers may do: they run on whichever thread the system picks, between any two
/// instructions of it, even inside malloc or a lock held by that thread. So they only touch
/// lock-free atomics and make async-signal-safe calls (write(2) to the wake pipe,
/// timer_settime(2); the watchdog unlink(2), rename(2), poll(2) and write(2) of a fixed line
/// to standard error, and _exit(2)), and they read only the watched leftovers' fixed slots and
/// fixed texts, never anything the heap holds.
///
/// The handlers are installed without SA_RESTART: a system call that waits (the display's
/// handshake, an open() of a FIFO, a write to a full pipe) ends with EINTR at the signal, so
/// that the orderly way out can go on. Where it cannot (a call that does not give way, a
/// file system that hangs), the watchdog ends the program `kWatchdogSeconds` after the first
/// signal: it removes the hidden files of the writers still under way, puts every earlier file
/// kept aside back, says the job's line as the orderly way would have, and exits at once with
/// 128 + N.
namespace platform {

/// How long the orderly way out may take after the first stop signal.
inline constexpr int kWatchdogSeconds = 5;

/// Installs the handlers (a signal that the process was started ignoring, as under nohup,
/// stays ignored) and a watcher on the event loop, made with the application object (at once
/// when it exists), that calls `onStop` with the exit status (128 + the signal's number) after
/// the first signal, on the loop's own thread. Window mode quits there; batch mode, whose job
/// runs without the loop, learns of the signal at its next yield. A second call replaces
/// `onStop`.
void InstallStopSignals(std::function<void(int status)> onStop);

/// The number of the first stop signal received, 0 when none was.
int StopSignal() noexcept;
/// The exit status of a program that a stop signal ended: 128 + its number (143 for SIGTERM,
/// 130 for SIGINT, 129 for SIGHUP), or 0 when none was received.
int StopStatus() noexcept;
/// "SIGTERM", "SIGINT", "SIGHUP", or "signal N" for another number.
std::string StopSignalName(int signal);

/// What the handler does, callable by tests, but for arming the watchdog: records `signal`
/// unless one was recorded before, and wakes the loop's watcher. Async-signal-safe.
void NoteStopSignal(int signal) noexcept;
/// For tests: forgets the signal received, so that later yields go on, and disarms the
/// watchdog that a real signal armed.
void ClearStopSignal() noexcept;
/// The stop signal that had come when the last job ended before its work was final, or 0 (a
/// close, no cut, or the signal cleared since): the job may see the signal and end before the
/// loop hears of it. `hadFailed`: the job had failed on its own before the signal came
/// (MarkWorkFailed), so the signal did not stop it.
int LastJobCutBySignal() noexcept;
bool LastJobHadFailed() noexcept;
void NoteJobCutBySignal(int signal, bool hadFailed = false) noexcept;
/// What a job that `signal` (a stop signal) met before its work was final says on standard
/// error, without the line end: "The job was stopped by SIGTERM." for a job the signal stopped;
/// for one that had failed on its own before it came, "The job had already failed when SIGTERM
/// ended the program (status 143)." (128 + the signal's number).
std::string JobEndLine(int signal, bool hadFailed);

/// Marks the span in which a stop signal ends the work at its next yield: the job. Outside it
/// (painting, writing the settings at the quit that follows the signal) yields go on, so that
/// what the program does on its way out is not cut short. Spans nest.
class StoppableSpan {
public:
    StoppableSpan() noexcept;
    ~StoppableSpan();
    StoppableSpan(const StoppableSpan&) = delete;
    StoppableSpan& operator=(const StoppableSpan&) = delete;
};

/// Work of this thread that is no part of the job, such as the settings written as the window
/// closes while its job is still being stopped: within this scope, on this thread, no stop ends
/// it, though a job's span is open on another thread or further down this thread's stack.
class OutsideTheJob {
public:
    OutsideTheJob() noexcept;
    ~OutsideTheJob();
    OutsideTheJob(const OutsideTheJob&) = delete;
    OutsideTheJob& operator=(const OutsideTheJob&) = delete;
};
/// True within an `OutsideTheJob` of this thread: no stop ends what it does, at a yield either.
bool OutsideTheJobHere() noexcept;
/// The job's own stack, switched to on this thread from within an `OutsideTheJob` (a box's loop
/// resumes the job): the job's stops reach it there, until it switches back.
class BackInTheJob {
public:
    BackInTheJob() noexcept;
    ~BackInTheJob();
    BackInTheJob(const BackInTheJob&) = delete;
    BackInTheJob& operator=(const BackInTheJob&) = delete;

private:
    int m_outside;
};

/// Asks the work of the open spans to end at its next step exactly as a stop signal does, but
/// without ending the program: the close of the window whose job runs, a quit during a job.
/// Lasts until `ClearStopAsked` (the job runner clears it at a job's start and end).
void AskStop() noexcept;
void ClearStopAsked() noexcept;
bool StopAsked() noexcept;

/// The one stop condition of a job, whatever asked for it: true inside a `StoppableSpan` once a
/// stop signal was received or a stop was asked for (`AskStop`), until the work is final
/// (`MarkWorkFinal`). The next yield throws, and so
/// do the next band of the long pixel loops and of the PNG encoder, a scaling about to start,
/// and the next file a job begins, writes to or commits (AtomicFile, PairCommit), so that long
/// picture work without yields ends within a band. Any thread may ask; false within an
/// `OutsideTheJob` of the asking thread.
bool StopRequested() noexcept;
/// The work of the open spans has made its result final (a job's new pair is in place): from
/// here to the close of the outermost span no stop, asked for or signalled, before or after,
/// ends it, so that what follows cannot turn a done job into a stopped one. A stop signal is
/// then acted on once the work has ended (batch mode's job ends with success; the window
/// quits after its job). With `MALVOREN_SIGNAL_WHEN_FINAL=N` set, raises signal N right here:
/// the seam through which tests of the real program send a signal at that moment.
void MarkWorkFinal() noexcept;
/// True from `MarkWorkFinal` until the outermost span closes.
bool WorkFinal() noexcept;
/// The work of the open spans has failed on its own, and what follows is its report (the
/// failure's box) and its end: a stop signal that comes from here on did not stop it, and what
/// is said at the end is that the job had failed (JobEndLine). Marks nothing once a stop was
/// signalled or asked for: a failure then may be the stop's own doing (a wait it cut short),
/// and the stop is what is said. Unlike MarkWorkFinal it holds off no stop: what the failed job
/// still does ends at its next yield as before.
void MarkWorkFailed() noexcept;
/// True from a `MarkWorkFailed` that counted until the outermost span closes.
bool WorkFailed() noexcept;
/// Throws ThreadEndException when StopRequested(): what a step calls between two stretches of
/// work that yield nowhere. Any thread may call it; on a worker, what runs the work passes the
/// exception on to the job.
void ThrowIfStopped();
/// True while a `StoppableSpan` is open: work that a stop signal ends on its own way is under
/// way, and a quit waits for it.
bool StoppableWorkUnderWay() noexcept;

/// A hidden file that the watchdog must not leave behind, known to it while this object
/// watches it: removed, or renamed back over the name it was kept aside from. Paths that do
/// not fit the watchdog's slots (longer than PATH_MAX, or more files at once than it has
/// slots for) go unwatched; the next writer of the same output sweeps them. A kept file is let
/// go just after the output skin has followed the new bitmap into place: a watchdog that
/// strikes between the two (a rename's time) puts the earlier bitmap back beside the new skin.
class WatchedLeftover {
public:
    WatchedLeftover() noexcept = default;
    ~WatchedLeftover() { Forget(); }
    WatchedLeftover(const WatchedLeftover&) = delete;
    WatchedLeftover& operator=(const WatchedLeftover&) = delete;

    /// Watches `hidden`, to be removed; with a `restoreTo`, to be renamed over it instead.
    /// Replaces what this object watched before.
    void Watch(const std::filesystem::path& hidden,
               const std::filesystem::path& restoreTo = {}) noexcept;
    /// The file was renamed into place, removed or restored: nothing is left to do for it.
    void Forget() noexcept;

private:
    int m_slot = -1;
};

/// What the watchdog does before it ends the program, callable by tests: removes every watched
/// file and renames every watched kept-aside file back over its name. Async-signal-safe.
void ClearWatchedLeftovers() noexcept;

/// What the watchdog does when it strikes, callable by tests in a child process: clears the
/// watched leftovers, says on standard error the job's line as JobEndLine words it ("The job was
/// stopped by SIGTERM.", or that it had failed already) where a job was cut short and the
/// orderly way has not said so yet (a job under way whose work is not final, or one that ended
/// cut short before the quit said it), and exits with 128 + N. The line is written only if standard
/// error takes it within a moment, and a write that hangs all the same is ended by a second strike
/// a second later. Async-signal-safe.
[[noreturn]] void EndAsTheWatchdogDoes() noexcept;

}  // namespace platform
