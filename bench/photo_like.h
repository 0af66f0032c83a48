#pragma once

#include <QImage>

#include <filesystem>

namespace bench {

/// A picture that compresses like a photograph: smooth shapes at several scales plus a little
/// grain. The same seed gives the same pixels.
QImage PhotoLike(int width, int height, unsigned seed = 1);

/// The large skin of the job benchmarks: 300 buttons on a 1920 x 1200 skin, written to `xml`,
/// whose bitmap is a photo-like 1920 x 3000 PNG, written to `png`.
void WriteLargeSkin(const std::filesystem::path& xml, const std::filesystem::path& png);

}  // namespace bench
