#pragma once

#include "platform/pictures/picturecheck.h"

#include <cstdint>
#include <string_view>

namespace platform {

/// The eight bytes every PNG file starts with.
inline constexpr unsigned char kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};

/// The check of a PNG file's bytes, as CheckPictureBytes describes it.
PictureCheck CheckPng(std::string_view bytes, std::uintmax_t fileSize);

}  // namespace platform
