#include "engine/picture/output_caps.h"

#include "engine/picture/bitmap_files.h"
#include "engine/picture/method_job.h"
#include "engine/picture/pictures.h"
#include "engine/xml/variables.h"
#include "platform/pictures/graphics.h"
#include "platform/pictures/picture.h"
#include "platform/pictures/picturefile.h"
#include "platform/pictures/rgbsurface.h"
#include "support/job_state.h"
#include "support/png_bytes.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace {

using Pictures = std::vector<Variables::PlannedPicture>;

struct PlanCase {
    const char* name;
    const char* method;
    const char* skinName;
    std::int32_t inWidth, inHeight, outWidth, outHeight;
    std::int64_t sourceWidth, sourceHeight;
    Pictures pictures;
};

// An 800 x 600 skin with an 800 x 1000 bitmap unless a row says otherwise.
// clang-format off
const PlanCase kPlans[] = {
    // 1000 / 600 * 768 = 1280 rows.
    {"SimpleGrowingScalesTheBitmap",   "Simple",  "", 800, 600, 1024, 768, 800, 1000, {{1024, 1280}}},
    // 1000 / 600 * 480 = 800 rows and the 298-row icon strip.
    {"SimpleShrinkingAddsTheStrip",    "simple",  "", 800, 600,  640, 480, 800, 1000, {{640, 1098}}},
    // 1000 / 600 * 601 = 1001.67, rounded to 1002; a ratio above 1 adds no strip.
    {"SimpleRoundsHalfAway",           "SIMPLE",  "", 800, 600,  800, 601, 800, 1000, {{800, 1002}}},
    // Shift (768 - 600) / 2 = 84 above and below; the skin's rectangle at the input size.
    {"BorderAddsTwiceTheShift",        "Border",  "", 800, 600, 1024, 768, 800, 1000, {{1024, 1168}, {800, 600}}},
    // (769 - 600) / 2 = 84.5, truncated to 84.
    {"BorderShiftTruncated",           "Border",  "", 800, 600, 1024, 769, 800, 1000, {{1024, 1168}, {800, 600}}},
    // The bitmap's width; 1000 + 300 rows; the band of the skin's width at the output height.
    {"BrowserGrowsByTheHeightGained",  "Browser", "", 800, 600,  800, 900, 800, 1000, {{800, 1300}, {800, 900}}},
    {"BrowserShrinks",                 "Browser", "", 800, 600,  800, 500, 800, 1000, {{800, 900}, {800, 500}}},
    // Same proportions: the "Simple" canvas only.
    {"SmartSameProportions",           "Smart",   "", 800, 600, 1024, 768, 800, 1000, {{1024, 1280}}},
    // 1024 * 600 / 800 = 768 rows first; then 900 - 768 = 132 rows more for the browsers.
    {"SmartOtherProportions",          "Smart",   "", 800, 600, 1024, 900, 800, 1000, {{1024, 1280}, {1024, 1412}, {1024, 900}}},
    {"SmartKeepingTheSizeMakesNone",   "Smart",   "", 800, 600,  800, 600, 800, 1000, {}},
    {"SmartWideResizeLeftOut",         "Smart",   "RekordBox", 800, 600, 1024, 900, 800, 1000, {}},
    {"UnknownMethodMakesNone",         "Zoom",    "", 800, 600, 1024, 768, 800, 1000, {}},
    {"SkinWithoutWidthMakesNone",      "Simple",  "",   0, 600, 1024, 768, 800, 1000, {}},
    // 800 / 1 * 2e9 = 1.6e12 columns: planned as it is, for the caps to refuse.
    {"SizeBeyond32BitsPlannedAsItIs",  "Simple",  "", 1, 600, 2'000'000'000, 768, 800, 1000, {{1'600'000'000'000, 1280}}},
    // The height kept in proportion to the largest width: 2147483647 * 600 / 800 = 1610612735
    // rows, and the bitmap's 1000 / 600 * 1610612735 = 2684354558.33 rows, past 32 bits.
    {"HeightPast32BitsPlannedAsItIs",  "Smart",   "", 800, 600, 2147483647, 1610612735, 800, 1000, {{2147483647, 2684354558}}},
};
// clang-format on

class PlannedPicturesTest : public ::testing::TestWithParam<PlanCase> {
protected:
    testsupport::JobState jobState;
};

TEST_P(PlannedPicturesTest, ArePicturesTheMethodWillMake) {
    const PlanCase& c = GetParam();
    Variables::SkinName = c.skinName;
    Variables::inWidth = c.inWidth;
    Variables::inHeight = c.inHeight;
    Variables::outWidth = c.outWidth;
    Variables::outHeight = c.outHeight;
    EXPECT_EQ(Variables::PlannedPictures(c.method, c.sourceWidth, c.sourceHeight), c.pictures);
}

INSTANTIATE_TEST_SUITE_P(Methods, PlannedPicturesTest, ::testing::ValuesIn(kPlans),
                         [](const auto& info) { return std::string(info.param.name); });

class UpFrontRefusalTest : public methodtest::MethodJobTest {
protected:
    void SetUp() override {
        MethodJobTest::SetUp();
        Variables::inWidth = 10;
        Variables::inHeight = 10;
        Variables::outWidth = 30;
        Variables::outHeight = 20;
    }

    /// The up-front check, and the decoding when it lets the bitmap through, as a job runs
    /// them; whether the check refused is kept in `checkRefused`, what goes on to the opener in
    /// `bitmap`. True when either refused.
    bool Refuse(const std::string& method) {
        Variables::BitmapVerdict verdict =
            Variables::RefuseUnusableBitmapOrOversizedPictures(method);
        checkRefused = verdict.refused;
        bitmap.reset();
        if (verdict.refused)
            return true;
        Variables::BitmapCheck check = Variables::DecodePassedBitmap(std::move(verdict.bitmap));
        bitmap = std::move(check.bitmap);
        return check.refused;
    }

    bool checkRefused = false;
    std::optional<Variables::CheckedBitmap> bitmap;
};

TEST_F(UpFrontRefusalTest, RefusesFromTheBitmapHeaderBeforeAnythingIsMade) {
    WriteSkin({"<skin/>"}, platform::Picture::New(10, 10).get());
    // 10 / 10 * 30 = 30 columns, 10 / 10 * 20 = 20 rows: 600 pixels.
    jobState.SetEnv("MALVOREN_MAX_PIXELS", "600");
    EXPECT_FALSE(Refuse("Simple"));
    EXPECT_TRUE(dialogs->shown.empty());
    EXPECT_TRUE(Variables::Job_Ok);

    jobState.SetEnv("MALVOREN_MAX_PIXELS", "599");
    EXPECT_TRUE(Refuse("Simple"));
    EXPECT_TRUE(checkRefused);
    EXPECT_EQ(dialogs->shown,
              std::vector<std::string>{
                  "The resized graphics would be too large, so they are not made.\n"
                  "A picture of 30 x 20 pixels is too large: at most 599 pixels are handled.\n"
                  "Choose a smaller output size."});
    EXPECT_FALSE(Variables::Job_Ok);
    EXPECT_EQ(LogRecords(), (std::vector<std::string>{"**Exception", "Picture too large",
                                                      "A picture of 30 x 20 pixels is too "
                                                      "large: at most 599 pixels are handled.",
                                                      "--"}));
    EXPECT_FALSE(std::filesystem::exists(dir / "out" / "result.xml"));
}

// A bitmap above the caps makes pictures above them at any output size: the message names the
// bitmap, never asks for a smaller output.
TEST_F(UpFrontRefusalTest, ABitmapAboveTheCapsIsNamedInsteadOfTheOutput) {
    WriteSkin({"<skin/>"}, platform::Picture::New(10, 10).get());
    // The bitmap's 100 pixels and the 30 x 20 canvas are both above a cap of 99.
    jobState.SetEnv("MALVOREN_MAX_PIXELS", "99");
    EXPECT_TRUE(Refuse("Simple"));
    EXPECT_TRUE(checkRefused);
    ASSERT_EQ(dialogs->shown.size(), 1u);
    const std::string& shown = dialogs->shown[0];
    EXPECT_TRUE(
        shown.starts_with("An error occured when Opening Skin Picture File, please retry "
                          "the process.\n" +
                          Variables::BitmapBesideInput().value_or("?") + ": "))
        << shown;
    EXPECT_EQ(shown.find("Choose a smaller output size"), std::string::npos) << shown;
    EXPECT_FALSE(Variables::Job_Ok);
}

// With the address space limited (as a control group's memory limit makes it), a job whose
// bitmap and largest picture do not fit beside what its workers take is refused before anything
// is made. 4 bytes a pixel: the bitmap 100 x 100 = 40,000 bytes, the largest of the planned
// pictures 200 x 100 = 80,000, together 120,000.
TEST(SurelyOutOfRoomTest, TheBitmapTheLargestPictureAndTheWorkersMustFit) {
    using Variables::PlannedPicture;
    const std::vector<PlannedPicture> planned = {{100, 50}, {200, 100}, {10, 10}};
    struct Case {
        const char* name;
        std::vector<PlannedPicture> planned;
        std::uint64_t workers;
        std::optional<std::uint64_t> room;
        bool refused;
    };
    const Case cases[] = {
        // clang-format off
        {"PicturesJustFit",              planned, 0,       120'000,      false},
        {"PicturesOneByteShort",         planned, 0,       119'999,      true},
        // 120,000 + 6,295,552 (one worker's stack, guard page and band buffers) = 6,415,552
        {"PicturesAndAWorkerJustFit",    planned, 6'295'552, 6'415'552,  false},
        {"TheWorkerLeavesNoRoom",        planned, 6'295'552, 6'415'551,  true},
        {"NoLimit",                      planned, 6'295'552, std::nullopt, false},
        // The method composes nothing, or reports the sizes itself: no refusal.
        {"NothingPlanned",               {},      6'295'552, 0,          false},
        // clang-format on
    };
    for (const Case& c : cases)
        EXPECT_EQ(Variables::SurelyOutOfRoom(c.planned, {100, 100}, c.workers, c.room), c.refused)
            << c.name;
    // Sides past 32 bits are counted without overflow.
    EXPECT_TRUE(Variables::SurelyOutOfRoom({{std::int64_t{1} << 40, std::int64_t{1} << 40}}, {1, 1},
                                           0, std::uint64_t{1} << 62));
}

TEST_F(UpFrontRefusalTest, WithoutABitmapTheJobGoesOnToReportItself) {
    jobState.SetEnv("MALVOREN_MAX_PIXELS", "1");
    EXPECT_FALSE(Refuse("Simple"));  // no bitmap at all: the opener asks
    Variables::InputXMLPath = "relative/skin.xml";
    EXPECT_FALSE(Refuse("Simple"));
    EXPECT_TRUE(dialogs->shown.empty());
    EXPECT_TRUE(Variables::Job_Ok);
}

// A bitmap cut short, damaged or holding no picture is refused before the job writes
// anything, with the opener's report naming the file.
TEST_F(UpFrontRefusalTest, ABitmapCutShortIsRefusedBeforeAnythingIsWritten) {
    const std::string png =
        platform::EncodePicture(*platform::Picture::New(30, 20), platform::PictureFormat::PNG);
    // Without its last 12 bytes, the end block is gone.
    const auto path = dir.Write("in/skin.png", png.substr(0, png.size() - 12));
    EXPECT_TRUE(Refuse("Border"));
    EXPECT_TRUE(checkRefused);
    EXPECT_EQ(dialogs->shown,
              std::vector<std::string>{
                  "An error occured when Opening Skin Picture File, please retry the process.\n" +
                  path.string() + " is cut short: it ends before its end block."});
    EXPECT_FALSE(Variables::Job_Ok);
    EXPECT_EQ(LogRecords(),
              (std::vector<std::string>{"**Exception", "Opening Skin Picture File", "--"}));

    dialogs->shown.clear();
    dir.Write("in/skin.png", "not a picture");
    EXPECT_TRUE(Refuse("Simple"));
    EXPECT_TRUE(checkRefused);
    EXPECT_EQ(
        dialogs->shown,
        std::vector<std::string>{
            "An error occured when Opening Skin Picture File, please retry the process.\n" +
            path.string() + " holds no readable picture: it is not a BMP, PNG or JPEG file."});
}

}  // namespace

// A JPEG that lacks only its end marker goes on to be read; one whose pixel data stops short of
// its last row is refused as cut short before anything is written.
TEST_F(UpFrontRefusalTest, AJpegIsRefusedOnlyWhenItsPixelDataStopsShort) {
    const std::string jpeg =
        platform::EncodePicture(*platform::Picture::New(30, 20), platform::PictureFormat::JPEG);
    dir.Write("in/skin.jpg", jpeg.substr(0, jpeg.size() - 2));
    EXPECT_FALSE(Refuse("Simple"));
    EXPECT_TRUE(dialogs->shown.empty());
    EXPECT_TRUE(Variables::Job_Ok);

    const auto path = dir.Write("in/skin.jpg", jpeg.substr(0, jpeg.size() - 3));
    EXPECT_TRUE(Refuse("Simple"));
    EXPECT_TRUE(checkRefused);
    EXPECT_EQ(dialogs->shown,
              std::vector<std::string>{
                  "An error occured when Opening Skin Picture File, please retry the process.\n" +
                  path.string() + " is cut short: its pixel data stops before its last row."});
    EXPECT_FALSE(Variables::Job_Ok);
}

// A bitmap that passes is decoded here, once, and handed to the opener with its path: the
// opener takes that picture without reading the file again, even one gone since.
TEST_F(UpFrontRefusalTest, ABitmapThatPassesIsDecodedOnceForTheOpener) {
    auto picture = platform::Picture::New(10, 10);
    picture->Graphics().ForeColor = platform::RGB(0, 128, 255);
    picture->Graphics().FillRect(0, 0, 10, 10);
    WriteSkin({"<skin/>"}, picture.get());
    const std::filesystem::path path = dir / "in" / "skin.png";
    EXPECT_FALSE(Refuse("Simple"));
    ASSERT_TRUE(bitmap.has_value());
    EXPECT_EQ(bitmap->path, path.string());
    ASSERT_NE(bitmap->read.picture, nullptr) << bitmap->read.refusal;
    EXPECT_EQ(bitmap->read.picture->RGBSurface().Pixel(9, 9), platform::RGB(0, 128, 255));

    std::filesystem::remove(path);
    EXPECT_TRUE(Variables::Open_Picture("", std::move(bitmap)));
    ASSERT_NE(Variables::BMP_picture, nullptr);
    EXPECT_EQ(Variables::BMP_picture->RGBSurface().Pixel(0, 0), platform::RGB(0, 128, 255));
    EXPECT_EQ(Variables::OpenedPictureFile, path.string());
    EXPECT_TRUE(dialogs->shown.empty());
    EXPECT_TRUE(Variables::Job_Ok);
}

// Whether a PNG's pixel data is whole is known only once it is inflated: that is the decoding,
// which comes before anything is written, and refuses with the opener's report.
TEST_F(UpFrontRefusalTest, APngWhosePixelDataStopsShortIsRefusedBeforeAnythingIsWritten) {
    // 3 x 2 RGB pixels take two rows of a filter byte and 9 bytes; one row is given.
    const auto path =
        dir.Write("in/skin.png", testsupport::PngOfRows(3, 2, 2, std::string(10, '\0')));
    EXPECT_TRUE(Refuse("Simple"));
    EXPECT_FALSE(checkRefused);  // its header and chunks are sound: the decoding refuses it
    EXPECT_FALSE(bitmap.has_value());
    EXPECT_EQ(dialogs->shown,
              std::vector<std::string>{
                  "An error occured when Opening Skin Picture File, please retry the process.\n" +
                  path.string() + " is damaged: its pixel data stops short of its 3 x 2 pixels."});
    EXPECT_FALSE(Variables::Job_Ok);
    EXPECT_EQ(LogRecords(),
              (std::vector<std::string>{"**Exception", "Opening Skin Picture File", "--"}));
}
