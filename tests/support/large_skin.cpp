/*
 * Builds a large skin fixture on disk: an XML description with 300 buttons, and a large PNG bitmap
 * drawn by PhotographLike. Its gradients carry a small pseudo-random grain, which keeps the file
 * about as hard to compress as a photograph.
 */
#include "support/large_skin.h"

#include "platform/pictures/picture.h"
#include "platform/pictures/picturefile.h"

#include <cstdint>
#include <fstream>

namespace testsupport {

QImage PhotographLike(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    // A fixed seed makes every run draw the same picture, so sizes and timings compare across
    // runs.
    std::uint32_t seed = 12345;
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            // Linear congruential step; only the top three bits become grain, because the low bits
            // of such a generator repeat after a short period.
            seed = seed * 1664525u + 1013904223u;
            const int grain = static_cast<int>(seed >> 29);  // 0..7
            // Each channel is a gradient plus grain, wrapped to one byte; for example, at x = 960
            // of 1920 red is 127 plus 0 to 7.
            const int r = (x * 255 / width + grain) & 0xFF;
            const int g = (y * 255 / height + (x / 7) % 32 + grain) & 0xFF;
            const int b = ((x + y) % 511 / 2 + grain) & 0xFF;
            row[x] = qRgb(r, g, b);
        }
    }
    return image;
}

void WriteLargeSkin(const std::filesystem::path& folder) {
    std::ofstream xml(folder / "large.xml");
    xml << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<skin name=\"Large\" version=\"8\" width=\"1920\" height=\"1200\">\n"
           "<panel name=\"main\" visible=\"yes\">\n";
    // Positions spread by multiplying the index modulo the skin's size; each off image lies from y
    // 1200 to at most 2899, inside the 3000-pixel bitmap.
    for (int i = 0; i < 300; ++i)
        xml << "<button action=\"deck 1 play\" x=\"" << (i * 37) % 1800 << "\" y=\""
            << (i * 53) % 1100 << "\" width=\"60\" height=\"30\">\n<off x=\"" << (i * 61) % 1800
            << "\" y=\"" << 1200 + (i * 7) % 1700 << "\"/>\n</button>\n";
    xml << "</panel>\n</skin>\n";
    platform::SavePicture(platform::Picture(PhotographLike(1920, 3000)), folder / "large.png",
                          platform::PictureFormat::PNG);
}

}  // namespace testsupport
