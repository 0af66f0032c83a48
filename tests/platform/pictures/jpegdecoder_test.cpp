#include "platform/pictures/jpegdecoder.h"

#include "picture_test_util.h"
#include "platform/pictures/picture.h"
#include "platform/pictures/picturecheck.h"
#include "platform/pictures/picturefile.h"
#include "support/inspection.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

// After <cstdio>: the library's header names FILE and size_t without including them.
#include <jpeglib.h>

using namespace platform;
using testsupport::SaveForInspection;
using testsupport::TempFolder;

namespace {

using Fault = PictureCheck::Fault;

/// What a test JPEG is written from: its samples (grey, RGB or CMYK, row by row) and how.
struct JpegSource {
    int width = 0;
    int height = 0;
    J_COLOR_SPACE space = JCS_RGB;
    int components = 3;
    std::vector<unsigned char> samples;
    bool progressive = false;
    bool fullColour = false;  // every component at full resolution, not halved
    int quality = 100;
    bool optimize = false;  // Huffman codes fitted to the picture, the shortest there are
    const jpeg_scan_info* script = nullptr;  // a scan script of its own
    int scriptScans = 0;
    int restartInterval = 0;  // MCUs between restart markers; 0: none
    bool arithmetic = false;  // arithmetic coding instead of Huffman's
};

/// The file libjpeg writes for `source`.
std::string WriteJpeg(const JpegSource& source) {
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &out, &size);
    info.image_width = static_cast<JDIMENSION>(source.width);
    info.image_height = static_cast<JDIMENSION>(source.height);
    info.input_components = source.components;
    info.in_color_space = source.space;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, source.quality, TRUE);
    if (source.fullColour)
        for (int c = 0; c < info.num_components; ++c)
            info.comp_info[c].h_samp_factor = info.comp_info[c].v_samp_factor = 1;
    info.optimize_coding = source.optimize ? TRUE : FALSE;
    if (source.progressive)
        jpeg_simple_progression(&info);
    if (source.script) {
        info.scan_info = source.script;
        info.num_scans = source.scriptScans;
    }
    info.restart_interval = static_cast<unsigned>(source.restartInterval);
    info.arith_code = source.arithmetic ? TRUE : FALSE;
    jpeg_start_compress(&info, TRUE);
    const int rowBytes = source.width * source.components;
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(source.samples.data() + info.next_scanline * rowBytes);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::string bytes(reinterpret_cast<const char*>(out), size);
    std::free(out);
    return bytes;
}

/// Two 8 x 8 blocks side by side, 16 x 8 pixels: the left one `left`, the right one `right`,
/// each `components` samples a pixel.
std::vector<unsigned char> TwoBlocks(std::vector<unsigned char> left,
                                     std::vector<unsigned char> right) {
    std::vector<unsigned char> samples;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x)
            samples.insert(samples.end(), (x < 8 ? left : right).begin(),
                           (x < 8 ? left : right).end());
    return samples;
}

/// A 64 x 48 colour picture with detail in every block, at quality 90 with halved colour: 4 x 3
/// MCUs of 16 x 16 pixels, with a restart marker after every `restartInterval` of them (none
/// when 0).
std::string DetailedBaseline(int restartInterval = 0) {
    JpegSource source;
    source.width = 64;
    source.height = 48;
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x)
            source.samples.insert(
                source.samples.end(),
                {static_cast<unsigned char>(x * 4), static_cast<unsigned char>(y * 5),
                 static_cast<unsigned char>(((x ^ y) * 37) & 0xFF)});
    source.quality = 90;
    source.restartInterval = restartInterval;
    return WriteJpeg(source);
}

/// `file` with a restart marker (RST5) put into its first scan's data halfway between the
/// scan's header and the first marker after it, moved back past any 0xFF so that no byte of
/// the data reads as part of it.
std::string WithRestartMarkerInItsData(const std::string& file) {
    const std::size_t scan = file.find("\xFF\xDA");
    const std::size_t data = scan + 2 +
                             ((static_cast<unsigned char>(file[scan + 2]) << 8) |
                              static_cast<unsigned char>(file[scan + 3]));
    std::size_t next = data;
    while (!(file[next] == '\xFF' && file[next + 1] != '\x00'))
        ++next;
    std::size_t at = data + (next - data) / 2;
    while (static_cast<unsigned char>(file[at - 1]) == 0xFF)
        --at;
    return file.substr(0, at) + "\xFF\xD5" + file.substr(at);
}

/// A flat grey 64 x 64 picture as a progressive file of one DC scan, then `acScans` scans of
/// all 63 AC coefficients, each one run of empty blocks: the first is what an encoder writes,
/// the others are copies of it, which libjpeg takes without a warning.
std::string EmptyScans(int acScans) {
    static const jpeg_scan_info kScript[] = {
        {1, {0, 0, 0, 0}, 0, 0, 0, 0},
        {1, {0, 0, 0, 0}, 1, 63, 0, 0},
    };
    JpegSource source;
    source.width = 64;
    source.height = 64;
    source.space = JCS_GRAYSCALE;
    source.components = 1;
    source.samples.assign(64 * 64, 0x80);
    source.progressive = true;
    source.script = kScript;
    source.scriptScans = 2;
    const std::string file = WriteJpeg(source);
    // The AC scan, with the Huffman table written just before it, runs to the end marker.
    const std::size_t lastScan = file.rfind("\xFF\xDA");
    const std::size_t table = file.rfind("\xFF\xC4", lastScan);
    const std::size_t from = table != std::string::npos ? table : lastScan;
    const std::size_t end = file.size() - 2;
    std::string bomb = file.substr(0, end);
    for (int i = 1; i < acScans; ++i)
        bomb += file.substr(from, end - from);
    return bomb + "\xFF\xD9";
}

std::size_t Count(const std::string& bytes, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = bytes.find(what); at != std::string::npos; at = bytes.find(what, at + 1))
        ++n;
    return n;
}

/// The entropy-coded bytes of a single-scan file: from its scan's header to its end marker.
std::size_t ScanDataBytes(const std::string& file) {
    const std::size_t scan = file.find("\xFF\xDA");
    const std::size_t header = 2 + ((static_cast<unsigned char>(file[scan + 2]) << 8) |
                                    static_cast<unsigned char>(file[scan + 3]));
    return file.size() - 2 - (scan + header);
}

