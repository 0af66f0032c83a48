#pragma once

#include <functional>
#include <string>

/// SIGTERM, SIGINT and SIGHUP end a job as a failure would, rather than killing the process
/// outright: a killed process would leave its temporary files, and an earlier bitmap kept aside,
/// in the user's folder. The handler only records the signal and wakes the event loop; the
/// job ends at its next yield (`Yield` throws ThreadEndException inside a `StoppableSpan`),
/// its files are cleaned up as after any failure, and the program then ends with `StopStatus`.
namespace platform {

/// Installs the handlers (SA_RESTART: system calls under way go on; a signal that the process
/// was started ignoring, as under nohup, stays ignored) and a watcher on the event loop, made
/// with the application object (at once when it exists), that calls `onStop` with the exit
/// status (128 + the signal's number) after the first signal, on the loop's own thread. Window
/// mode quits there; batch mode, whose job runs without the loop, learns of the signal at its
/// next yield. A second call replaces `onStop`.
void InstallStopSignals(std::function<void(int status)> onStop);

/// The number of the first stop signal received, 0 when none was.
int StopSignal() noexcept;
/// The exit status of a program that a stop signal ended: 128 + its number (143 for SIGTERM,
/// 130 for SIGINT, 129 for SIGHUP), or 0 when none was received.
int StopStatus() noexcept;
/// "SIGTERM", "SIGINT", "SIGHUP", or "signal N" for another number.
std::string StopSignalName(int signal);

/// What the handler does, callable by tests: records `signal` unless one was recorded before,
/// and wakes the loop's watcher. Async-signal-safe.
void NoteStopSignal(int signal) noexcept;
/// For tests: forgets the signal received, so that later yields go on.
void ClearStopSignal() noexcept;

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

/// True inside a `StoppableSpan` once a stop signal was received: the next yield throws, and so
/// does the next file a job begins or writes to (AtomicFile), so that long picture work without
/// yields ends at its file. Any thread may ask.
bool StopRequested() noexcept;

}  // namespace platform
