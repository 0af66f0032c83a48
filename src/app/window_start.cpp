#include "app/window_start.h"

#include "app/app.h"
#include "app/command_line.h"
#include "messages/line_terminator.h"
#include "platform/base/child_environment.h"
#include "platform/base/memory_limits.h"
#include "platform/desktop/desktop.h"
#include "platform/desktop/window_answers.h"
#include "platform/job/fiber.h"
#include "platform/job/signals.h"
#include "platform/process/display_probe.h"
#include "platform/process/qt_platform_plugins.h"
#include "platform/process/std_streams.h"
#include "platform/process/window_platform.h"

#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <set>
#include <string>
#include <system_error>
#include <utility>

namespace App {
namespace {

// Set for the program started again by itself: it opens the main window that batch mode sent
// the run on to, without a second job.
constexpr const char* kWindowAfterBatch = "MALVOREN_WINDOW_AFTER_BATCH";

constexpr const char* kInput = "MALVOREN_JOB_INPUT";
constexpr const char* kOutput = "MALVOREN_JOB_OUTPUT";
constexpr const char* kWidth = "MALVOREN_JOB_WIDTH";
constexpr const char* kHeight = "MALVOREN_JOB_HEIGHT";
constexpr const char* kMethod = "MALVOREN_JOB_METHOD";
constexpr const char* kProposedHeight = "MALVOREN_JOB_PROPOSED_HEIGHT";
constexpr const char* kAll[] = {kInput, kOutput, kWidth, kHeight, kMethod, kProposedHeight};

std::optional<WindowStart>& Pending() {
    static std::optional<WindowStart> start;
    return start;
}

// Decimal digits with an optional leading minus, nothing else, within 32 bits: what the writer
// writes, so anything else is no value of ours.
std::optional<std::int32_t> ParseSize(const std::string& text) {
    const std::size_t digits = text.rfind('-', 0) == 0 ? 1 : 0;
    if (text.size() == digits || text.size() > digits + 10)
        return std::nullopt;
    long long value = 0;
    for (std::size_t i = digits; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9')
            return std::nullopt;
        value = value * 10 + (text[i] - '0');
    }
    if (digits)
        value = -value;
    if (value < INT32_MIN || value > INT32_MAX)
        return std::nullopt;
    return static_cast<std::int32_t>(value);
}

bool KnownMethod(const std::string& method) {
    for (const char* known : {"simple", "border", "browser", "smart"}) {
        if (method == known)
            return true;
    }
    return false;
}

std::optional<std::string> Take(const char* name) {
    const char* value = std::getenv(name);
    std::optional<std::string> taken = value ? std::optional<std::string>(value) : std::nullopt;
    ::unsetenv(name);
    return taken;
}

std::string Env(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// The desktop fact's word on Qt's platform `qpa`: nothing reaches a screen (offscreen, minimal).
// Such a platform the user asked for is never replaced.
bool NeedsNoDisplay(const std::string& qpa) {
    return platform::ReachesNoScreen(platform::DesktopOf(qpa, false));
}

// The window's platform: the first display named that passes the real handshake.
PlatformChoice ChooseWindowPlatform(bool afterBatch) {
    // The refusal's line names the verdict a user can act on; the debug log says, for each
    // try, which step of the handshake decided it and what it met, for the rare refusal of a
    // display that serves other programs. Its lines end as they will once the run starts.
    Variables::RC = "\n";
    try {
        DetectDebugMode();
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
            OpenDebugRun();
            DebugLog("Display check " + std::to_string(++tries) + ": " + check.LogLine());
            return check;
        },
        [&plugins](const std::string& plugin) {
            if (plugins.count(plugin))
                return true;
            OpenDebugRun();
            DebugLog("Display check: Qt has no platform plugin \"" + plugin + "\"");
            return false;
        });
    PlatformChoice choice;
    if (chosen.stopped) {
        choice.endStatus = platform::StopStatus();
        return choice;
    }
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
        if (!afterBatch) {
            choice.endStatus = kExitNoDisplay;
            return choice;
        }
        // After a failed job the status stays the job's, as in a run without a display.
        std::cerr << UsageText();
        choice.endStatus = kExitFailed;
        return choice;
    }
    ::setenv("QT_QPA_PLATFORM", chosen.qpa.c_str(), 1);
    choice.qpa = chosen.qpa;
    if (!chosen.checks.empty()) {
        choice.heldDisplay = chosen.checks.back().held;
        platform::DisplayCheck failed = chosen.checks.back();
        failed.verdict = platform::DisplayVerdict::Unusable;
        platform::WindowPlatform refused;
        refused.checks = {failed};
        choice.failureLine = refused.Refusal();
    } else if (!NeedsNoDisplay(chosen.qpa)) {
        // A platform the user named, whose plugin Qt found and may still fail to start.
        choice.failureLine =
            "malvoren: the main window cannot open: Qt could not start its "
            "platform plugin \"" +
            chosen.qpa + "\" (QT_QPA_PLATFORM).";
    }
    return choice;
}

// The program's own file by its path, which names the new process after it ("malvoren") as a
// plain start is named; the kernel names a process after the file it was started from, and
// "/proc/self/exe" would make it "exe", which `ps -C`, `pgrep -x` and `killall` miss. Only while
// that path still leads to the file this process runs: one removed or replaced meanwhile (an
// update) gives way to the running file itself.
std::string OwnProgramFile() {
    constexpr const char* kRunning = "/proc/self/exe";
    std::error_code ec;
    const std::filesystem::path path = std::filesystem::read_symlink(kRunning, ec);
    struct stat running {};
    struct stat named {};
    if (!ec && path.is_absolute() && ::stat(kRunning, &running) == 0 &&
        ::stat(path.c_str(), &named) == 0 && running.st_dev == named.st_dev &&
        running.st_ino == named.st_ino)
        return path.string();
    return kRunning;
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
    PutWindowStartInEnvironment();
    std::vector<std::string> copies = args;
    std::vector<char*> argv;
    for (std::string& arg : copies)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    platform::FlushStandardStreams();
    // The window's run reads the memory limit again for itself.
    platform::RestoreAddressLimitForChild();
    // argv[0] stays as the user gave it.
    ::execv(OwnProgramFile().c_str(), argv.data());
    ::unsetenv(kWindowAfterBatch);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
}

// A window started again through "/proc/self/exe" (its file was removed or replaced meanwhile)
// is named "exe": it takes its file's name back, as far as the kernel keeps (15 bytes). Before
// any thread starts, each of which takes the name it finds.
void TakeBackOwnName() {
    std::ifstream comm("/proc/self/comm");
    std::string name;
    if (!std::getline(comm, name) || name != "exe")
        return;
    std::error_code ec;
    std::string file = std::filesystem::read_symlink("/proc/self/exe", ec).filename().string();
    if (const std::size_t gone = file.rfind(" (deleted)"); gone != std::string::npos)
        file.erase(gone);
    if (!ec && !file.empty())
        ::prctl(PR_SET_NAME, file.substr(0, 15).c_str());
}

// What a batch run needs of the main thread's stack beside the job's own (which has a stack of
// its own, App::Run): the start, Qt's application object and the job's reports, measured to
// pass from about 10 KiB on; three times that, for environments and libraries that take more.
constexpr std::size_t kBatchMainStackRoom = std::size_t{32} << 10;

// The refusal of a batch run whose main thread's stack is too shallow (`ulimit -s` of a few
// KiB): a line that says so rather than a crash with none. Empty when there is room.
std::string ShallowStackRefusal() {
    const std::size_t room = platform::Fiber::RoomOnThreadStack();
    if (room >= kBatchMainStackRoom)
        return "";
    return "malvoren: the job cannot run: the stack limit (ulimit -s) leaves this program " +
           std::to_string(room >> 10) + " KiB of stack, and it needs " +
           std::to_string(kBatchMainStackRoom >> 10) + " KiB.";
}

}  // namespace