/// A hierarchical JPEG, put together by hand from a baseline file (libjpeg writes none): its
/// start, a DHP block that gives the picture's size and components as a frame header does, the
/// baseline file's tables, frame and scan as the first frame, then an EXP block (expand the
/// reference neither way) and a differential frame of the same size (SOF5) with the same scan,
/// and the end marker.
std::string Hierarchical() {
    const std::string baseline = DetailedBaseline();
    const std::size_t frame = baseline.find("\xFF\xC0");
    const std::size_t frameLength = (static_cast<unsigned char>(baseline[frame + 2]) << 8) |
                                    static_cast<unsigned char>(baseline[frame + 3]);
    // DHP's body is a frame header's: length, precision, height, width and components.
    const std::string dhp = "\xFF\xDE" + baseline.substr(frame + 2, frameLength);
    const std::string exp = std::string("\xFF\xDF\x00\x03\x00", 5);
    std::string differential = baseline.substr(frame, baseline.size() - 2 - frame);
    differential[1] = '\xC5';
    return baseline.substr(0, 2) + dhp + baseline.substr(2, baseline.size() - 4) + exp +
           differential + "\xFF\xD9";
}

// ----- pictures that decode -----

struct PixelCase {
    const char* name;
    JpegSource source;
    std::size_t scans;
    // The two blocks' colours as decoded, worked out by hand below.
    platform::Color left;
    platform::Color right;
};

// Every block is flat and quality 100 divides by 1, so a block keeps exactly its DC value:
// 8 x (v - 128), which the inverse transform turns back into v. Colour goes through libjpeg's
// YCbCr and back with its fixed-point rounding, at full resolution (nothing is interpolated):
//   red (255, 0, 0): Y = .299 x 255 = 76.2 -> 76; Cb = 128 - .16874 x 255 = 84.97 -> 85;
//     Cr = 128 + .5 x 255 = 255.5, rounded down -> 255.
//     Back: R = 76 + 1.402 x 127 = 76 + 178 = 254; G = 76 + .34414 x 43 - .71414 x 127
//     = 76 - 75.4, floored -> 0; B = 76 - 1.772 x 43 = 76 - 76.2, floored -> 0: (254, 0, 0).
//   blue (0, 0, 255): Y = .114 x 255 = 29.07 -> 29; Cb = 128 + 127.5 -> 255;
//     Cr = 128 - .08131 x 255 = 107.27 -> 107.
//     Back: R = 29 - 1.402 x 21 = 29 - 29.4 -> 0; G = 29 - .34414 x 127 + .71414 x 21
//     = 29 - 28.2 -> 0; B = 29 + 1.772 x 127 = 29 + 225 = 254: (0, 0, 254).
//   grey 64 and 192 stay 64 and 192 on every channel.
//   CMYK is read as Adobe writes it, inverted, as Qt's reader did: R = K x C / 255, and so on.
//     (255, 128, 0, 200): R = 200; G = 200 x 128 / 255 = 100.4 -> 100; B = 0.
//     (0, 255, 255, 255): R = 0; G = B = 255.
const PixelCase kPixels[] = {
    {"Baseline",
     {16, 8, JCS_RGB, 3, TwoBlocks({255, 0, 0}, {0, 0, 255}), false, true},
     1,
     {254, 0, 0},
     {0, 0, 254}},
    {"Progressive",
     {16, 8, JCS_RGB, 3, TwoBlocks({255, 0, 0}, {0, 0, 255}), true, true},
     // libjpeg's script for colour: DC of all three, then AC bands and refinements.
     10,
     {254, 0, 0},
     {0, 0, 254}},
    {"Greyscale",
     {16, 8, JCS_GRAYSCALE, 1, TwoBlocks({64}, {192}), false, false},
     1,
     {64, 64, 64},
     {192, 192, 192}},
    {"GreyscaleProgressive",
     {16, 8, JCS_GRAYSCALE, 1, TwoBlocks({64}, {192}), true, false},
     6,
     {64, 64, 64},
     {192, 192, 192}},
    {"Cmyk",
     {16, 8, JCS_CMYK, 4, TwoBlocks({255, 128, 0, 200}, {0, 255, 255, 255}), false, true},
     1,
     {200, 100, 0},
     {0, 255, 255}},
    // A restart marker (RST0) between the two blocks, each an MCU of its own at full colour:
    // restart markers where the file's interval puts them are no fault.
    {"BaselineWithRestartMarkers",
     {16, 8, JCS_RGB, 3, TwoBlocks({255, 0, 0}, {0, 0, 255}), false, true, 100, false, nullptr, 0,
      1},
     1,
     {254, 0, 0},
     {0, 0, 254}},
};

class JpegPixelTest : public ::testing::TestWithParam<PixelCase> {};

TEST_P(JpegPixelTest, DecodesToTheRightPixels) {
    const PixelCase& c = GetParam();
    const std::string file = WriteJpeg(c.source);
    EXPECT_EQ(Count(file, "\xFF\xDA"), c.scans);
    const JpegDecode decode = DecodeJpeg(file, 1000);
    ASSERT_TRUE(decode.Decoded()) << decode.check.reason << decode.tooLarge;
    EXPECT_EQ(decode.image.format(), QImage::Format_RGB32);
    EXPECT_EQ(decode.image.size(), QSize(16, 8));
    EXPECT_EQ(decode.check.width, 16);
    EXPECT_EQ(decode.check.height, 8);
    // The same through the file reader, which a job uses.
    TempFolder folder;
    const PictureRead read = ReadPictureFile(folder.Write("skin.jpg", file));
    ASSERT_NE(read.picture, nullptr) << read.refusal;
    for (const auto& [x, colour] : {std::pair{0, c.left}, std::pair{7, c.left},
                                    std::pair{8, c.right}, std::pair{15, c.right}})
        for (const int y : {0, 7}) {
            const QRgb pixel = decode.image.pixel(x, y);
            EXPECT_EQ(platform::RGB(qRed(pixel), qGreen(pixel), qBlue(pixel)), colour)
                << x << "," << y;
            EXPECT_EQ(qAlpha(pixel), 255);
            EXPECT_EQ(picturetest::At(*read.picture, x, y), colour) << x << "," << y;
        }
    SaveForInspection(decode.image, std::string("jpeg_decoded_") + c.name, 8);
}

