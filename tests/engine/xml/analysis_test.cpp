/*
 * Tests the skin analysis `Variables::Lecture`. Each test writes a skin text into the fixture's
 * folder, analyses it by path or from a snapshot made by `ReadSkin`, then checks what the analysis
 * left in the static fields of `Variables` and `Browser` and the messages the fixture's dialogs
 * recorded. The analysis reports through those shared statics, so several tests first set them to
 * known values to show what a run overwrites, resets or keeps. Parameterised tables cover the skin
 * line, the logo text, bad files and colour texts. The helpers `Color_HTML_to_RB` and `NumberText`
 * are also tested on their own.
 */
#include "engine/xml/analysis.h"

#include "engine/xml/browser.h"
#include "engine/xml/skin_file.h"
#include "engine/xml/variables.h"
#include "engine_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using platform::RGB;

namespace {

using Ints = std::vector<std::int32_t>;

// The generic refusal the tests expect when the analysis names no cause.
// FailureMessageComesFromTheTable shows it is message 3 of the language table followed by a
// period.
const char* const kErrorMessage = "An error occured.";

// Fixture for the analysis tests. `path` keeps the last file written so that expected messages can
// quote it.
class LectureTest : public enginetest::EngineTest {
protected:
    // Writes `text` as a skin file and analyses it.
    bool Analyse(const std::string& text, const char* name = "skin.xml",
                 Variables::BrowserStyle style = Variables::BrowserStyle::Read) {
        // The written file's full path is stored before the analysis runs, because refusal
        // messages quote it.
        path = dir.Write(name, text).string();
        // Only success or failure is returned here; the results themselves are read from the
        // statics.
        return Variables::Lecture(path, style).has_value();
    }
    // Returns a copy of the dialog log, so each call gives a snapshot of the messages shown so
    // far.
    std::vector<std::string> Shown() { return dialogs->shown; }

    std::string path;
};

// Twelve lines ending in a line end. The text line gives one colour with '#' and one without, to
// show both forms are read.
const char* const kDeck = R"(<?xml version="1.0" encoding="UTF-8"?>
<skin name="Deck One" version="7.5" width="1024" height="768" author="us">
<logo>
  <size width="120" height="40"/>
  <pos x="12" y="7"/>
</logo>
<browser>
  <size width="600" height="300"/>
  <pos x="212" y="420"/>
  <text font="Liberation Sans" size="13" color="#FF8000" selected="00FF7F" stripes="#102030"/>
</browser>
</skin>
)";

TEST_F(LectureTest, ReadsNameVersionSizeLogoAndBrowser) {
    ASSERT_TRUE(Analyse(kDeck));
    EXPECT_TRUE(Shown().empty());
    EXPECT_EQ(Variables::Str_Line.size(), 13u);  // 12 lines and the empty one after the last end
    EXPECT_EQ(Variables::SkinName, "Deck One");
    EXPECT_EQ(Variables::SkinVersion, 7.5f);
    EXPECT_EQ(Variables::inWidth, 1024);
    EXPECT_EQ(Variables::inHeight, 768);
    // The logo text joins height, x and y with '*', and the width is not used: size height 40 with
    // pos 12, 7 gives "40*12*7".
    EXPECT_EQ(Variables::P_Logo, "40*12*7");
    EXPECT_EQ(Browser::BrowserCount, 1);
    EXPECT_EQ(Browser::Browser_Width, Ints{600});
    EXPECT_EQ(Browser::Browser_Height, Ints{300});
    EXPECT_EQ(Browser::Browser_X, Ints{212});
    EXPECT_EQ(Browser::Browser_Y, Ints{420});
    EXPECT_EQ(Browser::B_Text_Font, "Liberation Sans");
    EXPECT_EQ(Browser::B_Text_Size, 13);
    EXPECT_EQ(Browser::B_Text_Color, RGB(255, 128, 0));
    // "00FF7F" has no '#' and still reads as 0, 255, 127.
    EXPECT_EQ(Browser::B_Selected_Color, RGB(0, 255, 127));
    EXPECT_EQ(Browser::B_Stripes_Color, RGB(16, 32, 48));
    EXPECT_EQ(Variables::Input_Filename, "");  // the analysis leaves the reader's name alone
}

