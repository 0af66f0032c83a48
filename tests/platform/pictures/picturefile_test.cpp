#include "platform/pictures/picturefile.h"

#include "picture_test_util.h"
#include "platform/base/exceptions.h"
#include "platform/pictures/graphics.h"
#include "platform/pictures/picture.h"
#include "platform/pictures/rgbsurface.h"
#include "support/inspection.h"
#include "support/png_bytes.h"
#include "support/scoped_env.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QByteArray>
#include <QImage>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

using namespace platform;
using namespace picturetest;
using testsupport::PngClaiming;
using testsupport::ReadAll;
using testsupport::SaveForInspection;
using testsupport::TempFolder;

namespace {

/// A 4 × 3 picture with distinct pixels, flat enough for JPEG to keep its colours near.
PicturePtr Sample() {
    auto picture = Picture::New(4, 3);
    auto& g = picture->Graphics();
    g.ForeColor = kRed;
    g.FillRect(0, 0, 2, 3);
    g.ForeColor = kBlue;
    g.FillRect(2, 0, 2, 3);
    return picture;
}

/// The encoded file of a 4 x 3 picture of one colour.
std::string OneColour(Color colour, PictureFormat format) {
    auto picture = Picture::New(4, 3);
    picture->Graphics().ForeColor = colour;
    picture->Graphics().FillRect(0, 0, 4, 3);
    return EncodePicture(*picture, format);
}

std::vector<std::string>* g_qtMessages = nullptr;

void RecordQtMessage(QtMsgType, const QMessageLogContext&, const QString& text) {
    if (g_qtMessages)
        g_qtMessages->push_back(text.toStdString());
}

/// What Qt says while `read` runs.
template <typename Read>
std::vector<std::string> QtMessagesOf(Read read) {
    std::vector<std::string> messages;
    g_qtMessages = &messages;
    const QtMessageHandler original = qInstallMessageHandler(RecordQtMessage);
    read();
    qInstallMessageHandler(original);
    g_qtMessages = nullptr;
    return messages;
}

std::uint32_t LittleEndianAt(const std::string& bytes, std::size_t at, int size) {
    std::uint32_t v = 0;
    for (int i = size - 1; i >= 0; --i)
        v = (v << 8) | static_cast<unsigned char>(bytes[at + i]);
    return v;
}

}  // namespace

TEST(PictureFileTest, FormatFollowsTheExtensionInAnyCase) {
    EXPECT_EQ(PictureFormatFromName("skin.BMP"), PictureFormat::BMP);
    EXPECT_EQ(PictureFormatFromName("a.b.png"), PictureFormat::PNG);
    EXPECT_EQ(PictureFormatFromName("skin.jpg"), PictureFormat::JPEG);
    EXPECT_EQ(PictureFormatFromName("skin.Jpeg"), PictureFormat::JPEG);
    EXPECT_EQ(PictureFormatFromName("skin.gif"), std::nullopt);
    EXPECT_EQ(PictureFormatFromName("skin"), std::nullopt);
}

struct FormatCase {
    const char* name;
    PictureFormat format;
    const char* file;
    int tolerance;  // JPEG is lossy
};

const FormatCase kFormatCases[] = {
    {"Bmp", PictureFormat::BMP, "out.bmp", 0},
    {"Png", PictureFormat::PNG, "out.png", 0},
    {"Jpeg", PictureFormat::JPEG, "out.jpg", 40},
};

class PictureFormatTest : public ::testing::TestWithParam<FormatCase> {};

TEST_P(PictureFormatTest, WritesAndReadsBack) {
    TempFolder folder;
    const auto path = folder / GetParam().file;
    SavePicture(*Sample(), path, GetParam().format);
    const PictureRead read = ReadPictureFile(path);
    const std::string& why = read.refusal;
    PicturePtr back = read.picture;
    ASSERT_NE(back, nullptr) << why;
    EXPECT_EQ(back->Width(), 4);
    EXPECT_EQ(back->Height(), 3);
    EXPECT_FALSE(back->HasAlpha());
    const int t = GetParam().tolerance;
    const Color left = At(*back, 0, 1);
    const Color right = At(*back, 3, 1);
    EXPECT_NEAR(left.r, 255, t);
    EXPECT_NEAR(left.b, 0, t);
    EXPECT_NEAR(right.r, 0, t);
    EXPECT_NEAR(right.b, 255, t);
}

TEST_P(PictureFormatTest, ADirectoryNamedLikeTheBitmapIsRefused) {
    TempFolder folder;
    const auto path = folder / GetParam().file;
    std::filesystem::create_directory(path);
    const PictureRead read = ReadPictureFile(path);
    const std::string& why = read.refusal;
    EXPECT_EQ(read.picture, nullptr);
    EXPECT_NE(why.find("folder"), std::string::npos) << why;
    EXPECT_THROW(SavePicture(*Sample(), path, GetParam().format), IOException);
    EXPECT_TRUE(std::filesystem::is_directory(path));
}