INSTANTIATE_TEST_SUITE_P(Kinds, JpegPixelTest, ::testing::ValuesIn(kPixels),
                         [](const auto& info) { return std::string(info.param.name); });

// ----- hostile files -----

struct HostileCase {
    const char* name;
    std::string (*bytes)();
    PictureReadProblem problem;  // what the file reader makes of it
    std::string (*refusal)();    // what follows the file's name
    // What the decoder alone makes of it, before or without the structure check.
    Fault decoderFault;
    const char* decoderReason;
};

const char* const kStopsShort = "its pixel data stops before its last row";

const HostileCase kHostile[] = {
    // Thousands of legal scans of empty blocks: libjpeg warns of nothing, and each scan goes
    // over every block again. The structure check counts them before any decoding; the
    // decoder, given the file alone, stops at the 101st.
    {"ThousandsOfEmptyScans", [] { return EmptyScans(3000); }, PictureReadProblem::Damaged,
     [] {
         return std::string(
             " is damaged: its pixel data comes in more than the 100 scans a picture may take.");
     },
     Fault::Damaged, "its pixel data comes in more than the 100 scans a picture may take"},
    // Cut in its scan's data, then given its end marker back: the decoder meets the marker
    // before the last row.
    {"CutInItsDataButEndingWithItsMarker",
     [] {
         const std::string whole = DetailedBaseline();
         std::size_t cut = whole.find("\xFF\xDA") + (whole.size() - whole.find("\xFF\xDA")) / 2;
         while (static_cast<unsigned char>(whole[cut - 1]) == 0xFF)
             --cut;
         return whole.substr(0, cut) + "\xFF\xD9";
     },
     PictureReadProblem::Damaged, [] { return std::string(" is cut short: ") + kStopsShort + "."; },
     Fault::CutShort, kStopsShort},
    // A frame header of 6000 x 6000 over the data of 64 x 48: refused by the bound before
    // anything is allocated. 4:2:0: 750 x 750 luma blocks and twice 375 x 375 colour blocks
    // are 843,750 blocks, at 2 bits each (a sequential scan) 210,938 bytes at least.
    {"FrameFarLargerThanItsData",
     [] {
         std::string file = DetailedBaseline();
         const std::size_t frame = file.find("\xFF\xC0");
         file.replace(frame + 5, 4, std::string("\x17\x70\x17\x70", 4));  // 6000, 6000
         return file;
     },
     PictureReadProblem::Damaged,
     [] {
         return " is damaged: its " + std::to_string(ScanDataBytes(DetailedBaseline())) +
                " bytes of pixel data cannot fill its 6000 x 6000 pixels, whose 843750 blocks "
                "need at least 210938 bytes.";
     },
     Fault::CutShort, kStopsShort},
    // Twice its data's height passes the bound (144 blocks need 36 bytes); the decoder runs
    // out of data halfway.
    {"FrameTwiceItsData",
     [] {
         std::string file = DetailedBaseline();
         const std::size_t frame = file.find("\xFF\xC0");
         file.replace(frame + 5, 2, std::string("\x00\x60", 2));  // height 96
         return file;
     },
     PictureReadProblem::Damaged, [] { return std::string(" is cut short: ") + kStopsShort + "."; },
     Fault::CutShort, kStopsShort},
    // Bytes between the end of the scan's data and the end marker, which libjpeg warns of.
    {"StrayBytesBeforeItsEndMarker",
     [] {
         const std::string whole = DetailedBaseline();
         // More than the decoder reads ahead of its codes: it meets them as it looks for
         // the marker.
         return whole.substr(0, whole.size() - 2) + std::string(100, '\x12') + "\xFF\xD9";
     },
     PictureReadProblem::Damaged,
     [] { return std::string(" is damaged: stray bytes stand between its blocks."); },
     Fault::Damaged, "stray bytes stand between its blocks"},
    // A restart marker in a scan that has no restart interval: the file goes on past it, so
    // it is damaged, not cut short.
    {"RestartMarkerInAScanWithoutInterval",
     [] { return WithRestartMarkerInItsData(DetailedBaseline()); }, PictureReadProblem::Damaged,
     [] { return std::string(" is damaged: its pixel data holds an unexpected restart marker."); },
     Fault::Damaged, "its pixel data holds an unexpected restart marker"},
    // One inside the first of its intervals of 4 MCUs, before the RST0 that ends it.
    {"RestartMarkerInsideAnInterval",
     [] { return WithRestartMarkerInItsData(DetailedBaseline(4)); }, PictureReadProblem::Damaged,
     [] { return std::string(" is damaged: its pixel data holds an unexpected restart marker."); },
     Fault::Damaged, "its pixel data holds an unexpected restart marker"},
    // Well-formed kinds that libjpeg-turbo is not built to decode are not damaged. Debian's
    // library writes no 12-bit file: the frame header of an extended sequential one (0xC1)
    // with 12-bit samples is enough, as the library refuses it from there.
    {"TwelveBitSamples",
     [] {
         std::string file = DetailedBaseline();
         const std::size_t frame = file.find("\xFF\xC0");
         file[frame + 1] = '\xC1';
         file[frame + 4] = 12;
         return file;
     },
     PictureReadProblem::Unreadable,
     [] {
         return std::string(
             " is of a kind this tool does not read: its samples have 12 bits, and JPEG "
             "pictures are read with 8.");
     },
     Fault::Unsupported, "its samples have 12 bits, and JPEG pictures are read with 8"},
    {"LosslessProcess",
     [] {
         std::string file = DetailedBaseline();
         file[file.find("\xFF\xC0") + 1] = '\xC3';
         return file;
     },
     PictureReadProblem::Unreadable,
     [] {
         return std::string(
             " is of a kind this tool does not read: it is coded by a lossless or hierarchical "
             "JPEG process.");
     },
     Fault::Unsupported, "it is coded by a lossless or hierarchical JPEG process"},
    // A hierarchical file as its process has it: a DHP block before its first frame, then that
    // frame (baseline here) and its scan, then an EXP block and a differential frame (SOF5)
    // with its own scan. The library knows no DHP marker; the check names the kind from it,
    // before the second frame header would make the file look damaged.
    {"HierarchicalProcess", [] { return Hierarchical(); }, PictureReadProblem::Unreadable,
     [] {
         return std::string(
             " is of a kind this tool does not read: it is coded by a hierarchical JPEG "
             "process.");
     },
     Fault::Unsupported, "it is coded by a hierarchical JPEG process"},
    // A differential frame alone, without the DHP block that should come first: the library
    // refuses its process, and the check names it as hierarchical.
    {"DifferentialFrame",
     [] {
         std::string file = DetailedBaseline();
         file[file.find("\xFF\xC0") + 1] = '\xC5';
         return file;
     },
     PictureReadProblem::Unreadable,
     [] {
         return std::string(
             " is of a kind this tool does not read: it is coded by a hierarchical JPEG "
             "process.");
     },
     Fault::Unsupported, "it is coded by a lossless or hierarchical JPEG process"},
    // Cut inside the first of its restart markers, after its 0xFF: the decoder finds the end
    // of the file where the marker is due, which a cut leaves, not a file out of step.
    {"CutInsideARestartMarker",
     [] {
         const std::string whole = DetailedBaseline(4);
         return whole.substr(0, whole.find("\xFF\xD0") + 1);
     },
     PictureReadProblem::Damaged, [] { return std::string(" is cut short: ") + kStopsShort + "."; },
     Fault::CutShort, kStopsShort},
    // Cut just before it: the same.
    {"CutBeforeARestartMarker",
     [] {
         const std::string whole = DetailedBaseline(4);
         return whole.substr(0, whole.find("\xFF\xD0"));
     },
     PictureReadProblem::Damaged, [] { return std::string(" is cut short: ") + kStopsShort + "."; },
     Fault::CutShort, kStopsShort},
    // Where a restart marker is due stands a block that goes on, not the file's end: the data
    // is out of step with its restart markers, and the file is damaged.
    {"BlockWhereARestartMarkerIsDue",
     [] {
         const std::string whole = DetailedBaseline(4);
         const std::size_t rst = whole.find("\xFF\xD0");
         // A comment block of its own length (2 bytes) in place of the RST0.
         return whole.substr(0, rst) + std::string("\xFF\xFE\x00\x02", 4) + whole.substr(rst + 2);
     },
     PictureReadProblem::Damaged,
     [] {
         return std::string(" is damaged: its pixel data is out of step with its restart markers.");
     },
     Fault::Damaged, "its pixel data is out of step with its restart markers"},
};