TEST_F(LectureTest, ReadsTheSameLinesAsTheReader) {
    // The file mixes CRLF, a lone CR and LF line ends. The test checks that the analysis splits it
    // exactly as `Open_XML` does.
    ASSERT_TRUE(Analyse("<skin width=\"800\" height=\"600\">\r\n<a/>\r<b/>\n</skin>\r\n"));
    const auto analysed = Variables::Str_Line;
    Variables::InputXMLPath = path;
    // `Open_XML` reads the file named by `InputXMLPath`, so that field is set just before the
    // call.
    ASSERT_TRUE(Variables::Open_XML());
    EXPECT_EQ(Variables::Str_Line, analysed);
}

// The returned `Analysis` mirrors the statics and carries the snapshot of the path and lines it
// analysed.
TEST_F(LectureTest, GivesWhatItFoundAsAValueWithTheLinesItRead) {
    path = dir.Write("skin.xml", kDeck).string();
    const std::optional<Variables::Analysis> analysis =
        Variables::Lecture(path, Variables::BrowserStyle::Read);
    ASSERT_TRUE(analysis.has_value());
    EXPECT_EQ(analysis->inWidth, 1024);
    EXPECT_EQ(analysis->inHeight, 768);
    EXPECT_EQ(analysis->textFont, "Liberation Sans");
    EXPECT_EQ(analysis->textSize, 13);
    EXPECT_EQ(analysis->textColor, RGB(255, 128, 0));
    EXPECT_EQ(analysis->selectedColor, RGB(0, 255, 127));
    EXPECT_EQ(analysis->stripesColor, RGB(16, 32, 48));
    ASSERT_NE(analysis->skin, nullptr);
    EXPECT_EQ(analysis->skin->path, path);
    EXPECT_EQ(analysis->skin->lines, Variables::Str_Line);
}

TEST_F(LectureTest, AnalysesASkinAlreadyReadWithoutReadingTheFile) {
    path = dir.Write("skin.xml", kDeck).string();
    // The snapshot holds the lines as read at this point; the overwrite below must not reach it.
    const std::shared_ptr<const Variables::SkinSnapshot> skin = Variables::ReadSkin(path);
    ASSERT_NE(skin, nullptr);
    // Saved again as another skin after the job read it: the job's version is analysed.
    dir.Write("skin.xml", "<skin width=\"640\" height=\"480\">\n</skin>\n");
    const std::optional<Variables::Analysis> analysis =
        Variables::Lecture(skin, Variables::BrowserStyle::Read);
    ASSERT_TRUE(analysis.has_value());
    // The pointers compare equal, so the result refers to the very snapshot passed in.
    EXPECT_EQ(analysis->skin, skin);
    EXPECT_EQ(analysis->inWidth, 1024);
    EXPECT_EQ(Variables::inHeight, 768);
    // Analysing a snapshot still fills `Str_Line`, with the snapshot's lines rather than the
    // file's current ones.
    EXPECT_EQ(Variables::Str_Line, skin->lines);
    EXPECT_EQ(Browser::Browser_Height, Ints{300});
    EXPECT_TRUE(Shown().empty());
}

TEST_F(LectureTest, AFailedAnalysisGivesNothing) {
    // A zero width makes both overloads fail, and each call shows its own message, hence two.
    path = dir.Write("skin.xml", "<skin width=\"0\" height=\"480\">\n</skin>\n").string();
    EXPECT_FALSE(Variables::Lecture(path, Variables::BrowserStyle::Read).has_value());
    EXPECT_FALSE(
        Variables::Lecture(Variables::ReadSkin(path), Variables::BrowserStyle::Read).has_value());
    EXPECT_EQ(Shown().size(), 2u);
}

// One skin line and the values the statics should hold after analysing it.
struct SkinLineCase {
    const char* name;
    const char* skinLine;
    const char* skinName;
    float version;
    std::int32_t width;
    std::int32_t height;
    bool accepted;
};

