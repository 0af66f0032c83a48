#include "app/app.h"
#include "app/command_line.h"
#include "app/file_types.h"
#include "app/gui/menu_bar.h"
#include "app/resources.h"
#include "app/window_start.h"
#include "messages/line_terminator.h"
#include "platform/base/child_environment.h"
#include "platform/base/dispatch.h"
#include "platform/base/memory_limits.h"
#include "platform/job/qt_pool.h"
#include "platform/job/signals.h"
#include "platform/process/application.h"
#include "platform/process/display_probe.h"
#include "platform/process/platform_start_guard.h"
#include "platform/process/qt_platform_plugins.h"
#include "platform/process/std_streams.h"
#include "platform/process/window_platform.h"
#include "platform/widgets/menubar_view.h"
#include "platform/widgets/qt_dialogs.h"
#include "platform/widgets/quit_request.h"
#include "platform/widgets/window.h"
#include "windows/info/message_window.h"
#include "windows/main/main_window.h"
#include "windows/main/refusal_sink.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

namespace {

bool StartsWith(const std::string& text, const char* head) {
    return text.rfind(head, 0) == 0;
}

std::string Env(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// Set for the program started again by itself: it opens the main window that batch mode sent
// the run on to, without a second job.
constexpr const char* kWindowAfterBatch = "MALVOREN_WINDOW_AFTER_BATCH";

// A platform the user asked for that needs no display (offscreen, minimal) is never replaced.
bool NeedsNoDisplay(const std::string& qpa) {
    return StartsWith(qpa, "offscreen") || StartsWith(qpa, "minimal");
}

// The line that a failure of Qt's platform on the display that passed its check gives, instead
// of Qt's abort; empty when no display was checked.
std::string g_platformFailure;
// The check's connection to the X display chosen, kept until Qt's own is made: a server that
// resets when its last client leaves would otherwise turn Qt away.
std::shared_ptr<const platform::HeldDisplayConnection> g_checkedDisplay;

// Chooses Qt's platform for the main window before the application object is made: Qt's
// display plugins abort the process on a display that refuses it and wait for ever on one that
// never answers. The display is tried with the real handshake first; one that cannot serve
// ends the run here, with one line that names it.
std::optional<int> ChooseWindowPlatform(bool afterBatch) {
    // The refusal's line names the verdict a user can act on; the debug log says, for each
    // try, which step of the handshake decided it and what it met, for the rare refusal of a
    // display that serves other programs. Its lines end as they will once the run starts.
    Variables::RC = "\n";
    try {
        App::DetectDebugMode();
    } catch (...) {
        // a stop signal during the look for the switch: the checks below end the run
    }
    int tries = 0;
    // Only a platform whose plugin Qt can load is given to Qt: a Wayland desktop whose Qt lacks
    // its Wayland plugin still has the window on X.
    const std::vector<std::string> folders = platform::QtPlatformPluginFolders();
    const std::set<std::string> plugins = platform::QtPlatformPluginKeys(folders);
    platform::WindowPlatform chosen = platform::ChooseWindowPlatform(
        platform::CurrentDisplayEnvironment(),
        [&tries](platform::DisplayKind kind, const std::string& name) {
            const platform::DisplayCheck check = platform::CheckDisplay(kind, name);
            App::DebugLog("Display check " + std::to_string(++tries) + ": " + check.LogLine());
            return check;
        },
        [&plugins](const std::string& plugin) {
            if (plugins.count(plugin))
                return true;
            App::DebugLog("Display check: Qt has no platform plugin \"" + plugin + "\"");
            return false;
        });
    if (chosen.stopped)
        return platform::StopStatus();
    // A plugin passed over is missing where Qt was told to look: the folders that are there
    // (the program's own "platforms" seldom is), or all of them when none is.
    for (const std::string& folder : folders) {
        std::error_code ec;
        if (std::filesystem::is_directory(folder, ec))
            chosen.pluginFolders.push_back(folder);
    }
    if (chosen.pluginFolders.empty())
        chosen.pluginFolders = folders;
    chosen.installedPluginFolder = platform::QtInstalledPlatformPluginFolder();
    if (chosen.qpa.empty()) {
        std::cerr << chosen.Refusal() << std::endl;
        if (!afterBatch)
            return App::kExitNoDisplay;
        // After a failed job the status stays the job's, as in a run without a display.
        std::cerr << App::UsageText();
        return App::kExitFailed;
    }
    ::setenv("QT_QPA_PLATFORM", chosen.qpa.c_str(), 1);
    if (!chosen.checks.empty()) {
        g_checkedDisplay = chosen.checks.back().held;
        platform::DisplayCheck failed = chosen.checks.back();
        failed.verdict = platform::DisplayVerdict::Unusable;
        platform::WindowPlatform refused;
        refused.checks = {failed};
        g_platformFailure = refused.Refusal();
    } else if (!NeedsNoDisplay(chosen.qpa)) {
        // A platform the user named, whose plugin Qt found and may still fail to start.
        g_platformFailure =
            "malvoren: the main window cannot open: Qt could not start its "
            "platform plugin \"" +
            chosen.qpa + "\" (QT_QPA_PLATFORM).";
    }
    return std::nullopt;
}

// Batch mode sent the run on to the main window, but its job ran on the offscreen platform,
// which a running application cannot leave: the program starts again as itself, with the
// same command line and the user's own platform setting, for the window alone. Starting
// again was chosen over deciding up front, because only the job's end tells whether the
// window is wanted, and a job must never wait on a display. Returns only when no display is
// named or the program could not be started again; the usage text then ends the run.
void StartAgainForTheWindow(const std::vector<std::string>& args, const std::string& userQpa) {
    if (NeedsNoDisplay(userQpa) || Env("MALVOREN_HEADLESS") == "1")
        return;
    if (userQpa.empty() && Env("DISPLAY").empty() && Env("WAYLAND_DISPLAY").empty())
        return;
    if (userQpa.empty())
        ::unsetenv("QT_QPA_PLATFORM");
    else
        ::setenv("QT_QPA_PLATFORM", userQpa.c_str(), 1);
    ::setenv(kWindowAfterBatch, "1", 1);
    // The job's values go with it: the window comes up with them.
    App::PutWindowStartInEnvironment();
    std::vector<std::string> copies = args;
    std::vector<char*> argv;
    for (std::string& arg : copies)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);
    // The window's run reads the memory limit again for itself.
    platform::RestoreAddressLimitForChild();
    ::execv("/proc/self/exe", argv.data());
    ::unsetenv(kWindowAfterBatch);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
}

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

// What the command line and the environment make of this run.
struct RunKind {
    bool batch = false;       ///< a batch job
    bool afterBatch = false;  ///< the window that a batch job sent the run on to
};

RunKind TakeRunKind(const std::vector<std::string>& args) {
    RunKind run;
    run.afterBatch = Env(kWindowAfterBatch) == "1";
    ::unsetenv(kWindowAfterBatch);  // not for the programs the window starts
    if (std::optional<App::WindowStart> start = App::TakeWindowStartFromEnvironment();
        run.afterBatch)
        App::SetWindowStart(std::move(start));
    run.batch = args.size() > 1 && !App::IsDesktopLaunch(args) && !run.afterBatch;
    return run;
}

// The platform is chosen once, from the command line, before Qt starts. A batch job never
// connects to a display, whatever DISPLAY and WAYLAND_DISPLAY say: it runs offscreen, and the
// window it may send the run on to opens in a process of its own. The status to end with when
// the run ends here.
std::optional<int> ChoosePlatform(const RunKind& run, const std::vector<std::string>& args) {
    // What the programs the tool opens get, before the tool sets QT_QPA_PLATFORM for itself.
    platform::KeepUserEnvironment();
    const std::string userQpa = Env("QT_QPA_PLATFORM");
    if (run.batch) {
        if (!NeedsNoDisplay(userQpa))
            ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        App::SetWindowHandOver([args, userQpa] { StartAgainForTheWindow(args, userQpa); });
    } else if (const std::optional<int> status = ChooseWindowPlatform(run.afterBatch)) {
        return status;
    }
    // A stop signal that cut the display's handshake short ends the run with its own status.
    if (platform::StopSignal() != 0)
        return platform::StopStatus();
    return std::nullopt;
}

// A run with arguments is batch mode, run by scripts, and a headless run shows no window
// (without a display it prints its usage): their standard error carries the tool's messages
// only, not Qt's notes on the environment (XDG_RUNTIME_DIR unset under sudo or cron, missing
// fonts). Dropping them beats setting XDG_RUNTIME_DIR ourselves, which would make a folder the
// user did not ask for and hide nothing else.
void QuietQtForScripts(const std::vector<std::string>& args) {
    if (args.size() > 1 || NeedsNoDisplay(Env("QT_QPA_PLATFORM")) ||
        Env("MALVOREN_HEADLESS") == "1")
        platform::QuietQtMessages();
}

// Before any picture work: Qt's image routines must never wait for a thread of its pool that
// cannot be started. A window whose platform's services cannot have their threads ends here.
void SetUpThreads(const RunKind& run) {
    const std::string shortage = platform::SetUpRunThreads(!run.batch);
    if (shortage.empty())
        return;
    std::cerr << "malvoren: the main window cannot open: " << shortage << "." << std::endl;
    // Nothing is written yet; Qt's pool, destroyed on a return, could wait for a thread of it
    // that never started.
    std::fflush(nullptr);
    std::_Exit(App::kExitNoDisplay);
}

// The application object is never destroyed: its teardown does nothing a finished run needs,
// and under the offscreen platform it even loads the font configuration only to free it again,
// about 90 ms after a batch job's files are already in place. It stays reachable through a
// pointer, so leak checkers do not report it.
void MakeApplication(int& argc, char** argv, const RunKind& run) {
    FileTypes1::Initialize();
    std::optional<platform::PlatformStartGuard> platformGuard;
    if (!g_platformFailure.empty())
        platformGuard.emplace(g_platformFailure, App::kExitNoDisplay);
    static QApplication* const app = new QApplication(argc, argv);
    (void)app;
    platformGuard.reset();
    g_checkedDisplay.reset();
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
    App::SetJobQuitNotice([] {
        if (platform::Window* main = platform::Window::Main())
            main->HideWhileTheJobEnds();
    });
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
        // After a batch job that went on to the window: its values.
        if (const std::optional<App::WindowStart> start = App::TakeWindowStart())
            window.TakeBatchJob(*start);
        return QApplication::exec();
    });
}

// The run itself: the window after a failed job opens as a start with no argument does.
int Run(const RunKind& run, const std::vector<std::string>& args) {
    return App::Run(run.afterBatch && !args.empty() ? std::vector<std::string>{args.front()} : args,
                    std::cout, std::cerr);
}

// Ends the run with `status`. Qt's pool, destroyed on the way out, would wait for ever for a
// thread of it that never started: such a run ends here, its output flushed.
int EndRun(int status) {
    if (platform::QtPoolHoldsDeadThreads()) {
        std::cout.flush();
        std::cerr.flush();
        std::fflush(nullptr);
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
    const RunKind run = TakeRunKind(args);
    if (const std::optional<int> status = ChoosePlatform(run, args))
        return *status;
    QuietQtForScripts(args);
    SetUpThreads(run);
    MakeApplication(argc, argv, run);
    InstallWindowMode();
    return EndRun(Run(run, args));
}