class HostileJpegTest : public ::testing::TestWithParam<HostileCase> {};

TEST_P(HostileJpegTest, IsRefusedWithItsReason) {
    const HostileCase& c = GetParam();
    const std::string bytes = c.bytes();
    TempFolder folder;
    const auto path = folder.Write("skin.jpg", bytes);
    // The check a job makes before it writes anything refuses it, and so does the reading.
    const CheckedPictureFile checked = CheckPictureFile(path);
    EXPECT_EQ(checked.problem, c.problem);
    EXPECT_EQ(checked.refusal, path.string() + c.refusal());
    EXPECT_TRUE(checked.decodedJpeg.isNull());
    const PictureRead read = ReadPictureFile(path);
    EXPECT_EQ(read.picture, nullptr);
    EXPECT_EQ(read.problem, c.problem);
    EXPECT_EQ(read.refusal, path.string() + c.refusal());

    const JpegDecode decode = DecodeJpeg(bytes, MaxPicturePixels());
    EXPECT_FALSE(decode.Decoded());
    EXPECT_TRUE(decode.image.isNull());
    EXPECT_EQ(decode.refusal, JpegDecode::Refusal::Fault);
    EXPECT_EQ(decode.check.fault, c.decoderFault);
    EXPECT_EQ(decode.check.reason, c.decoderReason);
}

INSTANTIATE_TEST_SUITE_P(Files, HostileJpegTest, ::testing::ValuesIn(kHostile),
                         [](const auto& info) { return std::string(info.param.name); });

// The cap is on scans, not on what they hold: a file of exactly 100 (one DC scan, 99 copies of
// its empty AC scan) decodes, flat grey 128.
TEST(JpegDecoderTest, AFileOfAsManyScansAsTheCapDecodes) {
    const std::string file = EmptyScans(99);
    ASSERT_EQ(Count(file, "\xFF\xDA"), 100u);
    EXPECT_EQ(CheckPictureBytes(file, file.size()).fault, Fault::None);
    const JpegDecode decode = DecodeJpeg(file, MaxPicturePixels());
    ASSERT_TRUE(decode.Decoded()) << decode.check.reason;
    EXPECT_EQ(decode.image.pixel(0, 0), qRgb(128, 128, 128));
    EXPECT_EQ(decode.image.pixel(63, 63), qRgb(128, 128, 128));
    // One scan past the cap stops the decoding, and a lower cap stops it earlier.
    EXPECT_EQ(DecodeJpeg(EmptyScans(100), MaxPicturePixels()).check.fault, Fault::Damaged);
    EXPECT_EQ(DecodeJpeg(file, MaxPicturePixels(), 10).check.reason,
              "its pixel data comes in more than the 10 scans a picture may take");
}