// The analysis before this one left "Earlier", version 5, 800 x 600. A skin line without a
// width and a height above 0 keeps that size but is refused: the earlier skin's size must not
// resize this one.
// clang-format off
const SkinLineCase kSkinLines[] = {
    {"AllFour",            R"(<skin name="Night" version="8" width="1280" height="720">)", "Night",   8,    1280, 720, true},
    {"AnyOrderAnyCase",    R"(<SKIN HEIGHT="720" Version="6.25" WIDTH="1280" NAME="N">)", "N",       6.25f, 1280, 720, true},
    {"NoHeightKeepsSize",  R"(<skin name="Half" version="7" width="1280">)",              "Half",    7,    800,  600, false},
    {"ZeroWidthKeepsSize", R"(<skin name="Z" width="0" height="720">)",                   "Z",       5,    800,  600, false},
    {"BlanksReadAsZero",   R"(<skin name="B" width = "1280" height = "720">)",            "B",       5,    800,  600, false},
    {"NoNameNoVersion",    R"(<skin width="1024" height="768">)",                         "Earlier", 5,    1024, 768, true},
    {"FractionTruncated",  R"(<skin width="1024.9" height="768.2">)",                     "Earlier", 5,    1024, 768, true},
    {"NameRunsOnWhenEmpty", R"(<skin name="" version="7">)",                              "\" version=", 7, 800, 600, false},
    {"SizeOnTheNextLine",  "<skin name=\"Two\" version=\"8\"\n  width=\"1280\" height=\"720\">", "Two", 8, 800, 600, false},
    {"AfterAByteOrderMark", "\xEF\xBB\xBF<skin name=\"Bom\" version=\"2020\" width=\"1280\" height=\"720\">", "Bom", 2020, 1280, 720, true},
    {"ExpressionReadsItsLeadingNumber", R"(<skin name="E" width="1280-80" height="[H]">)", "E", 5,   800,  600, false},
};
// clang-format on

class SkinLineTest : public LectureTest, public ::testing::WithParamInterface<SkinLineCase> {};

// The statics are seeded with an earlier skin's values, and the skin line is placed on the second
// line of the file. The rows show the rules: attributes may come in any order and case, and a
// blank around '=' reads as 0. "1024.9" truncates to 1024. An empty name reads on to the next
// quote. Attributes on the following line are not seen. Name and version are written even when the
// skin is refused, but the size is only written when both parts are above 0. So NoHeightKeepsSize
// keeps 800 even though its width 1280 was found.
TEST_P(SkinLineTest, OverwritesOnlyWhatItFinds) {
    Variables::SkinName = "Earlier";
    Variables::SkinVersion = 5;
    Variables::inWidth = 800;
    Variables::inHeight = 600;
    EXPECT_EQ(Analyse(std::string("<?xml?>\n") + GetParam().skinLine + "\n</skin>\n"),
              GetParam().accepted);
    // A message is shown exactly when the skin line is refused.
    EXPECT_EQ(Shown().size(), GetParam().accepted ? 0u : 1u);
    EXPECT_EQ(Variables::SkinName, GetParam().skinName);
    EXPECT_EQ(Variables::SkinVersion, GetParam().version);
    EXPECT_EQ(Variables::inWidth, GetParam().width);
    EXPECT_EQ(Variables::inHeight, GetParam().height);
}

// The row's name becomes the test's suffix, so each row reports on its own.
INSTANTIATE_TEST_SUITE_P(Lines, SkinLineTest, ::testing::ValuesIn(kSkinLines),
                         [](const auto& info) { return std::string(info.param.name); });

// The skin element is on line seven, behind "<?xml?>" and a five-line comment, so the search of
// the first six lines misses it.
TEST_F(LectureTest, SkinElementAfterTheSixthLineIsNotSeenAndTheSkinRefused) {
    Variables::SkinName = "Earlier";
    Variables::inWidth = 800;
    Variables::inHeight = 600;
    EXPECT_FALSE(
        Analyse("<?xml?>\n<!--\n\n\n\n-->\n<skin name=\"Late\" width=\"1\" height=\"1\">\n"
                "<browser>\n<size width=\"400\" height=\"300\"/>\n"));
    EXPECT_EQ(Shown(), std::vector<std::string>{
                           "\"" + path +
                           "\" has no skin element in its first six lines, where this tool reads "
                           "the skin's size.\nChoose another file."});
    EXPECT_EQ(Variables::SkinName, "Earlier");
    EXPECT_EQ(Variables::inWidth, 800);
    // The rest of the analysis has run all the same.
    EXPECT_EQ(Variables::Str_Line.size(), 10u);
    // The browser rectangle is still read although the skin was refused.
    EXPECT_EQ(Browser::Browser_Width, Ints{400});
}

// Lines placed after the skin line, and the logo text expected from them.
struct LogoCase {
    const char* name;
    const char* lines;
    const char* logo;
};