RunKind TakeRunKind(const std::vector<std::string>& args) {
    RunKind run;
    run.afterBatch = Env(kWindowAfterBatch) == "1";
    if (run.afterBatch) {
        TakeBackOwnName();
        // The command's run in the debug log goes on: the job opened it and said why the window
        // follows.
        ContinueDebugRunOfTheJob();
    }
    ::unsetenv(kWindowAfterBatch);  // not for the programs the window starts
    if (std::optional<WindowStart> start = TakeWindowStartFromEnvironment(); run.afterBatch)
        SetWindowStart(std::move(start));
    run.batch = args.size() > 1 && !IsDesktopLaunch(args) && !run.afterBatch;
    return run;
}

PlatformChoice ChoosePlatform(const RunKind& run, const std::vector<std::string>& args) {
    // What the programs the tool opens get, before the tool sets QT_QPA_PLATFORM for itself.
    platform::KeepUserEnvironment();
    const std::string userQpa = Env("QT_QPA_PLATFORM");
    PlatformChoice choice;
    if (run.batch) {
        if (const std::string refusal = ShallowStackRefusal(); !refusal.empty()) {
            std::cerr << refusal << std::endl;
            choice.endStatus = kExitFailed;
            return choice;
        }
        choice.qpa = NeedsNoDisplay(userQpa) ? userQpa : "offscreen";
        ::setenv("QT_QPA_PLATFORM", choice.qpa.c_str(), 1);
        SetWindowHandOver([args, userQpa] { StartAgainForTheWindow(args, userQpa); });
    } else {
        choice = ChooseWindowPlatform(run.afterBatch);
        if (choice.endStatus)
            return choice;
    }
    // A stop signal that cut the display's handshake short ends the run with its own status.
    if (platform::StopSignal() != 0)
        choice.endStatus = platform::StopStatus();
    return choice;
}

