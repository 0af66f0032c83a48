#include "engine/picture/bitmap_files.h"

#include "engine/picture/method_report.h"
#include "engine/picture/output_caps.h"
#include "engine/picture/pictures.h"
#include "engine/xml/engine_fixture.h"
#include "engine/xml/variables.h"
#include "platform/base/exceptions.h"
#include "platform/files/folderitem.h"
#include "platform/pictures/graphics.h"
#include "platform/pictures/picturefile.h"
#include "platform/pictures/rgbsurface.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace fs = std::filesystem;
using platform::Picture;
using platform::PictureFormat;
using platform::RGB;
using testsupport::ReadAll;

namespace {

class BitmapFilesTest : public enginetest::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        fs::create_directories(dir / "in");
        fs::create_directories(dir / "out");
        Variables::InputXMLPath = (dir / "in" / "skin.xml").string();
        Variables::outWidth = 4;
        Variables::outHeight = 2;
    }

    /// Writes a w × h picture of one colour as `name` in the input folder.
    fs::path WriteBitmap(const std::string& name, platform::Color c, PictureFormat format,
                         int w = 4, int h = 6) {
        auto picture = Picture::New(w, h);
        picture->Graphics().ForeColor = c;
        picture->Graphics().FillRect(0, 0, w, h);
        const fs::path path = dir / "in" / name;
        platform::SavePicture(*picture, path, format);
        return path;
    }

    /// As if this job's XML writer had written "out/skin.xml".
    void XmlWritten() {
        Variables::FileName = (dir / "out" / "skin.").string();
        Variables::XMLSavedThisJob = true;
    }

    std::string Log() { return ReadAll(AppLog()); }
};

}  // namespace

struct SearchCase {
    const char* name;
    std::vector<const char*> files;
    const char* opened;
};

const SearchCase kSearchCases[] = {
    {"BmpBeforePng", {"skin.png", "skin.bmp", "skin.jpg"}, "bmp"},
    {"PngBeforeJpg", {"skin.jpg", "skin.png"}, "png"},
    {"JpgAlone", {"skin.jpg"}, "jpg"},
};

class BitmapSearchTest : public BitmapFilesTest,
                         public ::testing::WithParamInterface<SearchCase> {};

TEST_P(BitmapSearchTest, OpensTheFirstBitmapBesideTheXml) {
    for (const char* file : GetParam().files)
        WriteBitmap(file, RGB(0, 0, 255), *platform::PictureFormatFromName(file));
    EXPECT_TRUE(Variables::Open_Picture(""));
    EXPECT_EQ(Variables::PictureType, GetParam().opened);
    ASSERT_NE(Variables::BMP_picture, nullptr);
    EXPECT_EQ(Variables::BMP_picture->Width(), 4);
    EXPECT_EQ(Log(), std::string("\nPicture file is skin.") + GetParam().opened +
                         "\nPicture opened succesfully");
    EXPECT_TRUE(dialogs->openRequests.empty());
    EXPECT_TRUE(Variables::Job_Ok);
}

