#pragma once

#include "platform/process/display_probe.h"
#include "platform/process/display_wait.h"

#include <sys/types.h>

#include <chrono>
#include <string>

/// The display check's own process, for the check alone: forked before Qt, it makes the
/// handshake, sends one report (its verdict, the detail, and the connection to a display that
/// serves) and ends; the program waits for that report at its bound.
namespace platform {

/// What a handshake found, and at which step, for the debug log.
struct Finding {
    DisplayVerdict verdict = DisplayVerdict::Usable;
    std::string detail;
    int connection = -1;  ///< X: the socket of the check's connection, left open when usable
};

/// Makes the process just forked from `parent` a check's child that ends with the program,
/// and by itself at `ceiling`, and holds nothing of the program's but `report`, where it
/// reports: its standard input and output are /dev/null, its standard error a file of its own
/// (ChildErrorText).
void BecomeCheckChild(pid_t parent, int report, std::chrono::milliseconds ceiling);

/// Tells the program, before the handshake waits on it, which process serves the display (a
/// local socket's listener), so that the time it waits for a processor is not counted against
/// it. Nothing is sent for 0 (unknown: a display over TCP, one in another namespace).
void ReportServer(pid_t server);

/// Sends `found` as the child's report and ends the child.
[[noreturn]] void Report(const Finding& found);

/// What the libraries wrote to the child's standard error so far, on one line.
std::string ChildErrorText();

/// What came of waiting for the child's report.
enum class Await { Reported, TimedOut, Ended, Stopped };

/// Waits on `fd` for the child's report (its verdict's byte, then its detail, and the
/// connection it passes) until `clock` says the check has had its time, or until a stop signal
/// comes. The server the child names meanwhile is given to the clock.
Await AwaitReport(int fd, DisplayWaitClock& clock, std::string& report, int& connection);

/// How a child that ended without its report ended (its wait status), for the debug log.
std::string HowItEnded(int status);

}  // namespace platform