// A flat picture coded with the shortest codes is what the data bound must still let through,
// and it meets the bound nearly to the byte. 2048 x 1536 white, 4:2:0: 256 x 192 = 49,152 luma
// blocks and twice 128 x 96 = 12,288 colour ones, 73,728 blocks at 2 bits: 18,432 bytes. Codes
// fitted to the picture give the zero difference one bit and end-of-block one bit; the first
// block of each component adds its DC value's code, and the last byte is padded.
TEST(JpegDecoderTest, AFlatPictureWithTheShortestCodesMeetsTheDataBound) {
    JpegSource source;
    source.width = 2048;
    source.height = 1536;
    source.samples.assign(std::size_t{2048} * 1536 * 3, 0xFF);
    source.optimize = true;
    const std::string file = WriteJpeg(source);
    EXPECT_GE(ScanDataBytes(file), 18432u);
    EXPECT_LT(ScanDataBytes(file), 18432u + 16);
    const PictureCheck check = CheckPictureBytes(file, file.size());
    EXPECT_EQ(check.fault, Fault::None) << check.reason;
    const JpegDecode decode = DecodeJpeg(file, MaxPicturePixels());
    ASSERT_TRUE(decode.Decoded()) << decode.check.reason;
    EXPECT_EQ(decode.image.pixel(2047, 1535), qRgb(255, 255, 255));
    // One byte fewer than the bound is refused: the last byte of its data cut off, with the end
    // marker after it.
    const std::string shorter =
        file.substr(0, file.size() - 2 - (ScanDataBytes(file) - 18431)) + "\xFF\xD9";
    EXPECT_EQ(CheckPictureBytes(shorter, shorter.size()).reason,
              "its 18431 bytes of pixel data cannot fill its 2048 x 1536 pixels, whose 73728 "
              "blocks need at least 18432 bytes");
}

// libjpeg's working memory is capped at four bytes a pixel of the cap, plus 16 MiB: a
// progressive picture at full colour resolution needs 3 components x 64 coefficients x 2 bytes
// = 384 bytes a block of 64 pixels, 6 bytes a pixel, and is refused above two thirds of the
// cap. 4096 x 4096 under a cap of its own size: 100,663,296 bytes of coefficients against
// 4 x 16,777,216 + 16 MiB = 83,886,080 bytes (80 MiB).
TEST(JpegDecoderTest, WorkingMemoryIsCapped) {
    EXPECT_EQ(JpegWorkingMemoryLimit(100'000'000), 416'777'216u);
    JpegSource source;
    source.width = 4096;
    source.height = 4096;
    source.samples.assign(std::size_t{4096} * 4096 * 3, 0x40);
    source.progressive = true;
    source.fullColour = true;
    source.quality = 50;
    const std::string file = WriteJpeg(source);
    const JpegDecode refused = DecodeJpeg(file, std::int64_t{4096} * 4096);
    EXPECT_EQ(refused.refusal, JpegDecode::Refusal::TooLarge);
    EXPECT_EQ(refused.tooLarge,
              "Its decoding needs more than the 80 MB of working memory a JPEG picture may take.");
    EXPECT_TRUE(refused.image.isNull());
    // Twice the cap's pixels give it room.
    EXPECT_TRUE(DecodeJpeg(file, std::int64_t{4096} * 4096 * 2).Decoded());
    // A frame above the pixel cap is refused from its header.
    const JpegDecode large = DecodeJpeg(file, 1000);
    EXPECT_EQ(large.refusal, JpegDecode::Refusal::TooLarge);
    EXPECT_EQ(large.check.width, 4096);
}

// A JPEG that lacks only its end marker decodes, as other readers take it; bytes that are no
// JPEG at all are refused, never decoded.
TEST(JpegDecoderTest, OnlyAMissingEndMarkerIsForgiven) {
    const std::string whole = DetailedBaseline();
    const JpegDecode full = DecodeJpeg(whole, MaxPicturePixels());
    ASSERT_TRUE(full.Decoded());
    const JpegDecode unended = DecodeJpeg(whole.substr(0, whole.size() - 2), MaxPicturePixels());
    ASSERT_TRUE(unended.Decoded());
    EXPECT_EQ(unended.image, full.image);
    EXPECT_EQ(DecodeJpeg("", MaxPicturePixels()).refusal, JpegDecode::Refusal::Fault);
    EXPECT_EQ(DecodeJpeg("\xFF\xD8", MaxPicturePixels()).check.reason,
              "it ends before its frame header");
    EXPECT_EQ(DecodeJpeg(whole.substr(0, whole.find("\xFF\xDA")), MaxPicturePixels()).check.fault,
              Fault::CutShort);
}

// ----- files cut short, whatever their coding -----

/// How a cut-table file is coded.
struct CodingCase {
    const char* name;
    bool progressive;
    bool arithmetic;
    int restartInterval;
};

const CodingCase kCodings[] = {
    {"Baseline", false, false, 0},
    {"Progressive", true, false, 0},
    {"BaselineWithRestarts", false, false, 3},
    {"Arithmetic", false, true, 0},
    {"ArithmeticProgressive", true, true, 0},
    {"ArithmeticWithRestarts", false, true, 3},
};

/// Where a cut-table file ends: `cut` bytes off its end, or its first half.
struct CutCase {
    const char* name;
    std::size_t cut;
    bool half;
    bool whole;  // what is left holds every scan's data whole
};

const CutCase kCutsShort[] = {
    {"Whole", 0, false, true},
    {"WithoutItsEndMarker", 2, false, true},
    {"Without20Bytes", 20, false, false},
    {"Without1000Bytes", 1000, false, false},
    {"FirstHalf", 0, true, false},
};

/// A 128 x 96 colour picture with detail in every block (gradients crossed by a pattern, the
/// kind of data a photograph's blocks hold), at quality 90 with halved colour, coded as
/// `coding` says: a file of several kilobytes, whose last scan holds far more than 20 bytes.
std::string DetailedFile(const CodingCase& coding) {
    JpegSource source;
    source.width = 128;
    source.height = 96;
    for (int y = 0; y < 96; ++y)
        for (int x = 0; x < 128; ++x)
            source.samples.insert(
                source.samples.end(),
                {static_cast<unsigned char>(x * 2), static_cast<unsigned char>(y * 5 / 2),
                 static_cast<unsigned char>(((x ^ y) * 37) & 0xFF)});
    source.quality = 90;
    source.progressive = coding.progressive;
    source.arithmetic = coding.arithmetic;
    source.restartInterval = coding.restartInterval;
    return WriteJpeg(source);
}

