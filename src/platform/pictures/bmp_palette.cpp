/*
 * Scans an indexed or one-bit picture row by row for the first pixel whose colour index lies past
 * its colour table, and words it through PaletteIndexReason; any other format passes.
 */
#include "platform/pictures/bmp_palette.h"

#include "platform/pictures/picturecheck.h"

namespace platform {

std::optional<std::string> BmpPaletteFault(const QImage& image) {
    const int count = image.colorCount();
    const int width = image.width();
    if (image.format() == QImage::Format_Indexed8) {
        // A full table of 256 colours holds every 8-bit index, so no pixel can be past it and the
        // scan is skipped.
        if (count >= 256)
            return std::nullopt;
        for (int y = 0; y < image.height(); ++y) {
            const uchar* row = image.constScanLine(y);
            for (int x = 0; x < width; ++x) {
                // With a table of 0 colours every pixel is past the end, so the pixel at (0, 0) is
                // the one reported.
                if (row[x] >= count)
                    return PaletteIndexReason(x, y, row[x], count);
            }
        }
        return std::nullopt;
    }
    if (image.format() == QImage::Format_Mono || image.format() == QImage::Format_MonoLSB) {
        // Two colours cover both values of a one-bit index; pixelIndex reads the bit in either bit
        // order.
        if (count >= 2)
            return std::nullopt;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < width; ++x) {
                const int index = image.pixelIndex(x, y);
                if (index >= count)
                    return PaletteIndexReason(x, y, index, count);
            }
        }
    }
    return std::nullopt;
}

}  // namespace platform
