// The program's start, one step after another, each handing the next what it needs: the run's
// kind and Qt's platform come from the window's start (app/window_start.h) as values, before Qt
// starts; then the application object, the window mode's hooks, and the run.
#include "app/app.h"
#include "app/command_line.h"
#include "app/file_types.h"
#include "app/gui/menu_bar.h"
#include "app/resources.h"
#include "app/window_start.h"
#include "engine/picture/method_report.h"
#include "platform/base/dispatch.h"
#include "platform/base/out_of_memory.h"
#include "platform/job/qt_pool.h"
#include "platform/job/signals.h"
#include "platform/process/application.h"
#include "platform/process/platform_start_guard.h"
#include "platform/process/std_streams.h"
#include "platform/ui/dialogs.h"
#include "platform/widgets/menubar_view.h"
#include "platform/widgets/qt_dialogs.h"
#include "platform/widgets/quit_request.h"
#include "platform/widgets/window.h"
#include "platform/widgets/window_mode.h"
#include "windows/info/message_window.h"
#include "windows/main/main_window.h"
#include "windows/main/refusal_sink.h"

#include <QApplication>

#include <cstdlib>
#include <iostream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

// --help and --version, asked of a tool in a terminal and answered without a window or a
// display: the status to end with, or none for every other run.
std::optional<int> AnswerInfoRequest(const std::vector<std::string>& args) {
    switch (App::AskedForInfo(args)) {
        case App::InfoRequest::Help:
            std::cout << App::UsageText();
            return App::kExitOk;
        case App::InfoRequest::Version:
            std::cout << App::VersionText();
            return App::kExitOk;
        case App::InfoRequest::None:
            break;
    }
    return std::nullopt;
}

// A run with arguments is batch mode, run by scripts (and the window a failed job goes on to,
// started from the same command line), and a headless run shows no window (without a display
// it prints its usage): their standard error carries the tool's messages only, not Qt's notes
// on the environment (XDG_RUNTIME_DIR unset under sudo or cron, missing fonts). Dropping them
// beats setting XDG_RUNTIME_DIR ourselves, which would make a folder the user did not ask for
// and hide nothing else. A command line is known before anything of Qt's runs (the window's
// look at Qt's plugins included), so its filter comes first; whether the run is headless is
// known only once the platform is chosen.
void QuietQtForScripts(const std::vector<std::string>& args) {
    if (args.size() > 1)
        platform::QuietQtMessages();
}

void QuietQtWhenHeadless() {
    if (platform::PlatformIsHeadless())
        platform::QuietQtMessages();
}

// What ends the run for want of memory where nothing reports it (an allocation that fails in
// Qt's start or on a thread of a library, a library that gives up): one line, no core. A batch
// job says the tool's memory message with its status; the window's start, like a display that
// cannot serve, status 2.
void ReportMemoryShortage(const App::RunKind& run) {
    if (run.batch) {
        platform::EndForMemoryWith(methodreport::kNotEnoughMemory, App::kExitFailed);
        return;
    }
    platform::EndForMemoryWith(
        "malvoren: the main window cannot open: not enough memory (a limit on its memory: "
        "ulimit -v, or its control group's).",
        App::kExitNoDisplay);
}

// Before any picture work: Qt's image routines must never wait for a thread of its pool that
// cannot be started. A window whose platform's services cannot have their threads ends here.
void SetUpThreads(const App::RunKind& run) {
    const std::string shortage = platform::SetUpRunThreads(!run.batch);
    if (shortage.empty())
        return;
    std::cerr << "malvoren: the main window cannot open: " << shortage << "." << std::endl;
    // Nothing is written yet; Qt's pool, destroyed on a return, could wait for a thread of it
    // that never started.
    platform::FlushStandardStreams();
    std::_Exit(App::kExitNoDisplay);
}

