/*
 * Tests the message table of Language and two globals next to it. The table has 58 entries that
 * start empty. SetMessages fills them with built-in texts. Indexes outside 0 to 57 read as empty
 * and refuse writes. Texts with a line break take the terminator held in Variables::RC at the
 * moment SetMessages runs. The fixture empties the table and sets RC before each test and restores
 * both after it, so the shared state never leaks from one test to the next.
 */
#include "messages/messages.h"

#include "messages/line_terminator.h"
#include "messages/run_once.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

class MessagesTest : public ::testing::Test {
protected:
    // ResetMessages brings back the 58 empty entries. RC is set to "\n" because the expected texts
    // in kEntries are written with "\n" where the terminator goes.
    void SetUp() override {
        Language::ResetMessages();
        Variables::RC = std::string("\n");
    }
    // RC goes back to "EndOfLine", the value LineTerminatorTest expects, so that test holds
    // whatever order the tests run in.
    void TearDown() override {
        Language::ResetMessages();
        Variables::RC = "EndOfLine";
    }
};

TEST_F(MessagesTest, TableHas58EmptyEntriesBeforeTheBuiltInTextsAreSet) {
    static_assert(Language::kMessageCount == 58);
    for (int i = 0; i < Language::kMessageCount; ++i)
        EXPECT_EQ(Language::Message(i), "") << "entry " << i;
    // Reads outside the table, and writes there, find nothing.
    EXPECT_EQ(Language::Message(-1), "");
    // With kMessageCount at 58 the valid indexes are 0 to 57, so 58 is the first index past the
    // end.
    EXPECT_EQ(Language::Message(58), "");
    EXPECT_FALSE(Language::SetMessage(58, "past the end"));
    EXPECT_FALSE(Language::SetMessage(-1, "before the start"));
    EXPECT_EQ(Language::Message(58), "");
}

// One built-in entry: `name` becomes the instance's test name, `index` is the entry read, and
// `text` is its content as expected with RC at "\n".
struct EntryCase {
    const char* name;
    int index;
    const char* text;
};

// clang-format off
const EntryCase kEntries[] = {
    {"FileMissing",        1,  "File does not exist."},
    {"ErrorTypoKept",      3,  "An error occured"},
    {"LeadingBlank4",      4,  " when Reading the input file"},
    {"LockedStartsWithRC", 6,  "\nProbably the file is locked by another application."},
    {"BlankBothEnds",      7,  " on line "},
    {"MissingFont",        9,  " is the selected font.\nYou don't have that font installed on "
                               "your computer, you need to change the font."},
    {"TwoTerminators",     10, "\n\nBy clicking this checkbox, the simple resize box will be "
                               "disabled."},
    {"AspectNotice",       13, "The output skin's size isn't proportional to the input skin's."
                               "\n\nThe resized skin may have display problems on the "
                               "turntables and with elements in rotation."},
    {"LeadingBlank14",     14, " Or you don't have enough free memory available."},
    {"NoOutput",           15, "No Output file selected,\nPlease choose one."},
    {"WidthMatchesCheck",  17, "Width of the Output skin has to be equal or greater than 640 "
                               "pixels."},
    {"LogoTypoKept",       22, "The skin's logo is compliant will all softwares running the "
                               "VirtualDJ skin engine."},
    {"LeadingBlank25",     25, " of this application is available for download."},
    {"Resources",          39, "Resource files are missing.\nPlease install the software again."},
    {"UpToDate",           41, "Your version is up-to-date"},
    {"BrowserTooLow",      47, "Sorry, the browser resize cannot decrease the browser height "
                               "under 245 pixels."},
    {"Unhandled",          49, "An unhandled exception occurred.\nThe program might close."},
    {"SkinPicture",        50, "Skin picture should be ..."},
    {"Offline",            51, "You aren't actually connected on Internet. Please get a "
                               "connection and try again."},
    {"OpenXmlFirst",       54, "You must first open a valid xml file before changing browser "
                               "options."},
    {"MultipleBrowsers",   55, "This Skin has multiple Browsers. Browser resizing isn't "
                               "available yet for this type of Skin."},
    {"SmallBrowsers",      56, "This Skin contains multiple Browsers. After resizing, some "
                               "Browsers might be too small to correctly display the Sampler "
                               "and Effects pages."},
    {"LastEntry",          57, "test"},
};
// clang-format on