// clang-format off
const LogoCase kLogos[] = {
    {"SizeThenPos",    "<logo>\n<size width=\"9\" height=\"40\"/>\n<pos x=\"12\" y=\"7\"/>\n", "40*12*7"},
    {"PosThenSize",    "<logo>\n<pos x=\"12\" y=\"7\"/>\n<size width=\"9\" height=\"40\"/>\n", "40*12*7"},
    {"NoSizeLine",     "<logo>\n<pos x=\"12\" y=\"7\"/>\n<other/>\n",                       "12*7"},
    {"SizeTooFar",     "<logo>\n<pos x=\"12\" y=\"7\"/>\n<a/>\n<size height=\"40\"/>\n",    "12*7"},
    {"Fractions",      "<logo>\n<size height=\"40.5\"/>\n<pos x=\"-3\" y=\"7.25\"/>\n",      "40.5*-3*7.25"},
    {"TagWithAttributesIsNoLogo", "<logo name=\"x\">\n<size height=\"40\"/>\n",            ""},
    {"TwoLogos",       "<logo>\n<size height=\"40\"/>\n<pos x=\"1\" y=\"2\"/>\n"
                       "<logo>\n<size height=\"50\"/>\n<pos x=\"3\" y=\"4\"/>\n",           "50*40*1*23*4"},
};
// clang-format on

class LogoTest : public LectureTest, public ::testing::WithParamInterface<LogoCase> {};

// `P_Logo` is seeded with "stale" to show each analysis clears it first. The trailing lines keep
// the logo's look-ahead inside the file. The rows show that size and pos may come in either order.
// A size three lines below the logo is outside the window, leaving only x and y. Numbers keep
// their fractions, as `NumberText` writes them. A logo tag with attributes is not taken as a logo.
TEST_P(LogoTest, BuildsHeightXAndY) {
    Variables::P_Logo = "stale";
    ASSERT_TRUE(Analyse(std::string("<skin width=\"800\" height=\"600\">\n") + GetParam().lines +
                        "</skin>\n<!-- end -->\n\n"));
    EXPECT_EQ(Variables::P_Logo, GetParam().logo);
}

INSTANTIATE_TEST_SUITE_P(Logos, LogoTest, ::testing::ValuesIn(kLogos),
                         [](const auto& info) { return std::string(info.param.name); });

// Each browser list grows only when its look-ahead finds a match. The lists therefore need not
// match `BrowserCount` or each other: two elements give two heights here but one width and one x.
TEST_F(LectureTest, BrowserWindowsTakeTheFirstMatchEvenFromTheNextElement) {
    const char* skin = R"(<skin width="1024" height="768">
<browser>
  <size height="250"/>
  <pos x="5" y="6"/>
</browser>
<browser>
  <size width="400" height="350"/>
  <a/>
  <b/>
  <c/>
  <d/>
  <pos x="7" y="8"/>
</browser>
</skin>)";
    ASSERT_TRUE(Analyse(skin));
    EXPECT_EQ(Browser::BrowserCount, 2);
    // The first element's size line lacks " width": a height but no width.
    EXPECT_EQ(Browser::Browser_Width, Ints{400});
    EXPECT_EQ(Browser::Browser_Height, (Ints{250, 350}));
    // The second element's pos line is six lines down, out of its window of five.
    EXPECT_EQ(Browser::Browser_X, Ints{5});
    EXPECT_EQ(Browser::Browser_Y, Ints{6});
}

// The browser's window and the logo on the last line run past the end of the file. The analysis
// then finds nothing there instead of failing, so no message is shown, x stays empty and the
// earlier font is kept.
TEST_F(LectureTest, LookAheadsPastTheLastLineReadNothing) {
    Browser::B_Text_Font = "Kept";
    ASSERT_TRUE(
        Analyse("<skin width=\"1024\" height=\"768\">\n<a/>\n<b/>\n<c/>\n<browser>\n"
                "<size width=\"300\" height=\"260\"/>\n<logo>"));
    EXPECT_TRUE(Shown().empty());
    EXPECT_EQ(Browser::BrowserCount, 1);
    EXPECT_EQ(Browser::Browser_Width, Ints{300});
    EXPECT_TRUE(Browser::Browser_X.empty());
    EXPECT_EQ(Browser::B_Text_Font, "Kept");
    EXPECT_EQ(Variables::P_Logo, "");
}

// Only attributes present on the text line are overwritten. "#0a0B0c" shows that mixed-case hex is
// read, giving 10, 11, 12.
TEST_F(LectureTest, TextStyleTakesOnlyTheAttributesFound) {
    Browser::B_Text_Font = "Old";
    Browser::B_Text_Size = 11;
    Browser::B_Selected_Color = RGB(1, 2, 3);
    ASSERT_TRUE(
        Analyse("<skin width=\"1024\" height=\"768\">\n<browser>\n"
                "<text color=\"FF8000\" stripes=\"#0a0B0c\"/>\n</browser>\n"));
    EXPECT_EQ(Browser::B_Text_Font, "Old");
    EXPECT_EQ(Browser::B_Text_Size, 11);
    EXPECT_EQ(Browser::B_Text_Color, RGB(255, 128, 0));
    EXPECT_EQ(Browser::B_Selected_Color, RGB(1, 2, 3));
    EXPECT_EQ(Browser::B_Stripes_Color, RGB(10, 11, 12));
}

