#pragma once

#include <QImage>

#include <filesystem>

namespace testsupport {

/// Smooth colour fields with a little grain: compresses about as a photograph does, so that
/// reading and writing the bitmap take as long as they would for a real skin.
QImage PhotographLike(int width, int height);

/// Writes "large.xml" and "large.png" in `folder`: 300 buttons on a 1920 x 1200 skin whose
/// bitmap is a photograph-like 1920 x 3000 PNG.
void WriteLargeSkin(const std::filesystem::path& folder);

}  // namespace testsupport