INSTANTIATE_TEST_SUITE_P(Formats, PictureFormatTest, ::testing::ValuesIn(kFormatCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PictureFileTest, BmpIsWrittenWith24BitsAPixel) {
    const std::string bmp = EncodePicture(*Sample(), PictureFormat::BMP);
    ASSERT_GT(bmp.size(), 54u);
    EXPECT_EQ(bmp.substr(0, 2), "BM");
    EXPECT_EQ(LittleEndianAt(bmp, 28, 2), 24u);
}

TEST(PictureFileTest, PngIsWrittenAs8BitRgbWithoutAlpha) {
    const std::string png = EncodePicture(*Sample(), PictureFormat::PNG);
    // IHDR follows the signature and the chunk's length and type: bit depth at 24, colour
    // type at 25 (2 = RGB).
    ASSERT_GT(png.size(), 26u);
    EXPECT_EQ(png[24], 8);
    EXPECT_EQ(png[25], 2);
}

TEST(PictureFileTest, SavingReplacesAnOlderFile) {
    TempFolder folder;
    const auto path = folder.Write("out.png", "old bytes");
    SavePicture(*Sample(), path, PictureFormat::PNG);
    EXPECT_NE(OpenAsPicture(path), nullptr);
}

TEST(PictureFileTest, SavingIntoAMissingFolderFails) {
    TempFolder folder;
    EXPECT_THROW(SavePicture(*Sample(), folder / "nowhere" / "out.png", PictureFormat::PNG),
                 IOException);
}

TEST(PictureFileTest, TransparencyOfASkinBitmapIsFlattenedOnWhite) {
    TempFolder folder;
    QImage image(3, 1, QImage::Format_ARGB32);
    image.setPixel(0, 0, qRgba(255, 0, 0, 255));
    image.setPixel(1, 0, qRgba(0, 0, 0, 0));
    image.setPixel(2, 0, qRgba(255, 0, 0, 128));
    const auto path = folder / "alpha.png";
    ASSERT_TRUE(image.save(QString::fromStdString(path.string()), "PNG"));

    PicturePtr flat = OpenAsPicture(path);
    ASSERT_NE(flat, nullptr);
    EXPECT_FALSE(flat->HasAlpha());
    EXPECT_EQ(At(*flat, 0, 0), kRed);
    EXPECT_EQ(At(*flat, 1, 0), kWhite);
    // Red at alpha 128 on white: green and blue 255 × (255 − 128) / 255 = 127, ±1 rounding.
    EXPECT_EQ(At(*flat, 2, 0).r, 255);
    EXPECT_NEAR(At(*flat, 2, 0).g, 127, 1);

    PicturePtr kept = OpenAsPicture(path, PictureAlpha::Keep);
    ASSERT_NE(kept, nullptr);
    EXPECT_TRUE(kept->HasAlpha());
    EXPECT_EQ(qAlpha(kept->Image().pixel(1, 0)), 0);
}

struct BadFileCase {
    const char* name;
    const char* file;
    std::string (*bytes)();
    const char* reason;  // a word the refusal holds
};

const BadFileCase kBadFiles[] = {
    {"EmptyFile", "skin.png", [] { return std::string(); }, "no readable picture"},
    {"Garbage", "skin.bmp", [] { return std::string(5000, '\x5a'); }, "no readable picture"},
    {"TruncatedPng", "skin.png",
     [] {
         auto big = Picture::New(300, 200);
         for (int y = 0; y < 200; ++y)
             for (int x = 0; x < 300; ++x)
                 big->RGBSurface().SetPixel(x, y, RGB(x, y, x ^ y));
         const std::string png = EncodePicture(*big, PictureFormat::PNG);
         return png.substr(0, png.size() / 2);
     },
     "is cut short: its \"IDAT\" block of"},
    {"JpegWithAWrongHeader", "skin.jpg",
     [] {
         std::string jpeg = EncodePicture(*Sample(), PictureFormat::JPEG);
         jpeg[0] = 'X';
         jpeg[1] = 'Y';
         return jpeg;
     },
     "no readable picture"},
    {"PngClaiming30000Square", "skin.png", [] { return PngClaiming(30000, 30000); }, "too large"},
    {"PngClaimingTooManyPixels", "skin.png", [] { return PngClaiming(16000, 16000); }, "too large"},
    {"GifIsNotASkinFormat", "skin.png",
     [] { return std::string("GIF89a\x01\x00\x01\x00\x00\x00\x00;", 13); }, "no readable picture"},
    {"BmpClaiming30000Square", "skin.bmp",
     [] {
         std::string bmp = EncodePicture(*Sample(), PictureFormat::BMP);
         bmp.replace(18, 4, std::string("\x30\x75\x00\x00", 4));  // width 30000
         bmp.replace(22, 4, std::string("\x30\x75\x00\x00", 4));  // height 30000
         return bmp;
     },
     // 30000 rows of 30000 pixels of 24 bits (90000 bytes a row) in a file of 90 bytes.
     "is cut short: its 30000 x 30000 pixels need 2700000000 bytes"},
    {"BmpOneAboveTheSideCap", "skin.bmp",
     [] {
         QImage wide(16385, 1, QImage::Format_RGB32);
         wide.fill(0xFFFFFFFFu);
         QByteArray bytes;
         QBuffer buffer(&bytes);
         buffer.open(QIODevice::WriteOnly);
         wide.save(&buffer, "BMP");
         return bytes.toStdString();
     },
     "too large"},
};

class BadPictureFileTest : public ::testing::TestWithParam<BadFileCase> {};

TEST_P(BadPictureFileTest, GivesNoPictureAndAReason) {
    TempFolder folder;
    const auto path = folder.Write(GetParam().file, GetParam().bytes());
    const PictureRead read = ReadPictureFile(path);
    const std::string& why = read.refusal;
    EXPECT_EQ(read.picture, nullptr);
    EXPECT_NE(why.find(GetParam().reason), std::string::npos) << why;
    EXPECT_NE(why.find(path.string()), std::string::npos) << why;
}

INSTANTIATE_TEST_SUITE_P(Files, BadPictureFileTest, ::testing::ValuesIn(kBadFiles),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PictureFileTest, SizeComesFromTheHeaderWithoutDecoding) {
    TempFolder folder;
    SavePicture(*Picture::New(30, 20), folder / "skin.png", PictureFormat::PNG);
    EXPECT_EQ(PictureFileSize(folder / "skin.png"), QSize(30, 20));
    // A header that claims more than the caps is read as it stands; nothing is decoded.
    EXPECT_EQ(PictureFileSize(folder.Write("big.png", PngClaiming(30000, 30000))),
              QSize(30000, 30000));
    EXPECT_EQ(PictureFileSize(folder / "none.png"), std::nullopt);
    EXPECT_EQ(PictureFileSize(folder.Path()), std::nullopt);
    EXPECT_EQ(PictureFileSize(folder.Write("junk.png", "no picture")), std::nullopt);
    EXPECT_EQ(PictureFileSize(
                  folder.Write("skin.gif", std::string("GIF89a\x01\x00\x01\x00\x00\x00\x00;", 13))),
              std::nullopt);
}

TEST(PictureFileTest, MissingFileGivesNoPicture) {
    TempFolder folder;
    const PictureRead read = ReadPictureFile(folder / "none.png");
    const std::string& why = read.refusal;
    EXPECT_EQ(read.picture, nullptr);
    EXPECT_NE(why.find("does not exist"), std::string::npos);
}

TEST(PictureFileTest, LoweredPixelCapRefusesALegalPicture) {
    TempFolder folder;
    const auto path = folder / "skin.png";
    SavePicture(*Picture::New(100, 60), path, PictureFormat::PNG);
    const PictureRead read = [&path] {
        const ScopedEnv cap("MALVOREN_MAX_PIXELS", "5000");
        return ReadPictureFile(path);
    }();
    const std::string& why = read.refusal;
    PicturePtr refused = read.picture;
    EXPECT_EQ(refused, nullptr);
    EXPECT_NE(why.find("5000"), std::string::npos) << why;
    EXPECT_NE(OpenAsPicture(path), nullptr);
}

TEST(PictureFileTest, LargePictureWithinTheCapsIsRead) {
    // 6000 × 6000 decodes to 144 MB, above Qt's default allocation limit of 128 MB.
    TempFolder folder;
    const auto path = folder / "large.bmp";
    {
        QImage image(6000, 6000, QImage::Format_RGB32);
        image.fill(0xFF102030u);
        ASSERT_TRUE(image.save(QString::fromStdString(path.string()), "BMP"));
    }
    const PictureRead read = ReadPictureFile(path);
    const std::string& why = read.refusal;
    PicturePtr picture = read.picture;
    ASSERT_NE(picture, nullptr) << why;
    EXPECT_EQ(picture->Width(), 6000);
    EXPECT_EQ(At(*picture, 5999, 5999), RGB(0x10, 0x20, 0x30));
}

// The file that made a job take 1.7 GB and 9 s: a 16 x 16 PNG of 63 bytes whose "iTXt" block
// claims 1,761,607,680 bytes. It is refused from its first bytes, before any decoder sees it,
// on every path that reads a picture file.
TEST(PictureFileTest, ABlockRunningPastTheEndIsRefusedAtOnce) {
    TempFolder folder;
    const auto path = folder.Write(
        "skin.png", QByteArray::fromBase64("iVBORw0KGgoAAAANSUhEUgAAABAAAAAQCAYAAAAf8/"
                                           "9hAAAACXBIWXMAADsPYQAAD2EBqD+naQAAAGlUWHRU")
                        .toStdString());
    ASSERT_EQ(std::filesystem::file_size(path), 63u);
    const std::string expected = path.string() +
                                 " is cut short: its \"iTXt\" block of 1761607680 bytes runs past "
                                 "the end of the file.";
    const PictureRead read = ReadPictureFile(path);
    EXPECT_EQ(read.picture, nullptr);
    EXPECT_EQ(read.problem, PictureReadProblem::Damaged);
    EXPECT_EQ(read.refusal, expected);
    EXPECT_EQ(CheckPictureFile(path).refusal, expected);
    EXPECT_EQ(PictureFileSize(path), std::nullopt);
    EXPECT_EQ(OpenAsPicture(path, PictureAlpha::Keep), nullptr);
    EXPECT_EQ(Picture::FromData(ReadAll(path)), nullptr);
}

TEST(PictureFileTest, AWholeFileHasNoFault) {
    TempFolder folder;
    for (const PictureFormat format :
         {PictureFormat::BMP, PictureFormat::PNG, PictureFormat::JPEG}) {
        const auto path = folder / "skin.pic";
        SavePicture(*Sample(), path, format);
        const CheckedPictureFile checked = CheckPictureFile(path);
        EXPECT_EQ(checked.problem, PictureReadProblem::None) << checked.refusal;
        EXPECT_EQ(checked.refusal, "");
        EXPECT_EQ(checked.Size(), QSize(4, 3));
        EXPECT_EQ(checked.bytes, ReadAll(path));
        EXPECT_EQ(PictureFileSize(path), QSize(4, 3));
    }
    const CheckedPictureFile none = CheckPictureFile(folder / "none.png");
    EXPECT_EQ(none.problem, PictureReadProblem::Missing);
    EXPECT_EQ(none.refusal, (folder / "none.png").string() + " does not exist.");
}

// A file larger than a picture of its header's size can need is refused before it is read whole:
// 16 x 16 pixels may take 16 x 16 x 8 bytes plus 16 MiB (16,779,264 bytes); this one has a
// block beside its pixels that makes it 17 MB.
TEST(PictureFileTest, AFileLargerThanItsSizeNeedsIsRefusedUnread) {
    TempFolder folder;
    const std::string png = EncodePicture(*Picture::New(16, 16), PictureFormat::PNG);
    // After the header block (8 + 25 bytes), a block of 17,000,000 bytes whose checksum is not
    // even computed: the size alone refuses it.
    std::string big = png.substr(0, 33) + std::string("\x01\x03\x66\x40tEXt", 8) +
                      std::string(17000000 + 4, 'x') + png.substr(33);
    const auto path = folder.Write("skin.png", big);
    const PictureRead read = ReadPictureFile(path);
    EXPECT_EQ(read.picture, nullptr);
    EXPECT_EQ(read.problem, PictureReadProblem::Damaged);
    EXPECT_EQ(read.refusal, path.string() + " is damaged: it takes " + std::to_string(big.size()) +
                                " bytes, more than a picture of 16 x 16 pixels needs.")
        << read.refusal;
}

struct JpegEndCase {
    const char* name;
    bool progressive;
    std::size_t cut;      // bytes cut from the end of the whole file
    const char* refusal;  // what follows the file's name; "" when the file is read
};

const JpegEndCase kJpegEnds[] = {
    // clang-format off
    {"BaselineWithoutItsEndMarkerIsRead",        false, 2,   ""},
    {"ProgressiveWithoutItsEndMarkerIsRead",     true,  2,   ""},
    {"BaselineCutInItsPixelDataIsRefused",       false, 3,   " is cut short: its pixel data stops before its last row."},
    {"ProgressiveCutInItsLastScanIsRefused",     true,  3,   " is cut short: its pixel data stops before its last row."},
    {"BaselineCutHalfwayIsRefused",              false, 700, " is cut short: its pixel data stops before its last row."},
    // clang-format on
};

class JpegEndTest : public ::testing::TestWithParam<JpegEndCase> {};

// Cameras, editors and interrupted copies leave JPEG files without their end marker, which
// every other reader decodes as the whole file: so does this one, and Qt sees a whole file.
TEST_P(JpegEndTest, OnlyAMissingEndMarkerIsForgiven) {
    const JpegEndCase& c = GetParam();
    TempFolder folder;
    const std::string whole = DetailedJpeg(c.progressive);
    ASSERT_GT(whole.size(), c.cut + 600);
    const auto wholePath = folder.Write("whole.jpg", whole);
    const auto path = folder.Write("skin.jpg", whole.substr(0, whole.size() - c.cut));
    PictureRead read;
    const std::vector<std::string> qtSaid = QtMessagesOf([&] { read = ReadPictureFile(path); });
    EXPECT_EQ(qtSaid, std::vector<std::string>{});
    const CheckedPictureFile checked = CheckPictureFile(path);
    if (*c.refusal != '\0') {
        EXPECT_EQ(read.picture, nullptr);
        EXPECT_EQ(read.problem, PictureReadProblem::Damaged);
        EXPECT_EQ(read.refusal, path.string() + c.refusal);
        EXPECT_EQ(checked.refusal, path.string() + c.refusal);
        return;
    }
    ASSERT_NE(read.picture, nullptr) << read.refusal;
    EXPECT_EQ(checked.problem, PictureReadProblem::None) << checked.refusal;
    EXPECT_EQ(checked.bytes, whole);
    const PictureRead wholeRead = ReadPictureFile(wholePath);
    ASSERT_NE(wholeRead.picture, nullptr) << wholeRead.refusal;
    EXPECT_EQ(read.picture->Image(), wholeRead.picture->Image());
    SaveForInspection(*read.picture, std::string("jpeg_end_") + c.name, 4);
}

INSTANTIATE_TEST_SUITE_P(Files, JpegEndTest, ::testing::ValuesIn(kJpegEnds),
                         [](const auto& info) { return std::string(info.param.name); });

// A PNG missing its end block is refused, as other readers refuse it.
TEST(PictureFileTest, APngWithoutItsEndBlockIsRefused) {
    TempFolder folder;
    const std::string png = OneColour(kRed, PictureFormat::PNG);
    const auto path = folder.Write("skin.png", png.substr(0, png.size() - 12));
    const PictureRead read = ReadPictureFile(path);
    EXPECT_EQ(read.picture, nullptr);
    EXPECT_EQ(read.refusal, path.string() + " is cut short: it ends before its end block.");
}

// The bytes a check read are the bytes decoded: the file is not read again while it is the
// file checked, unchanged. The bytes below stand in for the file as it was when checked.
TEST(PictureFileTest, ACheckedFileIsDecodedFromTheBytesItsCheckRead) {
    TempFolder folder;
    const auto path = folder.Write("skin.png", OneColour(kRed, PictureFormat::PNG));
    CheckedPictureFile checked = CheckPictureFile(path);
    ASSERT_EQ(checked.problem, PictureReadProblem::None) << checked.refusal;
    EXPECT_EQ(checked.bytes, ReadAll(path));
    checked.bytes = OneColour(kBlue, PictureFormat::PNG);
    const PictureRead read = ReadPictureFile(checked);
    ASSERT_NE(read.picture, nullptr) << read.refusal;
    EXPECT_EQ(At(*read.picture, 0, 0), kBlue);
}

struct ChangedFileCase {
    const char* name;
    std::string (*after)();  // what the path holds once checked; nullptr: nothing
};

const ChangedFileCase kChangedFiles[] = {
    {"AnotherPicture", [] { return OneColour(kRed, PictureFormat::BMP); }},
    {"AFileCutShort",
     [] {
         const std::string png = OneColour(kRed, PictureFormat::PNG);
         return png.substr(0, png.size() - 12);
     }},
    {"NoFile", nullptr},
};

class ChangedFileTest : public ::testing::TestWithParam<ChangedFileCase> {};

// A file checked whole is one version of it, and what is decoded is that version: a file changed
// or gone between the check and the decoding is not read again behind the caller's back.
TEST_P(ChangedFileTest, IsDecodedAsItsCheckReadIt) {
    TempFolder folder;
    const auto path = folder.Write("skin.pic", OneColour(kBlue, PictureFormat::PNG));
    CheckedPictureFile checked = CheckPictureFile(path);
    ASSERT_EQ(checked.problem, PictureReadProblem::None) << checked.refusal;
    std::filesystem::remove(path);
    if (GetParam().after)
        folder.Write("skin.pic", GetParam().after());
    const PictureRead read = ReadPictureFile(std::move(checked));
    ASSERT_NE(read.picture, nullptr) << read.refusal;
    EXPECT_EQ(At(*read.picture, 0, 0), kBlue);
}

INSTANTIATE_TEST_SUITE_P(Files, ChangedFileTest, ::testing::ValuesIn(kChangedFiles),
                         [](const auto& info) { return std::string(info.param.name); });

// The size question reads the header only; the picture is then read whole.
TEST(PictureFileTest, AFileCheckedAsFarAsItsHeaderIsReadWholeToDecode) {
    TempFolder folder;
    const auto path = folder.Write("skin.png", OneColour(kRed, PictureFormat::PNG));
    CheckedPictureFile header = CheckPictureFile(path, PictureFileDepth::Header);
    EXPECT_EQ(header.problem, PictureReadProblem::None) << header.refusal;
    EXPECT_EQ(header.Size(), QSize(4, 3));
    const PictureRead read = ReadPictureFile(std::move(header));
    ASSERT_NE(read.picture, nullptr) << read.refusal;
    EXPECT_EQ(At(*read.picture, 3, 2), kRed);
}

namespace {

std::string Little(std::uint32_t v, int bytes) {
    std::string out;
    for (int i = 0; i < bytes; ++i)
        out += static_cast<char>((v >> (8 * i)) & 0xFF);
    return out;
}

std::string Raw(std::initializer_list<int> values) {
    std::string out;
    for (const int v : values)
        out += static_cast<char>(v);
    return out;
}

/// A run-length BMP of `bits` (8: RLE8, 4: RLE4; `compression` says otherwise when not 0) with
/// a palette of four colours, 0 black, 1 red, 2 green, 3 blue, and `data` as its pixel data.
std::string RleBmp(int bits, std::int32_t width, std::int32_t height, const std::string& data,
                   int compression = 0) {
    const std::string palette = Raw({0, 0, 0, 0, 0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 0});
    const std::uint32_t offset = 14 + 40 + 16;
    const std::string info = Little(40, 4) + Little(static_cast<std::uint32_t>(width), 4) +
                             Little(static_cast<std::uint32_t>(height), 4) + Little(1, 2) +
                             Little(bits, 2) +
                             Little(compression != 0 ? compression
                                    : bits == 8      ? 1
                                                     : 2,
                                    4) +
                             Little(static_cast<std::uint32_t>(data.size()), 4) + Little(2835, 4) +
                             Little(2835, 4) + Little(4, 4) + Little(0, 4);
    return "BM" + Little(offset + static_cast<std::uint32_t>(data.size()), 4) + Little(0, 4) +
           Little(offset, 4) + info + palette + data;
}

constexpr QRgb K = 0xFF000000;
constexpr QRgb R = 0xFFFF0000;
constexpr QRgb G = 0xFF00FF00;
constexpr QRgb B = 0xFF0000FF;

struct BmpCase {
    const char* name;
    std::string bmp;
    std::vector<QRgb> pixels;  // 4 x 2, top row first; empty when refused
    const char* refusal;       // after the file's name; "" when read
};

// Every picture is 4 x 2 pixels; its data codes the bottom row first. A run is a count and a
// value (RLE4: two values in turn); 0 0 ends a row, 0 1 the picture, 0 2 dx dy moves right and
// up; 0 n is n pixels as they stand, padded to a whole 16-bit word. Pixels a move or an early
// end skips are colour 0. Faults name rows as the picture shows them, from the top: the first
// row coded, the bottom one, is row 2.
const BmpCase kRleCases[] = {
    // clang-format off
    {"Rle8Runs", RleBmp(8, 4, 2, Raw({4, 1, 0, 0, 2, 2, 2, 3, 0, 1})), {G, G, B, B, R, R, R, R}, ""},
    {"Rle8PixelsAsTheyStand", RleBmp(8, 4, 2, Raw({0, 4, 1, 2, 3, 0, 0, 0, 0, 3, 3, 2, 1, 0, 1, 0, 0, 1})),
        {B, G, R, K, R, G, B, K}, ""},
    {"Rle8MoveAndEarlyEnd", RleBmp(8, 4, 2, Raw({2, 1, 0, 2, 1, 1, 1, 3, 0, 1})),
        {K, K, K, B, R, R, K, K}, ""},
    {"Rle8EndOfRowAfterTheLastRow", RleBmp(8, 4, 2, Raw({4, 1, 0, 0, 4, 2, 0, 0, 0, 1})),
        {G, G, G, G, R, R, R, R}, ""},
    {"Rle4Runs", RleBmp(4, 4, 2, Raw({4, 0x12, 0, 0, 3, 0x30, 0, 1})), {B, K, B, K, R, G, R, G}, ""},
    {"Rle4PixelsAsTheyStand", RleBmp(4, 4, 2, Raw({0, 4, 0x12, 0x30, 0, 0, 0, 3, 0x32, 0x10, 1, 0, 0, 1})),
        {B, G, R, K, R, G, B, K}, ""},

    {"Rle8RunPastItsRow", RleBmp(8, 4, 2, Raw({5, 1, 0, 1})), {},
        " is damaged: a run of 5 pixels from pixel 1 of row 2 from the top runs past the end of its row of 4 pixels."},
    {"Rle8RunPastTheTopRow", RleBmp(8, 4, 2, Raw({4, 1, 0, 0, 5, 2, 0, 1})), {},
        " is damaged: a run of 5 pixels from pixel 1 of row 1 from the top runs past the end of its row of 4 pixels."},
    {"Rle8PixelsPastTheirRow", RleBmp(8, 4, 2, Raw({2, 1, 0, 3, 1, 1, 1, 0, 0, 1})), {},
        " is damaged: a run of 3 pixels from pixel 3 of row 2 from the top runs past the end of its row of 4 pixels."},
    {"Rle8RunBelowThePicture", RleBmp(8, 4, 2, Raw({4, 1, 0, 0, 4, 1, 0, 0, 4, 1, 0, 1})), {},
        " is damaged: its run-length data goes on above the top of its 2 rows."},
    {"Rle8EndOfRowBelowThePicture", RleBmp(8, 4, 2, Raw({0, 0, 0, 0, 0, 0, 0, 1})), {},
        " is damaged: its run-length data goes on above the top of its 2 rows."},
    {"Rle8MovePastItsRow", RleBmp(8, 4, 2, Raw({0, 2, 5, 0, 0, 1})), {},
        " is damaged: a move of 5 pixels across and 0 rows up from pixel 1 of row 2 from the top leaves its 4 x 2 pixels."},
    {"Rle8MovePastThePicture", RleBmp(8, 4, 2, Raw({0, 2, 0, 3, 0, 1})), {},
        " is damaged: a move of 0 pixels across and 3 rows up from pixel 1 of row 2 from the top leaves its 4 x 2 pixels."},
    {"Rle8WithoutItsEndCode", RleBmp(8, 4, 2, Raw({4, 1, 0, 0, 4, 2})), {},
        " is cut short: its run-length data ends before its end code."},
    {"Rle8PixelsCutShort", RleBmp(8, 4, 2, Raw({0, 4, 1, 2})), {},
        " is cut short: its run-length data ends before its end code."},
    {"Rle4RunPastItsRow", RleBmp(4, 4, 2, Raw({5, 0x12, 0, 1})), {},
        " is damaged: a run of 5 pixels from pixel 1 of row 2 from the top runs past the end of its row of 4 pixels."},
    {"Rle4MovePastThePicture", RleBmp(4, 4, 2, Raw({0, 2, 1, 2, 0, 1})), {},
        " is damaged: a move of 1 pixels across and 2 rows up from pixel 1 of row 2 from the top leaves its 4 x 2 pixels."},
    {"Rle4WithoutItsEndCode", RleBmp(4, 4, 2, Raw({4, 0x12, 0, 0})), {},
        " is cut short: its run-length data ends before its end code."},
    {"Rle8CodeForFourBitPixels", RleBmp(4, 4, 2, Raw({4, 1, 0, 1}), 1), {},
        " is damaged: its run-length data is for 8 bits a pixel, and its pixels have 4."},
    // The palette has colours 0 to 3: index 4 names none, where the reader would paint black.
    // The top row, the second coded, is row 1 from the top.
    {"Rle8IndexPastThePalette", RleBmp(8, 4, 2, Raw({4, 1, 0, 0, 2, 2, 2, 4, 0, 1})), {},
        " is damaged: its pixel 3 of row 1 from the top names colour 4, past the end of its palette of 4 colours."},
    // A run of 1, 5 in turn: pixel 2 of the bottom row, row 2 from the top.
    {"Rle4IndexPastThePalette", RleBmp(4, 4, 2, Raw({4, 0x15, 0, 1})), {},
        " is damaged: its pixel 2 of row 2 from the top names colour 5, past the end of its palette of 4 colours."},
    {"Rle4IndexPastThePaletteAsItStands", RleBmp(4, 4, 2, Raw({0, 4, 0x12, 0x36, 0, 1})), {},
        " is damaged: its pixel 4 of row 2 from the top names colour 6, past the end of its palette of 4 colours."},
    // clang-format on
};

/// An uncompressed BMP of `bits` a pixel and 4 x 2 pixels: `colours` entries of the palette
/// 0 black, 1 red, 2 green, 3 blue, the count the header gives; with `masks` (red, green, blue)
/// its pixels are colour masked (compression 3). `rows` as they stand, the bottom row first,
/// each padded to a whole number of 32-bit words.
std::string PlainBmp(int bits, int colours, const std::vector<std::uint32_t>& masks,
                     const std::string& rows) {
    const std::string palette =
        Raw({0, 0, 0, 0, 0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 0}).substr(0, 4 * colours);
    std::string maskBytes;
    for (const std::uint32_t mask : masks)
        maskBytes += Little(mask, 4);
    const auto offset = static_cast<std::uint32_t>(14 + 40 + maskBytes.size() + palette.size());
    const std::string info = Little(40, 4) + Little(4, 4) + Little(2, 4) + Little(1, 2) +
                             Little(bits, 2) + Little(masks.empty() ? 0 : 3, 4) +
                             Little(static_cast<std::uint32_t>(rows.size()), 4) + Little(2835, 4) +
                             Little(2835, 4) + Little(colours, 4) + Little(0, 4);
    return "BM" + Little(offset + static_cast<std::uint32_t>(rows.size()), 4) + Little(0, 4) +
           Little(offset, 4) + info + maskBytes + palette + rows;
}

/// An 8-bit BMP of 4 x 2 pixels with the palette 0 black, 1 red, 2 green, 3 blue after a
/// header of `headerSize` bytes (12: a core one, whose entries take 3 bytes; else Windows'
/// layout, zeros past its 40th byte), `gap` bytes before the rows, the bottom row first.
std::string HeaderKindBmp(std::uint32_t headerSize, std::size_t gap, const std::string& rows) {
    const bool core = headerSize == 12;
    std::string palette;
    for (const auto& bgr : {Raw({0, 0, 0}), Raw({0, 0, 255}), Raw({0, 255, 0}), Raw({255, 0, 0})})
        palette += core ? bgr : bgr + '\0';
    std::string info;
    if (core) {
        info = Little(12, 4) + Little(4, 2) + Little(2, 2) + Little(1, 2) + Little(8, 2);
    } else {
        info = Little(headerSize, 4) + Little(4, 4) + Little(2, 4) + Little(1, 2) + Little(8, 2) +
               Little(0, 4) + Little(static_cast<std::uint32_t>(rows.size()), 4) + Little(2835, 4) +
               Little(2835, 4) + Little(4, 4) + Little(0, 4);
        info.resize(headerSize, '\0');
    }
    // A core header has no count of colours: its table holds all 256.
    if (core)
        palette += std::string(252 * 3, '\0');
    const auto offset = static_cast<std::uint32_t>(14 + info.size() + palette.size() + gap);
    return "BM" + Little(offset + static_cast<std::uint32_t>(rows.size()), 4) + Little(0, 4) +
           Little(offset, 4) + info + palette + std::string(gap, 'x') + rows;
}

/// 16-bit pixels, each two bytes low first.
std::string Pixels16(std::initializer_list<std::uint16_t> values) {
    std::string out;
    for (const std::uint16_t v : values)
        out += Little(v, 2);
    return out;
}

/// 32-bit pixels, each four bytes low first.
std::string Pixels32(std::initializer_list<std::uint32_t> values) {
    std::string out;
    for (const std::uint32_t v : values)
        out += Little(v, 4);
    return out;
}

const std::vector<std::uint32_t> k565 = {0xF800, 0x07E0, 0x001F};

// A 16-bit pixel's channels of n bits become v * 255 / (2^n - 1) to the nearest level, so that
// a full channel is 255; a shift alone (v * 2^(8 - n)) tops out at 248 and 252. 5 bits: 1 -> 8.2 ->
// 8, 3 -> 24.7 -> 25 (0x19; shifted 24), 16 -> 131.6 -> 132 (0x84; shifted 128), 31 -> 255. 6 bits:
// 1 -> 4.05 -> 4, 32 -> 129.5 -> 130 (0x82; shifted 128), 63 -> 255.
const BmpCase kPlainBmpCases[] = {
    // clang-format off
    {"EightBitsInThePalette", PlainBmp(8, 4, {}, Raw({1, 2, 3, 0, 3, 2, 1, 0})), {B, G, R, K, R, G, B, K}, ""},
    {"EightBitsPastThePalette", PlainBmp(8, 4, {}, Raw({1, 1, 1, 1, 2, 3, 4, 0})), {},
        " is damaged: its pixel 3 of row 1 from the top names colour 4, past the end of its palette of 4 colours."},
    // A palette of 3 colours (the header says so) and index 3, blue in the others.
    {"EightBitsPastAShortPalette", PlainBmp(8, 3, {}, Raw({0, 0, 0, 3, 0, 0, 0, 0})), {},
        " is damaged: its pixel 4 of row 2 from the top names colour 3, past the end of its palette of 3 colours."},
    // 4 bits: 0x12, 0x30 is 1, 2, 3, 0; rows of two bytes padded to four.
    {"FourBitsInThePalette", PlainBmp(4, 4, {}, Raw({0x12, 0x30, 0, 0, 0x32, 0x10, 0, 0})), {B, G, R, K, R, G, B, K}, ""},
    {"FourBitsPastThePalette", PlainBmp(4, 4, {}, Raw({0x12, 0x3F, 0, 0, 0x32, 0x10, 0, 0})), {},
        " is damaged: its pixel 4 of row 2 from the top names colour 15, past the end of its palette of 4 colours."},
    // 1 bit with a palette of one colour: 0x10 is 0, 0, 0, 1.
    {"OneBitPastAPaletteOfOne", PlainBmp(1, 1, {}, Raw({0, 0, 0, 0, 0x10, 0, 0, 0})), {},
        " is damaged: its pixel 4 of row 1 from the top names colour 1, past the end of its palette of 1 colour."},
    {"OneBitInAPaletteOfTwo", PlainBmp(1, 2, {}, Raw({0, 0, 0, 0, 0x10, 0, 0, 0})), {K, K, K, R, K, K, K, K}, ""},
    // The table stands after the header whatever its kind, and the rows at the offset.
    {"EightBitsAfterACoreHeader", HeaderKindBmp(12, 0, Raw({1, 2, 3, 0, 3, 2, 1, 0})), {B, G, R, K, R, G, B, K}, ""},
    {"EightBitsAfterAnOs2Header", HeaderKindBmp(64, 0, Raw({1, 2, 3, 0, 3, 2, 1, 0})), {B, G, R, K, R, G, B, K}, ""},
    {"EightBitsAfterAFifthHeader", HeaderKindBmp(124, 0, Raw({1, 2, 3, 0, 3, 2, 1, 0})), {B, G, R, K, R, G, B, K}, ""},
    {"EightBitsAfterAGap", HeaderKindBmp(40, 6, Raw({1, 2, 3, 0, 3, 2, 1, 0})), {B, G, R, K, R, G, B, K}, ""},
    // 5-5-5: 0x7FFF white, 0x0C63 3 in each, 0x4210 16 in each, 0x7C00 red 31; 0x0421 1 in
    // each, 0x03E0 green 31, 0x001F blue 31.
    {"SixteenBits555WidenedToTheFullRange",
        PlainBmp(16, 0, {}, Pixels16({0x0000, 0x0421, 0x03E0, 0x001F, 0x7FFF, 0x0C63, 0x4210, 0x7C00})),
        {0xFFFFFFFF, 0xFF191919, 0xFF848484, 0xFFFF0000, 0xFF000000, 0xFF080808, 0xFF00FF00, 0xFF0000FF}, ""},
    // 5-6-5: 0xFFFF white, 0x0020 green 1, 0x0400 green 32, 0x8000 red 16; 0x07E0 green 63,
    // 0x0003 blue 3, 0x0800 red 1.
    {"SixteenBits565WidenedToTheFullRange",
        PlainBmp(16, 0, k565, Pixels16({0x0000, 0x07E0, 0x0003, 0x0800, 0xFFFF, 0x0020, 0x0400, 0x8000})),
        {0xFFFFFFFF, 0xFF000400, 0xFF008200, 0xFF840000, 0xFF000000, 0xFF00FF00, 0xFF000019, 0xFF080000}, ""},
    // 10-10-10, which Qt's reader shows black: 1023 -> 255, 512 -> 127.6 -> 128, 514 -> 128.1
    // -> 128, 700 -> 174.49 -> 174 (0xAE), 1 and 2 -> 0, 3 -> 0.75 -> 1, 100 -> 24.9 -> 25
    // (0x19), 255 -> 63.6 -> 64, 256 -> 63.8 -> 64. The bottom row: red, green, blue, white.
    {"ThirtyTwoBitsOfTenBitChannels",
        PlainBmp(32, 0, {0x3FF00000, 0x000FFC00, 0x000003FF},
                 Pixels32({1023u << 20, 1023u << 10, 1023u, 0x3FFFFFFF,
                           0, 512u << 20 | 514u << 10 | 700u, 1u << 20 | 2u << 10 | 3u, 100u << 20 | 255u << 10 | 256u})),
        {K, 0xFF8080AE, 0xFF000001, 0xFF194040, R, G, B, 0xFFFFFFFF}, ""},
    // clang-format on
};

// An 8-bit BMP of 64 x 48 pixels whose header counts no colours, so its table holds all 256
// (1,024 bytes from byte 54 to byte 1078), though only 16 are written before the offset it
// gives, 54 + 64 = 118. Qt's reader took the rows from after the whole table, a picture
// shifted by 960 bytes with its last rows colour 0, and the job went on with it.
TEST(PictureFileTest, ABmpWhosePixelsStartInsideItsColourTableIsRefused) {
    std::string palette;
    for (int i = 0; i < 16; ++i)
        palette += Raw({i * 16, i * 16, 255 - i * 16, 0});
    std::string rows;
    for (int i = 0; i < 64 * 48; ++i)
        rows += static_cast<char>(i % 16);
    const std::string info = Little(40, 4) + Little(64, 4) + Little(48, 4) + Little(1, 2) +
                             Little(8, 2) + Little(0, 4) + Little(64 * 48, 4) + Little(2835, 4) +
                             Little(2835, 4) + Little(0, 4) + Little(0, 4);
    const std::string bmp =
        "BM" + Little(118 + 64 * 48, 4) + Little(0, 4) + Little(118, 4) + info + palette + rows;
    TempFolder folder;
    const auto path = folder.Write("skin.bmp", bmp);
    const PictureRead read = ReadPictureFile(path);
    EXPECT_EQ(read.picture, nullptr);
    EXPECT_EQ(read.problem, PictureReadProblem::Damaged);
    EXPECT_EQ(read.refusal, path.string() +
                                " is damaged: its pixel data is said to start at byte 118, inside "
                                "its colour table of 256 colours from byte 54 to byte 1078.");
}

// A BMP that is well formed and of a kind not read is refused as such, naming the file, never
// as damaged: 2 bits a pixel (Windows CE) and 64 (wide-gamut pixels).
TEST(PictureFileTest, ABmpOfAKindNotReadIsRefusedAsSuch) {
    for (const int bits : {2, 64}) {
        const std::string rows(bits == 2 ? 8 : 64, '\0');
        const std::string bmp = PlainBmp(bits, bits == 2 ? 4 : 0, {}, rows);
        TempFolder folder;
        const auto path = folder.Write("skin.bmp", bmp);
        const PictureRead read = ReadPictureFile(path);
        EXPECT_EQ(read.picture, nullptr);
        EXPECT_EQ(read.problem, PictureReadProblem::Unreadable);
        EXPECT_EQ(read.refusal, path.string() +
                                    " is of a kind this tool does not read: its pixels have " +
                                    std::to_string(bits) + " bits each.");
    }
}

class BmpTest : public ::testing::TestWithParam<BmpCase> {};

TEST_P(BmpTest, IsReadOrRefusedNamingTheFile) {
    const BmpCase& c = GetParam();
    TempFolder folder;
    const auto path = folder.Write("skin.bmp", c.bmp);
    const PictureRead read = ReadPictureFile(path);
    if (c.pixels.empty()) {
        EXPECT_EQ(read.picture, nullptr);
        EXPECT_EQ(read.problem, PictureReadProblem::Damaged);
        EXPECT_EQ(read.refusal, path.string() + c.refusal);
        return;
    }
    ASSERT_NE(read.picture, nullptr) << read.refusal;
    ASSERT_EQ(read.picture->Image().size(), QSize(4, 2));
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(read.picture->Image().pixel(i % 4, i / 4), c.pixels[static_cast<std::size_t>(i)])
            << "pixel " << i % 4 << ", " << i / 4;
}

INSTANTIATE_TEST_SUITE_P(RunLengths, BmpTest, ::testing::ValuesIn(kRleCases),
                         [](const auto& info) { return std::string(info.param.name); });
INSTANTIATE_TEST_SUITE_P(Plain, BmpTest, ::testing::ValuesIn(kPlainBmpCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