// With `Keep` all five text-style values survive, while the rectangles are read as with `Read`.
TEST_F(LectureTest, DuringAJobTheChosenTextStyleStays) {
    Browser::B_Text_Font = "Chosen";
    Browser::B_Text_Size = 20;
    Browser::B_Text_Color = RGB(9, 9, 9);
    Browser::B_Selected_Color = RGB(8, 8, 8);
    Browser::B_Stripes_Color = RGB(7, 7, 7);
    ASSERT_TRUE(Analyse(kDeck, "skin.xml", Variables::BrowserStyle::Keep));
    EXPECT_EQ(Browser::B_Text_Font, "Chosen");
    EXPECT_EQ(Browser::B_Text_Size, 20);
    EXPECT_EQ(Browser::B_Text_Color, RGB(9, 9, 9));
    EXPECT_EQ(Browser::B_Selected_Color, RGB(8, 8, 8));
    EXPECT_EQ(Browser::B_Stripes_Color, RGB(7, 7, 7));
    // The rectangles are read whatever runs.
    EXPECT_EQ(Browser::Browser_Height, Ints{300});
}

// A second analysis after a full one shows what is per skin. The logo, custom visuals and browser
// lists are reset. `customicons` and `custombuttons` keep their length of two but are zeroed. Skin
// version, size, text font and `Browser_Change` carry over from the first skin.
TEST_F(LectureTest, EachAnalysisResetsTheValuesOfOneSkinAndKeepsTheRest) {
    ASSERT_TRUE(Analyse(kDeck));
    Variables::Custom_Visual = {"1*2*3*4*5*6"};
    Variables::customicons = {10, 20};
    Variables::custombuttons = {30, 40};
    Browser::Browser_Change = true;
    // Without a size of its own the skin is refused, but what it gave is read all the same.
    EXPECT_FALSE(Analyse("<skin name=\"Second\">\n<a/>\n<b/>\n<c/>\n<d/>\n<e/>\n", "second.xml"));
    EXPECT_EQ(Variables::SkinName, "Second");
    EXPECT_EQ(Variables::SkinVersion, 7.5f);  // no version: the earlier skin's
    EXPECT_EQ(Variables::inWidth, 1024);      // no size: the earlier skin's
    EXPECT_EQ(Variables::inHeight, 768);
    EXPECT_EQ(Variables::P_Logo, "");
    EXPECT_TRUE(Variables::Custom_Visual.empty());
    EXPECT_EQ(Variables::customicons, (Ints{0, 0}));
    EXPECT_EQ(Variables::custombuttons, (Ints{0, 0}));
    EXPECT_EQ(Browser::BrowserCount, 0);
    EXPECT_TRUE(Browser::Browser_Height.empty());
    EXPECT_EQ(Browser::B_Text_Font, "Liberation Sans");
    EXPECT_TRUE(Browser::Browser_Change);
}

// The resets run before the file is checked, so a missing file still clears the logo, custom
// visuals and count. `Str_Line` is only replaced by a file that was read.
TEST_F(LectureTest, MissingFileShowsItsMessageAfterTheResets) {
    Variables::P_Logo = "40*1*2";
    Variables::Custom_Visual = {"x"};
    Browser::BrowserCount = 2;
    Variables::Str_Line = {"kept"};
    const std::string missing = (dir / "gone.xml").string();
    EXPECT_FALSE(Variables::Lecture(missing, Variables::BrowserStyle::Read));
    EXPECT_EQ(Shown(), std::vector<std::string>{"\"" + missing +
                                                "\" does not exist.\nChoose another file."});
    EXPECT_EQ(Variables::P_Logo, "");
    EXPECT_TRUE(Variables::Custom_Visual.empty());
    EXPECT_EQ(Browser::BrowserCount, 0);
    EXPECT_EQ(Variables::Str_Line, std::vector<std::string>{"kept"});
}

