#include "platform/pictures/bmp_check.h"

#include "picture_test_util.h"
#include "platform/pictures/picturecheck.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

using namespace platform;
using Fault = PictureCheck::Fault;
using picturetest::CheckCase;
using picturetest::Encoded;

namespace {

const CheckCase kBmpCases[] = {
    // clang-format off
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

class BmpCheckTest : public ::testing::TestWithParam<picturetest::CheckCase> {};

TEST_P(BmpCheckTest, FindsWhatTheBytesHold) {
    picturetest::ExpectCheckFinds(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Files, BmpCheckTest, ::testing::ValuesIn(kBmpCases),
                         [](const auto& info) { return std::string(info.param.name); });
INSTANTIATE_TEST_SUITE_P(BmpHeaders, BmpCheckTest, ::testing::ValuesIn(kBmpHeaderCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
