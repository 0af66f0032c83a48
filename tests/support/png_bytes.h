#pragma once

#include <cstdint>
#include <string>

namespace testsupport {

/// A PNG file whose header claims `width` × `height` pixels and that holds no image data: an
/// empty IDAT and IEND follow, so that the header reads as complete.
std::string PngClaiming(std::uint32_t width, std::uint32_t height);

/// One PNG block: the body's length, the type, the body and their checksum.
std::string PngChunk(const std::string& type, const std::string& body);

/// `raw` as a zlib stream of stored (uncompressed) blocks, at most 65535 bytes each.
std::string StoredZlib(const std::string& raw);

/// A whole 8-bit PNG of `width` x `height` pixels of colour type `colour` (2: RGB, 6: RGBA)
/// whose pixel data is `rows` as they stand (each row its filter byte, then its bytes); every
/// checksum holds, whatever the rows are.
std::string PngOfRows(std::uint32_t width, std::uint32_t height, int colour,
                      const std::string& rows);

}  // namespace testsupport
