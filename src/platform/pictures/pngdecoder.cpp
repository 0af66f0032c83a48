#include "platform/pictures/pngdecoder.h"

#include "platform/job/parallel.h"
#include "platform/pictures/hugepages.h"
#include "platform/pictures/png_paeth.h"

#include <libdeflate.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace platform {

namespace {

std::uint32_t BigEndian(const unsigned char* p) {
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
           std::uint32_t{p[3]};
}

bool IsType(const unsigned char* p, const char* type) {
    return std::memcmp(p, type, 4) == 0;
}

/// Ancillary chunks that change nothing of the picture Qt's reader gives for an 8-bit RGB PNG.
/// Any other chunk leaves the file to Qt: transparency changes the pixels, and the colour
/// space chunks (gAMA, cHRM, sRGB, iCCP) give the image a colour space.
bool IsHarmless(const unsigned char* type) {
    static const char* const kTypes[] = {"sBIT", "bKGD", "pHYs", "tEXt", "zTXt", "iTXt", "tIME"};
    return std::any_of(std::begin(kTypes), std::end(kTypes),
                       [&](const char* t) { return IsType(type, t); });
}

/// Reverses one row's filter in place; `prior` is the row above after its own reversal, all
/// zeros for the first row. False for an unknown filter type.
bool Unfilter(int type, unsigned char* row, const unsigned char* prior, std::size_t n) {
    const std::size_t lead = std::min<std::size_t>(3, n);
    switch (type) {
        case 0:
            return true;
        case 1:
            for (std::size_t i = 3; i < n; ++i)
                row[i] = static_cast<unsigned char>(row[i] + row[i - 3]);
            return true;
        case 2:
            for (std::size_t i = 0; i < n; ++i)
                row[i] = static_cast<unsigned char>(row[i] + prior[i]);
            return true;
        case 3:
            for (std::size_t i = 0; i < lead; ++i)
                row[i] = static_cast<unsigned char>(row[i] + (prior[i] >> 1));
            for (std::size_t i = lead; i < n; ++i)
                row[i] = static_cast<unsigned char>(row[i] + ((row[i - 3] + prior[i]) >> 1));
            return true;
        case 4:
            for (std::size_t i = 0; i < lead; ++i)
                row[i] = static_cast<unsigned char>(row[i] + prior[i]);
            for (std::size_t i = lead; i < n; ++i)
                row[i] = static_cast<unsigned char>(
                    row[i] + PaethPredictor(row[i - 3], prior[i], prior[i - 3]));
            return true;
        default:
            return false;
    }
}

/// Where a common PNG's pixel data lies: its size and its IDAT blocks' bodies, in order.
struct CommonPng {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::pair<std::size_t, std::size_t>> data;  // offset and length of each body
};

/// Reads the blocks of a common PNG, or gives none for any other file. `dataChecked`: the
/// checksums of the critical blocks have been checked already, and are not computed again.
std::optional<CommonPng> Parse(std::string_view bytes, std::int64_t maxPixels, bool dataChecked) {
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t size = bytes.size();
    if (size < 8 || std::memcmp(data, "\x89PNG\r\n\x1a\n", 8) != 0)
        return std::nullopt;
    CommonPng png;
    bool header = false;
    bool ended = false;
    bool inData = false;
    bool afterData = false;
    for (std::size_t at = 8; !ended;) {
        if (size - at < 12)
            return std::nullopt;
        const std::uint32_t length = BigEndian(data + at);
        if (length > size - at - 12)
            return std::nullopt;
        const unsigned char* type = data + at + 4;
        const unsigned char* body = data + at + 8;
        const bool critical = (type[0] & 0x20) == 0;
        if ((!dataChecked || !critical) &&
            libdeflate_crc32(0, type, length + 4) != BigEndian(body + length))
            return std::nullopt;
        if (!header) {
            // IHDR first: 8-bit RGB (colour type 2), standard compression and filters,
            // not interlaced.
            if (!IsType(type, "IHDR") || length != 13 || body[8] != 8 || body[9] != 2 ||
                body[10] != 0 || body[11] != 0 || body[12] != 0)
                return std::nullopt;
            png.width = BigEndian(body);
            png.height = BigEndian(body + 4);
            if (png.width == 0 || png.height == 0 || png.width > (1u << 24) ||
                png.height > (1u << 24) ||
                static_cast<std::int64_t>(png.width) * png.height > maxPixels)
                return std::nullopt;
            header = true;
        } else if (IsType(type, "IDAT")) {
            if (afterData)
                return std::nullopt;
            inData = true;
            png.data.emplace_back(at + 8, length);
        } else if (IsType(type, "IEND")) {
            ended = true;
        } else if (IsHarmless(type)) {
            afterData = inData;
        } else {
            return std::nullopt;
        }
        at += 12 + static_cast<std::size_t>(length);
    }
    if (!inData)
        return std::nullopt;
    return png;
}

/// The picture of the zlib stream of a common PNG of `width` x `height` pixels, or none when
/// the stream does not give its rows exactly.
std::optional<QImage> FromStream(const unsigned char* stream, std::size_t streamBytes,
                                 std::uint32_t width, std::uint32_t height) {
    const std::size_t n = static_cast<std::size_t>(width) * 3;
    const std::size_t rowBytes = n + 1;
    const std::size_t total = rowBytes * height;
    // Every byte is written by the inflater before it is read.
    const std::unique_ptr<unsigned char[]> rows(new unsigned char[total]);
    AdviseHugePages(rows.get(), total);
    std::unique_ptr<libdeflate_decompressor, decltype(&libdeflate_free_decompressor)> inflater(
        libdeflate_alloc_decompressor(), &libdeflate_free_decompressor);
    if (!inflater)
        return std::nullopt;
    // No length back: the stream must fill the rows exactly.
    if (libdeflate_zlib_decompress(inflater.get(), stream, streamBytes, rows.get(), total,
                                   nullptr) != LIBDEFLATE_SUCCESS)
        return std::nullopt;

    // Each row's filter reads the row above as reversed, so this pass goes row by row.
    const std::unique_ptr<unsigned char[]> zeros(new unsigned char[n]());
    for (std::uint32_t y = 0; y < height; ++y) {
        unsigned char* row = rows.get() + y * rowBytes;
        const unsigned char* prior = y == 0 ? zeros.get() : row - rowBytes + 1;
        if (!Unfilter(row[0], row + 1, prior, n))
            return std::nullopt;
    }

    QImage image(static_cast<int>(width), static_cast<int>(height), QImage::Format_RGB32);
    if (image.isNull())
        return std::nullopt;
    AdviseHugePages(image.bits(), static_cast<std::size_t>(image.sizeInBytes()));
    // Row pointers are taken once, so no thread detaches the image.
    uchar* const bits = image.bits();
    const qsizetype stride = image.bytesPerLine();
    const int bands = std::min(static_cast<int>(height), WorkerCount() * 2);
    ParallelFor(bands, [&](int band) {
        const std::uint32_t first =
            static_cast<std::uint32_t>(std::uint64_t{height} * band / bands);
        const std::uint32_t last =
            static_cast<std::uint32_t>(std::uint64_t{height} * (band + 1) / bands);
        for (std::uint32_t y = first; y < last; ++y) {
            const unsigned char* rgb = rows.get() + y * rowBytes + 1;
            auto* out = reinterpret_cast<QRgb*>(bits + y * stride);
            for (std::uint32_t x = 0; x < width; ++x)
                out[x] = qRgb(rgb[3 * x], rgb[3 * x + 1], rgb[3 * x + 2]);
        }
    });
    return image;
}

}  // namespace

