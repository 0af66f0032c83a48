/*
 * Builds the parts of a check's result: a copy of a check with its fault and reason set, and the
 * byte counts and sizes that reasons are worded with.
 */
#include "platform/pictures/format_check.h"

namespace platform::formatcheck {

PictureCheck Found(PictureCheck check, PictureCheck::Fault fault, std::string reason) {
    check.fault = fault;
    check.reason = std::move(reason);
    return check;
}

std::string Bytes(std::uintmax_t n) {
    return std::to_string(n) + (n == 1 ? " byte" : " bytes");
}

std::string Size(std::int64_t width, std::int64_t height) {
    return std::to_string(width) + " x " + std::to_string(height) + " pixels";
}

}  // namespace platform::formatcheck
