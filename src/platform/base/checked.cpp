/*
 * Converts wide integers and doubles to signed 32-bit integers, throwing RuntimeException rather
 * than wrapping when a value leaves that range. The double forms test the whole number they
 * derived (truncated or rounded), not the raw input, and TryTruncInt32 returns none where
 * TruncInt32 would throw.
 */
#include "platform/base/checked.h"

#include "platform/base/text.h"

#include <cmath>
#include <cstdio>

namespace platform {

namespace {

[[noreturn]] void ThrowOutOfRange(double value) {
    char buf[48];
    // %.17g prints enough significant digits for the message to show the exact double that failed,
    // such as 2147483647.5, not a rounded 2.1e+09.
    std::snprintf(buf, sizeof buf, "%.17g", value);
    throw RuntimeException(std::string("value ") + buf + " is outside the 32-bit range");
}

}  // namespace

std::int32_t CheckedInt32(long long value) {
    if (value < INT32_MIN || value > INT32_MAX)
        throw RuntimeException("value " + std::to_string(value) + " is outside the 32-bit range");
    return static_cast<std::int32_t>(value);
}

std::int32_t TruncInt32(double value) {
    const double whole = std::trunc(value);
    if (!FitsInt32(whole))
        ThrowOutOfRange(value);
    return static_cast<std::int32_t>(whole);
}

std::optional<std::int32_t> TryTruncInt32(double value) noexcept {
    const double whole = std::trunc(value);
    if (!FitsInt32(whole))
        return std::nullopt;
    return static_cast<std::int32_t>(whole);
}

std::int32_t RoundInt32(double value) {
    const double whole = Round(value);
    if (!FitsInt32(whole))
        ThrowOutOfRange(value);
    return static_cast<std::int32_t>(whole);
}

}  // namespace platform