INSTANTIATE_TEST_SUITE_P(Order, BitmapSearchTest, ::testing::ValuesIn(kSearchCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The bitmap the job's check read and decoded is handed to the opener, which takes it as it
// is, without reading the file; the blue picture below stands in for it. The opener takes it
// for the file it came from; a path given to the opener is read.
TEST_F(BitmapFilesTest, TheOpenerTakesTheBitmapTheCheckDecoded) {
    const fs::path path = WriteBitmap("skin.png", RGB(255, 0, 0), PictureFormat::PNG);
    const fs::path other = WriteBitmap("other.png", RGB(0, 255, 0), PictureFormat::PNG);
    auto blue = Picture::New(4, 6);
    blue->Graphics().ForeColor = RGB(0, 0, 255);
    blue->Graphics().FillRect(0, 0, 4, 6);
    const auto checked = [&](const fs::path& from) {
        return Variables::CheckedBitmap{from.string(), platform::PictureRead{blue, {}, {}, {}}};
    };
    const auto opened = [](const std::string& path, std::optional<Variables::CheckedBitmap> c) {
        EXPECT_TRUE(Variables::Open_Picture(path, std::move(c)));
        return Variables::BMP_picture ? Variables::BMP_picture->RGBSurface().Pixel(3, 5)
                                      : RGB(1, 1, 1);
    };

    EXPECT_EQ(opened("", checked(path)), RGB(0, 0, 255));
    EXPECT_EQ(Variables::OpenedPictureFile, path.string());
    EXPECT_EQ(opened("", std::nullopt), RGB(255, 0, 0));  // none handed: the file is read
    // The checked bitmap is the one opened, whichever file the folder would give first.
    EXPECT_EQ(opened("", checked(other)), RGB(0, 0, 255));
    EXPECT_EQ(Variables::OpenedPictureFile, other.string());
    EXPECT_EQ(opened(other.string(), checked(path)), RGB(0, 255, 0));  // another file: read
    EXPECT_EQ(Variables::OpenedPictureFile, other.string());
    EXPECT_TRUE(Variables::Job_Ok);
    EXPECT_TRUE(dialogs->shown.empty());
}

// The window reads its skin's bitmap for the previews just before its job checks it, and hands
// what it decoded to the check: the check takes that very picture while the file and the picture
// are as the opener left them, and decodes the file again once either changed, or when nothing
// was handed.
TEST_F(BitmapFilesTest, TheCheckTakesThePictureOpenedFromTheSameVersionOfTheFile) {
    struct Case {
        const char* name;
        std::function<void()> change;
        bool taken;
        platform::Color pixel;  // of the picture the check hands on
        bool handed = true;
    };
    const Case cases[] = {
        {"nothing changed", [] {}, true, RGB(255, 0, 0)},
        {"nothing handed", [] {}, false, RGB(255, 0, 0), false},
        {"the file written again",
         [this] { WriteBitmap("skin.png", RGB(0, 0, 255), PictureFormat::PNG); }, false,
         RGB(0, 0, 255)},
        {"the picture drawn on",
         [] {
             platform::Graphics& g = Variables::BMP_picture->Graphics();
             g.ForeColor = RGB(0, 255, 0);
             g.FillRect(0, 0, 4, 6);
         },
         false, RGB(255, 0, 0)},
        {"another picture in its place", [] { Variables::BMP_picture = Picture::New(4, 6); }, false,
         RGB(255, 0, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteBitmap("skin.png", RGB(255, 0, 0), PictureFormat::PNG);
        Variables::DecodedBitmap decoded;
        ASSERT_TRUE(Variables::Open_Picture("", std::nullopt, &decoded));
        EXPECT_EQ(decoded.path, Variables::OpenedPictureFile);
        EXPECT_EQ(decoded.picture.lock(), Variables::BMP_picture);
        c.change();
        const platform::PicturePtr before = Variables::BMP_picture;
        Variables::BitmapVerdict verdict = Variables::RefuseUnusableBitmapOrOversizedPictures(
            "Simple", c.handed ? std::optional<Variables::DecodedBitmap>(decoded) : std::nullopt);
        ASSERT_FALSE(verdict.refused);
        // A picture taken as it is goes on as the opener's; another is read to be decoded.
        EXPECT_EQ(std::holds_alternative<Variables::CheckedBitmap>(verdict.bitmap), c.taken);
        const Variables::BitmapCheck check =
            Variables::DecodePassedBitmap(std::move(verdict.bitmap));
        ASSERT_FALSE(check.refused);
        ASSERT_TRUE(check.bitmap && check.bitmap->read.picture);
        EXPECT_EQ(check.bitmap->read.picture == before, c.taken);
        EXPECT_EQ(check.bitmap->read.picture->RGBSurface().Pixel(3, 5), c.pixel);
    }
    EXPECT_TRUE(Variables::Job_Ok);
}

// A refusal handed by the check (a bitmap above the caps) is the opener's, said once.
TEST_F(BitmapFilesTest, TheOpenerReportsTheRefusalTheCheckHanded) {
    const fs::path path = WriteBitmap("skin.png", RGB(255, 0, 0), PictureFormat::PNG);
    Variables::CheckedBitmap refused{
        path.string(),
        platform::PictureRead{
            nullptr, platform::PictureReadProblem::TooLarge, path.string() + ": too large", {}}};
    EXPECT_FALSE(Variables::Open_Picture("", std::move(refused)));
    EXPECT_EQ(Variables::BMP_picture, nullptr);
    EXPECT_EQ(dialogs->shown,
              std::vector<std::string>{
                  "An error occured when Opening Skin Picture File, please retry the process.\n" +
                  path.string() + ": too large"});
    EXPECT_FALSE(Variables::Job_Ok);
}

TEST_F(BitmapFilesTest, WithoutABitmapTheDialogAsksAndItsTypeCounts) {
    const fs::path chosen = dir / "elsewhere" / "PICKED.BMP";
    fs::create_directories(chosen.parent_path());
    auto picture = Picture::New(3, 3);
    platform::SavePicture(*picture, chosen, PictureFormat::BMP);
    dialogs->QueueOpenFile(chosen.string());
    EXPECT_TRUE(Variables::Open_Picture(""));
    ASSERT_EQ(dialogs->openRequests.size(), 1u);
    EXPECT_EQ(dialogs->openRequests[0].filter, "bmp;jpg;png");
    EXPECT_EQ(dialogs->openRequests[0].initialFolder, (dir / "in").string());  // the skin's
    EXPECT_EQ(Variables::PictureType, "BMP");
    EXPECT_EQ(Variables::OpenedPictureFile, chosen.string());
}

TEST_F(BitmapFilesTest, AMissingGivenPathAlsoAsks) {
    WriteBitmap("skin.png", RGB(0, 0, 255), PictureFormat::PNG);
    EXPECT_FALSE(Variables::Open_Picture((dir / "in" / "gone.png").string()));
    EXPECT_EQ(dialogs->openRequests.size(), 1u);
    // The dialog cancelled: the file given is named.
    EXPECT_EQ(dialogs->shown,
              std::vector<std::string>{
                  "An error occured when Getting Skin Graphics File, please retry the process.\n" +
                  (dir / "in" / "gone.png").string() + " does not exist."});
}

TEST_F(BitmapFilesTest, CancelledDialogIsAReportedFailure) {
    auto earlier = Picture::New(1, 1);
    Variables::BMP_picture = earlier;
    Variables::PictureType = "png";
    EXPECT_FALSE(Variables::Open_Picture(""));
    EXPECT_FALSE(Variables::Job_Ok);
    EXPECT_EQ(Variables::BMP_picture, earlier);
    EXPECT_EQ(Variables::PictureType, "png");
    EXPECT_EQ(Log(), "\n**Exception\nGetting Skin Graphics File\n--");
    ASSERT_EQ(dialogs->shown.size(), 1u);
    // The files looked for beside the skin are named.
    EXPECT_EQ(dialogs->shown[0],
              "An error occured when Getting Skin Graphics File, please retry the process.\n"
              "The skin " +
                  (dir / "in" / "skin.xml").string() +
                  " has no bitmap beside it: none of skin.bmp, skin.png or skin.jpg (in any "
                  "letter case) is in " +
                  (dir / "in").string() + ".");
}

struct BadBitmapCase {
    const char* name;
    void (*make)(const fs::path&);
    const char* refusal;  // after the file's path
};

const BadBitmapCase kBadBitmaps[] = {
    // clang-format off
    {"Empty", [](const fs::path& p) { platform::WriteFileReplacing(p, ""); },
        " holds no readable picture: it is empty."},
    {"Garbage", [](const fs::path& p) { platform::WriteFileReplacing(p, "no PNG here"); },
        " holds no readable picture: it is not a BMP, PNG or JPEG file."},
    {"Folder", [](const fs::path& p) { fs::create_directory(p); }, " is a folder, not a picture."},
    // 8 bytes of signature, then a header block whose 13 bytes the file does not hold.
    {"CutInItsHeader", [](const fs::path& p) { platform::WriteFileReplacing(p, std::string("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16)); },
        " is cut short: it ends inside its header."},
    // clang-format on
};

class BadBitmapTest : public BitmapFilesTest,
                      public ::testing::WithParamInterface<BadBitmapCase> {};

// A bitmap that gives no picture is refused with a message naming it, and no picture of an
// earlier opening stays behind for the method to draw.
TEST_P(BadBitmapTest, IsRefusedWithItsReason) {
    GetParam().make(dir / "in" / "skin.png");
    Variables::BMP_picture = Picture::New(1, 1);
    EXPECT_FALSE(Variables::Open_Picture(""));
    EXPECT_EQ(Variables::BMP_picture, nullptr);
    EXPECT_FALSE(Variables::Job_Ok);
    EXPECT_EQ(dialogs->shown,
              std::vector<std::string>{
                  "An error occured when Opening Skin Picture File, please retry the process.\n" +
                  (dir / "in" / "skin.png").string() + GetParam().refusal});
    EXPECT_EQ(Log(), "\nPicture file is skin.png\n**Exception\nOpening Skin Picture File\n--");
}

INSTANTIATE_TEST_SUITE_P(Files, BadBitmapTest, ::testing::ValuesIn(kBadBitmaps),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(BitmapFilesTest, APictureAboveTheCapsIsRefusedWithItsReason) {
    WriteBitmap("skin.png", RGB(1, 2, 3), PictureFormat::PNG, 100, 60);
    ::setenv("MALVOREN_MAX_PIXELS", "5000", 1);
    const bool opened = Variables::Open_Picture("");
    ::unsetenv("MALVOREN_MAX_PIXELS");
    EXPECT_FALSE(opened);
    EXPECT_FALSE(Variables::Job_Ok);
    EXPECT_EQ(Variables::BMP_picture, nullptr);
    ASSERT_EQ(dialogs->shown.size(), 1u);
    EXPECT_EQ(dialogs->shown[0].rfind("An error occured when Opening Skin Picture File, please "
                                      "retry the process.\n",
                                      0),
              0u);
    EXPECT_NE(dialogs->shown[0].find("too large"), std::string::npos);
}

struct PreviewCase {
    const char* name;
    bool window;
    int bitmapWidth;
    int bitmapHeight;
    // The preview's size, 0 x 0 for none.
    int previewWidth;
    int previewHeight;
};

const PreviewCase kPreviewCases[] = {
    // clang-format off
    // The output is 4 x 2 (the fixture); the sprite area reaches below row 2.
    {"WindowShowsTheOutputSizePart",       true,  5, 9, 4, 2},
    // "Browser" keeps the input's width: the preview window paints white beyond its 3 columns.
    {"WindowShowsANarrowerBitmapAsItIs",   true,  3, 9, 3, 2},
    {"BatchKeepsNoPreviewItNeverShows",    false, 5, 9, 0, 0},
    // clang-format on
};

class SavePreviewTest : public BitmapFilesTest,
                        public ::testing::WithParamInterface<PreviewCase> {};

TEST_P(SavePreviewTest, SaveWritesTheWholeBitmapAndKeepsAPreviewOnlyForTheWindow) {
    const PreviewCase& c = GetParam();
    XmlWritten();
    Variables::PreviewWanted = c.window;
    Variables::BMP_picture = Picture::New(c.bitmapWidth, c.bitmapHeight);
    Variables::BMP_picture->RGBSurface().SetPixel(c.bitmapWidth - 1, 8, RGB(200, 0, 0));
    Variables::BMP_picture->RGBSurface().SetPixel(1, 1, RGB(0, 200, 0));
    Variables::PictureType = "png";
    EXPECT_TRUE(Variables::Save_Picture());
    Variables::PreviewWanted = false;
    auto written = platform::OpenAsPicture(dir / "out" / "skin.png");
    ASSERT_NE(written, nullptr);
    EXPECT_EQ(written->Width(), c.bitmapWidth);
    EXPECT_EQ(written->Height(), 9);
    EXPECT_EQ(written->RGBSurface().Pixel(c.bitmapWidth - 1, 8), RGB(200, 0, 0));
    EXPECT_EQ(Variables::BMP_picture, nullptr);
    EXPECT_TRUE(Variables::Job_Ok);
    if (c.previewWidth == 0) {
        EXPECT_EQ(Variables::New_picture, nullptr);
        return;
    }
    ASSERT_NE(Variables::New_picture, nullptr);
    EXPECT_EQ(Variables::New_picture->Width(), c.previewWidth);
    EXPECT_EQ(Variables::New_picture->Height(), c.previewHeight);
    EXPECT_EQ(Variables::New_picture->RGBSurface().Pixel(1, 1), RGB(0, 200, 0));
}

INSTANTIATE_TEST_SUITE_P(Saves, SavePreviewTest, ::testing::ValuesIn(kPreviewCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct TypeCase {
    const char* name;
    const char* type;
    const char* file;
    const char* magic;
};

const TypeCase kTypeCases[] = {
    {"Bmp", "bmp", "skin.bmp", "BM"},
    {"UpperCaseBmp", "BMP", "skin.BMP", "BM"},
    {"Png", "png", "skin.png", "\x89PNG"},
    {"Jpg", "jpg", "skin.jpg", "\xFF\xD8\xFF"},
    {"JpegWrittenAsJpeg", "peg", "skin.jpeg", "\xFF\xD8\xFF"},
};

class SaveTypeTest : public BitmapFilesTest, public ::testing::WithParamInterface<TypeCase> {};

TEST_P(SaveTypeTest, TheTypeChoosesFormatAndExtension) {
    XmlWritten();
    Variables::BMP_picture = Picture::New(4, 2);
    Variables::PictureType = GetParam().type;
    EXPECT_TRUE(Variables::Save_Picture());
    const std::string bytes = ReadAll(dir / "out" / GetParam().file);
    EXPECT_EQ(bytes.rfind(GetParam().magic, 0), 0u);
}

INSTANTIATE_TEST_SUITE_P(Types, SaveTypeTest, ::testing::ValuesIn(kTypeCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(BitmapFilesTest, SaveNeverWritesUnderAnEarlierJobsName) {
    // An earlier job left its name and its bitmap; this job's XML step failed.
    Variables::FileName = (dir / "out" / "skin.").string();
    const fs::path earlier = dir / "out" / "skin.png";
    platform::WriteFileReplacing(earlier, "earlier bitmap");
    Variables::XMLSavedThisJob = false;
    Variables::BMP_picture = Picture::New(4, 2);
    Variables::PictureType = "png";
    EXPECT_FALSE(Variables::Save_Picture());
    EXPECT_FALSE(Variables::Job_Ok);
    EXPECT_EQ(ReadAll(earlier), "earlier bitmap");
    EXPECT_NE(Variables::BMP_picture, nullptr);
}

TEST_F(BitmapFilesTest, SaveWithoutAPictureIsAReportedFailure) {
    XmlWritten();
    Variables::PictureType = "png";
    EXPECT_FALSE(Variables::Save_Picture());
    EXPECT_FALSE(Variables::Job_Ok);
    EXPECT_FALSE(fs::exists(dir / "out" / "skin.png"));
    ASSERT_EQ(dialogs->shown.size(), 1u);
    EXPECT_EQ(dialogs->shown[0].rfind("An error occured when Saving Skin Picture File", 0), 0u);
}

TEST_F(BitmapFilesTest, SaveOfAnUnknownTypeIsAReportedFailure) {
    XmlWritten();
    Variables::BMP_picture = Picture::New(4, 2);
    Variables::PictureType = "gif";
    EXPECT_FALSE(Variables::Save_Picture());
    EXPECT_FALSE(Variables::Job_Ok);
    EXPECT_FALSE(fs::exists(dir / "out" / "skin.gif"));
}

TEST_F(BitmapFilesTest, SaveOntoAFolderFailsTheJobAndKeepsTheFolder) {
    XmlWritten();
    fs::create_directory(dir / "out" / "skin.png");
    Variables::BMP_picture = Picture::New(4, 2);
    Variables::PictureType = "png";
    EXPECT_FALSE(Variables::Save_Picture());
    EXPECT_FALSE(Variables::Job_Ok);
    EXPECT_EQ(dialogs->shown,
              std::vector<std::string>{
                  "An error occured when Saving Skin Picture File, please retry the process.\n"
                  "Unable to write " +
                  (dir / "out" / "skin.png").string() + ": Is a directory."});
    EXPECT_TRUE(fs::is_directory(dir / "out" / "skin.png"));
    EXPECT_TRUE(fs::is_empty(dir / "out" / "skin.png"));
}

TEST_F(BitmapFilesTest, CopyCopiesTheFileTheOpenerRead) {
    WriteBitmap("skin.png", RGB(0, 0, 255), PictureFormat::PNG);
    const fs::path chosen = dir / "in" / "other.jpg";
    platform::SavePicture(*Picture::New(2, 2), chosen, PictureFormat::JPEG);
    Variables::OpenedPictureFile = chosen.string();
    XmlWritten();
    platform::WriteFileReplacing(dir / "out" / "skin.jpg", "older output");
    Variables::CopyPicture();
    EXPECT_EQ(Variables::PictureType, "jpg");
    EXPECT_EQ(ReadAll(dir / "out" / "skin.jpg"), ReadAll(chosen));
    EXPECT_TRUE(Variables::Job_Ok);
}

TEST_F(BitmapFilesTest, CopyWithoutAnOpenedFileTakesTheBitmapBesideTheXml) {
    const fs::path png = WriteBitmap("skin.png", RGB(0, 0, 255), PictureFormat::PNG);
    XmlWritten();
    Variables::CopyPicture();
    EXPECT_EQ(Variables::PictureType, "png");
    EXPECT_EQ(ReadAll(dir / "out" / "skin.png"), ReadAll(png));
}

TEST_F(BitmapFilesTest, CopyWithoutASourceOrAnOutputNameCopiesNothing) {
    XmlWritten();
    Variables::CopyPicture();
    EXPECT_FALSE(Variables::Job_Ok);
    ASSERT_EQ(dialogs->shown.size(), 1u);
    EXPECT_NE(dialogs->shown[0].find(" has no bitmap beside it: none of skin.bmp, skin.png or "
                                     "skin.jpg (in any letter case) is in " +
                                     (dir / "in").string() + "."),
              std::string::npos)
        << dialogs->shown[0];

    Variables::Job_Ok = true;
    WriteBitmap("skin.png", RGB(0, 0, 255), PictureFormat::PNG);
    Variables::XMLSavedThisJob = false;
    Variables::CopyPicture();
    EXPECT_FALSE(Variables::Job_Ok);
    EXPECT_FALSE(fs::exists(dir / "out" / "skin.png"));
}

// An output whose name ends in "xml" without the dot ("skin.myxml") takes the input's bitmap
// name ("skin." + "png"): the writer and the copier refuse rather than replace a file of the
// input skin, however its path is spelt.
struct InputFileCase {
    const char* name;
    const char* outputBase;  // FileName, relative to the test folder
    bool openedElsewhere;    // the job opened a picture outside the input folder
};

const InputFileCase kInputFileCases[] = {
    // clang-format off
    {"OpenedBitmap",           "in/skin.",        false},
    {"BitmapBesideTheXml",     "in/skin.",        true},
    {"ThroughALinkedFolder",   "linked/skin.",    false},
    {"ThroughDotDot",          "out/../in/skin.", false},
    // clang-format on
};

class InputFileTest : public BitmapFilesTest, public ::testing::WithParamInterface<InputFileCase> {
protected:
    void SetUp() override {
        BitmapFilesTest::SetUp();
        fs::create_directory_symlink(dir / "in", dir / "linked");
        input = WriteBitmap("skin.png", RGB(0, 0, 255), PictureFormat::PNG);
        inputBytes = ReadAll(input);
        Variables::OpenedPictureFile = input.string();
        if (GetParam().openedElsewhere) {
            const fs::path elsewhere = dir / "out" / "chosen.png";
            platform::SavePicture(*Picture::New(2, 2), elsewhere, PictureFormat::PNG);
            Variables::OpenedPictureFile = elsewhere.string();
        }
        Variables::FileName = (dir / GetParam().outputBase).string();
        Variables::XMLSavedThisJob = true;
        Variables::PictureType = "png";
    }
    void ExpectRefused() {
        EXPECT_FALSE(Variables::Job_Ok);
        EXPECT_EQ(ReadAll(input), inputBytes);
        ASSERT_EQ(dialogs->shown.size(), 1u);
        EXPECT_EQ(dialogs->shown[0], "An error occured when " + step +
                                         ", please retry the process.\nThe output "
                                         "bitmap \"" +
                                         Variables::FileName +
                                         "png\" is a file of the input skin; it "
                                         "is not written over.");
        EXPECT_NE(Log().find("\n**Exception\n" + step + "\n--"), std::string::npos);
    }

    fs::path input;
    std::string inputBytes;
    std::string step;
};

TEST_P(InputFileTest, WriterRefusesToReplaceIt) {
    Variables::BMP_picture = Picture::New(4, 2);
    step = "Saving Skin Picture File";
    EXPECT_FALSE(Variables::Save_Picture());
    ExpectRefused();
}

TEST_P(InputFileTest, CopierRefusesToReplaceIt) {
    step = "Copying Skin Picture File";
    Variables::CopyPicture();
    if (GetParam().openedElsewhere) {
        ExpectRefused();
    } else {
        // Copying the opened file onto itself changes nothing and is no failure.
        EXPECT_TRUE(Variables::Job_Ok);
        EXPECT_EQ(ReadAll(input), inputBytes);
    }
}

INSTANTIATE_TEST_SUITE_P(BitmapFiles, InputFileTest, ::testing::ValuesIn(kInputFileCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Memory that runs out at several steps of one job (the window's press reads the bitmap for the
// previews, then the job reads it again) shows the message once; every shortage is recorded
// and fails the job. Outside a job each shortage is said, and the next job says it again.
TEST_F(BitmapFilesTest, OneJobShowsTheMemoryMessageOnce) {
    const std::string message = methodreport::kNotEnoughMemory;
    {
        const methodreport::OneMemoryMessage job;
        methodreport::ReportOutOfMemory("Getting Skin Graphics File", false);
        {
            const methodreport::OneMemoryMessage inner;
            methodreport::ReportOutOfMemory("Opening Skin Picture File", false);
        }
        methodreport::ReportNoCanvas();
        // A paint of the window that ran out meanwhile, reported from its event.
        methodreport::ShowMemoryMessage();
        EXPECT_FALSE(Variables::Job_Ok);
        EXPECT_EQ(dialogs->shown, std::vector<std::string>{message});
    }
    EXPECT_NE(Log().find("Getting Skin Graphics File\nNot enough memory"), std::string::npos);
    EXPECT_NE(Log().find("Opening Skin Picture File\nNot enough memory"), std::string::npos);
    {
        const methodreport::OneMemoryMessage nextJob;
        methodreport::ReportOutOfMemory("Opening Skin Picture File", false);
    }
    methodreport::ReportOutOfMemory("Opening Skin Picture File", false);
    methodreport::ReportOutOfMemory("Opening Skin Picture File", false);
    EXPECT_EQ(dialogs->shown, std::vector<std::string>(4, message));
}