TEST_F(LectureTest, ShortFileWithoutSkinElementFailsWithTheTableMessage) {
    // Three lines with no skin element get the generic message, not the six-lines one. Without a
    // final line end there is no empty last line.
    EXPECT_FALSE(Analyse("<a/>\n<b/>\n<c/>"));
    EXPECT_EQ(Shown(), std::vector<std::string>{kErrorMessage});
    EXPECT_EQ(Variables::Str_Line, (std::vector<std::string>{"<a/>", "<b/>", "<c/>"}));
}

TEST_F(LectureTest, FailureMessageComesFromTheTable) {
    // Changing entry 3 of the table changes the refusal, and the analysis adds the period.
    Language::SetMessage(3, "Une erreur est survenue");
    EXPECT_FALSE(Analyse("<a/>"));
    EXPECT_EQ(Shown(), std::vector<std::string>{"Une erreur est survenue."});
}

// The fixture starts with a zero width, so a zero width in the file cannot pass on a leftover
// size. The refusal names the path, but the skin name is still read.
TEST_F(LectureTest, SkinWithoutASizeIsRefusedClearly) {
    ASSERT_EQ(Variables::inWidth, 0);
    EXPECT_FALSE(
        Analyse("<skin name=\"NoSize\" width=\"0\" height=\"768\">\n</skin>\n"
                "<a/>\n<b/>\n<c/>\n<d/>\n"));
    ASSERT_EQ(Shown().size(), 1u);
    EXPECT_EQ(Shown()[0], "\"" + path +
                              "\" gives the skin no width and height above 0.\n"
                              "Choose another file.");
    EXPECT_EQ(Variables::SkinName, "NoSize");

    // The log is cleared so the second refusal, for a negative width, is counted alone.
    dialogs->shown.clear();
    EXPECT_FALSE(Analyse("<skin width=\"-1024\" height=\"768\">\n</skin>\n<a/>\n<b/>\n<c/>\n"));
    EXPECT_EQ(Shown().size(), 1u);
}

// ---- Bad input -------------------------------------------------------------------------------

struct BadFileCase {
    // Name of the row and of the test.
    const char* name;
    // A `std::string` so that rows can hold zero bytes, as the 5000-byte row does.
    std::string bytes;
    // "{path}" stands for the skin's path; nullptr: the refusal of a file without a skin element
    const char* message;
};

// Builds 4096 bytes from (i * 131 + 7) % 256. As 131 is odd, every run of 256 values of i yields
// each byte value once, so the text holds line feeds and zero bytes among everything else.
std::string Binary() {
    std::string bytes;
    for (int i = 0; i < 4096; ++i)
        bytes += static_cast<char>((i * 131 + 7) % 256);
    return bytes;
}

// clang-format off
const BadFileCase kBadFiles[] = {
    // A file with no text is said to hold no skin, not met with a bare error.
    {"Empty",            "",                                          "\"{path}\" holds no skin: the file is empty.\nChoose another file."},
    {"OnlyALineEnd",     "\n",                                        "\"{path}\" holds no skin: the file holds nothing but blank lines.\nChoose another file."},
    {"BlankLines",       " \r\n\t\n\n  ",                              "\"{path}\" holds no skin: the file holds nothing but blank lines.\nChoose another file."},
    {"Binary",           Binary(),                                    nullptr},
    {"BinaryNoLineEnds", std::string(5000, '\0'),                     kErrorMessage},
    // A size beyond the 32-bit range is named with the number the file gives.
    {"WidthBeyondInt32", "<skin width=\"99999999999\" height=\"768\">\n",
     "\"{path}\" gives the skin a width of 99999999999 pixels, outside the sizes this tool can read (up to 2147483647).\nChoose another file."},
    {"HeightBelowInt32", "<skin width=\"1024\" height=\"-3000000000\">\n",
     "\"{path}\" gives the skin a height of -3000000000 pixels, outside the sizes this tool can read (up to 2147483647).\nChoose another file."},
    {"VersionBeyondFloat", "<skin version=\"1" + std::string(60, '0') + "\">\n", kErrorMessage},
    {"BrowserSizeBeyondInt32", "<skin width=\"1024\" height=\"768\">\n<browser>\n"
                         "<size width=\"-3000000000\"/>\n", kErrorMessage},
};
// clang-format on

class BadFileTest : public LectureTest, public ::testing::WithParamInterface<BadFileCase> {};

