/*
 * Tests the table logic behind the translation editor. FromReference turns reference text into a
 * Table of rows and header indices. RowColor and TabFrom read that table while editing, and
 * CheckTranslation compares one translation with its English. LanguageFileLines and
 * LanguageFileText write a table out; ReadLanguageFile and ApplyOpenedFile read a file back into
 * one. Most tests build a fresh table from the en.lng fixture, whose thirteen rows the comments
 * refer to by index.
 */
#include "windows/info/translate_table.h"

#include "messages/line_terminator.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using translatetable::Row;
using translatetable::Table;

class TranslateTableTest : public ::testing::Test {
protected:
    // Variables::RC is set to "\n" before every test, so each test sees the same value whatever an
    // earlier test left in it.
    void SetUp() override { Variables::RC = "\n"; }
    // Parses the fixture anew on each call and returns it by value, so a test can change its
    // translations without affecting another table.
    static Table Fixture() {
        return translatetable::FromReference(
            testsupport::ReadAll(testsupport::DataPath("windows/info/en.lng")));
    }
};

// Key rows keep the key untrimmed but trim the English, while referenceEnglish keeps the blanks.
// Lines without a key (the name line, comments, sections) get an empty key, and every translation
// starts empty.
TEST_F(TranslateTableTest, ReferenceLinesBecomeHeaderAndKeyRows) {
    const Table t = Fixture();
    struct Expected {
        const char* key;
        const char* english;
        const char* reference;  // the English as the reference gives it
    };
    // clang-format off
    const Expected rows[] = {
        {"",                 "[Lang=English]",                "[Lang=English]"},
        {"",                 "; Menus",                       "; Menus"},
        {"File",             "File",                          "File"},
        {"open xml file",    "Open XML file",                 "Open XML file"},
        {"  Spaced key ",    "Spaced English",                " Spaced English  "},  // key untrimmed, English trimmed
        {"Twice",            "First",                         "First"},   // text after a second "=" is not shown
        {"",                 "[Dialogs]",                     "[Dialogs]"},
        {"Skin",             "Skin",                          "Skin"},
        {"Tool",             "Malvoren Tool opens %1 and %2", "Malvoren Tool opens %1 and %2"},
        {"Message(13)",      "Line one\\nLine two",           "Line one\\nLine two"},
        {"Credit",           "Translated by Vantok",          "Translated by Vantok"},
        {" [Not a section]", "",                              ""},  // blank before the bracket: a key row
        {"[Unclosed",        "",                              ""},  // no closing bracket: a key row
    };
    // clang-format on
    ASSERT_EQ(t.rows.size(), std::size(rows));
    for (std::size_t i = 0; i < t.rows.size(); ++i) {
        EXPECT_EQ(t.rows[i].key, rows[i].key) << "row " << i;
        EXPECT_EQ(t.rows[i].english, rows[i].english) << "row " << i;
        EXPECT_EQ(t.rows[i].referenceEnglish, rows[i].reference) << "row " << i;
        EXPECT_EQ(t.rows[i].translation, "") << "row " << i;
    }
    // Row 0 twice: the initial entry, then as a section line. The blank line gave no row, so
    // the comment is row 1 and the section row 6.
    EXPECT_EQ(t.headers, (std::vector<std::int32_t>{0, 0, 1, 6}));
}

TEST_F(TranslateTableTest, FirstRowIsAHeaderWhateverItHolds) {
    // CRLF and a lone CR both end a line, and the blank line between them gives no row: three rows
    // A, [S], C. Row 0 is a key row yet still a header, because FromReference always lists index
    // 0.
    const Table t = translatetable::FromReference("A=B\r\n\r[S]\rC=D");
    ASSERT_EQ(t.rows.size(), 3u);
    EXPECT_EQ(t.rows[0].key, "A");
    EXPECT_TRUE(t.IsHeader(0));
    EXPECT_TRUE(t.IsHeader(1));
    EXPECT_FALSE(t.IsHeader(2));
    EXPECT_EQ(translatetable::RowColor(t, 0, false), translatetable::kHeaderColor);
}

