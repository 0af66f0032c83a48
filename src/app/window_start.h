#pragma once

#include <cstdint>
#include <optional>
#include <string>

/// The job of a batch run that went on to the main window, which comes up with its values
/// rather than empty. The window of such a run may open in a process of its own (the program
/// started again for a display), so the values also travel through that process's
/// environment, read back and checked there.
namespace App {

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
