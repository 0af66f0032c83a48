#include "platform/pictures/png_check.h"

#include "picture_test_util.h"
#include "platform/pictures/picturecheck.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <QByteArray>

#include <cstdint>
#include <string>

using namespace platform;
using Fault = PictureCheck::Fault;
using picturetest::CheckCase;
using picturetest::Encoded;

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

const CheckCase kPngCases[] = {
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
    // clang-format on
};

class PngCheckTest : public ::testing::TestWithParam<picturetest::CheckCase> {};

TEST_P(PngCheckTest, FindsWhatTheBytesHold) {
    picturetest::ExpectCheckFinds(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Files, PngCheckTest, ::testing::ValuesIn(kPngCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PngCheckTest, FaultsBeyondTheBytesSeenAreNotClaimed) {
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

}  // namespace