// Empty text gives no rows at all, not one empty row.
TEST_F(TranslateTableTest, EmptyReferenceGivesAnEmptyTable) {
    EXPECT_TRUE(translatetable::FromReference("").rows.empty());
}

// The last RowColor argument switches between the state before a file was opened or saved (false)
// and after it (true); only the missing colour depends on it.
TEST_F(TranslateTableTest, RowColoursBeforeAndAfterAFileWasOpenedOrSaved) {
    Table t = Fixture();
    t.rows[2].translation = "fILE";  // File: the English apart from case
    t.rows[5].translation = "Deux";  // Twice: translated
    const std::optional<platform::Color> none;
    struct Expected {
        int row;
        std::optional<platform::Color> before;
        std::optional<platform::Color> after;
    };
    // clang-format off
    const Expected cases[] = {
        {0,  translatetable::kHeaderColor,        translatetable::kHeaderColor},
        {1,  translatetable::kHeaderColor,        translatetable::kHeaderColor},
        {2,  translatetable::kSameAsEnglishColor, translatetable::kSameAsEnglishColor},
        {3,  none,                                translatetable::kMissingColor},
        {5,  none,                                none},
        {11, none,                                none},   // no English text: never missing
        {13, none,                                none},   // past the last row
    };
    // clang-format on
    for (const Expected& c : cases) {
        // Row 13 is one past the fixture's last index 12, so RowColor must answer "no colour"
        // rather than read out of range.
        EXPECT_EQ(translatetable::RowColor(t, c.row, false), c.before) << "row " << c.row;
        EXPECT_EQ(translatetable::RowColor(t, c.row, true), c.after) << "row " << c.row;
    }
}

// A row saved untranslated and opened again holds the English as the reference gives it,
// blanks and all: that is the English still.
TEST_F(TranslateTableTest, TheEnglishWithItsBlanksIsTheEnglish) {
    // Rows list key, English, translation and referenceEnglish in that order.
    Table t;
    t.rows = {{"Message(7)", "on line", " on line ", " on line "},
              {"Message(7)", "on line", " ON LINE ", " on line "},
              {"Message(7)", "on line", "  on line", " on line "},
              {"K", "English", "", ""}};
    // With no headers listed, even row 0 is a key row, unlike any table from FromReference.
    t.headers = {};
    // Trace: " on line " equals the reference " on line " exactly, and " ON LINE " equals it apart
    // from case. "  on line" matches neither the trimmed English nor the reference, so it counts
    // as typed.
    EXPECT_EQ(translatetable::RowColor(t, 0, true), translatetable::kSameAsEnglishColor);
    EXPECT_EQ(translatetable::RowColor(t, 1, true), translatetable::kSameAsEnglishColor);
    EXPECT_EQ(translatetable::RowColor(t, 2, true), std::nullopt);  // other blanks: typed
    EXPECT_EQ(translatetable::RowColor(t, 3, true), translatetable::kMissingColor);
}

// Both rows are headers here. Row 0 still shows same-as-English, and row 1 with an empty
// translation shows missing once a file is open, so those tests win over the header colour. Before
// that, row 1 stays a header.
TEST_F(TranslateTableTest, LaterColourTestsPaintOverEarlierOnes) {
    Table t;
    t.rows = {{"K", "Same", "sAME"}, {"K", "English", ""}};
    t.headers = {0, 1};
    EXPECT_EQ(translatetable::RowColor(t, 0, true), translatetable::kSameAsEnglishColor);
    EXPECT_EQ(translatetable::RowColor(t, 1, true), translatetable::kMissingColor);
    EXPECT_EQ(translatetable::RowColor(t, 1, false), translatetable::kHeaderColor);
}

