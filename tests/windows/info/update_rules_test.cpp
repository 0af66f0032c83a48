#include "windows/info/update_rules.h"

#include "app/ini_read_write.h"
#include "app/language.h"
#include "messages/line_terminator.h"
#include "messages/messages.h"
#include "messages/run_once.h"
#include "update_server.h"
#include "windows/support/window_fixture.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>

#include <algorithm>
#include <optional>
#include <string>

namespace {

using updatecheck::Answer;
using updatecheck::Settings;
using updatecheck::Verdict;

const platform::DateTime kEarlier{2026, 11, 2, 8, 0, 0};
const platform::DateTime kNow{2026, 12, 11, 9, 30, 0};

using infotest::Isolated;

// A description with every field: version, address, English notes, then the two tagged notes.
constexpr const char* kFull = "3.10.0*http://example.org/dl*EN notes*FR*FR notes*IT*IT notes";

struct NotesCase {
    const char* name;
    const char* reply;
    const char* lang;
    const char* notes;  // after the line terminator
};
const NotesCase kNotesCases[] = {
    // clang-format off
    {"EnglishByDefault",              kFull,                                "English",  "EN notes"},
    {"FrenchWhenTagged",              kFull,                                "Français", "FR notes"},
    {"LanguageNameInAnyCase",         kFull,                                "FRANÇAIS", "FR notes"},
    {"ItalianWhenTagged",             kFull,                                "italiano", "IT notes"},
    {"TagInAnyCase",                  "1*a*EN*xfrx*FR notes*it*IT notes",   "Italiano", "IT notes"},
    {"FrenchWithoutTagKeepsEnglish",  "1*a*EN notes**FR notes",             "Français", "EN notes"},
    {"EmptyTaggedFieldStillChosen",   "1*a*EN notes*FR**IT*IT",             "Français", ""},
    {"OtherLanguageKeepsEnglish",     kFull,                                "Deutsch",  "EN notes"},
    {"MissingFieldsReadEmpty",        "3.1",                                "English",  ""},
    {"LineBreaksBelongToTheirField",  "3.1*a*line 1\nline 2*FR\n*fr",       "Français", "fr"},
    {"FieldsAfterTheSeventhIgnored",  "1*a*EN*FR*FR*IT*IT notes*more",      "Italiano", "IT notes"},
    // clang-format on
};

class NotesTest : public ::testing::TestWithParam<NotesCase> {};

TEST_P(NotesTest, ChoosesTheNotesByLanguageAndTag) {
    const auto d = updatecheck::ReadDescription(GetParam().reply, GetParam().lang, "\n");
    EXPECT_EQ(d.notes, std::string("\n") + GetParam().notes);
}
INSTANTIATE_TEST_SUITE_P(Notes, NotesTest, ::testing::ValuesIn(kNotesCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(UpdateDescription, VersionAndAddressAreTheFirstTwoFieldsUnchanged) {
    const auto d = updatecheck::ReadDescription(" 3.10beta *http://x/y**", "English", "\r\n");
    EXPECT_EQ(d.version, " 3.10beta ");
    EXPECT_EQ(d.address, "http://x/y");
    EXPECT_EQ(d.notes, "\r\n");
}

struct ReadAddressCase {
    const char* name;
    const char* reply;
    const char* address;
    bool opens;  // DownloadAddressProblem has nothing to say
};
const ReadAddressCase kReadAddressCases[] = {
    // clang-format off
    {"AsItStands",           "3.10*http://example.org/dl*n",         "http://example.org/dl",  true},
    {"LeadingSpace",         "3.10* http://example.org/dl*n",        "http://example.org/dl",  true},
    {"SpacesAround",         "3.10*   https://example.org/dl  *n",   "https://example.org/dl", true},
    {"LeadingTab",           "3.10*\thttp://example.org/dl*n",       "http://example.org/dl",  true},
    {"LineEndsAround",       "3.10*\r\nhttp://example.org/dl\r\n*n", "http://example.org/dl",  true},
    {"LastFieldWithLineEnd", "3.10*http://example.org/dl\n",         "http://example.org/dl",  true},
    {"BlanksOnlyReadEmpty",  "3.10* \t\r\n*n",                       "",                       false},
    // Blanks the address shown looks valid with: a no-break space (C2 A0), a zero-width space
    // (E2 80 8B), an ideographic space (E3 80 80), a byte order mark (EF BB BF), mixed.
    {"NoBreakSpaceBefore",   "3.10*\u00A0http://example.org/dl*n",   "http://example.org/dl",  true},
    {"ZeroWidthSpaceBefore", "3.10*\u200Bhttp://example.org/dl*n",   "http://example.org/dl",  true},
    {"IdeographicSpaceBefore","3.10*\u3000http://example.org/dl*n",  "http://example.org/dl",  true},
    {"MixedBlanksAround",    "3.10*\uFEFF \u00A0http://e.org/dl\u200B\r\n*n", "http://e.org/dl", true},
    // Invisible marks of writing direction a copy from a right-to-left page brings: a
    // right-to-left mark (E2 80 8F) after the address, a left-to-right mark (E2 80 8E) before
    // it, an embedding (E2 80 AB) and its end (E2 80 AC) around it, an isolate (E2 81 A7) and
    // its end (E2 81 A9) with a byte order mark, and an override (E2 80 AE) with blanks; an
    // Arabic letter mark (D8 9C) on either end, the one mark of two bytes.
    {"RightToLeftMarkAfter", "3.10*http://example.org/dl\u200F*n",   "http://example.org/dl",  true},
    {"LeftToRightMarkBefore","3.10*\u200Ehttp://example.org/dl*n",   "http://example.org/dl",  true},
    {"EmbeddingAround",      "3.10*\u202Bhttp://e.org/dl\u202C*n",   "http://e.org/dl",        true},
    {"IsolateAndMarkAround", "3.10*\uFEFF\u2067http://e.org/dl\u2069\u200F\r\n*n", "http://e.org/dl", true},
    {"OverrideAmongBlanks",  "3.10* \u202E\u00A0http://e.org/dl \u202D\u2066\u2068 *n", "http://e.org/dl", true},
    {"ArabicLetterMarkAfter","3.10*http://example.org/dl\u061C*n",   "http://example.org/dl",  true},
    {"ArabicLetterMarksAround","3.10*\u061C\u00A0http://e.org/dl\u061C\u200F*n", "http://e.org/dl", true},
    // Only the ends are trimmed: a mark inside the path is the server's to mean.
    {"InnerMarkKept",        "3.10*http://e.org/\u200Fdl*n",         "http://e.org/\u200Fdl",  true},
    {"UnicodeBlanksOnly",    "3.10*\u3000\u00A0*n",                  "",                       false},
    {"InnerNoBreakSpaceKept","3.10*http://exa\u00A0mple.org*n",      "http://exa\u00A0mple.org", false},
    // Only the ends are trimmed: a blank inside is still no address.
    {"InnerBlankKept",       "3.10* http://exa mple.org *n",         "http://exa mple.org",    false},
    {"NoSchemeStillRefused", "3.10* example.org/dl *n",              "example.org/dl",         false},
    // clang-format on
};

class ReadAddressTest : public ::testing::TestWithParam<ReadAddressCase> {
protected:
    void SetUp() override { Variables::RC = "\n"; }
};

TEST_P(ReadAddressTest, BlanksAroundTheAddressAreDroppedBeforeItIsJudged) {
    const auto d = updatecheck::ReadDescription(GetParam().reply, "English", "\n");
    EXPECT_EQ(d.address, GetParam().address);
    EXPECT_EQ(!updatecheck::DownloadAddressProblem(d.address).has_value(), GetParam().opens);
}
INSTANTIATE_TEST_SUITE_P(Addresses, ReadAddressTest, ::testing::ValuesIn(kReadAddressCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(UpdateDescription, DowngradeMarkerIsFoundInAnyCaseInTheChosenNotesOnly) {
    EXPECT_TRUE(updatecheck::HasDowngradeMarker("\nplease DOWNGRADE now"));
    EXPECT_TRUE(updatecheck::HasDowngradeMarker("\ndowngrade"));
    EXPECT_FALSE(updatecheck::HasDowngradeMarker("\nDown grade"));
    // French user, French notes tagged: the English notes' marker is not looked at.
    const auto fr = updatecheck::ReadDescription("1*a*Downgrade*FR*notes", "Français", "\n");
    EXPECT_FALSE(updatecheck::HasDowngradeMarker(fr.notes));
}

struct VersionCase {
    const char* name;
    const char* offered;
    std::optional<bool> newer;
};
// Local version 3.9.5 throughout.
const VersionCase kVersionCases[] = {
    // clang-format off
    {"MinorComparedAsNumberNotText", "3.10.0",   true},
    {"MajorAloneDecidesWhenAbove",   "4",        true},
    {"LeadingNumberOfAPart",         "3.10beta", true},
    {"MajorAboveWithParts",          "4.0.0",    true},
    {"BugFixAbove",                  "3.9.6",    true},
    {"SameVersion",                  "3.9.5",    false},
    {"BugFixBelow",                  "3.9.4",    false},
    {"MajorBelow",                   "2.99.99",  false},
    {"LeadingZeroIsTheSameNumber",   "3.09.5",   false},
    {"FurtherPartsIgnored",          "3.9.5.9",  false},
    {"PartWithoutNumberIsZero",      "abc",      false},
    {"FieldTooShortAtTheMinor",      "3",        std::nullopt},
    {"FieldTooShortAtTheBugFix",     "3.9",      std::nullopt},
    {"EmptyFieldHasNoMajor",         "",         std::nullopt},
    {"EmptyPartIsZero",              "3.",       false},
    // clang-format on
};

class VersionTest : public ::testing::TestWithParam<VersionCase> {};

TEST_P(VersionTest, ComparesPartByPartNumerically) {
    EXPECT_EQ(updatecheck::IsNewer(GetParam().offered, {3, 9, 5}), GetParam().newer);
}
INSTANTIATE_TEST_SUITE_P(Versions, VersionTest, ::testing::ValuesIn(kVersionCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(UpdateJudge, MarkerOffersWithoutComparingEvenAnUnreadableVersion) {
    EXPECT_EQ(updatecheck::Judge({"", "", "\ndowngrade"}, {3, 9, 5}), Verdict::Offered);
    EXPECT_EQ(updatecheck::Judge({"1.0.0", "", "\nDowngrade"}, {3, 9, 5}), Verdict::Offered);
    EXPECT_EQ(updatecheck::Judge({"1.0.0", "", "\n"}, {3, 9, 5}), Verdict::NotNewer);
    EXPECT_EQ(updatecheck::Judge({"3", "", "\n"}, {3, 9, 5}), Verdict::Failed);
}

TEST(UpdateDescription, CutForShowKeepsCharactersAndLinesUpToTheirLimits) {
    const std::string dots = "\xE2\x80\xA6";  // "…"
    struct Case {
        std::string text;
        std::size_t chars, lines;
        std::string shown;
    };
    const Case cases[] = {
        {"", 40, 1, ""},
        {"3.10.2", 40, 1, "3.10.2"},
        {std::string(40, '9'), 40, 1, std::string(40, '9')},
        {std::string(41, '9'), 40, 1, std::string(40, '9') + dots},
        // Characters, not bytes: "é" is two bytes, and none is split.
        {[] {
             std::string e;
             for (int i = 0; i < 41; ++i)
                 e += "\xC3\xA9";
             return e;
         }(),
         40, 1,
         [&] {
             std::string e;
             for (int i = 0; i < 40; ++i)
                 e += "\xC3\xA9";
             return e + dots;
         }()},
        // Lines: the cut comes before the line break that would begin one line too many.
        {"a\nb\nc", 40, 3, "a\nb\nc"},
        {"a\nb\nc", 40, 2, "a\nb" + dots},
        {"3.1\n", 40, 1, "3.1" + dots},
        {"a\r\nb", 40, 1, "a" + dots},
        // A line break counts as a character too: "a\nb" is three.
        {"a\nb", 2, 5, "a\n" + dots},
        // Every line break of Unicode ends a line; CR LF is one break and one character.
        {"a\rb", 40, 1, "a" + dots},
        {"a\vb", 40, 1, "a" + dots},
        {"a\fb", 40, 1, "a" + dots},
        {"a\xC2\x85"
         "b",
         40, 1, "a" + dots},  // NEL
        {"a\xE2\x80\xA8"
         "b",
         40, 1, "a" + dots},  // line separator
        {"a\xE2\x80\xA9"
         "b",
         40, 1, "a" + dots},  // paragraph separator
        {"a\r\nb\r\nc", 40, 2, "a\r\nb" + dots},
        {"a\r\nb\rc", 40, 3, "a\r\nb\rc"},
        {"a\r\nb", 2, 5, "a\r\n" + dots},
        // Other characters of the same lead bytes are no line breaks.
        {"a\xC2\xA0"
         "b\xE2\x80\xA6",
         40, 1,
         "a\xC2\xA0"
         "b\xE2\x80\xA6"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 20));
        EXPECT_EQ(updatecheck::CutForShow(c.text, c.chars, c.lines), c.shown);
    }
}

// The characters that steer the direction of text, as the server may send them.
const std::string kLRE = "\xE2\x80\xAA", kRLE = "\xE2\x80\xAB", kPDF = "\xE2\x80\xAC";
const std::string kLRO = "\xE2\x80\xAD", kRLO = "\xE2\x80\xAE";
const std::string kLRI = "\xE2\x81\xA6", kRLI = "\xE2\x81\xA7", kFSI = "\xE2\x81\xA8";
const std::string kPDI = "\xE2\x81\xA9";
const std::string kLRM = "\xE2\x80\x8E", kRLM = "\xE2\x80\x8F", kALM = "\xD8\x9C";
const std::string kDots = "\xE2\x80\xA6";
const std::string kAlefBet = "\xD7\x90\xD7\x91";  // two Hebrew letters, written right to left

struct ServerTextCase {
    const char* name;
    std::string text;
    std::size_t chars, lines;
    std::string shown;
};
const ServerTextCase kServerTextCases[] = {
    {"PlainFieldIsolated", "3.10.0", 40, 1, Isolated("3.10.0")},
    {"OverrideRemovedBeforeTheIsolate", kRLO + "3.10.0", 40, 1, Isolated("3.10.0")},
    {"EveryDirectionControlRemoved",
     kLRE + "a" + kRLE + kPDF + kLRO + "b" + kRLO + kLRI + kRLI + kFSI + kPDI + "c" + kLRM + kRLM +
         kALM,
     40, 1, Isolated("abc")},
    {"UnclosedOverrideCannotReachTheNextLine", kRLO + "a\n" + kPDI + "b", 40, 5,
     Isolated("a") + "\n" + Isolated("b")},
    {"RightToLeftLettersKeptInTheirIsolate", kAlefBet + " 2.0", 40, 1, Isolated(kAlefBet + " 2.0")},
    {"ControlsCountNoCharacter", kRLO + kRLO + kRLO + "1.0", 3, 1, Isolated("1.0")},
    {"EachLineIsolatedAndEveryBreakMadeLF",
     "a\r\nb\rc\vd\fe\xC2\x85"
     "f\xE2\x80\xA8g\xE2\x80\xA9h",
     40, 10,
     Isolated("a") + "\n" + Isolated("b") + "\n" + Isolated("c") + "\n" + Isolated("d") + "\n" +
         Isolated("e") + "\n" + Isolated("f") + "\n" + Isolated("g") + "\n" + Isolated("h")},
    {"EmptyLinesStayEmpty", "\na\n\nb\n", 40, 10,
     "\n" + Isolated("a") + "\n\n" + Isolated("b") + "\n"},
    {"CutLineEndsInItsIsolate",
     "a\xE2\x80\xA8"
     "b\xE2\x80\xA8"
     "c",
     40, 2, Isolated("a") + "\n" + Isolated("b" + kDots)},
    {"BytesThatAreNoUtf8StillShown", "\xFF\xFE", 40, 1, Isolated("\xFF\xFE")},
    {"EmptyFieldShowsNothing", "", 40, 1, ""},
};

class ServerTextTest : public ::testing::TestWithParam<ServerTextCase> {};

TEST_P(ServerTextTest, IsolatesWhatTheServerSends) {
    const ServerTextCase& c = GetParam();
    EXPECT_EQ(updatecheck::ServerTextForShow(c.text, c.chars, c.lines), c.shown);
}

INSTANTIATE_TEST_SUITE_P(Fields, ServerTextTest, ::testing::ValuesIn(kServerTextCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A text shown as it stands: each character that shows nothing, or shows as a blank other than
// the space, is written by its code, on one line, still isolated.
const ServerTextCase kByCodeCases[] = {
    {"DirectionMarksByCode", kLRM + "a" + kRLM + kALM, 40, 1, Isolated("\\u200Ea\\u200F\\u061C")},
    {"EmbeddingsOverridesAndIsolatesByCode",
     kLRE + kRLE + kPDF + kLRO + kRLO + kLRI + kRLI + kFSI + kPDI, 100, 1,
     Isolated("\\u202A\\u202B\\u202C\\u202D\\u202E\\u2066\\u2067\\u2068\\u2069")},
    // Zero-width space, non-joiner, joiner, word joiner, soft hyphen, byte order mark.
    {"ZeroWidthAndFormatCharactersByCode", "a\u200B\u200C\u200D\u2060\u00AD\uFEFF", 100, 1,
     Isolated("a\\u200B\\u200C\\u200D\\u2060\\u00AD\\uFEFF")},
    // The space stays; a no-break, a thin and an ideographic space look like it and do not.
    {"BlanksOtherThanTheSpaceByCode", "a b\u00A0c\u2009d\u3000e", 40, 1,
     Isolated("a b\\u00A0c\\u2009d\\u3000e")},
    // Line breaks too: the text stays on its one line, nothing cut at a break.
    {"ControlsAndLineBreaksByCode", std::string("a\r\nb\x1B\x7F\0", 7) + "\u0085\u2028", 100, 1,
     Isolated("a\\x0D\\x0Ab\\x1B\\x7F\\x00\\u0085\\u2028")},
    // A byte that is no part of a UTF-8 character, an overlong form (C0 80), a lone lead byte
    // and a surrogate (ED A0 80) by their bytes; "é" kept.
    {"BytesThatAreNoUtf8ByCode", "\xFF\xC3\xA9\xC0\x80\xC3 \xED\xA0\x80", 100, 1,
     Isolated("\\xFF\xC3\xA9\\xC0\\x80\\xC3 \\xED\\xA0\\x80")},
    // Past U+FFFF: a tag (U+E0041) and a variation selector (U+E0100) by eight digits; an emoji
    // (U+1F600) shows.
    {"BeyondTheBasicPlaneByCode", "\U000E0041\U000E0100\U0001F600", 40, 1,
     Isolated("\\U000E0041\\U000E0100\U0001F600")},
    {"VisibleTextAsItStands", kAlefBet + " 2.0 \u00E9", 40, 1, Isolated(kAlefBet + " 2.0 \u00E9")},
    // A code counts as the characters it is written with (\u200E: six), and the cut never
    // falls inside one: "ab" is 2, with the code 8.
    {"CutBeforeACodeThatWouldPassTheLimit", "ab" + kLRM + "cd", 7, 1, Isolated("ab" + kDots)},
    {"CutAfterACodeThatFits", "ab" + kLRM + "cd", 8, 1, Isolated("ab\\u200E" + kDots)},
    {"WithinTheLimitUncut", "ab" + kLRM + "cd", 10, 1, Isolated("ab\\u200Ecd")},
    {"EmptyShowsNothing", "", 40, 1, ""},
};

class ServerTextByCodeTest : public ::testing::TestWithParam<ServerTextCase> {};

TEST_P(ServerTextByCodeTest, ShowsInvisibleCharactersByTheirCode) {
    const ServerTextCase& c = GetParam();
    EXPECT_EQ(
        updatecheck::ServerTextForShow(c.text, c.chars, c.lines, updatecheck::Invisibles::ByCode),
        c.shown);
}

INSTANTIATE_TEST_SUITE_P(Fields, ServerTextByCodeTest, ::testing::ValuesIn(kByCodeCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct AddressCase {
    const char* name;
    const char* address;
    std::optional<std::string> problem;
};
const std::string kNoAddress =
    "The update server gave no address to download the new version from.";
const std::string kNotWeb =
    "The update server's download address is not a web address, so it was not opened:\n";
const AddressCase kAddressCases[] = {
    {"HttpsOpens", "https://example.org/dl/malvoren-4.tar.gz", std::nullopt},
    {"HttpOpens", "http://example.org/dl", std::nullopt},
    {"SchemeInAnyCaseOpens", "HTTPS://Example.org/dl", std::nullopt},
    {"EmptySaysThereIsNone", "", kNoAddress},
    {"BlanksSayThereIsNone", "  ", kNoAddress},
    {"LocalFileRefused", "file:///etc/passwd", kNotWeb + Isolated("file:///etc/passwd")},
    {"ScriptRefused", "javascript:alert(1)", kNotWeb + Isolated("javascript:alert(1)")},
    {"OtherSchemeRefused", "ftp://example.org/dl", kNotWeb + Isolated("ftp://example.org/dl")},
    {"NoHostRefused", "http://", kNotWeb + Isolated("http://")},
    {"NoSchemeRefused", "example.org/dl", kNotWeb + Isolated("example.org/dl")},
    // Marks and controls that would make a refused address read as another are shown by their
    // code: an override, a line break, a left-to-right mark in the host, an escape.
    {"OverrideAndLineBreakShownByTheirCode",
     "\xE2\x80\xAE"
     "evil\nmore",
     kNotWeb + Isolated("\\u202Eevil\\x0Amore")},
    {"MarkInTheHostShownByItsCode", "https://exam\u200Eple.org/dl",
     kNotWeb + Isolated("https://exam\\u200Eple.org/dl")},
    {"IsolateInTheSchemeShownByItsCode", "http\u2067s://example.org/dl",
     kNotWeb + Isolated("http\\u2067s://example.org/dl")},
    {"EscapeShownByItsCode", "https://example.org/\x1B[2Jdl",
     kNotWeb + Isolated("https://example.org/\\x1B[2Jdl")},
};

class DownloadAddressTest : public ::testing::TestWithParam<AddressCase> {
protected:
    void SetUp() override { Variables::RC = "\n"; }  // as every start sets it
};

TEST_P(DownloadAddressTest, SaysWhyAnAddressCannotBeOpened) {
    EXPECT_EQ(updatecheck::DownloadAddressProblem(GetParam().address), GetParam().problem);
}

INSTANTIATE_TEST_SUITE_P(Addresses, DownloadAddressTest, ::testing::ValuesIn(kAddressCases),
                         [](const auto& info) { return std::string(info.param.name); });

using UpdateDialogTest = testsupport::WindowFixture;

// The server's version field holds a right-to-left override: it is dropped, and the field
// isolated, so the dialog's own words after it keep their order.
TEST_F(UpdateDialogTest, OverrideInTheVersionCannotReorderTheDialogsText) {
    const auto spec = updatecheck::UpdateDialog({"\xE2\x80\xAE"
                                                 "3.10.0",
                                                 "http://a",
                                                 "\n\xE2\x80\xAE"
                                                 "Notes"},
                                                "New Version");
    EXPECT_EQ(spec.message, "New Version" + Isolated("3.10.0") +
                                " of this application is available for download.");
    EXPECT_EQ(spec.explanation,
              "This new version may include new features or bug fixes.\n\n" + Isolated("Notes"));
}

TEST_F(UpdateDialogTest, ComposesItsTextsAndButtons) {
    const auto spec = updatecheck::UpdateDialog({"3.10.0", "http://a", "\nNotes"}, "New Version");
    EXPECT_EQ(spec.icon, platform::DialogIcon::Question);
    EXPECT_EQ(spec.actionCaption, "Download");
    EXPECT_EQ(spec.alternateCaption, "Later");
    EXPECT_EQ(spec.cancelCaption, "");
    EXPECT_EQ(spec.message, "New Version" + Isolated("3.10.0") +
                                " of this application is available for download.");
    EXPECT_EQ(spec.explanation,
              "This new version may include new features or bug fixes.\n\n" + Isolated("Notes"));
}

// A version field of 1,000 "9" shows its first 40 and an ellipsis, inside the dialog's own
// sentence. The notes show whole, as the reports that found them cut had them: 300 lines, the
// last one too, and a paragraph of 6,300 characters to its last word; and notes as long as the
// largest description the check takes, every character of them.
TEST_F(UpdateDialogTest, ShowsTheVersionCutAndTheNotesWhole) {
    std::string notes = "\n";
    for (int i = 1; i <= 300; ++i)
        notes += "Note line " + std::to_string(i) + " of 300: important\n";
    const auto spec = updatecheck::UpdateDialog({std::string(1000, '9'), "", notes}, "New Version");
    EXPECT_EQ(spec.message, "New Version" + Isolated(std::string(40, '9') + "\xE2\x80\xA6") +
                                " of this application is available for download.");
    const std::string intro = "This new version may include new features or bug fixes.\n\n";
    ASSERT_EQ(spec.explanation.substr(0, intro.size()), intro);
    const std::string shown = spec.explanation.substr(intro.size());
    // The 300 lines, each ended by its line break.
    EXPECT_EQ(std::count(shown.begin(), shown.end(), '\n'), 300);
    const std::string last = Isolated("Note line 300 of 300: important") + "\n";
    EXPECT_EQ(shown.substr(shown.size() - last.size()), last);
    EXPECT_EQ(shown.find("\xE2\x80\xA6"), std::string::npos);

    std::string paragraph;
    for (int i = 0; i < 700; ++i)
        paragraph += "word" +
                     std::string(i < 10    ? "000"
                                 : i < 100 ? "00"
                                           : "0") +
                     std::to_string(i) + " ";  // 9 characters each: 6,300 in all
    ASSERT_EQ(paragraph.size(), 6300u);
    EXPECT_EQ(updatecheck::UpdateDialog({"4", "", "\n" + paragraph}, "New Version").explanation,
              intro + Isolated(paragraph));

    const std::string head = "4**";
    const std::string longest(updatecheck::kDescriptionCap - head.size(), 'x');
    const updatecheck::Description capped =
        updatecheck::ReadDescription(head + longest, "English", "\n");
    EXPECT_EQ(updatecheck::UpdateDialog(capped, "New Version").explanation,
              intro + Isolated(longest));
}

// Notes of 2,000 lines parted by separators that are not LF: the dialog shows every line, each
// its own isolate, each break made LF.
TEST_F(UpdateDialogTest, EveryKindOfLineBreakEndsALineOfTheWholeNotes) {
    const std::string intro = "This new version may include new features or bug fixes.\n";
    for (const std::string lineBreak :
         {"\xE2\x80\xA8", "\xE2\x80\xA9", "\r", "\v", "\f", "\xC2\x85", "\r\n"}) {
        std::string notes;
        for (int i = 1; i <= 2000; ++i)
            notes += "n" + lineBreak;
        std::string expected;
        for (int i = 1; i <= 2000; ++i)
            expected += Isolated("n") + "\n";
        EXPECT_EQ(updatecheck::UpdateDialog({"4", "", notes}, "New Version").explanation,
                  intro + expected)
            << static_cast<int>(lineBreak[0]);
    }
}

TEST_F(UpdateDialogTest, KeyAndCaptionsGoThroughTheLanguage) {
    testsupport::UseLanguage(
        "Français",
        {{"NewVersion", "Nouvelle version "}, {"Download", "Télécharger"}, {"Later", "Plus tard"}});
    const auto spec = updatecheck::UpdateDialog({"4", "", "\n"}, "NewVersion");
    EXPECT_EQ(spec.message, "Nouvelle version " + Isolated("4") +
                                " of this application is available for download.");
    EXPECT_EQ(spec.actionCaption, "Télécharger");
    EXPECT_EQ(spec.alternateCaption, "Plus tard");
}

struct SettingsCase {
    const char* name;
    Verdict verdict;
    bool marker;
    Answer answer;
    Settings startup;  // from {latestVersion false, updateLater true, lastCheck kEarlier}
    Settings window;
};
const Settings kBefore{false, true, kEarlier};
const SettingsCase kSettingsCases[] = {
    // clang-format off
    {"FailedComparison", Verdict::Failed,   false, Answer::None,
        {true,  true,  kEarlier}, {false, true,  kNow}},
    {"NotNewer",         Verdict::NotNewer, false, Answer::None,
        {true,  true,  kNow},     {true,  false, kNow}},
    {"NewerDownload",    Verdict::Offered,  false, Answer::Download,
        {false, false, kNow},     {false, false, kNow}},
    {"NewerLater",       Verdict::Offered,  false, Answer::Later,
        {false, true,  kNow},     {false, true,  kNow}},
    {"MarkerLater",      Verdict::Offered,  true,  Answer::Later,
        {false, true,  kNow},     {false, true,  kEarlier}},
    {"MarkerDownload",   Verdict::Offered,  true,  Answer::Download,
        {false, false, kNow},     {false, false, kEarlier}},
    // clang-format on
};

void ExpectSettings(const Settings& actual, const Settings& expected) {
    EXPECT_EQ(actual.latestVersion, expected.latestVersion);
    EXPECT_EQ(actual.updateLater, expected.updateLater);
    ASSERT_TRUE(actual.lastCheck.has_value());
    EXPECT_EQ(actual.lastCheck->SQLDateTime(), expected.lastCheck->SQLDateTime());
}

class SettingsTest : public ::testing::TestWithParam<SettingsCase> {};

TEST_P(SettingsTest, StartupCheck) {
    const auto& c = GetParam();
    ExpectSettings(updatecheck::AfterStartupCheck(kBefore, c.verdict, c.answer, kNow), c.startup);
}
TEST_P(SettingsTest, WindowCheck) {
    const auto& c = GetParam();
    ExpectSettings(updatecheck::AfterWindowCheck(kBefore, c.verdict, c.marker, c.answer, kNow),
                   c.window);
}
INSTANTIATE_TEST_SUITE_P(Outcomes, SettingsTest, ::testing::ValuesIn(kSettingsCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
