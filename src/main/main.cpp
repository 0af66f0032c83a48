#include "app/app.h"
#include "app/command_line.h"
#include "app/file_types.h"
#include "app/gui/menu_bar.h"
#include "app/resources.h"
#include "platform/application.h"
#include "platform/dispatch.h"
#include "platform/parallel.h"
#include "platform/signals.h"
#include "platform/std_streams.h"
#include "platform/widgets/menubar_view.h"
#include "platform/widgets/qt_dialogs.h"
#include "platform/widgets/window.h"
#include "windows/info/message_window.h"
#include "windows/main/main_window.h"
#include "windows/main/refusal_sink.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

namespace {

bool StartsWith(const std::string& text, const char* head) {
    return text.rfind(head, 0) == 0;
}

// Chooses Qt's platform before the application object is made: Qt's display plugins abort
// the process on a display they cannot reach. A batch job needs no display, so it runs
// headless whatever DISPLAY and WAYLAND_DISPLAY say (over SSH, from cron, under a stale
// setting); so does a run for which they name none. The main window on a named display that
// cannot be reached ends the run here, with one line that names it: the exit status then.
std::optional<int> ChooseQtPlatform(bool batch) {
    const char* chosen = std::getenv("QT_QPA_PLATFORM");
    const std::string qpa = chosen ? chosen : "";
    // A platform that needs no display (offscreen, minimal) is taken as it is.
    if (!qpa.empty() && !StartsWith(qpa, "xcb") && !StartsWith(qpa, "wayland"))
        return std::nullopt;
    const platform::DisplayProbe display = platform::ProbeDisplays();
    const bool reachable = StartsWith(qpa, "xcb")       ? display.x11Reachable
                           : StartsWith(qpa, "wayland") ? display.waylandReachable
                                                        : display.Reachable();
    if (reachable) {
        // Qt would try X first; a Wayland session without an X server has only Wayland.
        if (qpa.empty() && !display.x11Reachable)
            ::setenv("QT_QPA_PLATFORM", "wayland", 1);
        return std::nullopt;
    }
    if (batch || !display.Named()) {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        return std::nullopt;
    }
    std::cerr << "malvoren: the display " << display.Tried()
              << " cannot be reached, so the main window cannot open.\n";
    return App::kExitNoDisplay;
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

    const std::optional<int> noDisplay =
        ChooseQtPlatform(args.size() > 1 && !App::IsDesktopLaunch(args));
    // A stop signal that cut the display's handshake short ends the run with its own status.
    if (platform::StopSignal() != 0)
        return platform::StopStatus();
    if (noDisplay)
        return *noDisplay;

    // A run with arguments is batch mode, run by scripts: its standard error carries the
    // tool's messages only, not Qt's notes on the environment (XDG_RUNTIME_DIR unset under
    // sudo or cron, missing fonts). Dropping them beats setting XDG_RUNTIME_DIR ourselves,
    // which would make a folder the user did not ask for and hide nothing else.
    if (args.size() > 1)
        platform::QuietQtMessages();

    // Before any picture work: Qt's image routines must never wait for a thread of its pool
    // that cannot be started.
    platform::PrepareQtPool();

    FileTypes1::Initialize();
    // The application object is never destroyed: its teardown does nothing a finished run
    // needs, and under the offscreen platform it even loads the font configuration only to
    // free it again, about 90 ms after a batch job's files are already in place. It stays
    // reachable through this pointer, so leak checkers do not report it.
    static QApplication* const app = new QApplication(argc, argv);
    (void)app;
    // Every window, ours and the toolkit's dialogs, carries the tool's icon.
    resources::InstallWindowIcon();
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
        MainWindow::Instance();
        return QApplication::exec();
    });
    const int status = App::Run(args, std::cout, std::cerr);
    if (platform::QtPoolHoldsDeadThreads()) {
        // Qt's pool, destroyed on the way out, would wait for ever for a thread of it that
        // never started: the run ends here, its output flushed.
        std::cout.flush();
        std::cerr.flush();
        std::fflush(nullptr);
        std::_Exit(status);
    }
    return status;
}