struct TabCase {
    const char* name;
    int row;
    int column;
    // Whether TabFrom takes the key; editRow is the row whose translation cell is edited next, if
    // any.
    bool handled;
    int next;  // -1: none
};
// Rows of the fixture: 0 and 1 headers, 2 to 5 keys, 6 a header, 7 to 12 keys.
const TabCase kTabCases[] = {
    // clang-format off
    {"GoesToTheNextKeyRow",         2,  2, true,  3},
    {"SkipsHeaderRows",             5,  2, true,  7},
    {"FromTheFirstRow",             0,  2, true,  2},
    {"OutsideTheTranslationColumn", 2,  1, true,  -1},
    {"LastRowGoesNowhere",          12, 2, true,  -1},
    // clang-format on
};

// Derives from TranslateTableTest to share Fixture and the Variables::RC reset.
class TabTest : public TranslateTableTest, public ::testing::WithParamInterface<TabCase> {};

TEST_P(TabTest, MovesToTheNextTranslation) {
    const translatetable::TabMove move =
        translatetable::TabFrom(Fixture(), GetParam().row, GetParam().column);
    EXPECT_EQ(move.handled, GetParam().handled);
    // value_or(-1) turns "no row" into the -1 that the cases use for none.
    EXPECT_EQ(move.editRow.value_or(-1), GetParam().next);
}
INSTANTIATE_TEST_SUITE_P(Tab, TabTest, ::testing::ValuesIn(kTabCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Rows are [Lang=X] 0, A 1, [S] 2, ;c 3, so from row 1 only headers follow. TabFrom then leaves
// the key unhandled, unlike the last row 12 of the fixture, where it is handled with no move.
TEST_F(TranslateTableTest, TabIsLeftToTheListWhenOnlyHeadersFollow) {
    const Table t = translatetable::FromReference("[Lang=X]\nA=a\n[S]\n;c");
    const translatetable::TabMove move = translatetable::TabFrom(t, 1, 2);
    EXPECT_FALSE(move.handled);
    EXPECT_FALSE(move.editRow.has_value());
}

const char kMalvorenTool[] =
    "The translated text needs to have the same amount of \"Malvoren Tool\" strings as the "
    "original text.\n";
const char kMalvoren[] =
    "The translated text needs to have the same amount of \"Malvoren\" strings as the "
    "original text.\n";
const char kSkin[] =
    "The translated text needs to have the same amount of \"Skin\" strings as the original "
    "text.\n";
const char kNewLines[] =
    "The translated text needs to have the same amount of new lines: \"\\n\" as the original "
    "text.\n";
const char kVariables[] =
    "The translated text needs to have the same amount of variables: \"%...\" as the original "
    "text.\n";
const char kCredit[] = "You must put your name or nickname instead of Vantok";

// messages lists the expected warnings in order. Each count warning ends with the English count
// minus the translation count followed by " missing.".
struct CheckCase {
    const char* name;
    const char* english;
    const char* translation;
    std::vector<std::string> messages;
};
// Traces. "Malvoren Tool opens %1 Skin" against "ouvre" reports only the product name, though Skin
// and % are missing too, because that warning stops further checks. In the short-name case
// "Malvoren Tool" counts 1 against 1, but "Malvoren" counts 2 against 1, since it is also found
// inside the long name. That warning stops too, so the extra Skin is not reported. "%1" against
// "%1 %2" gives 1 - 2 = -1. The credit warning comes whenever the translation still holds the
// default credit's name, in any case.
const CheckCase kCheckCases[] = {
    {"SameCountsSayNothing", "Open %1 Skin", "Ouvrir %1 skin", {}},
    {"EmptyTranslationIsNotChecked", "Malvoren Tool", "", {}},
    {"EmptyEnglishCountsOneField", "", "Anything", {}},
    {"DroppedProductNameAloneStops",
     "Malvoren Tool opens %1 Skin",
     "ouvre",
     {std::string(kMalvorenTool) + "1 missing."}},
    {"ShortNameStopsToo",
     "Malvoren Tool and Malvoren",
     "Malvoren Tool et Skin",
     {std::string(kMalvoren) + "1 missing."}},
    {"SkinNewLineAndVariablesInOrder",
     "Skin %1\\n%2",
     "Peau",
     {std::string(kSkin) + "1 missing.", std::string(kNewLines) + "1 missing.",
      std::string(kVariables) + "2 missing."}},
    {"ExtraVariableIsNegative", "%1", "%1 %2", {std::string(kVariables) + "-1 missing."}},
    {"CountsIgnoreCase", "SKIN skin", "skin Skin", {}},
    {"DefaultCreditKept", "translated by vantok", "Vantok traduit", {kCredit}},
    {"OwnCreditSaysNothing", "Translated by Vantok", "Traduit par Moi", {}},
};

// Derives from TranslateTableTest for the same per-test reset.
class CheckTest : public TranslateTableTest, public ::testing::WithParamInterface<CheckCase> {};

TEST_P(CheckTest, WarnsInOrderWithTheDifference) {
    EXPECT_EQ(translatetable::CheckTranslation(GetParam().english, GetParam().translation),
              GetParam().messages);
}
INSTANTIATE_TEST_SUITE_P(Checks, CheckTest, ::testing::ValuesIn(kCheckCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct SaveCase {
    const char* name;
    Row row;
    bool header;
    const char* line;  // nullptr: the row writes no line
};
// Traces of the writing rules. A blank or white-space translation writes referenceEnglish,
// otherwise English. All-lower-case English lowers the translation, except XML and BMP between
// blanks, which are upper-cased; "XML" at the end has no blank after it, so it is lowered.
// Capitalised English title-cases the first word, unless that word was typed in capitals. An
// apostrophe does not end a word, so "l'ouvrir" becomes "L'ouvrir". Keys get the same XML
// re-casing. Any row holding lang= is dropped. A row with neither key nor bracket writes
// "=English".
const SaveCase kSaveCases[] = {
    // clang-format off
    {"BlankTranslationWritesEnglish",   {"File", "File", "", "File"},                false, "File=File"},
    {"WhiteSpaceOnlyCountsAsBlank",     {"File", "File", " \t ", "File"},            false, "File=File"},
    {"LowerCaseEnglishLowersAll",       {"open file", "open file", "Ouvrir le Fichier"},
                                                                                    false, "open file=ouvrir le fichier"},
    {"ReCasingNeedsABlankAfter",        {"o", "open file", "Ouvrir le Fichier XML"}, false, "o=ouvrir le fichier xml"},
    {"ReCasingBetweenBlanks",           {"o", "open file", "Ouvrir le Fichier XML final"},
                                                                                    false, "o=ouvrir le fichier XML final"},
    {"CapitalisedEnglishCapitalises",   {"Open", "Open", "ouvrir"},                  false, "Open=Ouvrir"},
    {"OnlyTheFirstWordIsTitled",        {"Open", "Open it", "oUVRIR le"},            false, "Open=Ouvrir le"},
    {"CapitalFirstWordKeptAsTyped",     {"Open", "Open", "OUVRIR"},                  false, "Open=OUVRIR"},
    {"CapitalsInsideEnglishKeepTyped",  {"XML file", "XML file", "fichier xml"},     false, "XML file=fichier xml"},
    {"SurroundingBlanksKept",           {"Open", "Open", " ouvrir "},                false, "Open= ouvrir "},
    {"EmptyEnglishCountsCapitalised",   {"K", "", "mot"},                            false, "K=Mot"},
    {"KeyReCasedToo",                   {"open xml file", "Open XML file", "", "Open XML file"},
                                                                                    false, "open XML file=Open XML file"},
    {"BmpReCased",                      {"K", "Save", "Garder le bmp final"},        false, "K=Garder le BMP final"},
    {"HeaderWritesItsEnglish",          {"", "; Menus", ""},                         true,  "; Menus"},
    {"SectionWritesItsEnglish",         {"", "[Dialogs]", "ignored"},                true,  "[Dialogs]"},
    {"NameLineOfTheReferenceDropped",   {"", "[lang=English]", ""},                  true,  nullptr},
    {"KeyRowWithLangDropped",           {"K", "set LANG=x", "y"},                    false, nullptr},
    {"NoKeyNoBracketIsAKeyRow",         {"", "plain", "", "plain"},                  false, "=plain"},
    // Untranslated, a message keeps the blanks that join it to the text around it.
    {"UntranslatedKeepsItsBlanks",      {"Message(7)", "on line", "", " on line "},  false, "Message(7)= on line "},
    {"BlankTranslationKeepsThemToo",    {"Message(4)", "when Reading", "  ", " when Reading"},
                                                                                    false, "Message(4)= when Reading"},
    {"TranslationTakesNoneOfThem",      {"Message(4)", "when Reading", "en lisant", " when Reading"},
                                                                                    false, "Message(4)=en lisant"},
    {"LineBreakMarkKeptAsTyped",        {"Message(3)", "Line one\\nLine two", "ligne un\\nligne deux"},
                                                                                    false, "Message(3)=Ligne un\\nligne deux"},
    {"OnlyABlankEndsAWord",             {"Open", "Open", "l'ouvrir"},                false, "Open=L'ouvrir"},
    // clang-format on
};

// Derives from TranslateTableTest for the same per-test reset.
class SaveTest : public TranslateTableTest, public ::testing::WithParamInterface<SaveCase> {};

// Each written file starts with "[Lang=<name>]", and a one-row table adds at most one line after
// it.
TEST_P(SaveTest, RowBecomesOneLine) {
    Table t;
    t.rows = {GetParam().row};
    const std::vector<std::string> lines = translatetable::LanguageFileLines(t, "Français");
    ASSERT_GE(lines.size(), 1u);
    EXPECT_EQ(lines[0], "[Lang=Français]");
    if (GetParam().line) {
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_EQ(lines[1], GetParam().line);
    } else {
        EXPECT_EQ(lines.size(), 1u);
    }
}
INSTANTIATE_TEST_SUITE_P(Save, SaveTest, ::testing::ValuesIn(kSaveCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The name "  Klingon " is trimmed in the name line. The reference's own name line is not written
// again. Each line, the last included, ends with the given separator. Row 4 is untranslated, so it
// is written with referenceEnglish, blanks and all.
TEST_F(TranslateTableTest, SavedFileHasTheTrimmedNameAndEveryKeyInOrder) {
    const Table t = Fixture();
    const std::string text =
        translatetable::LanguageFileText(translatetable::LanguageFileLines(t, "  Klingon "), "\n");
    EXPECT_EQ(text,
              "[Lang=Klingon]\n"
              "; Menus\n"
              "File=File\n"
              "open XML file=Open XML file\n"
              "  Spaced key = Spaced English  \n"  // untranslated: the English as given
              "Twice=First\n"
              "[Dialogs]\n"
              "Skin=Skin\n"
              "Tool=Malvoren Tool opens %1 and %2\n"
              "Message(13)=Line one\\nLine two\n"
              "Credit=Translated by Vantok\n"
              " [Not a section]=\n"
              "[Unclosed=\n");
}

// A table with no rows still gets its name line.
TEST_F(TranslateTableTest, EmptyTableWritesTheNameLineAlone) {
    EXPECT_EQ(translatetable::LanguageFileText(translatetable::LanguageFileLines({}, "X"), "\n"),
              "[Lang=X]\n");
}

// ".lng" is added unless the name already ends with it in any case. "lng" alone lacks the dot, so
// it becomes "lng.lng". Blanks are never trimmed here.
TEST_F(TranslateTableTest, SuggestedNameKeepsItsBlanksAndGetsTheExtension) {
    EXPECT_EQ(translatetable::SuggestedFileName(" Klingon "), " Klingon .lng");
    EXPECT_EQ(translatetable::SuggestedFileName("Klingon.LNG"), "Klingon.LNG");
    EXPECT_EQ(translatetable::SuggestedFileName("lng"), "lng.lng");
}

// A name that is empty or all blanks shows "..."; any other name is shown untrimmed.
TEST_F(TranslateTableTest, HeadingIsTheNameAsTypedOrDots) {
    EXPECT_EQ(translatetable::TranslationHeading(""), "...");
    EXPECT_EQ(translatetable::TranslationHeading("   "), "...");
    EXPECT_EQ(translatetable::TranslationHeading(" Klingon"), " Klingon");
}

// Keys match rows ignoring case, so "FILE" fills row 2 and "Open XML File" fills row 3. The value
// runs up to a second "=" with its blanks kept, giving " Deux ". Unknown keys and blank lines
// change nothing.
TEST_F(TranslateTableTest, OpenedCrLfFileGivesNameAndEntriesInAnyCase) {
    const translatetable::OpenedFile file = translatetable::ReadLanguageFile(
        "[Lang=Français]\r\n"
        "FILE=Fichier\r\n"
        "Open XML File=Ouvrir un fichier XML\r\n"
        "Unknown=ignored\r\n"
        "\r\n"
        "Twice= Deux =not read\r\n"
        "  [Section]  \r\n"
        "[Other]\r\n");
    ASSERT_TRUE(file.name.has_value());
    EXPECT_EQ(*file.name, "Français");

    Table t = Fixture();
    // Row 8 is missing from the file, so applying it must clear the cell rather than keep text
    // typed before.
    t.rows[8].translation = "typed since the last save";
    translatetable::ApplyOpenedFile(t, file);
    EXPECT_EQ(t.rows[2].translation, "Fichier");
    EXPECT_EQ(t.rows[3].translation, "Ouvrir un fichier XML");
    EXPECT_EQ(t.rows[5].translation, " Deux ");
    EXPECT_EQ(t.rows[8].translation, "");  // every translation is replaced
    // "  [Section]  " does not begin with "[": its key is the whole line and matches no row.
    for (const Row& row : t.rows)
        EXPECT_NE(row.translation, "ignored");
}

// Each line holding lang= in any case sets the name, brackets or not, and is still kept as an
// entry. Three lines therefore give three entries, and the third line's "Dansk" is the name.
TEST_F(TranslateTableTest, LangLineWithoutBracketsSetsTheNameAndIsAKey) {
    const translatetable::OpenedFile file =
        translatetable::ReadLanguageFile("lang=Deutsch\nFile=Datei\nx LANG=Dansk]=y");
    EXPECT_EQ(file.name, std::optional<std::string>("Dansk"));  // the last such line wins
    ASSERT_EQ(file.entries.size(), 3u);
    EXPECT_EQ(file.entries[0], (std::pair<std::string, std::string>("lang", "Deutsch")));
}

// Without a name line the name stays empty, so applying the file leaves the current name alone.
TEST_F(TranslateTableTest, FileWithoutNameLineLeavesTheName) {
    EXPECT_FALSE(translatetable::ReadLanguageFile("File=Datei").name.has_value());
}

// A round trip: save, read and apply again. Row 7, never translated, was written as its English,
// so it comes back holding "Skin" rather than empty.
TEST_F(TranslateTableTest, SavedFileOpensBackIntoTheSameTranslations) {
    Table t = Fixture();
    t.rows[2].translation = "Fichier";
    t.rows[9].translation = "Ligne un\\nLigne deux";
    const std::string text =
        translatetable::LanguageFileText(translatetable::LanguageFileLines(t, "Français"), "\n");
    Table back = Fixture();
    const translatetable::OpenedFile file = translatetable::ReadLanguageFile(text);
    translatetable::ApplyOpenedFile(back, file);
    EXPECT_EQ(file.name, std::optional<std::string>("Français"));
    EXPECT_EQ(back.rows[2].translation, "Fichier");
    EXPECT_EQ(back.rows[9].translation, "Ligne un\\nLigne deux");
    // Untranslated rows come back as their English text.
    EXPECT_EQ(back.rows[7].translation, "Skin");
}

}  // namespace