// The application object is never destroyed: its teardown does nothing a finished run needs,
// and under the offscreen platform it even loads the font configuration only to free it again,
// about 90 ms after a batch job's files are already in place. It stays reachable through a
// pointer, so leak checkers do not report it. The display checked for the window is held until
// Qt has its own connection, and no longer.
void MakeApplication(int& argc, char** argv, const App::RunKind& run, App::PlatformChoice chosen) {
    FileTypes1::Initialize();
    std::optional<platform::PlatformStartGuard> platformGuard;
    if (!chosen.failureLine.empty())
        platformGuard.emplace(chosen.failureLine, App::kExitNoDisplay);
    static QApplication* const app = new QApplication(argc, argv);
    (void)app;
    platformGuard.reset();
    chosen.heldDisplay.reset();
    // Every window, ours and the toolkit's dialogs, carries the tool's icon. A batch job shows
    // no window in this process (the window it may send the run on to starts the program
    // again), so it spares the two pictures and the image plugins Qt loads to read them.
    if (!run.batch)
        resources::InstallWindowIcon();
}

// What the windows, the menu bar and the job's notices are wired to.
void InstallWindowMode() {
    MenuBar1::Instance();
    platform::SetUpWindowMode();
    // Quitting, from the menu or the main window's close box, asks every window of ours.
    App::SetWindowCloser([] { return platform::CloseAllWindows(platform::Window::Main()); });
    platform::SetQuitHandler([] { App::Quit(App::kExitOk); });
    // Notices that the user may switch off go to the message window from now on.
    InstallMessageWindow();
    // A refused "Smart" job points at the output height in the main window.
    InstallSmartRefusalSink();
    // A failure that leaves an event handler: the report decides whether the program ends.
    platform::SetExceptionReport([](const std::exception& failure) {
        const App::ReportOutcome outcome = App::ReportException(failure, std::cerr);
        if (outcome.exitStatus)
            QCoreApplication::exit(*outcome.exitStatus);
    });
    // Window mode: the main window is built and shown on first use, then the loop runs until
    // the program quits.
    App::SetMainWindowOpener([] {
        MainWindow& window = MainWindow::Instance();
        platform::EndForMemoryWith(
            "malvoren: not enough memory; the program ends (a limit on its memory: ulimit -v, "
            "or its control group's).",
            App::kExitNoDisplay);
        // After a batch job that went on to the window: its values.
        if (const std::optional<App::WindowStart> start = App::TakeWindowStart())
            window.TakeBatchJob(*start);
        return QApplication::exec();
    });
}

// The run itself: the window after a failed job opens as a start with no argument does.
int Run(const App::RunKind& run, const std::vector<std::string>& args) {
    return App::Run(run.afterBatch && !args.empty() ? std::vector<std::string>{args.front()} : args,
                    std::cout, std::cerr);
}

// Ends the run with `status`. Qt's pool, destroyed on the way out, would wait for ever for a
// thread of it that never started: such a run ends here, its output flushed.
int EndRun(int status) {
    if (platform::QtPoolHoldsDeadThreads()) {
        platform::FlushStandardStreams();
        std::_Exit(status);
    }
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    // First of all, so that no moment of a job is left to the signals' default: a signal ends a
    // job as a failure would and quits as a close does, with status 128 + N.
    platform::InstallStopSignals([](int status) { App::Quit(status); });
    // Neither a reader of standard error that went away nor a full device ends a job.
    platform::GuardStandardStreams();
    // The command line as typed: Qt removes the options it knows ("-style", "-platform", ...)
    // from argv when the application object is built.
    const std::vector<std::string> args(argv, argv + argc);
    if (const std::optional<int> status = AnswerInfoRequest(args))
        return *status;
    QuietQtForScripts(args);
    const App::RunKind run = App::TakeRunKind(args);
    ReportMemoryShortage(run);
    App::PlatformChoice chosen = App::ChoosePlatform(run, args);
    if (chosen.endStatus)
        return *chosen.endStatus;
    QuietQtWhenHeadless();
    SetUpThreads(run);
    MakeApplication(argc, argv, run, std::move(chosen));
    InstallWindowMode();
    return EndRun(Run(run, args));
}
