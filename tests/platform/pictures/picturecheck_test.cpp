#include "platform/pictures/picturecheck.h"

#include "picture_test_util.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

using namespace platform;
using Fault = PictureCheck::Fault;
using picturetest::CheckCase;

namespace {

// Files of none of the three formats. Each format's files are checked in a test of its own:
// png_check_test.cpp, bmp_check_test.cpp, jpeg_check_test.cpp.
const CheckCase kCases[] = {
    // clang-format off
    {"EmptyFile", [] { return std::string(); }, Fault::NotAPicture,
        "it is empty", 0, 0},
    {"Gif", [] { return std::string("GIF89a\x01\x00\x01\x00\x00\x00\x00;", 13); }, Fault::NotAPicture, "not a BMP, PNG or JPEG file", 0, 0},
    // clang-format on
};

class PictureCheckTest : public ::testing::TestWithParam<picturetest::CheckCase> {};

TEST_P(PictureCheckTest, FindsWhatTheBytesHold) {
    picturetest::ExpectCheckFinds(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Files, PictureCheckTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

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