/// Whether `file`'s first `end` bytes end inside a scan's entropy-coded data, rather than in a
/// block's header (the data runs from a scan header's end to the next marker that is no
/// restart marker).
bool EndsInScanData(const std::string& file, std::size_t end) {
    const std::size_t scan = file.rfind("\xFF\xDA", end - 2);
    if (scan == std::string::npos)
        return false;
    const std::size_t data = scan + 2 +
                             ((static_cast<unsigned char>(file[scan + 2]) << 8) |
                              static_cast<unsigned char>(file[scan + 3]));
    for (std::size_t at = data; at + 1 < end; ++at) {
        const auto next = static_cast<unsigned char>(file[at + 1]);
        if (static_cast<unsigned char>(file[at]) == 0xFF && next != 0 && (next & 0xF8) != 0xD0)
            return false;
    }
    return end > data;
}

void PrintTo(const CodingCase& c, std::ostream* os) {
    *os << c.name;
}

void PrintTo(const CutCase& c, std::ostream* os) {
    *os << c.name;
}

class JpegCutShortTest : public ::testing::TestWithParam<std::tuple<CodingCase, CutCase>> {};

// A file that lacks only its end marker reads as the whole file does; any cut into its pixel
// data is refused as cut short, however the data is coded. Arithmetic coding gives no sign of a
// cut of its own (its decoder reads zeros past the data, and a whole scan lacks a few too): its
// scans must end inside the file, so without its end marker it is cut short as well.
TEST_P(JpegCutShortTest, ReadsWholeOrIsRefusedAsCutShort) {
    const auto& [coding, cut] = GetParam();
    const std::string whole = DetailedFile(coding);
    ASSERT_EQ(whole.substr(whole.size() - 2), "\xFF\xD9");
    ASSERT_GT(whole.size(), 2000u);
    // The file is coded as it says: arithmetic coding has its own frame markers (SOF9, SOF10).
    const char frame = coding.arithmetic ? (coding.progressive ? '\xCA' : '\xC9')
                                         : (coding.progressive ? '\xC2' : '\xC0');
    EXPECT_NE(whole.find(std::string("\xFF") + frame), std::string::npos);
    EXPECT_EQ(Count(whole, "\xFF\xD0") > 0, coding.restartInterval > 0);
    const std::string bytes =
        cut.half ? whole.substr(0, whole.size() / 2) : whole.substr(0, whole.size() - cut.cut);

    const JpegDecode decode = DecodeJpeg(bytes, MaxPicturePixels());
    TempFolder folder;
    const auto path = folder.Write("skin.jpg", bytes);
    const PictureRead read = ReadPictureFile(path);
    if (cut.whole && !(coding.arithmetic && cut.cut > 0)) {
        ASSERT_TRUE(decode.Decoded()) << decode.check.reason;
        const JpegDecode full = DecodeJpeg(whole, MaxPicturePixels());
        ASSERT_TRUE(full.Decoded());
        EXPECT_EQ(decode.image, full.image);
        EXPECT_NE(read.picture, nullptr) << read.refusal;
        return;
    }
    EXPECT_FALSE(decode.Decoded());
    EXPECT_TRUE(decode.image.isNull());
    EXPECT_EQ(decode.refusal, JpegDecode::Refusal::Fault);
    EXPECT_EQ(decode.check.fault, Fault::CutShort) << decode.check.reason;
    EXPECT_EQ(read.picture, nullptr);
    EXPECT_EQ(read.problem, PictureReadProblem::Damaged);
    // A cut can also fall in the header of a block between two scans, which the structure check
    // finds before any decoding.
    if (EndsInScanData(whole, bytes.size())) {
        EXPECT_EQ(decode.check.reason, kStopsShort);
        EXPECT_EQ(read.refusal, path.string() + " is cut short: " + kStopsShort + ".");
    } else {
        EXPECT_EQ(decode.check.reason, "it ends inside a block");
        EXPECT_EQ(read.refusal.rfind(path.string() + " is cut short: a block of ", 0), 0u)
            << read.refusal;
    }
}

INSTANTIATE_TEST_SUITE_P(Cuts, JpegCutShortTest,
                         ::testing::Combine(::testing::ValuesIn(kCodings),
                                            ::testing::ValuesIn(kCutsShort)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) +
                                    std::get<1>(info.param).name;
                         });

// ----- a file cut at every byte of its scans -----

const CodingCase kEveryCutCodings[] = {
    // clang-format off
    {"Baseline",                   false, false, 0},
    {"BaselineWithRestarts",       false, false, 1},
    {"Progressive",                true,  false, 0},
    {"ProgressiveWithRestarts",    true,  false, 1},
    {"Arithmetic",                 false, true,  0},
    {"ArithmeticWithRestarts",     false, true,  1},
    {"ArithmeticProgressive",      true,  true,  0},
    // clang-format on
};

/// A 32 x 24 colour picture with detail in every block, at quality 90 with halved colour (2 x 2
/// MCUs of 16 x 16 pixels), coded as `coding` says: a file of a kilobyte or two, small enough
/// to be cut at every byte.
std::string SmallFile(const CodingCase& coding) {
    JpegSource source;
    source.width = 32;
    source.height = 24;
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 32; ++x)
            source.samples.insert(
                source.samples.end(),
                {static_cast<unsigned char>(x * 8), static_cast<unsigned char>(y * 10),
                 static_cast<unsigned char>(((x ^ y) * 37) & 0xFF)});
    source.quality = 90;
    source.progressive = coding.progressive;
    source.arithmetic = coding.arithmetic;
    source.restartInterval = coding.restartInterval;
    return WriteJpeg(source);
}

class JpegEveryCutTest : public ::testing::TestWithParam<CodingCase> {};

