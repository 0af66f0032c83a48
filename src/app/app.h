#pragma once

#include "app/program_end.h"
#include "platform/base/clock.h"

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

/// The application object: start-up, the choice between window mode and batch mode, the debug
/// log and the report of failures that no handler caught.
namespace App {

/// Debug mode: on once an item of the application's folder has "debug.txt" in its name.
inline bool Debug = false;

/// For tests: debug mode off, no run opened in the debug log, no main window opener, no window
/// closer.
void ResetState();

/// Looks at the items of the application's folder in order and turns debug mode on at the
/// first whose name contains "debug.txt", case ignored (files and folders alike). An installed
/// copy looks in the user's data folder instead, where its logs go.
void DetectDebugMode();

/// "Log_", the year, "-", the month without a leading zero, ".txt".
std::string DebugLogName(const platform::DateTime& when);

/// In debug mode, appends one line to the debug log of the current month in the application's
/// folder (the user's data folder for an installed copy): the SQL date and time, " # ", `text`. A
/// log that cannot be written is skipped: it is a diagnostic aid and never stops the tool.
void DebugLog(std::string_view text);

/// In debug mode, appends the line that opens a run in the debug log (30 hyphens) unless this
/// process wrote it already. Whatever the start logs comes after it, the window's display checks
/// before "Open Tarquell" included, so that they read as this run's and not as the end of the
/// one before.
void OpenDebugRun();

/// For the window that a batch job sent the run on to (the program started again for it, as
/// the same command): the run the job opened in the debug log goes on, with no opening line of
/// its own, and the start logs that the window follows the job in place of "Open Tarquell".
/// One command is one run in the log, whose lines say why the window came.
void ContinueDebugRunOfTheJob();

/// How the run goes on after the report of an unhandled failure.
struct ReportOutcome {
    /// The exit status to end the program with; nothing when the user chose "Continue".
    std::optional<int> exitStatus;
};

/// The report of a failure that no handler caught: three records in the job log, then the
/// message (entry 49 of the message table) with the failure's text and its stack, in a dialog
/// offering "Quit" (exit status 0) and "Continue". In a headless run the text goes to `err`
/// and the program ends with status 2.
ReportOutcome Event_UnhandledException(const std::string& message,
                                       const std::vector<std::string>& stack, std::ostream& err);
/// The same for a caught C++ exception: its text and its kind as the stack. Memory running
/// out (std::bad_alloc, platform::OutOfMemoryException) is no fault of the tool and gets the
/// jobs' memory message instead: in a message box, after which the program goes on, or
/// headless on `err`, ending the program with status 1 as a failed job does.
ReportOutcome ReportException(const std::exception& failure, std::ostream& err);

/// Shows the main window and runs the event loop until the program quits; returns the exit
/// status. main() installs it once the windows exist.
using MainWindowOpener = std::function<int()>;
void SetMainWindowOpener(MainWindowOpener opener);

/// Where a run kept off the display goes when batch mode sends it on to the main window: a
/// batch job runs on a platform without a display, which no window can use, so the choice of the
/// platform (ChoosePlatform, window_start.h) installs a hand-over that starts the program again
/// for the window. It returns only when no display can be had; the usage text then ends the
/// run, as in any headless run.
using WindowHandOver = std::function<void()>;
void SetWindowHandOver(WindowHandOver handOver);

/// Shows `text` in the program's message window as message `id`, unless the list of
/// suppressed messages holds it. Until the message window exists, the platform message box
/// shows it; the windows install the real window here.
void ShowMessageWindow(const std::string& text, std::int32_t id);
/// The same, judged by the list `suppressed` instead of the one in force (a job's, as it
/// stood when the job started).
void ShowMessageWindowUnless(const std::string& text, std::int32_t id,
                             const std::vector<std::int32_t>& suppressed);
using MessageWindowPresenter = std::function<void(const std::string& text, std::int32_t id)>;
/// Installs how the message window shows a text (empty: the platform message box again).
void SetMessageWindowPresenter(MessageWindowPresenter presenter);

/// Exit statuses of the program.
inline constexpr int kExitOk = 0;
inline constexpr int kExitNoWindow = 1;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitUnhandled = 2;
/// The main window cannot open: the display named by the environment cannot be reached.
inline constexpr int kExitNoDisplay = 2;

/// The usage text a run prints where the main window cannot open.
std::string UsageText();

/// The whole start: sets the line terminator, decides debug mode, then runs batch mode unless
/// there is no argument or one carries the desktop marker, and opens the main window when
/// batch mode does not end the run. `args` is argv (args[0] the program's path). Returns the
/// exit status: 0 after a successful batch run, 1 where the main window cannot open (headless,
/// or not built), 2 after an unhandled failure in a headless run, 128 + the signal's number
/// when a stop signal (signals.h) ended the batch job, which then says so on `err`, or came
/// while a failed job's box was shown (a job that had failed on its own says that on `err`:
/// platform::JobEndLine). Batch mode's messages go through the dialogs provider;
/// `out` receives nothing.
int Run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace App
