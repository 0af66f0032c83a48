#pragma once

#include "platform/base/color.h"
#include "platform/pictures/picture.h"
#include "platform/pictures/picturecheck.h"
#include "platform/pictures/picturefile.h"
#include "platform/pictures/rgbsurface.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageWriter>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <ostream>
#include <string>

namespace platform {

inline void PrintTo(const Color& c, std::ostream* os) {
    char text[8];
    std::snprintf(text, sizeof text, "#%02X%02X%02X", c.r, c.g, c.b);
    *os << text;
}

}  // namespace platform

namespace picturetest {

inline platform::Color At(platform::Picture& picture, int x, int y) {
    return picture.RGBSurface().Pixel(x, y);
}

/// The mask's grey at (x, y).
inline int MaskAt(platform::Picture& picture, int x, int y) {
    return picture.Mask()->RGBSurface().Pixel(x, y).r;
}

inline constexpr platform::Color kWhite{255, 255, 255};
inline constexpr platform::Color kBlack{0, 0, 0};
inline constexpr platform::Color kRed{255, 0, 0};
inline constexpr platform::Color kBlue{0, 0, 255};

/// A 64 x 48 JPEG with detail in every block (gradients crossed by a pattern), as Qt writes
/// it at quality 90: baseline, or progressive (several scans, each over the whole picture).
inline std::string DetailedJpeg(bool progressive) {
    QImage image(64, 48, QImage::Format_RGB32);
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x)
            image.setPixel(x, y, qRgb(x * 4, y * 5, ((x ^ y) * 8) & 0xFF));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(90);
    writer.setProgressiveScanWrite(progressive);
    writer.write(image);
    return bytes.toStdString();
}

/// A picture file's bytes and what its check finds in them: the fault, a part of its reason
/// ("" for none), and the size its header gives (0 x 0 when unseen).
struct CheckCase {
    const char* name;
    std::function<std::string()> bytes;
    platform::PictureCheck::Fault fault;
    const char* reasonHas;  // a part of the reason; "" for none
    std::int64_t width;     // the size the header gives, 0 when unseen
    std::int64_t height;
};

/// Checks `c`'s bytes as a whole file: what the check finds is what `c` says.
inline void ExpectCheckFinds(const CheckCase& c) {
    using Fault = platform::PictureCheck::Fault;
    const std::string bytes = c.bytes();
    const platform::PictureCheck check = platform::CheckPictureBytes(bytes, bytes.size());
    EXPECT_EQ(check.fault, c.fault) << check.reason;
    EXPECT_NE(check.reason.find(c.reasonHas), std::string::npos) << check.reason;
    EXPECT_EQ(check.fault == Fault::None, check.reason.empty()) << check.reason;
    EXPECT_EQ(check.width, c.width);
    EXPECT_EQ(check.height, c.height);
}

/// A picture of 4 x 3 pixels as our writer writes it in `format`.
inline std::string Encoded(platform::PictureFormat format) {
    auto picture = platform::Picture::New(4, 3);
    return platform::EncodePicture(*picture, format);
}

}  // namespace picturetest
