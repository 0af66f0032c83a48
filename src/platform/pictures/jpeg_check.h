#pragma once

#include "platform/pictures/picturecheck.h"

#include <cstdint>
#include <string_view>

namespace platform {

/// The check of a JPEG file's bytes, as CheckPictureBytes describes it.
PictureCheck CheckJpeg(std::string_view bytes, std::uintmax_t fileSize);

}  // namespace platform
