#include "platform/pictures/png_fast_rows.h"

#include "platform/job/parallel.h"
#include "platform/pictures/picturecheck.h"
#include "platform/pictures/png_paeth.h"

#include <libdeflate.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace platform {

namespace {

std::uint32_t BigEndian(const unsigned char* p) {
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
           std::uint32_t{p[3]};
}

/// Whether the library passes over the block `type` of `length` bytes after the pixel data
/// with no more than a note: an ancillary block of a well-formed name, within the memory a side
/// block may take, other than the transparency block (whose faults refuse the file).
bool PassedOverAfterPixels(const unsigned char* type, std::uint32_t length) {
    const auto letter = [](unsigned char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    };
    return letter(type[0]) && letter(type[1]) && letter(type[2]) && letter(type[3]) &&
           (type[0] & 0x20) != 0 && std::memcmp(type, "tRNS", 4) != 0 && length <= kMaxPngSideBlock;
}

}  // namespace

bool InflateRgbRows(unsigned char* data, std::size_t size, std::size_t readTo, uchar* bits,
                    std::size_t pictureBytes, int width, int height) noexcept {
    try {
        if (data == nullptr || readTo < 8 || readTo > size)
            return false;
        const std::size_t first = readTo - 8;
        std::size_t end = first;
        std::size_t streamBytes = 0;
        while (size - end >= 12 && std::memcmp(data + end + 4, "IDAT", 4) == 0) {
            const std::uint32_t length = BigEndian(data + end);
            if (length > size - end - 12)
                return false;
            streamBytes += length;
            end += 12 + std::size_t{length};
        }
        for (std::size_t at = end;;) {
            if (size - at < 12)
                return false;
            const std::uint32_t length = BigEndian(data + at);
            if (std::memcmp(data + at + 4, "IEND", 4) == 0) {
                if (length != 0)
                    return false;
                break;
            }
            if (length > size - at - 12 || !PassedOverAfterPixels(data + at + 4, length))
                return false;
            at += 12 + std::size_t{length};
        }
        const std::size_t rowBytes =
            (std::size_t{static_cast<unsigned>(width)} * 3 + 1) * static_cast<unsigned>(height);
        if (streamBytes == 0 || rowBytes > pictureBytes)
            return false;
        const std::unique_ptr<libdeflate_decompressor, decltype(&libdeflate_free_decompressor)>
            inflater(libdeflate_alloc_decompressor(), &libdeflate_free_decompressor);
        if (!inflater)
            return false;

        // Each body after the first is moved up against the one before it, over the 12 bytes
        // between them (a checksum, a length and a type), which are kept aside to be put back.
        std::vector<std::size_t> bodies;
        std::string between;
        unsigned char* const stream = data + first + 8;
        std::size_t moved = BigEndian(data + first);
        for (std::size_t at = first + 12 + moved; at < end;) {
            const std::uint32_t length = BigEndian(data + at);
            bodies.push_back(at + 8);
            between.append(reinterpret_cast<const char*>(data + at - 4), 12);
            std::memmove(stream + moved, data + at + 8, length);
            moved += length;
            at += 12 + std::size_t{length};
        }
        unsigned char* const rows = bits + (pictureBytes - rowBytes);
        std::size_t in = 0;
        std::size_t out = 0;
        if (libdeflate_zlib_decompress_ex(inflater.get(), stream, streamBytes, rows, rowBytes, &in,
                                          &out) == LIBDEFLATE_SUCCESS &&
            in == streamBytes && out == rowBytes)
            return true;
        // Put back as they were, the last body first: each goes back to the right, over where
        // the ones after it lay while moved together; then the bytes between them.
        for (std::size_t k = bodies.size(); k-- > 0;) {
            const std::uint32_t length =
                BigEndian(reinterpret_cast<const unsigned char*>(between.data()) + 12 * k + 4);
            moved -= length;
            std::memmove(data + bodies[k], stream + moved, length);
        }
        for (std::size_t k = 0; k < bodies.size(); ++k)
            std::memcpy(data + bodies[k] - 12, between.data() + 12 * k, 12);
        return false;
    } catch (...) {
        return false;
    }
}

Unfiltered UnfilterRgbRows(uchar* bits, std::size_t stride, std::size_t pictureBytes, int width,
                           int height, RowRelay& relay) {
    const std::size_t n = static_cast<std::size_t>(width) * 3;
    const unsigned char* raw = bits + (pictureBytes - (n + 1) * static_cast<std::size_t>(height));
    // The row above as reversed, kept aside: its place in the picture is put in order by
    // another thread meanwhile. Zeros above the first row.
    std::vector<unsigned char> prior(n, 0);
    const unsigned char* const up = prior.data();
    const std::size_t lead = std::min<std::size_t>(3, n);
    for (int y = 0; y < height; ++y, raw += n + 1) {
        if (y % relay.bandRows == 0 && StopBetweenBands())
            return Unfiltered::Stopped;
        const unsigned char* in = raw + 1;
        // Written at or before where it is read: a byte is read before anything lands on it.
        unsigned char* out =
            bits + static_cast<std::size_t>(y) * stride + static_cast<std::size_t>(width);
        switch (raw[0]) {
            case 0:
                std::memmove(out, in, n);
                break;
            case 1:
                for (std::size_t i = 0; i < lead; ++i)
                    out[i] = in[i];
                for (std::size_t i = lead; i < n; ++i)
                    out[i] = static_cast<unsigned char>(in[i] + out[i - 3]);
                break;
            case 2:
                for (std::size_t i = 0; i < n; ++i)
                    out[i] = static_cast<unsigned char>(in[i] + up[i]);
                break;
            case 3:
                for (std::size_t i = 0; i < lead; ++i)
                    out[i] = static_cast<unsigned char>(in[i] + (up[i] >> 1));
                for (std::size_t i = lead; i < n; ++i)
                    out[i] = static_cast<unsigned char>(in[i] + ((out[i - 3] + up[i]) >> 1));
                break;
            case 4:
                for (std::size_t i = 0; i < lead; ++i)
                    out[i] = static_cast<unsigned char>(in[i] + up[i]);
                for (std::size_t i = lead; i < n; ++i)
                    out[i] = static_cast<unsigned char>(
                        in[i] + PaethPredictor(out[i - 3], up[i], up[i - 3]));
                break;
            default:
                return Unfiltered::UnknownFilter;
        }
        std::memcpy(prior.data(), out, n);
        if ((y + 1) % relay.bandRows == 0 || y + 1 == height)
            Publish(relay, y + 1, false);
    }
    return Unfiltered::Done;
}

}  // namespace platform