std::optional<QImage> DecodeCommonPng(std::string_view bytes, std::int64_t maxPixels) noexcept {
    try {
        const std::optional<CommonPng> png = Parse(bytes, maxPixels, false);
        if (!png)
            return std::nullopt;
        const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
        if (png->data.size() == 1)
            return FromStream(data + png->data[0].first, png->data[0].second, png->width,
                              png->height);
        std::string stream;
        for (const auto& [at, length] : png->data)
            stream.append(bytes.data() + at, length);
        return FromStream(reinterpret_cast<const unsigned char*>(stream.data()), stream.size(),
                          png->width, png->height);
    } catch (...) {
        return std::nullopt;
    }
}

std::optional<QImage> DecodeCommonPngInPlace(std::string& bytes, std::int64_t maxPixels) noexcept {
    try {
        const std::optional<CommonPng> png = Parse(bytes, maxPixels, true);
        if (!png)
            return std::nullopt;
        auto* data = reinterpret_cast<unsigned char*>(bytes.data());
        const auto& blocks = png->data;
        // The bodies of consecutive IDAT blocks lie 12 bytes apart (a checksum, a length and a
        // type), which are kept aside while the bodies are moved together into one stream.
        constexpr std::size_t kGap = 12;
        for (std::size_t k = 1; k < blocks.size(); ++k) {
            if (blocks[k].first != blocks[k - 1].first + blocks[k - 1].second + kGap)
                return DecodeCommonPng(bytes, maxPixels);
        }
        std::string gaps;
        gaps.reserve(kGap * blocks.size());
        for (std::size_t k = 1; k < blocks.size(); ++k)
            gaps.append(bytes, blocks[k].first - kGap, kGap);
        unsigned char* const stream = data + blocks[0].first;
        std::size_t streamBytes = blocks[0].second;
        for (std::size_t k = 1; k < blocks.size(); ++k) {
            std::memmove(stream + streamBytes, data + blocks[k].first, blocks[k].second);
            streamBytes += blocks[k].second;
        }
        std::optional<QImage> image;
        try {
            image = FromStream(stream, streamBytes, png->width, png->height);
        } catch (...) {
        }
        if (image)
            return image;
        // Put back as it was, the last body first: each goes back to the right, over where the
        // ones after it lay while moved together.
        for (std::size_t k = blocks.size(); k-- > 1;) {
            streamBytes -= blocks[k].second;
            std::memmove(data + blocks[k].first, stream + streamBytes, blocks[k].second);
        }
        for (std::size_t k = 1; k < blocks.size(); ++k)
            std::memcpy(data + blocks[k].first - kGap, gaps.data() + kGap * (k - 1), kGap);
        return std::nullopt;
    } catch (...) {
        return std::nullopt;
    }
}

}  // namespace platform