void SetWindowStart(std::optional<WindowStart> start) {
    Pending() = std::move(start);
}

std::optional<WindowStart> TakeWindowStart() {
    return std::exchange(Pending(), std::nullopt);
}

void PutWindowStartInEnvironment() {
    for (const char* name : kAll)
        ::unsetenv(name);
    const std::optional<WindowStart>& start = Pending();
    if (!start)
        return;
    ::setenv(kInput, start->inputXml.c_str(), 1);
    ::setenv(kOutput, start->outputXml.c_str(), 1);
    ::setenv(kWidth, std::to_string(start->outWidth).c_str(), 1);
    ::setenv(kHeight, std::to_string(start->outHeight).c_str(), 1);
    ::setenv(kMethod, start->method.c_str(), 1);
    if (start->proposedHeight)
        ::setenv(kProposedHeight, std::to_string(*start->proposedHeight).c_str(), 1);
}

std::optional<WindowStart> TakeWindowStartFromEnvironment() {
    const std::optional<std::string> input = Take(kInput);
    const std::optional<std::string> output = Take(kOutput);
    const std::optional<std::string> width = Take(kWidth);
    const std::optional<std::string> height = Take(kHeight);
    const std::optional<std::string> method = Take(kMethod);
    const std::optional<std::string> proposed = Take(kProposedHeight);
    if (!input && !output && !width && !height && !method && !proposed)
        return std::nullopt;
    // A path is any text the file system takes, up to its length.
    const auto path = [](const std::optional<std::string>& text) {
        return text && text->size() < PATH_MAX ? *text : std::string();
    };
    WindowStart start;
    start.inputXml = path(input);
    start.outputXml = path(output);
    start.outWidth = width ? ParseSize(*width).value_or(0) : 0;
    start.outHeight = height ? ParseSize(*height).value_or(0) : 0;
    if (method && KnownMethod(*method))
        start.method = *method;
    if (proposed)
        start.proposedHeight = ParseSize(*proposed);
    return start;
}

}  // namespace App