class MessageEntryTest : public MessagesTest, public ::testing::WithParamInterface<EntryCase> {};

TEST_P(MessageEntryTest, HoldsItsBuiltInText) {
    Language::SetMessages();
    EXPECT_EQ(Language::Message(GetParam().index), GetParam().text);
}

// Each instance is named after its case, as in
// BuiltIn/MessageEntryTest.HoldsItsBuiltInText/FileMissing, so the name must be a valid identifier
// and unique.
INSTANTIATE_TEST_SUITE_P(BuiltIn, MessageEntryTest, ::testing::ValuesIn(kEntries),
                         [](const auto& info) { return std::string(info.param.name); });

// Entry 0 stays empty after SetMessages. Entries 9 and 23 share a text, as do 47 and 53. Of
// entries 1 to 57, exactly the twenty in `empty` are empty and the other 37 hold text.
TEST_F(MessagesTest, SharedTextsAndEmptyEntries) {
    Language::SetMessages();
    EXPECT_EQ(Language::Message(0), "");
    EXPECT_EQ(Language::Message(9), Language::Message(23));
    EXPECT_EQ(Language::Message(47), Language::Message(53));
    const std::set<int> empty = {24, 27, 28, 29, 30, 31, 32, 33, 34, 35,
                                 36, 37, 38, 42, 43, 44, 45, 46, 48, 52};
    for (int i = 1; i < 58; ++i) {
        if (empty.count(i))
            EXPECT_EQ(Language::Message(i), "") << "entry " << i;
        else
            EXPECT_NE(Language::Message(i), "") << "entry " << i;
    }
}

// SetMessages rewrites entries 1 to 57 but never entry 0. Here entry 3 goes back from "Une erreur"
// to its built-in text, entry 24 goes back to empty, and entry 0 keeps "kept".
TEST_F(MessagesTest, SettingAgainRestoresEveryBuiltInTextButLeavesEntryZero) {
    Language::SetMessages();
    std::vector<std::string> builtIn;
    for (int i = 0; i < Language::kMessageCount; ++i)
        builtIn.push_back(Language::Message(i));
    Language::SetMessage(0, "kept");
    Language::SetMessage(3, "Une erreur");
    Language::SetMessage(24, "now set");
    Language::SetMessages();
    EXPECT_EQ(Language::Message(0), "kept");
    for (int i = 1; i < 58; ++i)
        EXPECT_EQ(Language::Message(i), builtIn[i]) << "entry " << i;
}

// RC is read when SetMessages runs. With "\r\n", entry 15 becomes "No Output file
// selected,\r\nPlease choose one." instead of the "\n" form.
TEST_F(MessagesTest, TextsUseTheTerminatorInForceWhenSet) {
    Variables::RC = "\r\n";
    Language::SetMessages();
    EXPECT_EQ(Language::Message(6), "\r\nProbably the file is locked by another application.");
    EXPECT_EQ(Language::Message(15), "No Output file selected,\r\nPlease choose one.");
}

// This is a plain TEST outside the fixture, so it undoes its own change to RunOnce with
// ResetRunOnce.
TEST(RunOnceTest, BuiltInListIsOneZeroAndResetRestoresIt) {
    EXPECT_EQ(INI_Read_Write::RunOnce, std::vector<std::int32_t>{0});
    INI_Read_Write::RunOnce = {1, 4, 5};
    INI_Read_Write::ResetRunOnce();
    EXPECT_EQ(INI_Read_Write::RunOnce, std::vector<std::int32_t>{0});
}

// This needs RC at its placeholder when the test starts, and MessagesTest's TearDown restores that
// placeholder after every fixture test.
TEST(LineTerminatorTest, HoldsThePlaceholderUntilStartUp) {
    EXPECT_EQ(Variables::RC, "EndOfLine");
}

}  // namespace
