#include "platform/pictures/bmp_palette.h"

#include <gtest/gtest.h>

#include <QImage>

#include <functional>
#include <optional>
#include <string>

using namespace platform;

namespace {

/// A 4 x 2 palette picture of `format` whose palette holds `colours` colours, every pixel
/// colour 0 but pixel (`x`, `y`), which names `index`.
QImage PalettePicture(QImage::Format format, int colours, int x, int y, int index) {
    QImage image(4, 2, format);
    QList<QRgb> table;
    for (int i = 0; i < colours; ++i)
        table << qRgb(i, i, i);
    image.setColorTable(table);
    image.fill(0);
    // Past the table, QImage::setPixel refuses the index: the row's bytes take it.
    if (format == QImage::Format_Indexed8)
        image.scanLine(y)[x] = static_cast<uchar>(index);
    else
        image.setPixel(x, y, static_cast<uint>(index));
    return image;
}

struct PaletteCase {
    const char* name;
    std::function<QImage()> picture;
    std::optional<std::string> fault;
};

const PaletteCase kPaletteCases[] = {
    // clang-format off
    {"EveryIndexInThePalette",      [] { return PalettePicture(QImage::Format_Indexed8, 4, 3, 1, 3); }, std::nullopt},
    // Rows and pixels are named from 1, from the top left: (2, 0) is pixel 3 of row 1.
    {"AnIndexPastThePalette",       [] { return PalettePicture(QImage::Format_Indexed8, 4, 2, 0, 4); },
        "its pixel 3 of row 1 from the top names colour 4, past the end of its palette of 4 colours"},
    // 256 colours: every 8-bit index names one.
    {"AFullPaletteHoldsEveryIndex", [] { return PalettePicture(QImage::Format_Indexed8, 256, 0, 0, 255); }, std::nullopt},
    {"OneBitPastAPaletteOfOne",     [] { return PalettePicture(QImage::Format_Mono, 1, 3, 1, 1); },
        "its pixel 4 of row 2 from the top names colour 1, past the end of its palette of 1 colour"},
    {"OneBitInAPaletteOfTwo",       [] { return PalettePicture(QImage::Format_Mono, 2, 3, 1, 1); }, std::nullopt},
    // A picture of no palette has no index to weigh.
    {"NoPalette",                   [] { QImage image(4, 2, QImage::Format_RGB32); image.fill(0); return image; }, std::nullopt},
    // clang-format on
};

void PrintTo(const PaletteCase& c, std::ostream* os) {
    *os << c.name;
}

class BmpPaletteTest : public ::testing::TestWithParam<PaletteCase> {};

TEST_P(BmpPaletteTest, AnIndexPastThePaletteIsNamed) {
    const PaletteCase& c = GetParam();
    EXPECT_EQ(BmpPaletteFault(c.picture()), c.fault);
}

INSTANTIATE_TEST_SUITE_P(Pictures, BmpPaletteTest, ::testing::ValuesIn(kPaletteCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