// Wherever a file stops from its first scan's marker on (in a scan's header, at the start of its
// data, inside the data or a restart marker, between two scans), the job's check refuses it as
// cut short, never as damaged; only a file that lacks no more than its end marker reads, and
// that only when Huffman-coded: an arithmetic-coded cut in the last blocks, decoded from zeros,
// would read as another picture, and without its end marker a whole file looks the same.
TEST_P(JpegEveryCutTest, IsCutShortWhereverItStops) {
    const CodingCase& coding = GetParam();
    const std::string whole = SmallFile(coding);
    ASSERT_EQ(whole.substr(whole.size() - 2), "\xFF\xD9");
    EXPECT_EQ(Count(whole, "\xFF\xD0") > 0, coding.restartInterval > 0);
    const std::size_t firstScan = whole.find("\xFF\xDA");
    ASSERT_NE(firstScan, std::string::npos);
    TempFolder folder;
    std::size_t read = 0;
    for (std::size_t end = firstScan; end < whole.size(); ++end) {
        const auto path = folder.Write("skin.jpg", std::string_view(whole).substr(0, end));
        const CheckedPictureFile checked = CheckPictureFile(path);
        if (end >= whole.size() - 2 && !coding.arithmetic) {
            EXPECT_EQ(checked.problem, PictureReadProblem::None) << end << ": " << checked.refusal;
            ++read;
            continue;
        }
        EXPECT_EQ(checked.problem, PictureReadProblem::Damaged) << end;
        EXPECT_EQ(checked.refusal.rfind(path.string() + " is cut short: ", 0), 0u)
            << "cut at byte " << end << " of " << whole.size() << ": " << checked.refusal;
    }
    // Without its end marker, or without that marker's second byte only.
    EXPECT_EQ(read, coding.arithmetic ? 0u : 2u);
    EXPECT_EQ(CheckPictureFile(folder.Write("skin.jpg", whole)).problem, PictureReadProblem::None);
}

INSTANTIATE_TEST_SUITE_P(Codings, JpegEveryCutTest, ::testing::ValuesIn(kEveryCutCodings),
                         [](const auto& info) { return std::string(info.param.name); });

// ----- files cut where a scan ends -----

/// How a scan-end table file is coded, and how many scans libjpeg writes for it.
struct ScanCoding {
    const char* name;
    bool grey;
    bool progressive;
    bool arithmetic;
    const jpeg_scan_info* script;  // a script of its own, or libjpeg's
    int scriptScans;
    std::size_t scans;
};

// Each colour component alone, every coefficient at once: a sequential file whose colour comes
// only with its second and third scans.
const jpeg_scan_info kScanPerColour[] = {
    {1, {0, 0, 0, 0}, 0, 63, 0, 0},
    {1, {1, 0, 0, 0}, 0, 63, 0, 0},
    {1, {2, 0, 0, 0}, 0, 63, 0, 0},
};

const ScanCoding kScanCodings[] = {
    // clang-format off
    {"ScanPerColour",         false, false, false, kScanPerColour, 3, 3},
    // libjpeg's progression for colour: the DC of all three, luma's AC in two bands and each
    // colour's in one, all short of their last bits; then one more bit of luma's AC, and the
    // last bits of the DC, of each colour's AC and, tenth, of luma's AC.
    {"Progressive",           false, true,  false, nullptr,        0, 10},
    {"ArithmeticProgressive", false, true,  true,  nullptr,        0, 10},
    {"Baseline",              false, false, false, nullptr,        0, 1},
    {"Arithmetic",            false, false, true,  nullptr,        0, 1},
    {"Greyscale",             true,  false, false, nullptr,        0, 1},
    // clang-format on
};

/// A 32 x 24 picture with detail in every block (gradients of red and green crossed by a
/// pattern of blue, or its grey), at quality 90 with halved colour, coded as `coding` says.
std::string ScanCodingFile(const ScanCoding& coding) {
    JpegSource source;
    source.width = 32;
    source.height = 24;
    if (coding.grey) {
        source.space = JCS_GRAYSCALE;
        source.components = 1;
    }
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 32; ++x) {
            const auto pattern = static_cast<unsigned char>(((x ^ y) * 37) & 0xFF);
            if (coding.grey)
                source.samples.push_back(static_cast<unsigned char>((x * 4 + y * 5 + pattern) / 2));
            else
                source.samples.insert(source.samples.end(),
                                      {static_cast<unsigned char>(x * 8),
                                       static_cast<unsigned char>(y * 10), pattern});
        }
    source.quality = 90;
    source.progressive = coding.progressive;
    source.arithmetic = coding.arithmetic;
    source.script = coding.script;
    source.scriptScans = coding.scriptScans;
    return WriteJpeg(source);
}

/// Where each scan of `file` ends, walking its blocks from the start: the byte after the scan's
/// entropy-coded data, which runs from the end of the scan's header to the next marker that is
/// neither a stuffed zero (0xFF 0) nor a restart marker.
std::vector<std::size_t> ScanEnds(const std::string& file) {
    const auto byte = [&file](std::size_t at) { return static_cast<unsigned char>(file[at]); };
    std::vector<std::size_t> ends;
    for (std::size_t at = 2; at + 4 <= file.size() && byte(at) == 0xFF && byte(at + 1) != 0xD9;) {
        const unsigned marker = byte(at + 1);
        at += 2 + ((byte(at + 2) << 8) | byte(at + 3));
        if (marker != 0xDA)
            continue;
        while (at + 1 < file.size() &&
               !(byte(at) == 0xFF && byte(at + 1) != 0 && (byte(at + 1) & 0xF8) != 0xD0))
            ++at;
        ends.push_back(at);
    }
    return ends;
}

void PrintTo(const ScanCoding& c, std::ostream* os) {
    *os << c.name;
}

class JpegScanEndTest : public ::testing::TestWithParam<ScanCoding> {};