// The file must be refused with exactly one message, and it is left byte for byte as written.
// Empty and blank-only files are said to hold no skin. A size outside the 32-bit range is named
// with the file's own digits. A version beyond float range and an out-of-range browser size get
// the generic message.
TEST_P(BadFileTest, GivesAMessageAndFalseAndLeavesTheFile) {
    EXPECT_FALSE(Analyse(GetParam().bytes));
    std::string message = GetParam().message ? GetParam().message : "";
    // "{path}" is six characters long, which is the count replaced.
    if (const std::size_t at = message.find("{path}"); at != std::string::npos)
        message.replace(at, 6, path);
    // A null message in the row stands for the refusal of a file without a skin element in its
    // first six lines.
    if (message.empty())
        message = "\"" + path +
                  "\" has no skin element in its first six lines, where this tool reads the "
                  "skin's size.\nChoose another file.";
    EXPECT_EQ(Shown(), std::vector<std::string>{message});
    EXPECT_EQ(testsupport::ReadAll(path), GetParam().bytes);
}

INSTANTIATE_TEST_SUITE_P(Files, BadFileTest, ::testing::ValuesIn(kBadFiles),
                         [](const auto& info) { return std::string(info.param.name); });

// Eight extra lines of non-text bytes make the binary long enough to be read through. Nothing is
// found, so the count stays 0, the earlier width 800 stays, and one message is shown.
TEST_F(LectureTest, BinaryWithEnoughLinesIsReadWithoutFindingAnything) {
    Variables::inWidth = 800;
    Variables::inHeight = 600;
    std::string bytes = Binary();
    for (int i = 0; i < 8; ++i)
        bytes += "\n\xFF\xFE<\x01";
    EXPECT_FALSE(Analyse(bytes));
    EXPECT_EQ(Shown().size(), 1u);
    EXPECT_EQ(Browser::BrowserCount, 0);
    EXPECT_EQ(Variables::inWidth, 800);
}

// A folder is said to be one; a relative path is the caller's fault, never the user's.
TEST_F(LectureTest, FolderIsNamedAndRelativePathFailsWithTheTableMessage) {
    EXPECT_FALSE(Variables::Lecture(dir.Path().string(), Variables::BrowserStyle::Read));
    EXPECT_FALSE(Variables::Lecture("relative/skin.xml", Variables::BrowserStyle::Read));
    // Messages appear in call order: the folder is named, and the relative path gets the generic
    // text.
    EXPECT_EQ(Shown(), (std::vector<std::string>{"\"" + dir.Path().string() +
                                                     "\" is a folder, not a skin file.\n"
                                                     "Choose another file.",
                                                 kErrorMessage}));
}

// `resize_file` pads the file with zero bytes to 100,000,000, beyond 64 MiB (67,108,864 bytes).
TEST_F(LectureTest, HundredMegabyteFileIsRefusedUnread) {
    const fs::path big = dir / "huge.xml";
    { std::ofstream(big) << "<skin width=\"1024\" height=\"768\">\n"; }
    fs::resize_file(big, 100'000'000);
    Variables::Str_Line = {"kept"};
    EXPECT_FALSE(Variables::Lecture(big.string(), Variables::BrowserStyle::Read));
    ASSERT_EQ(Shown().size(), 1u);
    EXPECT_EQ(Shown()[0], "\"" + big.string() +
                              "\" is larger than 64 MiB.\nIt is not a skin file that this tool "
                              "can read.");
    // Refused before reading, so `Str_Line` keeps its old content and the width stays 0.
    EXPECT_EQ(Variables::Str_Line, std::vector<std::string>{"kept"});
    EXPECT_EQ(Variables::inWidth, 0);
}

// ---- Colour texts ----------------------------------------------------------------------------

struct ColorCase {
    // A colour text and the colour it should read as.
    const char* name;
    const char* text;
    platform::Color color;
};

// clang-format off
const ColorCase kColors[] = {
    {"WithHash",        "#FF8000",              RGB(255, 128, 0)},
    {"WithoutHash",     "FF8000",               RGB(255, 128, 0)},
    {"LowerCase",       "#ff8000",              RGB(255, 128, 0)},
    {"RestIgnored",     "#102030\" selected=\"#FFFFFF\"/>", RGB(16, 32, 48)},
    {"OnlySixTaken",    "1234567",              RGB(0x12, 0x34, 0x56)},
    {"ShortText",       "#FF",                  RGB(255, 0, 0)},
    {"OddLength",       "#ABC",                 RGB(0xAB, 0x0C, 0)},
    {"Empty",           "",                     RGB(0, 0, 0)},
    {"NotHexPairIsZero", "#GG8000",             RGB(0, 128, 0)},
    {"HalfHexPair",     "#8G0000",              RGB(8, 0, 0)},
    {"QuoteEndsEarly",  "#F\"",                 RGB(15, 0, 0)},
};
// clang-format on

