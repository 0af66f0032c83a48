#include "app/app.h"

#include "app/batch.h"
#include "app/command_line.h"
#include "app/ini_read_write.h"
#include "engine/picture/method_report.h"
#include "engine/xml/skin_file.h"
#include "messages/line_terminator.h"
#include "messages/messages.h"
#include "messages/run_once.h"
#include "platform/base/dispatch.h"
#include "platform/base/exceptions.h"
#include "platform/base/out_of_memory.h"
#include "platform/base/text.h"
#include "platform/files/folderitem.h"
#include "platform/job/event_yield.h"
#include "platform/job/fiber.h"
#include "platform/job/signals.h"
#include "platform/job/thread.h"
#include "platform/process/application.h"
#include "platform/threads/thread_pool.h"
#include "platform/ui/dialogs.h"

#include <QCoreApplication>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <new>
#include <ostream>
#include <vector>

namespace App {
namespace {

MainWindowOpener& Opener() {
    static MainWindowOpener opener;
    return opener;
}

WindowHandOver& HandOver() {
    static WindowHandOver handOver;
    return handOver;
}

// Whether this process wrote the debug log's opening line.
bool& DebugRunOpened() {
    static bool opened = false;
    return opened;
}

// Whether this process is the window a batch job sent the run on to, whose run in the debug log
// the job opened.
bool& ContinuesTheJobsRun() {
    static bool continues = false;
    return continues;
}

MessageWindowPresenter& Presenter() {
    static MessageWindowPresenter presenter;
    return presenter;
}

int OpenMainWindow(std::ostream& err) {
    if (platform::IsHeadless()) {
        if (HandOver())
            HandOver()();
        err << "malvoren: no display, so the main window cannot open; nothing was resized.\n"
            << UsageText();
        return kExitNoWindow;
    }
    if (!Opener()) {
        err << "malvoren: the main window is not available in this build; nothing was "
               "resized.\n"
            << UsageText();
        return kExitNoWindow;
    }
    return Opener()();
}

// The folders searched for the debug switch: the program's own, where a portable copy's
// owner may put it even when the program cannot write there, then the folder of the debug log,
// so that the switch is found wherever the log it turns on is written. An installed copy's
// folder is not the user's: there only the log's folder counts.
std::vector<platform::FolderItem> DebugSwitchFolders() {
    const platform::FolderItem own = platform::OwnFilesFolder();
    if (platform::RunsInstalled() || platform::AppFolder().Path() == own.Path())
        return {own};
    return {platform::AppFolder(), own};
}

}  // namespace

void ResetState() {
    Debug = false;
    DebugRunOpened() = false;
    ContinuesTheJobsRun() = false;
    Opener() = nullptr;
    SetWindowCloser(nullptr);
    HandOver() = nullptr;
}

void SetWindowHandOver(WindowHandOver handOver) {
    HandOver() = std::move(handOver);
}

void SetMainWindowOpener(MainWindowOpener opener) {
    Opener() = std::move(opener);
}

void ShowMessageWindow(const std::string& text, std::int32_t id) {
    ShowMessageWindowUnless(text, id, INI_Read_Write::RunOnce);
}

void ShowMessageWindowUnless(const std::string& text, std::int32_t id,
                             const std::vector<std::int32_t>& suppressed) {
    if (INI_Read_Write::IsSuppressed(suppressed, id))
        return;
    if (Presenter())
        Presenter()(text, id);
    else
        platform::MsgBox(text);
}

void SetMessageWindowPresenter(MessageWindowPresenter presenter) {
    Presenter() = std::move(presenter);
}

std::string UsageText() {
    return "Usage: malvoren -w WIDTH [-h HEIGHT] -r simple|border|browser|smart "
           "[-bfontsize SIZE] [-nostop X] INPUT.xml OUTPUT.xml\n"
           "       malvoren --help | --version\n"
           "Relative skin names are taken from the working directory.\n";
}

void DetectDebugMode() {
    for (const platform::FolderItem& folder : DebugSwitchFolders()) {
        if (!folder.Exists())
            continue;
        const long long count = folder.Count();
        for (long long i = 1; i <= count; ++i) {
            platform::Yield();
            if (platform::InStr(folder.Item(i).Name(), "debug.txt") > 0) {
                Debug = true;
                return;
            }
        }
    }
}

std::string DebugLogName(const platform::DateTime& when) {
    return "Log_" + platform::Str(static_cast<long long>(when.year)) + "-" +
           platform::Str(static_cast<long long>(when.month)) + ".txt";
}

void DebugLog(std::string_view text) {
    if (!Debug)
        return;
    const platform::DateTime now = platform::Now();
    const platform::FolderItem folder = platform::OwnFilesFolder();
    try {
        if (!folder.Exists())
            folder.CreateAsFolder();  // the user's data folder, on its first use
    } catch (const platform::RuntimeException&) {
        return;  // the log only helps to diagnose, it never stops a start
    }
    // Opened as the job log is: a link, a named pipe or a folder of its name is no log.
    std::FILE* log = platform::OpenLogForAppending(folder.Child(DebugLogName(now)).Path());
    if (!log)
        return;
    const std::string line = now.SQLDateTime() + " # " + std::string(text) + Variables::RC;
    // A failed write is dropped with the line.
    (void)std::fwrite(line.data(), 1, line.size(), log);
    std::fclose(log);
}

void OpenDebugRun() {
    if (!Debug || DebugRunOpened())
        return;
    DebugRunOpened() = true;
    DebugLog("------------------------------");
}

void ContinueDebugRunOfTheJob() {
    DebugRunOpened() = true;
    ContinuesTheJobsRun() = true;
}

ReportOutcome Event_UnhandledException(const std::string& message,
                                       const std::vector<std::string>& stack, std::ostream& err) {
    // The job log never stops the report: it falls back to the user's data folder and drops
    // what it cannot write.
    Variables::JobLog log;
    Variables::LogException(log, {"Unhandeld Exception", "--"});
    const std::string& rc = Variables::RC;
    platform::MessageDialogSpec dialog;
    dialog.message = Language::Message(49);
    dialog.explanation = message + rc + rc + "Please send this information to the developer." + rc +
                         platform::Join(stack, rc);
    dialog.actionCaption = "Quit";
    dialog.cancelCaption = "Continue";
    if (platform::IsHeadless()) {
        err << dialog.message << '\n' << dialog.explanation << '\n';
        return {kExitUnhandled};
    }
    if (platform::CurrentDialogs().ShowMessageDialog(dialog) == platform::DialogButton::Cancel)
        return {};
    return {kExitOk};
}

ReportOutcome ReportException(const std::exception& failure, std::ostream& err) {
    if (dynamic_cast<const std::bad_alloc*>(&failure) ||
        dynamic_cast<const platform::OutOfMemoryException*>(&failure)) {
        if (platform::IsHeadless()) {
            err << methodreport::kNotEnoughMemory << '\n';
            return {kExitFailed};
        }
        // Once per job: a paint that ran out during a job that already said so says nothing.
        methodreport::ShowMemoryMessage();
        return {};
    }
    const auto* runtime = dynamic_cast<const platform::RuntimeException*>(&failure);
    return Event_UnhandledException(failure.what(),
                                    {runtime ? runtime->KindName() : "std::exception"}, err);
}

namespace {

// A run that a stop signal ended: its line on `err` and its status.
int EndedByAStop(std::ostream& err, bool failedBeforeTheStop) {
    err << platform::JobEndLine(platform::StopSignal(), failedBeforeTheStop) << std::endl;
    return platform::StopStatus() != 0 ? platform::StopStatus() : kExitUnhandled;
}

}  // namespace

int Run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    (void)out;  // batch mode writes nothing to standard output
    Variables::RC = "\n";
    const bool batch = args.size() > 1 && !IsDesktopLaunch(args);
    try {
        DetectDebugMode();
        if (Debug) {
            OpenDebugRun();
            DebugLog(ContinuesTheJobsRun() ? "Open the main window for the job of the command"
                                           : "Open Tarquell");
        }
        // No argument at all is the desktop start, as the marker of the original platform.
        if (batch) {
            // A stop signal ends the batch job at its next step, as a failure would.
            const platform::StoppableSpan stoppable;
            // The main thread's stack is only as deep as `ulimit -s` makes it, and a job run
            // there under a small limit would end by SIGSEGV with no word: where it has less
            // room than the pool's threads have, the job runs on a stack of its own of that
            // size. Where it has the room, the job stays on it (a switch of stacks costs the
            // sanitizers' runtime a warning on standard error, which a batch run keeps clean).
            bool done = false;
            const auto runCommand = [&] { done = ParseCommand(args, ShowMessageWindow); };
            try {
                if (platform::Fiber::RoomOnThreadStack() >= platform::kThreadStackBytes)
                    runCommand();
                else if (!platform::RunOnStackOfItsOwn(runCommand, platform::kThreadStackBytes))
                    throw std::bad_alloc();
            } catch (const platform::ThreadEndException&) {
                // Said here, while the job's span is open: whether the job had failed on its own
                // before the signal came is forgotten as the span closes.
                return EndedByAStop(err, platform::WorkFailed());
            }
            if (done)
                return kExitOk;
            // A signal over the box of a failed job ends the run rather than opening the window;
            // a job that had failed on its own says so.
            if (platform::StopSignal() != 0) {
                if (platform::WorkFailed())
                    err << platform::JobEndLine(platform::StopSignal(), true) << std::endl;
                return platform::StopStatus();
            }
        }
    } catch (const platform::ThreadEndException&) {
        return EndedByAStop(err, false);
    } catch (const std::exception& failure) {
        const ReportOutcome outcome = ReportException(failure, err);
        if (outcome.exitStatus)
            return *outcome.exitStatus;
        // "Continue" after a failure during start-up: the main window opens, so that the
        // program never stays running with nothing on screen.
    }
    // The window that follows a command opens in a new start of the program, whose lines go on
    // in this run of the debug log: this one says why they follow.
    if (batch)
        DebugLog(
            "The command did not end the run (a failed job or a fault in its arguments): "
            "the main window follows");
    return OpenMainWindow(err);
}

}  // namespace App
