#include "platform/pictures/picturecheck.h"

#include "picture_test_util.h"
#include "platform/pictures/jpegdecoder.h"
#include "platform/pictures/picture.h"
#include "platform/pictures/picturefile.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <QByteArray>

#include <cstdint>
#include <functional>
#include <limits>
#include <string>

using namespace platform;
using Fault = PictureCheck::Fault;

namespace {

std::string Big32(std::uint32_t v) {
    return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
            static_cast<char>(v)};
}

/// One PNG block: length, type, body and checksum (`crcDelta` spoils the checksum).
std::string Chunk(const std::string& type, const std::string& body, std::uint32_t crcDelta = 0) {
    const std::string typed = type + body;
    const auto crc = static_cast<std::uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(typed.data()), static_cast<uInt>(typed.size())));
    return Big32(static_cast<std::uint32_t>(body.size())) + typed + Big32(crc + crcDelta);
}

std::string Deflated(const std::string& raw) {
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    std::string out(size, '\0');
    compress(reinterpret_cast<Bytef*>(out.data()), &size,
             reinterpret_cast<const Bytef*>(raw.data()), static_cast<uLong>(raw.size()));
    out.resize(size);
    return out;
}

const std::string kSignature("\x89PNG\r\n\x1a\n", 8);

std::string Header(std::uint32_t w, std::uint32_t h, int depth, int colour, int interlace = 0) {
    return Chunk("IHDR", Big32(w) + Big32(h) +
                             std::string{static_cast<char>(depth), static_cast<char>(colour), 0, 0,
                                         static_cast<char>(interlace)});
}

/// A grey 8-bit PNG whose pixel data inflates to `raw`, with `between` after its header.
std::string GreyPng(std::uint32_t w, std::uint32_t h, const std::string& raw,
                    const std::string& between = {}, int interlace = 0) {
    return kSignature + Header(w, h, 8, 0, interlace) + between + Chunk("IDAT", Deflated(raw)) +
           Chunk("IEND", "");
}

// 3 x 2 grey rows, each a filter byte (0: none) and three pixels: 2 x (1 + 3) = 8 bytes.
const std::string kRows("\x00\x10\x20\x30\x00\x40\x50\x60", 8);

/// The file that made a job take 1.7 GB: a 16 x 16 RGBA PNG whose "iTXt" block claims
/// 1,761,607,680 bytes (0x69000000) in a file of 63.
std::string SixtyThreeBytes() {
    return QByteArray::fromBase64(
               "iVBORw0KGgoAAAANSUhEUgAAABAAAAAQCAYAAAAf8/9hAAAACXBIWXMAADsPYQAAD2"
               "EBqD+naQAAAGlUWHRU")
        .toStdString();
}

std::string Encoded(PictureFormat format) {
    auto picture = Picture::New(4, 3);
    return EncodePicture(*picture, format);
}

struct CheckCase {
    const char* name;
    std::function<std::string()> bytes;
    Fault fault;
    const char* reasonHas;  // a part of the reason; "" for none
    std::int64_t width;     // the size the header gives, 0 when unseen
    std::int64_t height;
};

