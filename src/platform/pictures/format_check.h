#pragma once
// What every format's check is made of: the file's numbers read in either byte order (which the
// BMP bit-field decoder reads too), and the words its reasons are built from. For the picture
// files' code of this folder only.
#include "platform/pictures/picturecheck.h"

#include <cstdint>
#include <string>

namespace platform::formatcheck {

inline std::uint32_t Big32(const unsigned char* p) {
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
           std::uint32_t{p[3]};
}

inline std::uint32_t Big16(const unsigned char* p) {
    return (std::uint32_t{p[0]} << 8) | std::uint32_t{p[1]};
}

inline std::uint32_t Little16(const unsigned char* p) {
    return std::uint32_t{p[0]} | (std::uint32_t{p[1]} << 8);
}

inline std::uint32_t Little32(const unsigned char* p) {
    return Little16(p) | (Little16(p + 2) << 16);
}

/// `check` with `fault` and `reason`.
PictureCheck Found(PictureCheck check, PictureCheck::Fault fault, std::string reason);

/// "1 byte", "2 bytes".
std::string Bytes(std::uintmax_t n);

/// "W x H pixels".
std::string Size(std::int64_t width, std::int64_t height);

}  // namespace platform::formatcheck