// A file cut where one of its scans ends gives the decoder no sign of the cut: every scan it
// holds is whole, and libjpeg paints what the missing ones would have given from nothing (grey
// for a colour never scanned, blurred or blocky pictures for coefficients short of their last
// bits). Before its last scan's end it is refused as cut short, whether or not its end marker
// was put back; after it, it lacks at most its end marker and reads as the whole file does,
// unless its data is arithmetic-coded: that scan then runs past the file's end.
TEST_P(JpegScanEndTest, IsReadOnlyPastItsLastScan) {
    const ScanCoding& coding = GetParam();
    const std::string whole = ScanCodingFile(coding);
    const std::vector<std::size_t> ends = ScanEnds(whole);
    ASSERT_EQ(ends.size(), coding.scans);
    ASSERT_EQ(Count(whole, "\xFF\xDA"), coding.scans);
    // The last scan's data runs to the end marker.
    ASSERT_EQ(ends.back(), whole.size() - 2);
    const JpegDecode full = DecodeJpeg(whole, MaxPicturePixels());
    ASSERT_TRUE(full.Decoded()) << full.check.reason;
    SaveForInspection(full.image, std::string("jpeg_scan_ends_") + coding.name, 8);
    TempFolder folder;
    for (std::size_t scan = 0; scan < ends.size(); ++scan)
        for (const bool endMarker : {false, true}) {
            SCOPED_TRACE("cut after scan " + std::to_string(scan + 1) + " of " +
                         std::to_string(ends.size()) + (endMarker ? ", end marker put back" : ""));
            const std::string bytes = whole.substr(0, ends[scan]) + (endMarker ? "\xFF\xD9" : "");
            const JpegDecode decode = DecodeJpeg(bytes, MaxPicturePixels());
            const auto path = folder.Write(
                "scan" + std::to_string(scan + 1) + (endMarker ? "ended" : "") + ".jpg", bytes);
            const PictureRead read = ReadPictureFile(path);
            if (scan + 1 == ends.size() && (endMarker || !coding.arithmetic)) {
                ASSERT_TRUE(decode.Decoded()) << decode.check.reason;
                EXPECT_EQ(decode.image, full.image);
                EXPECT_NE(read.picture, nullptr) << read.refusal;
                continue;
            }
            EXPECT_FALSE(decode.Decoded());
            EXPECT_TRUE(decode.image.isNull());
            EXPECT_EQ(decode.refusal, JpegDecode::Refusal::Fault);
            EXPECT_EQ(decode.check.fault, Fault::CutShort);
            EXPECT_EQ(decode.check.reason, kStopsShort);
            EXPECT_EQ(read.picture, nullptr);
            EXPECT_EQ(read.problem, PictureReadProblem::Damaged);
            EXPECT_EQ(read.refusal, path.string() + " is cut short: " + kStopsShort + ".");
        }
}

INSTANTIATE_TEST_SUITE_P(Codings, JpegScanEndTest, ::testing::ValuesIn(kScanCodings),
                         [](const auto& info) { return std::string(info.param.name); });

/// `file` with its frame header's size made `width` x `height`.
std::string WithFrameSize(std::string file, int width, int height) {
    std::size_t frame = std::string::npos;
    for (const char* marker : {"\xFF\xC0", "\xFF\xC2", "\xFF\xC9", "\xFF\xCA"})
        frame = std::min(frame, file.find(marker));
    const char size[4] = {static_cast<char>(height >> 8), static_cast<char>(height & 0xFF),
                          static_cast<char>(width >> 8), static_cast<char>(width & 0xFF)};
    file.replace(frame + 5, 4, size, 4);
    return file;
}

// A small picture's data under a frame header of 16000 x 6000. Huffman coding takes at least
// 2 bits a block: 2000 x 750 luma blocks and twice 1000 x 375 colour blocks are 2,250,000
// blocks, 562,500 bytes at least, and the structure check refuses the file before anything
// is decoded. Arithmetic coding has no such bound (see the next test); without its end marker
// the decoder needs far more than the few bytes of zeros a whole scan can lack, and refuses it
// in the first rows.
TEST(JpegDecoderTest, ASmallPicturesDataUnderAHugeFrameIsRefused) {
    const std::string huffman = WithFrameSize(DetailedFile(kCodings[0]), 16000, 6000);
    const PictureCheck check = CheckPictureBytes(huffman, huffman.size());
    EXPECT_EQ(check.fault, Fault::Damaged);
    EXPECT_EQ(check.reason, "its " + std::to_string(ScanDataBytes(huffman)) +
                                " bytes of pixel data cannot fill its 16000 x 6000 pixels, whose "
                                "2250000 blocks need at least 562500 bytes");

    const std::string arithmetic = WithFrameSize(DetailedFile(kCodings[3]), 16000, 6000);
    const std::string unended = arithmetic.substr(0, arithmetic.size() - 2);
    const JpegDecode decode = DecodeJpeg(unended, MaxPicturePixels());
    EXPECT_EQ(decode.check.fault, Fault::CutShort);
    EXPECT_EQ(decode.check.reason, kStopsShort);
    EXPECT_EQ(decode.check.width, 16000);
    TempFolder folder;
    const auto path = folder.Write("skin.jpg", unended);
    const CheckedPictureFile checked = CheckPictureFile(path);
    EXPECT_EQ(checked.problem, PictureReadProblem::Damaged);
    EXPECT_EQ(checked.refusal, path.string() + " is cut short: " + kStopsShort + ".");
}

// libjpeg's arithmetic coder drops the zero bytes its data ends with, and a flat picture's
// blocks code to nearly nothing once the coder has learnt them: 2048 x 1536 white, 73,728
// blocks, takes a handful of bytes, where Huffman coding takes 18,432 at least (the test
// above). No count of bytes a block can bound arithmetic-coded data: the check sets none, and
// such a picture reads whole.
TEST(JpegDecoderTest, AFlatArithmeticCodedPictureTakesAFewBytesAtAnySize) {
    JpegSource source;
    source.width = 2048;
    source.height = 1536;
    source.samples.assign(std::size_t{2048} * 1536 * 3, 0xFF);
    source.arithmetic = true;
    const std::string file = WriteJpeg(source);
    EXPECT_LT(ScanDataBytes(file), 16u);
    const PictureCheck check = CheckPictureBytes(file, file.size());
    EXPECT_EQ(check.fault, Fault::None) << check.reason;
    const JpegDecode decode = DecodeJpeg(file, MaxPicturePixels());
    ASSERT_TRUE(decode.Decoded()) << decode.check.reason;
    EXPECT_EQ(decode.image.pixel(0, 0), qRgb(255, 255, 255));
    EXPECT_EQ(decode.image.pixel(2047, 1535), qRgb(255, 255, 255));
    // Without its end marker as well, its data reads as the first blocks of a file cut short.
    const JpegDecode unended = DecodeJpeg(file.substr(0, file.size() - 2), MaxPicturePixels());
    EXPECT_EQ(unended.check.fault, Fault::CutShort);
}

}  // namespace