const CheckCase kCases[] = {
    // clang-format off
    {"SixtyThreeByteFileIsCutShort", SixtyThreeBytes, Fault::CutShort,
        "its \"iTXt\" block of 1761607680 bytes runs past the end of the file", 16, 16},
    {"WholePngPasses", [] { return Encoded(PictureFormat::PNG); },
        Fault::None, "", 4, 3},
    {"GreyPngPasses", [] { return GreyPng(3, 2, kRows); }, Fault::None, "", 3, 2},
    {"PngCutInItsPixelData", [] { const std::string p = GreyPng(3, 2, kRows); return p.substr(0, p.size() - 15); }, Fault::CutShort, "\"IDAT\" block of", 3, 2},
    {"PngWithoutItsEndBlock", [] { const std::string p = GreyPng(3, 2, kRows); return p.substr(0, p.size() - 12); }, Fault::CutShort, "it ends before its end block", 3, 2},
    {"PngCutInsideABlockHeader", [] { const std::string p = GreyPng(3, 2, kRows); return p.substr(0, p.size() - 8); }, Fault::CutShort, "inside the header of a block", 3, 2},
    {"PngCutInItsSignature", [] { return kSignature.substr(0, 5); },
        Fault::CutShort, "signature", 0, 0},
    {"PngCutInItsHeader", [] { return (kSignature + Header(3, 2, 8, 0)).substr(0, 30); }, Fault::CutShort, "inside its header", 0, 0},
    {"PngHeaderChecksumWrong", [] { std::string p = GreyPng(3, 2, kRows); p[30] ^= 1; return p; }, Fault::Damaged, "checksum of its header", 0, 0},
    {"PngPixelBlockChecksumWrong",
        [] { return kSignature + Header(3, 2, 8, 0) + Chunk("IDAT", Deflated(kRows), 1) + Chunk("IEND", ""); }, Fault::Damaged, "checksum of its \"IDAT\" block is wrong", 3, 2},
    // A reader passes over an ancillary block whose checksum is wrong.
    {"TextChecksumWrongPasses", [] { return GreyPng(3, 2, kRows, Chunk("tEXt", std::string("a\0b", 3), 1)); }, Fault::None, "", 3, 2},
    {"UnknownCriticalBlock", [] { return GreyPng(3, 2, kRows, Chunk("ABCD", "x")); }, Fault::Damaged, "\"ABCD\" block that no PNG reader knows", 3, 2},
    {"BlockWithoutAName", [] { return GreyPng(3, 2, kRows, Chunk("a1cd", "x")); }, Fault::Damaged, "at byte 33 has no valid name", 3, 2},
    {"SideBlockLargerThanAReaderTakes",
        [] { return GreyPng(3, 2, kRows, Chunk("zTXt", std::string(8000001, 'z'))); }, Fault::Damaged, "\"zTXt\" block of 8000001 bytes is larger", 3, 2},
    {"SecondHeader", [] { return GreyPng(3, 2, kRows, Header(3, 2, 8, 0)); }, Fault::Damaged, "second header", 3, 2},
    {"PalettePictureWithoutPalette",
        [] { return kSignature + Header(3, 2, 8, 3) + Chunk("IDAT", Deflated(kRows)) + Chunk("IEND", ""); }, Fault::Damaged, "comes before its palette", 3, 2},
    {"PaletteOfTwoBytes",
        [] { return kSignature + Header(3, 2, 8, 3) + Chunk("PLTE", "ab") + Chunk("IDAT", Deflated(kRows)) +
                    Chunk("IEND", ""); }, Fault::Damaged, "palette of 2 bytes", 3, 2},
    {"SixteenBitPalette", [] { return kSignature + Header(3, 2, 16, 3) + Chunk("IEND", ""); }, Fault::Damaged, "no kind of PNG picture", 0, 0},
    {"NoPixelData", [] { return kSignature + Header(3, 2, 8, 0) + Chunk("IEND", ""); }, Fault::Damaged, "holds no pixel data", 3, 2},
    // The checksums hold, the pixel data does not: only its decoder tells.
    {"UnknownRowFilterPassesTheStructure", [] { std::string r = kRows; r[4] = 5; return GreyPng(3, 2, r); }, Fault::None, "", 3, 2},

    {"WholeBmpPasses", [] { return Encoded(PictureFormat::BMP); },
        Fault::None, "", 4, 3},
    // 4 pixels of 24 bits are 12 bytes a row (a multiple of 4): 3 rows need 36 bytes from 54.
    {"BmpCutInItsRows", [] { return Encoded(PictureFormat::BMP).substr(0, 74); }, Fault::CutShort,
        "its 4 x 3 pixels need 36 bytes from byte 54, and the file ends at byte 74", 4, 3},
    {"BmpCutInItsHeader", [] { return Encoded(PictureFormat::BMP).substr(0, 30); }, Fault::CutShort, "inside its header", 0, 0},
    {"BmpClaiming30000Square",
        [] { std::string b = Encoded(PictureFormat::BMP); b.replace(18, 8, std::string("\x30\x75\0\0\x30\x75\0\0", 8)); return b; }, Fault::CutShort, "30000 x 30000 pixels need", 30000, 30000},
    // 2147483647 pixels of 32 bits are 8589934588 bytes a row; 2147483647 rows of them are
    // 18446744056529682436 bytes, still a count: the check never wraps.
    {"BmpOfTheLargestSize",
        [] { std::string b = Encoded(PictureFormat::BMP); b.replace(18, 8, std::string("\xff\xff\xff\x7f\xff\xff\xff\x7f", 8)); b[28] = 32; return b; }, Fault::CutShort, "need 18446744056529682436 bytes from byte 54", 2147483647, 2147483647},
    {"BmpOfNoWidth", [] { std::string b = Encoded(PictureFormat::BMP); b.replace(18, 4, std::string(4, '\0')); return b; }, Fault::Damaged, "size of 0 x 3 pixels", 0, 0},
    {"BmpOfSevenBitsAPixel", [] { std::string b = Encoded(PictureFormat::BMP); b[28] = 7; return b; }, Fault::Damaged, "7 bits a pixel", 4, 3},

    {"WholeJpegPasses", [] { return Encoded(PictureFormat::JPEG); },
        Fault::None, "", 4, 3},
    {"JpegWithoutItsEndMarker", [] { const std::string j = Encoded(PictureFormat::JPEG); return j.substr(0, j.size() - 2); }, Fault::CutShort, "it ends before its end marker", 4, 3},
    {"JpegCutInItsFirstBlock", [] { return Encoded(PictureFormat::JPEG).substr(0, 10); }, Fault::CutShort, "runs past the end of the file", 0, 0},
    {"JpegOfNoSize", [] {
            std::string j = Encoded(PictureFormat::JPEG);
            const auto frame = j.find("\xFF\xC0");
            j.replace(frame + 5, 4, std::string(4, '\0'));
            return j;
        }, Fault::Damaged, "size of 0 x 0 pixels", 0, 0},

    {"EmptyFile", [] { return std::string(); }, Fault::NotAPicture,
        "it is empty", 0, 0},
    {"Gif", [] { return std::string("GIF89a\x01\x00\x01\x00\x00\x00\x00;", 13); }, Fault::NotAPicture, "not a BMP, PNG or JPEG file", 0, 0},
    // clang-format on
};