class ColorTextTest : public ::testing::TestWithParam<ColorCase> {};

// The text may start with '#', then up to six characters are read in pairs. A pair reads the hex
// digits before its first non-hex character: "#8G0000" gives 8, "#GG8000" gives 0 first, and
// "#F\"" gives 15. Missing pairs are 0, so "#ABC" gives 0xAB, 0x0C, 0. A seventh character is
// ignored.
TEST_P(ColorTextTest, ReadsThreeHexadecimalPairs) {
    EXPECT_EQ(Variables::Color_HTML_to_RB(GetParam().text), GetParam().color);
}

INSTANTIATE_TEST_SUITE_P(Texts, ColorTextTest, ::testing::ValuesIn(kColors),
                         [](const auto& info) { return std::string(info.param.name); });

// Whole values print without a point and -0.0 prints as "0". Fractions print as "40.5" and "7.25",
// the forms the logo text uses.
TEST(NumberTextTest, WholeNumbersWithoutPoint) {
    EXPECT_EQ(Variables::NumberText(40), "40");
    EXPECT_EQ(Variables::NumberText(-3), "-3");
    EXPECT_EQ(Variables::NumberText(0), "0");
    EXPECT_EQ(Variables::NumberText(-0.0), "0");
    EXPECT_EQ(Variables::NumberText(12345678), "12345678");
    EXPECT_EQ(Variables::NumberText(40.5), "40.5");
    EXPECT_EQ(Variables::NumberText(7.25), "7.25");
}

}  // namespace

namespace {

// The example skin shipped in examples/ analyses as its generator drew it.
TEST_F(LectureTest, ExampleSkinAnalyses) {
    // The example skin from the source tree must pass with no message and the values it was drawn
    // with.
    const std::string example = std::string(MALVOREN_SOURCE_DIR) + "/examples/tidewater.xml";
    ASSERT_TRUE(Variables::Lecture(example, Variables::BrowserStyle::Read));
    EXPECT_TRUE(Shown().empty());
    EXPECT_EQ(Variables::SkinName, "Tidewater");
    EXPECT_EQ(Variables::SkinVersion, 7.0f);
    EXPECT_EQ(Variables::inWidth, 1024);
    EXPECT_EQ(Variables::inHeight, 768);
    EXPECT_EQ(Variables::P_Logo, "24*452*8");
    EXPECT_EQ(Browser::BrowserCount, 1);
    EXPECT_EQ(Browser::Browser_X, Ints{12});
    EXPECT_EQ(Browser::Browser_Y, Ints{420});
    EXPECT_EQ(Browser::Browser_Width, Ints{1000});
    EXPECT_EQ(Browser::Browser_Height, Ints{336});
    EXPECT_EQ(Browser::B_Text_Font, "Liberation Sans");
    EXPECT_EQ(Browser::B_Text_Size, 12);
    EXPECT_EQ(Browser::B_Text_Color, RGB(0xE6, 0xE6, 0xE6));
    EXPECT_EQ(Browser::B_Selected_Color, RGB(0xFF, 0xA0, 0x00));
    EXPECT_EQ(Browser::B_Stripes_Color, RGB(0x1C, 0x20, 0x26));

    // Its bitmap is a PNG of the skin's width with a sprite area below the skin's height.
    const std::string png =
        testsupport::ReadAll(std::string(MALVOREN_SOURCE_DIR) + "/examples/tidewater.png");
    // The PNG signature, chunk length and chunk type fill 16 bytes, then width and height take 4
    // each, so 24 bytes are needed.
    ASSERT_GE(png.size(), 24u);
    ASSERT_EQ(png.substr(1, 3), "PNG");
    // PNG stores the header's numbers big-endian. Each byte is cast to unsigned char before
    // shifting so that bytes above 127 do not sign-extend.
    const auto be32 = [&](std::size_t at) {
        return (static_cast<unsigned char>(png[at]) << 24) |
               (static_cast<unsigned char>(png[at + 1]) << 16) |
               (static_cast<unsigned char>(png[at + 2]) << 8) |
               static_cast<unsigned char>(png[at + 3]);
    };
    EXPECT_EQ(be32(16), 1024);
    // The sprite area lies below the skin, so the bitmap must be taller than the skin's 768.
    EXPECT_GT(be32(20), 768);
}

}  // namespace
