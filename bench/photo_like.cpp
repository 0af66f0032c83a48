/*
 * Builds synthetic benchmark pictures from value noise. Each Octave is a grid of random values one
 * cell apart, read back by bilinear interpolation. PhotoLike adds four brightness octaves shared
 * by all channels, two colour octaves per channel, and grain. One generator seeded once draws
 * every value in a fixed order (grids first, then grain pixel by pixel), so reordering any loop
 * changes a seed's pixels.
 */
#include "photo_like.h"

#include "platform/pictures/picture.h"
#include "platform/pictures/picturefile.h"

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <random>
#include <vector>

namespace bench {

namespace {

/// A coarse random grid sampled bilinearly: one octave of value noise.
class Octave {
public:
    Octave(int width, int height, int cell, std::mt19937& random)
        : m_cell(cell)
        , m_columns(width / cell + 2)
        , m_values(static_cast<std::size_t>(m_columns) * (height / cell + 2)) {
        std::uniform_real_distribution<float> value(-1.0f, 1.0f);
        for (float& v : m_values)
            v = value(random);
    }

    float At(int x, int y) const {
        const int cx = x / m_cell;
        const int cy = y / m_cell;
        // The position inside the cell lies in [0, 1): with cell 7, x = 10 gives cx 1 and fx 3/7.
        const float fx = static_cast<float>(x % m_cell) / m_cell;
        const float fy = static_cast<float>(y % m_cell) / m_cell;
        const auto v = [&](int i, int j) {
            return m_values[static_cast<std::size_t>(j) * m_columns + i];
        };
        const float top = v(cx, cy) + (v(cx + 1, cy) - v(cx, cy)) * fx;
        const float bottom = v(cx, cy + 1) + (v(cx + 1, cy + 1) - v(cx, cy + 1)) * fx;
        return top + (bottom - top) * fy;
    }

private:
    int m_cell;
    int m_columns;
    std::vector<float> m_values;
};

}  // namespace

QImage PhotoLike(int width, int height, unsigned seed) {
    // Channels of a photograph move together: a shared brightness at four scales, a colour
    // cast at two coarse ones, and sensor grain.
    std::mt19937 random(seed);
    const int lumaCells[] = {331, 97, 29, 7};
    const float lumaWeights[] = {60.0f, 30.0f, 12.0f, 4.0f};
    const int chromaCells[] = {331, 97};
    const float chromaWeights[] = {35.0f, 10.0f};
    std::vector<Octave> luma;
    for (const int cell : lumaCells)
        luma.emplace_back(width, height, cell, random);
    std::vector<Octave> chroma[3];
    for (auto& octaves : chroma)
        for (const int cell : chromaCells)
            octaves.emplace_back(width, height, cell, random);
    std::uniform_int_distribution<int> grain(-2, 2);
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            float base = 128.0f;
            for (std::size_t o = 0; o < 4; ++o)
                base += lumaWeights[o] * luma[o].At(x, y);
            // One grain value shared by all three channels keeps them moving together.
            // grain(random) / 2 adds a per-channel part of -1 to 1, because integer division
            // truncates.
            const int shared = grain(random);
            int rgb[3];
            for (int c = 0; c < 3; ++c) {
                float v = base;
                for (std::size_t o = 0; o < 2; ++o)
                    v += chromaWeights[o] * chroma[c][o].At(x, y);
                // The brightness weights sum to 106 and the colour weights to 45, so v can reach
                // 128 + 151 = 279 and must be clamped.
                rgb[c] = std::clamp(static_cast<int>(v) + shared + grain(random) / 2, 0, 255);
            }
            line[x] = qRgb(rgb[0], rgb[1], rgb[2]);
        }
    }
    return image;
}

void WriteLargeSkin(const std::filesystem::path& xml, const std::filesystem::path& png) {
    std::ofstream out(xml);
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<skin name=\"Bench\" version=\"8\" width=\"1920\" height=\"1200\">\n"
           "<panel name=\"main\" visible=\"yes\">\n";
    // The off images start at y 1200, below the 1200-tall skin, and end by row 1200 + 1699 + 30 =
    // 2929, inside the 3000-row bitmap.
    for (int i = 0; i < 300; ++i)
        out << "<button action=\"deck 1 play\" x=\"" << (i * 37) % 1800 << "\" y=\""
            << (i * 53) % 1100 << "\" width=\"60\" height=\"30\">\n<off x=\"" << (i * 61) % 1800
            << "\" y=\"" << 1200 + (i * 7) % 1700 << "\"/>\n</button>\n";
    out << "</panel>\n</skin>\n";
    out.close();
    platform::SavePicture(platform::Picture(PhotoLike(1920, 3000)), png,
                          platform::PictureFormat::PNG);
}

}  // namespace bench