std::string Little(std::uint32_t v, int bytes) {
    std::string out;
    for (int i = 0; i < bytes; ++i)
        out += static_cast<char>((v >> (8 * i)) & 0xFF);
    return out;
}

/// The parts of a BMP file as its header gives them; `Bmp` lays them out.
struct BmpParts {
    std::uint32_t headerSize = 40;  // 12: a core header (16-bit fields); else Windows' layout
    std::int32_t width = 4;
    std::int32_t height = 2;  // negative: top row first
    std::uint32_t planes = 1;
    std::uint32_t bits = 8;
    std::uint32_t compression = 0;
    std::uint32_t coloursUsed = 0;
    std::string between;  // what follows the header: colour masks, then the colour table
    std::string rows;
    std::int64_t offset = -1;         // the pixel offset; -1: where `rows` start
    std::uint32_t fileSizeField = 0;  // the file header's size field; 0: the real size
};

std::string Bmp(const BmpParts& p) {
    std::string info;
    if (p.headerSize == 12) {
        info = Little(12, 4) + Little(static_cast<std::uint32_t>(p.width), 2) +
               Little(static_cast<std::uint32_t>(p.height), 2) + Little(p.planes, 2) +
               Little(p.bits, 2);
    } else {
        info = Little(p.headerSize, 4) + Little(static_cast<std::uint32_t>(p.width), 4) +
               Little(static_cast<std::uint32_t>(p.height), 4) + Little(p.planes, 2) +
               Little(p.bits, 2) + Little(p.compression, 4) +
               Little(static_cast<std::uint32_t>(p.rows.size()), 4) + Little(2835, 4) +
               Little(2835, 4) + Little(p.coloursUsed, 4) + Little(0, 4);
        info.resize(p.headerSize, '\0');
    }
    const auto start = static_cast<std::uint32_t>(14 + info.size() + p.between.size());
    const auto size = static_cast<std::uint32_t>(start + p.rows.size());
    const auto offset = p.offset < 0 ? start : static_cast<std::uint32_t>(p.offset);
    return "BM" + Little(p.fileSizeField != 0 ? p.fileSizeField : size, 4) + Little(0, 4) +
           Little(offset, 4) + info + p.between + p.rows;
}

