#include "platform/pictures/jpeg_check.h"

#include "picture_test_util.h"
#include "platform/pictures/jpegdecoder.h"
#include "platform/pictures/picturecheck.h"
#include "platform/pictures/picturefile.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>

using namespace platform;
using Fault = PictureCheck::Fault;
using picturetest::CheckCase;
using picturetest::Encoded;

namespace {

const CheckCase kJpegCases[] = {
    // clang-format off
    {"WholeJpegPasses", [] { return Encoded(PictureFormat::JPEG); },
        Fault::None, "", 4, 3},
    {"JpegWithoutItsEndMarker", [] { const std::string j = Encoded(PictureFormat::JPEG); return j.substr(0, j.size() - 2); }, Fault::CutShort, "it ends before its end marker", 4, 3},
    {"JpegCutInItsFirstBlock", [] { return Encoded(PictureFormat::JPEG).substr(0, 10); }, Fault::CutShort, "runs past the end of the file", 0, 0},
    // Cut where its first scan's marker starts, and where the scan's data starts: no pixel data
    // at all is what a cut leaves, not a file too small for its frame.
    {"JpegCutAtItsFirstScan", [] { const std::string j = Encoded(PictureFormat::JPEG); return j.substr(0, j.find("\xFF\xDA")); }, Fault::CutShort, "it ends before its pixel data", 4, 3},
    {"JpegCutWhereItsPixelDataStarts", [] {
            const std::string j = Encoded(PictureFormat::JPEG);
            const std::size_t scan = j.find("\xFF\xDA");
            return j.substr(0, scan + 2 + static_cast<unsigned char>(j[scan + 3]));
        }, Fault::CutShort, "its pixel data stops before its last row", 4, 3},
    // With its end marker, the same scan is too small for its frame: damaged.
    {"JpegWithNoPixelDataBeforeItsEndMarker", [] {
            const std::string j = Encoded(PictureFormat::JPEG);
            const std::size_t scan = j.find("\xFF\xDA");
            return j.substr(0, scan + 2 + static_cast<unsigned char>(j[scan + 3])) + "\xFF\xD9";
        }, Fault::Damaged, "its 0 bytes of pixel data cannot fill its 4 x 3 pixels", 4, 3},
    {"JpegOfNoSize", [] {
            std::string j = Encoded(PictureFormat::JPEG);
            const auto frame = j.find("\xFF\xC0");
            j.replace(frame + 5, 4, std::string(4, '\0'));
            return j;
        }, Fault::Damaged, "size of 0 x 0 pixels", 0, 0},
    // clang-format on
};

class JpegCheckTest : public ::testing::TestWithParam<picturetest::CheckCase> {};

TEST_P(JpegCheckTest, FindsWhatTheBytesHold) {
    picturetest::ExpectCheckFinds(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Files, JpegCheckTest, ::testing::ValuesIn(kJpegCases),
                         [](const auto& info) { return std::string(info.param.name); });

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
// ends where its last scan's data ends, or one byte later in the 0xFF of its end marker: never
// inside a scan, in the blocks between two scans, nor where an earlier scan ends (whole scans
// after it are missing).
TEST(JpegCheckTest, AJpegCutAnywhereInItsScansIsCompleteOnlyAtTheEndOfAScan) {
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
                // The last scan's data ends where the end marker starts.
                EXPECT_GE(end, whole.size() - 2) << end;
            }
        }
        EXPECT_EQ(complete, 2u) << (progressive ? "progressive" : "baseline");
    }
}

TEST(JpegCheckTest, BytesThatAreNoJpegPixelDataAreNeverComplete) {
    const std::string whole = picturetest::DetailedJpeg(false);
    EXPECT_FALSE(Complete(""));
    EXPECT_FALSE(Complete("\xFF\xD8"));
    EXPECT_FALSE(Complete(whole.substr(0, whole.find("\xFF\xDA"))));
    EXPECT_FALSE(Complete(Encoded(PictureFormat::PNG)));
    EXPECT_TRUE(Complete(whole));
}

}  // namespace
