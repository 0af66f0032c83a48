#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {
class HeldDisplayConnection;
}

/// How the main window's run starts, before Qt does: which kind of run this is, the platform Qt
/// is given for it, and the job of a batch run that went on to the main window, which comes up
/// with its values rather than empty. The window of such a run may open in a process of its own
/// (the program started again for a display), so the values also travel through that process's
/// environment, read back and checked there.
namespace App {

/// What the command line and the environment make of this run.
struct RunKind {
    bool batch = false;       ///< a batch job
    bool afterBatch = false;  ///< the window that a batch job sent the run on to
};

/// Reads the run's kind from `args` (argv) and from the marker that the program started again
/// for the window carries. Takes the marker and the job's values out of the environment, so
/// that the programs the window starts never see them, and keeps the values for the window of
/// such a run (TakeWindowStart).
RunKind TakeRunKind(const std::vector<std::string>& args);

/// The platform Qt is given for this run, and what making the application object on it needs.
struct PlatformChoice {
    /// The status to end the run with at once (no display can serve the window, a stop signal
    /// came during the display's check), or none: the run goes on.
    std::optional<int> endStatus;
    /// What QT_QPA_PLATFORM now holds for Qt ("xcb", "wayland", "offscreen", ...).
    std::string qpa;
    /// The check's connection to the X display chosen, to be kept until Qt's own is made: a
    /// server that resets when its last client leaves would otherwise turn Qt away. Null but
    /// for an X display.
    std::shared_ptr<const platform::HeldDisplayConnection> heldDisplay;
    /// The one line that a failure of Qt's platform to start gives instead of Qt's abort, for
    /// platform::PlatformStartGuard; empty when the platform needs no display.
    std::string failureLine;
};

/// Chooses Qt's platform once, from the run's kind, before the application object is made,
/// and sets QT_QPA_PLATFORM to it. A batch job never connects to a display, whatever DISPLAY
/// and WAYLAND_DISPLAY say: it runs offscreen (a platform the user named that needs no display
/// is kept), and the window it may send the run on to opens in the program started again as
/// itself (installed here as the window's hand-over, `args` its command line). The window's
/// run tries the displays the environment names with the real handshake first, since Qt's
/// display plugins abort the process on a display that refuses it and wait for ever on one that
/// never answers; when none serves, the refusal's one line is on standard error and the status
/// is the one to end with (after a batch job, the job's status and the usage text).
PlatformChoice ChoosePlatform(const RunKind& run, const std::vector<std::string>& args);

/// The job of a batch run that went on to the main window: the values the window comes up with.
struct WindowStart {
    std::string inputXml;
    std::string outputXml;
    std::int32_t outWidth = 0;
    std::int32_t outHeight = 0;
    /// "simple", "border", "browser" or "smart"; empty when the command named none.
    std::string method;
    /// The output height a "Smart" job refused for its browsers' height proposes.
    std::optional<std::int32_t> proposedHeight;

    bool operator==(const WindowStart&) const = default;
};

/// What the main window comes up with (none: the window opens as a start without arguments).
void SetWindowStart(std::optional<WindowStart> start);
/// The start set last, once: taking it clears it.
std::optional<WindowStart> TakeWindowStart();

/// Puts the start set (if any) in this process's environment, for the program started again.
void PutWindowStartInEnvironment();
/// Reads the start from the environment and removes it there, so that the programs the window
/// starts never see it. A value that the writer would not have written (a size that is no
/// plain 32-bit number, an unknown method, a path longer than the system takes) is dropped,
/// and the rest kept; no variable at all gives none.
std::optional<WindowStart> TakeWindowStartFromEnvironment();

}  // namespace App