/// `n` colour table entries of `size` bytes each.
std::string Table(int n, int size = 4) {
    return std::string(static_cast<std::size_t>(n * size), '\x40');
}

// 4 x 2 pixels: a row of 8 bits a pixel is 4 bytes, of 24 bits 12, of 16 bits 8.
const std::string kRows8(8, '\0');
const std::string kRows24(24, '\0');
const std::string kRows16(16, '\0');
const std::string kMasks565 = Little(0xF800, 4) + Little(0x07E0, 4) + Little(0x001F, 4);
const std::string kRows32(32, '\0');
// Green and blue over the same 16 bits, after red's.
const std::string kMasks16x2 = Little(0xFFFF0000, 4) + Little(0xFFFF, 4);

// Every field of a BMP's header is weighed against the others before a pixel is read: the
// pixels stand at the offset the file header gives, after the info header, its colour masks
// (three after a 40-byte header with compression 3) and its colour table (as many entries as
// the header says, all 2^bits when it says 0; 3 bytes each after a core header, else 4).
const CheckCase kBmpHeaderCases[] = {
    // clang-format off
    // 256 entries of 4 bytes from byte 54 end at 1078, where the pixels start.
    {"AWholeTableOfTheColoursTheBitsNamePasses", [] { return Bmp({.between = Table(256), .rows = kRows8}); }, Fault::None, "", 4, 2},
    {"ATableOfTheColoursTheHeaderCountsPasses", [] { return Bmp({.coloursUsed = 16, .between = Table(16), .rows = kRows8}); }, Fault::None, "", 4, 2},
    // Readers go to the offset: bytes between the table's end and the pixels are passed over.
    {"BytesBetweenTheTableAndThePixelsPass", [] { return Bmp({.coloursUsed = 2, .between = Table(2) + std::string(10, 'x'), .rows = kRows8}); }, Fault::None, "", 4, 2},
    // The file, small: 0 colours used is 256, 1,024 bytes from 54 to 1078; 16 written,
    // the pixels said to start after them at 54 + 64 = 118.
    {"APixelOffsetInsideAWholeTableIsDamaged",
        [] { return Bmp({.between = Table(16), .rows = std::string(2000, '\0'), .offset = 118}); }, Fault::Damaged,
        "its pixel data is said to start at byte 118, inside its colour table of 256 colours from byte 54 to byte 1078", 4, 2},
    {"APixelOffsetInsideACountedTableIsDamaged",
        [] { return Bmp({.coloursUsed = 16, .between = Table(4), .rows = kRows8 + std::string(64, '\0'), .offset = 70}); }, Fault::Damaged,
        "its pixel data is said to start at byte 70, inside its colour table of 16 colours from byte 54 to byte 118", 4, 2},
    {"APixelOffsetOfZeroIsDamaged", [] { return Bmp({.bits = 24, .between = "", .rows = kRows24, .offset = 0}); }, Fault::Damaged,
        "its pixel data is said to start at byte 0, inside its header", 4, 2},
    // Compression 3 after a 40-byte header: three masks of 4 bytes, from 54 to 66.
    {"ColourMasksBeforeThePixelsPass", [] { return Bmp({.bits = 16, .compression = 3, .between = kMasks565, .rows = kRows16}); }, Fault::None, "", 4, 2},
    {"APixelOffsetInsideTheColourMasksIsDamaged",
        [] { return Bmp({.bits = 16, .compression = 3, .between = kMasks565, .rows = kRows16, .offset = 62}); }, Fault::Damaged,
        "its pixel data is said to start at byte 62, inside its colour masks", 4, 2},
    // A 5th header holds its masks: the pixels may follow it at 14 + 124.
    {"AFifthHeaderHoldsItsColourMasks", [] { return Bmp({.headerSize = 124, .bits = 16, .compression = 3, .between = "", .rows = kRows16}); }, Fault::None, "", 4, 2},
    {"ATableFollowsAFifthHeader", [] { return Bmp({.headerSize = 124, .coloursUsed = 2, .between = Table(2), .rows = kRows8}); }, Fault::None, "", 4, 2},
    {"APixelOffsetRightAfterAFifthHeaderWithATableIsDamaged",
        [] { return Bmp({.headerSize = 124, .coloursUsed = 2, .between = Table(2), .rows = kRows8, .offset = 138}); }, Fault::Damaged,
        "its pixel data is said to start at byte 138, inside its colour table of 2 colours from byte 138 to byte 146", 4, 2},
    // A core header of 12 bytes: 256 entries of 3 bytes from byte 26 end at 794.
    {"ACoreHeadersTableOfThreeByteEntriesPasses", [] { return Bmp({.headerSize = 12, .between = Table(256, 3), .rows = kRows8}); }, Fault::None, "", 4, 2},
    {"APixelOffsetInsideACoreHeadersTableIsDamaged",
        [] { return Bmp({.headerSize = 12, .between = Table(16, 3), .rows = std::string(800, '\0'), .offset = 74}); }, Fault::Damaged,
        "its pixel data is said to start at byte 74, inside its colour table of 256 colours from byte 26 to byte 794", 4, 2},
    // OS/2's header of 64 bytes: entries of 4 bytes from byte 78.
    {"AnOs2HeadersTablePasses", [] { return Bmp({.headerSize = 64, .coloursUsed = 2, .between = Table(2), .rows = kRows8}); }, Fault::None, "", 4, 2},
    {"ATableOfMoreThan256ColoursIsDamaged",
        [] { return Bmp({.coloursUsed = 257, .between = Table(257), .rows = kRows8}); }, Fault::Damaged,
        "its header gives a colour table of 257 colours, more than the 256 a BMP may hold", 4, 2},
    // Readers pass over the table a picture of more bits may carry, and go to the offset.
    {"ATableCountedBesideRgbPixelsIsPassedOver", [] { return Bmp({.bits = 24, .coloursUsed = 16, .between = "", .rows = kRows24}); }, Fault::None, "", 4, 2},
    {"RunLengthDataInsideTheTableIsDamaged",
        [] { return Bmp({.compression = 1, .between = Table(4), .rows = std::string(1100, '\0'), .offset = 70}); }, Fault::Damaged,
        "its pixel data is said to start at byte 70, inside its colour table of 256 colours from byte 54 to byte 1078", 4, 2},
    // 2 rows of 12 bytes from byte 55 end at 79; the file ends at 78.
    {"RowsFromAnOffsetPastTheirStartAreCutShort",
        [] { return Bmp({.bits = 24, .between = "", .rows = kRows24, .offset = 55}); }, Fault::CutShort,
        "its 4 x 2 pixels need 24 bytes from byte 55, and the file ends at byte 78", 4, 2},
    {"TopDownRowsAreMeasuredAlike",
        [] { return Bmp({.height = -2, .bits = 24, .between = "", .rows = kRows24.substr(0, 23)}); }, Fault::CutShort,
        "its 4 x 2 pixels need 24 bytes from byte 54, and the file ends at byte 77", 4, 2},
    {"TopDownRowsThatFitPass", [] { return Bmp({.height = -2, .bits = 24, .between = "", .rows = kRows24}); }, Fault::None, "", 4, 2},
    // Writers leave the file's size field wrong, and readers pass over it.
    {"AFileSizeFieldTooSmallIsPassedOver", [] { return Bmp({.bits = 24, .between = "", .rows = kRows24, .fileSizeField = 1}); }, Fault::None, "", 4, 2},
    {"AFileSizeFieldTooLargeIsPassedOver", [] { return Bmp({.bits = 24, .between = "", .rows = kRows24, .fileSizeField = 999999}); }, Fault::None, "", 4, 2},
    {"TwoColourPlanesAreDamaged", [] { return Bmp({.planes = 2, .bits = 24, .between = "", .rows = kRows24}); }, Fault::Damaged,
        "its header gives 2 colour planes, where a BMP has one", 0, 0},
    {"ColourMasksOfEightBitPixelsAreDamaged",
        [] { return Bmp({.compression = 3, .between = kMasks565 + Table(256), .rows = kRows8}); }, Fault::Damaged,
        "its colour masks are for 16 or 32 bits a pixel, and its pixels have 8", 4, 2},
    // A colour mask is one run of bits inside the pixel's; masks may share bits.
    {"MasksSharingBitsPass",
        [] { return Bmp({.bits = 32, .compression = 3, .between = kMasks16x2 + Little(0xFFFF, 4), .rows = kRows32}); }, Fault::None, "", 4, 2},
    {"AMaskOfTwoRunsIsDamaged",
        [] { return Bmp({.bits = 32, .compression = 3, .between = Little(0xF0F000, 4) + kMasks16x2, .rows = kRows32}); }, Fault::Damaged,
        "its red mask 0x00F0F000 is not one run of bits", 4, 2},
    {"AMaskPastSixteenBitPixelsIsDamaged",
        [] { return Bmp({.bits = 16, .compression = 3, .between = Little(0xF800, 4) + Little(0x1F0000, 4) + Little(0x1F, 4), .rows = kRows16}); }, Fault::Damaged,
        "its green mask 0x001F0000 reaches past the 16 bits of its pixels", 4, 2},
    {"AFileEndingInItsColourMasksIsCutShort",
        [] { return Bmp({.bits = 16, .compression = 3, .between = kMasks565.substr(0, 6), .rows = ""}); }, Fault::CutShort,
        "it ends inside its colour masks", 4, 2},
    // Run-length data codes the bottom row first; a header that stores rows top first cannot
    // hold it. An end code alone: 0 1.
    {"TopDownRunLengthsAreDamaged",
        [] { return Bmp({.height = -2, .compression = 1, .between = Table(256), .rows = std::string("\0\1", 2)}); }, Fault::Damaged,
        "its header has its rows stored top row first, which run-length data cannot be", 4, 2},
    {"AnUnknownCompressionIsDamaged", [] { return Bmp({.bits = 24, .compression = 7, .between = "", .rows = kRows24}); }, Fault::Damaged,
        "its header gives compression 7, which no BMP has", 4, 2},
    {"AHeaderOf41BytesIsOfNoKind", [] { return Bmp({.headerSize = 41, .bits = 24, .between = "", .rows = kRows24}); }, Fault::Damaged,
        "its header of 41 bytes is of no known kind", 0, 0},
    // Kinds of BMP that are well formed and that Qt's reader refuses or misreads.
    {"AJpegInsideIsUnsupported", [] { return Bmp({.bits = 24, .compression = 4, .between = "", .rows = kRows24}); }, Fault::Unsupported,
        "its pixels are a JPEG picture inside it", 4, 2},
    {"APngInsideIsUnsupported", [] { return Bmp({.bits = 24, .compression = 5, .between = "", .rows = kRows24}); }, Fault::Unsupported,
        "its pixels are a PNG picture inside it", 4, 2},
    {"AnAlphaMaskAfterAnInfoHeaderIsUnsupported",
        [] { return Bmp({.bits = 16, .compression = 6, .between = kMasks565 + Little(0, 4), .rows = kRows16}); }, Fault::Unsupported,
        "its pixels have an alpha mask of their own", 4, 2},
    {"AdobesHeaderOf56BytesIsUnsupported", [] { return Bmp({.headerSize = 56, .bits = 24, .between = "", .rows = kRows24}); }, Fault::Unsupported,
        "its header is of Adobe's 56-byte kind", 0, 0},
    {"TwoBitsAPixelAreUnsupported", [] { return Bmp({.bits = 2, .between = Table(4), .rows = kRows8}); }, Fault::Unsupported,
        "its pixels have 2 bits each", 4, 2},
    {"SixtyFourBitsAPixelAreUnsupported", [] { return Bmp({.bits = 64, .between = "", .rows = std::string(64, '\0')}); }, Fault::Unsupported,
        "its pixels have 64 bits each", 4, 2},
    // A JPEG or PNG inside may give 0 bits a pixel: its pixels are the picture's.
    {"AJpegInsideOfNoBitsIsUnsupported", [] { return Bmp({.bits = 0, .compression = 4, .between = "", .rows = kRows24}); }, Fault::Unsupported,
        "its pixels are a JPEG picture inside it", 4, 2},
    {"AnOs2HuffmanCodeIsUnsupported", [] { return Bmp({.headerSize = 64, .bits = 1, .compression = 3, .between = Table(2), .rows = kRows8}); }, Fault::Unsupported,
        "its pixels are coded by one of OS/2's methods", 4, 2},
    // clang-format on
};

