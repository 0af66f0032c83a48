#pragma once

#include <QImage>

#include <optional>
#include <string>

namespace platform {

/// Why a picture that Qt's BMP reader decoded from a file with a palette (1, 4 or 8 bits a
/// pixel, run-length coded or not) is damaged: a pixel names a colour past the end of the
/// palette the file gives, which the reader would show black. Nothing when every pixel names
/// one of its colours, or the picture has no palette.
std::optional<std::string> BmpPaletteFault(const QImage& image);

}  // namespace platform
