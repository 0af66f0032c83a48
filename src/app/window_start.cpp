#include "app/window_start.h"

#include <climits>
#include <cstdlib>
#include <string>
#include <utility>

namespace App {
namespace {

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

}  // namespace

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