class PictureCheckTest : public ::testing::TestWithParam<CheckCase> {};

TEST_P(PictureCheckTest, FindsWhatTheBytesHold) {
    const CheckCase& c = GetParam();
    const std::string bytes = c.bytes();
    const PictureCheck check = CheckPictureBytes(bytes, bytes.size());
    EXPECT_EQ(check.fault, c.fault) << check.reason;
    EXPECT_NE(check.reason.find(c.reasonHas), std::string::npos) << check.reason;
    EXPECT_EQ(check.fault == Fault::None, check.reason.empty()) << check.reason;
    EXPECT_EQ(check.width, c.width);
    EXPECT_EQ(check.height, c.height);
}

INSTANTIATE_TEST_SUITE_P(Files, PictureCheckTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });
INSTANTIATE_TEST_SUITE_P(BmpHeaders, PictureCheckTest, ::testing::ValuesIn(kBmpHeaderCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PictureCheckTest, FaultsBeyondTheBytesSeenAreNotClaimed) {
    // The first 40 bytes of a whole file: its header is read, the rest is not judged.
    const std::string png = GreyPng(3, 2, kRows);
    const PictureCheck head = CheckPictureBytes(png.substr(0, 40), png.size());
    EXPECT_EQ(head.fault, Fault::None) << head.reason;
    EXPECT_EQ(head.width, 3);
    // The same 40 bytes as a whole file of 40 bytes are cut short.
    EXPECT_EQ(CheckPictureBytes(png.substr(0, 40), 40).fault, Fault::CutShort);
    // The 63-byte file's header is all there is to see in its first 33 bytes.
    const std::string sixtyThree = SixtyThreeBytes();
    ASSERT_EQ(sixtyThree.size(), 63u);
    EXPECT_EQ(CheckPictureBytes(sixtyThree.substr(0, 33), 63).fault, Fault::None);
}

TEST(PictureCheckTest, FaultTextNamesTheFileAndWhatIsWrong) {
    PictureCheck check;
    check.fault = Fault::CutShort;
    check.reason = "it ends before its end block";
    EXPECT_EQ(PictureFaultText("/s/skin.png", check),
              "/s/skin.png is cut short: it ends before its end block.");
    check.fault = Fault::Damaged;
    check.reason = "the checksum of its header is wrong";
    EXPECT_EQ(PictureFaultText("/s/skin.png", check),
              "/s/skin.png is damaged: the checksum of its header is wrong.");
    check.fault = Fault::Unsupported;
    check.reason = "its samples have 12 bits, and JPEG pictures are read with 8";
    EXPECT_EQ(PictureFaultText("/s/skin.jpg", check),
              "/s/skin.jpg is of a kind this tool does not read: its samples have 12 bits, and "
              "JPEG pictures are read with 8.");
    check.fault = Fault::NotAPicture;
    check.reason = "it is empty";
    EXPECT_EQ(PictureFaultText("/s/skin.png", check),
              "/s/skin.png holds no readable picture: it is empty.");
    check.fault = Fault::None;
    EXPECT_EQ(PictureFaultText("/s/skin.png", check), "");
}

/// Whether a JPEG's pixel data is whole: only its decoder tells.
bool Complete(const std::string& bytes) {
    return DecodeJpeg(bytes, MaxPicturePixels()).Decoded();
}

struct JpegCutCase {
    const char* name;
    bool progressive;
    std::size_t cut;  // bytes cut from the end of the whole file
    bool complete;
};

const JpegCutCase kJpegCuts[] = {
    // clang-format off
    {"BaselineWithoutItsEndMarker",                     false, 2, true},
    {"BaselineEndingInTheFirstByteOfItsEndMarker",      false, 1, true},
    {"BaselineWithoutTheLastByteOfItsPixelData",        false, 3, false},
    {"ProgressiveWithoutItsEndMarker",                  true,  2, true},
    {"ProgressiveEndingInTheFirstByteOfItsEndMarker",   true,  1, true},
    {"ProgressiveWithoutTheLastByteOfItsPixelData",     true,  3, false},
    // clang-format on
};

class JpegCutTest : public ::testing::TestWithParam<JpegCutCase> {};

TEST_P(JpegCutTest, OnlyTheEndMarkerMayBeMissing) {
    const std::string whole = picturetest::DetailedJpeg(GetParam().progressive);
    ASSERT_EQ(whole.substr(whole.size() - 2), "\xFF\xD9");
    const std::string cut = whole.substr(0, whole.size() - GetParam().cut);
    const PictureCheck check = CheckPictureBytes(cut, cut.size());
    EXPECT_EQ(check.fault, Fault::CutShort);
    EXPECT_EQ(check.reason, "it ends before its end marker");
    EXPECT_TRUE(check.endsInPixelData);
    EXPECT_EQ(Complete(cut), GetParam().complete);
}

INSTANTIATE_TEST_SUITE_P(Cuts, JpegCutTest, ::testing::ValuesIn(kJpegCuts),
                         [](const auto& info) { return std::string(info.param.name); });

// Wherever a JPEG's file ends inside its pixel data, the data is complete only when the file
// ends where a scan's data ends, or one byte later in the 0xFF of the marker that follows:
// twice per scan (the last one before the end marker), never inside a scan nor in the blocks
// between two scans.
TEST(PictureCheckTest, AJpegCutAnywhereInItsScansIsCompleteOnlyAtTheEndOfAScan) {
    for (const bool progressive : {false, true}) {
        const std::string whole = picturetest::DetailedJpeg(progressive);
        const std::size_t firstScan = whole.find("\xFF\xDA");
        ASSERT_NE(firstScan, std::string::npos);
        // No byte of pixel data is 0xFF followed by 0xDA (a 0xFF there is followed by 0).
        std::size_t scans = 0;
        for (std::size_t at = firstScan; at != std::string::npos;
             at = whole.find("\xFF\xDA", at + 2))
            ++scans;
        // Qt writes one scan for a baseline JPEG and libjpeg's usual ten for a progressive one.
        EXPECT_EQ(scans, progressive ? 10u : 1u);
        std::size_t complete = 0;
        for (std::size_t end = firstScan + 2; end < whole.size(); ++end) {
            const std::string cut = whole.substr(0, end);
            const PictureCheck check = CheckPictureBytes(cut, cut.size());
            if (check.endsInPixelData && Complete(cut)) {
                ++complete;
                // A scan's data ends where the next block, or the end marker, starts.
                const bool atMarker = static_cast<unsigned char>(whole[end]) == 0xFF;
                const bool inMarker =
                    static_cast<unsigned char>(whole[end - 1]) == 0xFF && whole[end] != '\0';
                EXPECT_TRUE(atMarker || inMarker) << end;
            }
        }
        EXPECT_EQ(complete, 2 * scans) << (progressive ? "progressive" : "baseline");
    }
}

TEST(PictureCheckTest, BytesThatAreNoJpegPixelDataAreNeverComplete) {
    const std::string whole = picturetest::DetailedJpeg(false);
    EXPECT_FALSE(Complete(""));
    EXPECT_FALSE(Complete("\xFF\xD8"));
    EXPECT_FALSE(Complete(whole.substr(0, whole.find("\xFF\xDA"))));
    EXPECT_FALSE(Complete(Encoded(PictureFormat::PNG)));
    EXPECT_TRUE(Complete(whole));
}

// 16 x 16 pixels at 8 bytes each (a 16-bit PNG with alpha, stored) are 2048 bytes, plus 16 MiB
// of room for block headers and metadata: 16,779,264 bytes.
TEST(PictureCheckTest, AFileMayTakeWhatItsSizeNeeds) {
    EXPECT_EQ(MaxPictureFileBytes(16, 16), 16779264u);
    EXPECT_EQ(MaxPictureFileBytes(0, 16), 16777216u);
    // 2^31 x 2^31 pixels at 8 bytes are 2^65 bytes: more than a count holds, so all of them.
    EXPECT_EQ(MaxPictureFileBytes(std::int64_t{1} << 31, std::int64_t{1} << 31),
              std::numeric_limits<std::uintmax_t>::max());
}

}  // namespace
