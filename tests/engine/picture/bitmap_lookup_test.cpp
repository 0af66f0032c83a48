#include "engine/picture/bitmap_lookup.h"

#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// One row per rule of the lookup: the skin's XML name, the items of its folder (a name ending
// in "/" is a folder), and the bitmap found ("" for none).
struct LookupCase {
    const char* name;
    const char* skin;
    std::vector<const char*> items;
    const char* found;
};

const LookupCase kLookupCases[] = {
    // clang-format off
    {"ExactBmpFirst",               "skin.xml", {"skin.png", "skin.bmp", "skin.jpg"}, "skin.bmp"},
    {"ExactPngBeforeJpg",           "skin.xml", {"skin.jpg", "skin.png"},             "skin.png"},
    {"UpperCaseExtension",          "skin.xml", {"skin.PNG"},                         "skin.PNG"},
    {"MixedCaseExtension",          "skin.xml", {"skin.Jpg"},                         "skin.Jpg"},
    {"NameInOtherCase",             "skin.xml", {"SKIN.png"},                         "SKIN.png"},
    {"UpperCaseXmlLowerBitmap",     "SKIN.XML", {"skin.bmp"},                         "skin.bmp"},
    // Every exact name comes before any match in another case, whatever the type.
    {"ExactJpgBeforeOtherCasePng",  "skin.xml", {"skin.PNG", "skin.jpg"},             "skin.jpg"},
    // Among matches in another case the types keep their order.
    {"OtherCaseBmpBeforePng",       "skin.xml", {"skin.PNG", "skin.BMP"},             "skin.BMP"},
    {"OtherCasePngBeforeJpg",       "skin.xml", {"skin.JPG", "Skin.Png"},             "Skin.Png"},
    // Two names of one type: the first in byte order ("N" 0x4E before "n" 0x6E).
    {"SeveralOfOneTypeByteOrder",   "skin.xml", {"skin.Png", "skin.PNG"},             "skin.PNG"},
    {"FolderOfTheNameSkipped",      "skin.xml", {"skin.PNG/", "skin.JPG"},            "skin.JPG"},
    {"DotsInTheName",               "my.skin.xml", {"my.PNG", "MY.SKIN.Png"},         "MY.SKIN.Png"},
    // "É" (C3 89) and "é" (C3 A9) are one letter in two cases.
    {"LatinLetterInOtherCase",      "\xC3\x89lan.xml", {"\xC3\xA9lan.PNG"},           "\xC3\xA9lan.PNG"},
    {"JpegIsNoSkinBitmapType",      "skin.xml", {"skin.JPEG", "skin.jpeg"},           ""},
    {"OtherSkinsBitmapNotTaken",    "skin.xml", {"other.png", "skins.png", "skin.png.bak"}, ""},
    {"NoBitmap",                    "skin.xml", {},                                   ""},
    // clang-format on
};

class BitmapLookupTest : public ::testing::TestWithParam<LookupCase> {};

TEST_P(BitmapLookupTest, FindsTheSkinsBitmapWhateverTheCase) {
    const LookupCase& c = GetParam();
    testsupport::TempFolder dir;
    dir.Write(c.skin, "<skin/>");
    for (const std::string item : c.items) {
        if (item.back() == '/')
            fs::create_directory(dir / item.substr(0, item.size() - 1));
        else
            dir.Write(item, "bitmap");
    }
    const auto found = Variables::FindSkinBitmap((dir / c.skin).string());
    if (*c.found == '\0') {
        EXPECT_EQ(found, std::nullopt);
    } else {
        ASSERT_TRUE(found.has_value());
        EXPECT_EQ(*found, (dir / c.found).string());
    }
}

INSTANTIATE_TEST_SUITE_P(Names, BitmapLookupTest, ::testing::ValuesIn(kLookupCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(BitmapLookupTest, AFolderThatCannotBeListedHasNoMatch) {
    // The skin's folder does not exist: the exact names are missing and listing fails.
    EXPECT_EQ(Variables::FindSkinBitmap("/nonexistent-folder-of-malvoren/skin.xml"), std::nullopt);
}

// What a skin without a bitmap is told: the file names the lookup tries, in its order, and
// the folder it looks in.
struct NoBitmapTextCase {
    const char* name;
    const char* skin;
    const char* text;
};

const NoBitmapTextCase kNoBitmapTexts[] = {
    // clang-format off
    {"TheThreeTypesInOrder", "/skins/skin.xml",
     "The skin /skins/skin.xml has no bitmap beside it: none of skin.bmp, skin.png or skin.jpg "
     "(in any letter case) is in /skins."},
    // Only the last "." of the file name is cut at, never one of a folder's name.
    {"DotsInNameAndFolder", "/my.skins/Club.v2.xml",
     "The skin /my.skins/Club.v2.xml has no bitmap beside it: none of Club.v2.bmp, Club.v2.png "
     "or Club.v2.jpg (in any letter case) is in /my.skins."},
    {"NameWithoutExtension", "/skins/club",
     "The skin /skins/club has no bitmap beside it: none of club.bmp, club.png or club.jpg (in "
     "any letter case) is in /skins."},
    // clang-format on
};

class NoBitmapTextTest : public ::testing::TestWithParam<NoBitmapTextCase> {};

TEST_P(NoBitmapTextTest, NamesTheFilesLookedFor) {
    EXPECT_EQ(Variables::NoSkinBitmapText(GetParam().skin), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(Skins, NoBitmapTextTest, ::testing::ValuesIn(kNoBitmapTexts),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
