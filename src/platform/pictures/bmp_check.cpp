#include "platform/pictures/bmp_check.h"

#include "platform/pictures/format_check.h"

#include <bit>
#include <limits>
#include <optional>
#include <string>
#include <utility>

namespace platform {

namespace {

using namespace formatcheck;
using Fault = PictureCheck::Fault;

/// Walks a BMP's run-length data (RLE8 with 8 bits a pixel, RLE4 with 4) from `start` to its
/// end code, without decoding it: every run and every move must stay inside its row and the
/// picture, and the data must reach the end code. The data codes the bottom row first and
/// moves up; its faults name rows as the picture shows them, counted from the top. Readers fill
/// what they can of a file that breaks these, a picture no two of them show alike.
PictureCheck WalkRunLengths(PictureCheck check, const unsigned char* d, std::uintmax_t size,
                            std::uintmax_t start, std::uint32_t bits) {
    const std::int64_t width = check.width;
    const std::int64_t height = check.height;
    // `y` counts the rows coded so far: row height - y from the top.
    const auto at = [height](std::int64_t x, std::int64_t y) {
        if (y >= height)
            return std::string("above its top row");
        return "pixel " + std::to_string(x + 1) + " of row " + std::to_string(height - y) +
               " from the top";
    };
    const auto endsEarly = [&] {
        return Found(check, Fault::CutShort, "its run-length data ends before its end code");
    };
    const auto aboveTheTop = [&] {
        return Found(check, Fault::Damaged,
                     "its run-length data goes on above the top of its " + std::to_string(height) +
                         (height == 1 ? " row" : " rows"));
    };
    const auto past = [&](std::int64_t x, std::int64_t y, std::int64_t n) {
        if (y >= height)
            return aboveTheTop();
        return Found(check, Fault::Damaged,
                     "a run of " + std::to_string(n) + " pixels from " + at(x, y) +
                         " runs past the end of its row of " + std::to_string(width) + " pixels");
    };
    std::int64_t x = 0;
    std::int64_t y = 0;
    for (std::uintmax_t i = start;;) {
        if (size - i < 2)
            return endsEarly();
        const std::int64_t n = d[i];
        const unsigned code = d[i + 1];
        i += 2;
        if (n > 0) {
            // A run of n pixels of one value (RLE4: two alternating values).
            if (y >= height || x + n > width)
                return past(x, y, n);
            x += n;
            continue;
        }
        if (code == 0) {  // end of the row
            x = 0;
            if (++y > height)
                return aboveTheTop();
            continue;
        }
        if (code == 1)  // end of the picture
            return check;
        if (code == 2) {  // a move right and up
            if (size - i < 2)
                return endsEarly();
            const std::int64_t dx = d[i];
            const std::int64_t dy = d[i + 1];
            i += 2;
            const std::int64_t toX = x + dx;
            const std::int64_t toY = y + dy;
            // The move may end at a row's end, or at the start of the row past the last.
            if (toX > width || toY > height || (toY == height && toX > 0))
                return Found(check, Fault::Damaged,
                             "a move of " + std::to_string(dx) + " pixels across and " +
                                 std::to_string(dy) + " rows up from " + at(x, y) + " leaves its " +
                                 Size(width, height));
            x = toX;
            y = toY;
            continue;
        }
        // `code` pixels as they stand, padded to a whole number of 16-bit words.
        const std::uintmax_t bytes = bits == 8 ? code : (code + 1) / 2;
        if (size - i < (bytes + 1) / 2 * 2)
            return endsEarly();
        if (y >= height || x + code > width)
            return past(x, y, code);
        x += code;
        i += (bytes + 1) / 2 * 2;
    }
}

/// What a BMP's header gives, read by its kind.
struct BmpHeader {
    std::uint32_t size = 0;        ///< 12, 40, 64, 108 or 124 bytes
    bool core = false;             ///< 12 bytes: 16-bit sizes, no compression or colour count
    bool masksInside = false;      ///< the colour masks stand inside it (Windows' 4th and 5th)
    std::uint32_t entryBytes = 4;  ///< the bytes of a colour table's entry
    std::uint32_t bits = 0;
    std::uint32_t compression = 0;
    std::uint32_t coloursUsed = 0;
    bool topDown = false;
    /// The byte after it, past the 14 of the file header.
    std::uintmax_t End() const { return 14 + std::uintmax_t{size}; }
};

std::string Colours(std::uintmax_t n) {
    return std::to_string(n) + (n == 1 ? " colour" : " colours");
}

/// A colour mask as its 32 bits are usually written: "0x" and eight hexadecimal digits.
std::string MaskText(std::uint32_t v) {
    static const char kDigits[] = "0123456789ABCDEF";
    std::string out = "0x";
    for (int shift = 28; shift >= 0; shift -= 4)
        out += kDigits[(v >> shift) & 15];
    return out;
}

/// What reading a BMP's header came to: the check so far (the picture's size, a fault, or
/// nothing more when the bytes seen end first), and the header, when the bytes hold it whole and
/// it holds no fault: what the next steps read.
struct HeaderRead {
    PictureCheck check;
    std::optional<BmpHeader> header = std::nullopt;
};

/// The header's kind and its fields: its size, its pixels' size and its colour planes.
HeaderRead ReadBmpHeader(std::string_view bytes, std::uintmax_t fileSize) {
    PictureCheck check;
    check.kind = PictureKind::BMP;
    BmpHeader header;
    const auto* d = reinterpret_cast<const unsigned char*>(bytes.data());
    if (fileSize < 18)
        return {Found(check, Fault::CutShort, "it ends inside its header")};
    if (bytes.size() < 18)
        return {std::move(check)};
    // The header kinds Qt's reader takes field by field: the core header of OS/2 1.x and
    // Windows 2, the Windows info header, OS/2 2.x's of 64 bytes, and Windows' 4th and 5th. It
    // reads any other size as a core header, whose fields do not stand where such a header has
    // them: a picture read from places the header does not name.
    header.size = Little32(d + 14);
    switch (header.size) {
        case 12:
            header.core = true;
            header.entryBytes = 3;
            break;
        case 40:
        case 64:
            break;
        case 108:
        case 124:
            header.masksInside = true;
            break;
        case 52:
        case 56:
            return {
                Found(check, Fault::Unsupported,
                      "its header is of Adobe's " + std::to_string(header.size) + "-byte kind")};
        default:
            return {Found(check, Fault::Damaged,
                          "its header of " + Bytes(header.size) + " is of no known kind")};
    }
    if (header.End() > fileSize)
        return {Found(check, Fault::CutShort, "it ends inside its header")};
    if (header.End() > bytes.size())
        return {std::move(check)};
    std::int64_t width = 0;
    std::int64_t height = 0;
    std::uint32_t planes = 0;
    if (header.core) {
        width = Little16(d + 18);
        height = Little16(d + 20);
        planes = Little16(d + 22);
        header.bits = Little16(d + 24);
    } else {
        width = static_cast<std::int32_t>(Little32(d + 18));
        height = static_cast<std::int32_t>(Little32(d + 22));
        planes = Little16(d + 26);
        header.bits = Little16(d + 28);
        header.compression = Little32(d + 30);
        header.coloursUsed = Little32(d + 46);
    }
    // A negative height is a picture stored top row first.
    header.topDown = height < 0;
    if (height < 0)
        height = -height;
    if (width <= 0 || height <= 0 || height > std::numeric_limits<std::int32_t>::max())
        return {Found(check, Fault::Damaged, "its header gives a size of " + Size(width, height))};
    if (planes != 1)
        return {Found(
            check, Fault::Damaged,
            "its header gives " + std::to_string(planes) + " colour planes, where a BMP has one")};
    check.width = width;
    check.height = height;
    return {std::move(check), header};
}

/// A colour mask's fault: a channel is one run of bits inside the pixel's.
std::optional<std::string> BmpMaskFault(const char* channel, std::uint32_t mask,
                                        std::uint32_t bits) {
    if (mask == 0)
        return std::nullopt;
    const std::uint32_t run = mask >> std::countr_zero(mask);
    if ((run & (run + 1)) != 0)
        return std::string("its ") + channel + " mask " + MaskText(mask) +
               " is not one run of bits";
    if (bits == 16 && mask > 0xFFFF)
        return std::string("its ") + channel + " mask " + MaskText(mask) +
               " reaches past the 16 bits of its pixels";
    return std::nullopt;
}

/// What the check of a BMP's coding came to: the check so far (its run-length or bit-field
/// part, a fault, or nothing more when the bytes seen end in its colour masks), and where its
/// colour table starts, past the header and the masks, when the next step goes on.
struct CodingRead {
    PictureCheck check;
    std::optional<std::uintmax_t> tableStart = std::nullopt;
};

/// How the pixels are coded: the bits a pixel, the compression, and the colour masks that cut
/// a pixel into channels.
CodingRead CheckBmpCoding(PictureCheck&& check, std::string_view bytes, std::uintmax_t fileSize,
                          const BmpHeader& header) {
    std::uintmax_t maskBytes = 0;
    const auto* d = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::uint32_t bits = header.bits;
    const std::uint32_t compression = header.compression;
    // OS/2 numbers its own methods from 3 on.
    if (header.size == 64 && compression >= 3)
        return {Found(check, Fault::Unsupported, "its pixels are coded by one of OS/2's methods")};
    // The header of a JPEG or PNG picture inside gives 0 bits a pixel, or what the picture has.
    if (compression == 4 || compression == 5)
        return {Found(check, Fault::Unsupported,
                      std::string("its pixels are a ") + (compression == 4 ? "JPEG" : "PNG") +
                          " picture inside it")};
    // 2 bits a pixel are Windows CE's, 64 the wide-gamut pixels of Windows' imaging: both well
    // formed, neither read here.
    if (bits == 2 || bits == 64)
        return {Found(check, Fault::Unsupported,
                      "its pixels have " + std::to_string(bits) + " bits each")};
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
        return {Found(check, Fault::Damaged,
                      "its header gives " + std::to_string(bits) + " bits a pixel")};
    switch (compression) {
        case 0:  // plain rows
            break;
        case 1:
        case 2: {
            const std::uint32_t runBits = compression == 1 ? 8 : 4;
            if (bits != runBits)
                return {Found(check, Fault::Damaged,
                              "its run-length data is for " + std::to_string(runBits) +
                                  " bits a pixel, and its pixels have " + std::to_string(bits))};
            // Run-length data codes the bottom row first and moves up: it has no other way.
            if (header.topDown)
                return {Found(check, Fault::Damaged,
                              "its header has its rows stored top row first, which run-length "
                              "data cannot be")};
            check.runLengths = true;
            return {std::move(check), header.End() + maskBytes};
        }
        case 3:  // plain rows, colour masks
            if (bits != 16 && bits != 32)
                return {
                    Found(check, Fault::Damaged,
                          "its colour masks are for 16 or 32 bits a pixel, and its pixels have " +
                              std::to_string(bits))};
            maskBytes = header.masksInside ? 0 : 12;
            break;
        case 6:
            return {Found(check, Fault::Unsupported, "its pixels have an alpha mask of their own")};
        default:
            return {Found(check, Fault::Damaged,
                          "its header gives compression " + std::to_string(compression) +
                              ", which no BMP has")};
    }
    if (bits != 16 && compression != 3)
        return {std::move(check), header.End() + maskBytes};
    // Plain 16-bit pixels hold 5 bits of red, green and blue; colour masks stand right after
    // a 40-byte header, or inside a larger one, which adds one for alpha.
    BmpBitFields& fields = check.bitFields;
    fields.bits = bits;
    fields.topDown = header.topDown;
    fields.masks = {0x7C00, 0x03E0, 0x001F, 0};
    if (compression != 3)
        return {std::move(check), header.End() + maskBytes};
    const std::uintmax_t masksEnd = std::uintmax_t{54} + (header.masksInside ? 16 : 12);
    if (masksEnd > fileSize)
        return {Found(check, Fault::CutShort, "it ends inside its colour masks")};
    if (masksEnd > bytes.size()) {
        fields.bits = 0;
        return {std::move(check)};
    }
    static const char* const kChannels[4] = {"red", "green", "blue", "alpha"};
    for (std::size_t c = 0; c < 4; ++c) {
        fields.masks[c] = c < 3 || header.masksInside ? Little32(d + 54 + 4 * c) : 0;
        if (const auto fault = BmpMaskFault(kChannels[c], fields.masks[c], bits)) {
            fields.bits = 0;
            return {Found(check, Fault::Damaged, *fault)};
        }
    }
    return {std::move(check), header.End() + maskBytes};
}

/// Where the pixels stand, after the header, its masks and its colour table, and whether the
/// file holds them: plain rows whole, run-length data to its end code.
PictureCheck CheckBmpLayout(PictureCheck&& check, std::string_view bytes, std::uintmax_t fileSize,
                            const BmpHeader& header, std::uintmax_t tableStart) {
    const auto* d = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::uint32_t bits = header.bits;
    // Pictures of 1 to 8 bits a pixel name colours of their table, which holds as many as the
    // header says, or as many as the pixels can name when it says 0; its entries take 3 bytes
    // after a core header, 4 after the others. The table a picture of more bits may carry is
    // passed over by every reader, which go to the pixels' offset: it is not counted.
    std::uintmax_t colours = 0;
    if (bits <= 8) {
        colours = header.coloursUsed != 0 ? header.coloursUsed : std::uintmax_t{1} << bits;
        if (colours > 256)
            return Found(check, Fault::Damaged,
                         "its header gives a colour table of " + Colours(colours) +
                             ", more than the 256 a BMP may hold");
    }
    const std::uintmax_t tableEnd = tableStart + colours * header.entryBytes;
    // The pixels stand where the file's header says (Qt's reader goes on after the table when
    // the offset lies before its end, ImageMagick goes to the offset): a header whose offset
    // falls inside its own header, masks or table contradicts itself, and no reading of it is
    // the one its writer meant, whatever the file's length. A table or masks that run past the
    // file's end leave the pixels past it too, which the rows' check below says. The file's
    // own size field is not weighed: many writers leave it wrong, and readers pass over it.
    const std::uint32_t offset = Little32(d + 10);
    if (offset < tableEnd) {
        const std::string inside = offset < header.End() ? ", inside its header"
                                   : offset < tableStart
                                       ? ", inside its colour masks"
                                       : ", inside its colour table of " + Colours(colours) +
                                             " from byte " + std::to_string(tableStart) +
                                             " to byte " + std::to_string(tableEnd);
        return Found(check, Fault::Damaged,
                     "its pixel data is said to start at byte " + std::to_string(offset) + inside);
    }
    check.bitFields.offset = offset;
    if (!check.runLengths) {
        // Plain rows have a size the header fixes, whichever way up they are stored.
        const std::uintmax_t rowBytes =
            (static_cast<std::uintmax_t>(check.width) * bits + 31) / 32 * 4;
        const auto rows = static_cast<std::uintmax_t>(check.height);
        const std::uintmax_t room = fileSize > offset ? fileSize - offset : 0;
        if (rowBytes > room / rows) {
            // Up to 2^34 bytes a row times 2^31 rows can exceed any count of bytes.
            const bool countable = rowBytes <= std::numeric_limits<std::uintmax_t>::max() / rows;
            return Found(check, Fault::CutShort,
                         "its " + Size(check.width, check.height) + " need " +
                             (countable ? Bytes(rowBytes * rows) : "more bytes than a file holds") +
                             " from byte " + std::to_string(offset) +
                             ", and the file ends at byte " + std::to_string(fileSize));
        }
        return check;
    }
    // Run-length data ends where its end code stands.
    if (offset >= fileSize)
        return Found(check, Fault::CutShort,
                     "its pixel data is said to start at byte " + std::to_string(offset) +
                         ", and the file ends at byte " + std::to_string(fileSize));
    // The data is walked once the whole file is at hand.
    if (bytes.size() == fileSize)
        return WalkRunLengths(check, d, fileSize, offset, bits);
    return check;
}

}  // namespace

PictureCheck CheckBmp(std::string_view bytes, std::uintmax_t fileSize) {
    // The check is handed on from step to step, never copied: the whole check of a BMP takes
    // some 20 ns, and copies of it between the steps took as much again.
    HeaderRead read = ReadBmpHeader(bytes, fileSize);
    if (!read.header)
        return std::move(read.check);
    CodingRead coding = CheckBmpCoding(std::move(read.check), bytes, fileSize, *read.header);
    if (!coding.tableStart)
        return std::move(coding.check);
    PictureCheck laid =
        CheckBmpLayout(std::move(coding.check), bytes, fileSize, *read.header, *coding.tableStart);
    // Bit fields are for a decoder: only a file that passed carries them.
    if (laid.fault != Fault::None)
        laid.bitFields = {};
    return laid;
}

}  // namespace platform
