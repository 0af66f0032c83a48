/*
 * Builds PNG files byte by byte for tests that need exact or deliberately incomplete content.
 * Chunk CRCs and the zlib Adler-32 are computed here, so a reader rejects a file only for what the
 * test means it to.
 */
#include "support/png_bytes.h"

#include <algorithm>

namespace testsupport {
namespace {

std::uint32_t Crc32(const std::string& bytes) {
    // Bitwise CRC-32 with the reflected polynomial 0xEDB88320, started at all ones and inverted at
    // the end; 0u - (crc & 1) is all ones exactly when the low bit is set, so no branch is needed.
    std::uint32_t crc = 0xFFFFFFFFu;
    for (const unsigned char c : bytes) {
        crc ^= c;
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

std::string BigEndian(std::uint32_t v) {
    return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
            static_cast<char>(v)};
}

}  // namespace

std::string PngChunk(const std::string& type, const std::string& body) {
    // The CRC covers the type and body but not the length, as PNG requires.
    return BigEndian(static_cast<std::uint32_t>(body.size())) + type + body +
           BigEndian(Crc32(type + body));
}

std::string StoredZlib(const std::string& raw) {
    std::string out("\x78\x01", 2);
    std::size_t at = 0;
    // A do-while, so that empty input still yields one final empty block; 70000 bytes, for
    // example, give blocks of 65535 and 4465, and only the second is marked last.
    do {
        const std::size_t n = std::min<std::size_t>(65535, raw.size() - at);
        const bool last = at + n == raw.size();
        out += static_cast<char>(last ? 1 : 0);
        out += static_cast<char>(n & 0xFF);
        out += static_cast<char>(n >> 8);
        // Each stored block carries its length and that length's ones' complement, low byte first.
        out += static_cast<char>(~n & 0xFF);
        out += static_cast<char>((~n >> 8) & 0xFF);
        out += raw.substr(at, n);
        at += n;
    } while (at < raw.size());
    // Adler-32 of the uncompressed bytes, appended big-endian as the zlib trailer.
    std::uint32_t a = 1;
    std::uint32_t b = 0;
    for (const unsigned char c : raw) {
        a = (a + c) % 65521;
        b = (b + a) % 65521;
    }
    return out + BigEndian((b << 16) | a);
}

std::string PngOfRows(std::uint32_t width, std::uint32_t height, int colour,
                      const std::string& rows) {
    const std::string header =
        BigEndian(width) + BigEndian(height) + std::string{8, static_cast<char>(colour), 0, 0, 0};
    return std::string("\x89PNG\r\n\x1a\n", 8) + PngChunk("IHDR", header) +
           PngChunk("IDAT", StoredZlib(rows)) + PngChunk("IEND", "");
}

std::string PngClaiming(std::uint32_t width, std::uint32_t height) {
    const std::string ihdr =
        "IHDR" + BigEndian(width) + BigEndian(height) + std::string("\x08\x02\x00\x00\x00", 5);
    // IDAT and IEND of length zero, each followed by the CRC of its type alone, since the body is
    // empty.
    return std::string("\x89PNG\r\n\x1a\n", 8) + BigEndian(13) + ihdr + BigEndian(Crc32(ihdr)) +
           BigEndian(0) + "IDAT" + BigEndian(Crc32("IDAT")) + BigEndian(0) + "IEND" +
           BigEndian(Crc32("IEND"));
}

}  // namespace testsupport
