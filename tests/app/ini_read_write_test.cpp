/*
 * Tests the settings module INI_Read_Write from the smallest parts up. It first covers
 * GetConfigEntry's lookup rules and the text forms of booleans, colours and the RunOnce list. Next
 * come ComposeConfig's fixed 27-line layout and the Maximize rule. Last it drives WriteConfig,
 * WriteConfigAside and FinishConfigWrite against a temporary XDG_CONFIG_HOME. The WriteConfigTest
 * fixture resets the module's values and its once-per-run failure report around each test, so
 * every test starts with no notice shown and a known LastCheck. Two parameterized suites build on
 * that fixture: one for what stands at the settings file's name, and one for which desktops let
 * the window's place be written.
 */
#include "app/ini_read_write.h"

#include "app/job_run.h"
#include "engine/xml/variables.h"
#include "messages/line_terminator.h"
#include "messages/run_once.h"
#include "platform/base/text.h"
#include "platform/desktop/desktop.h"
#include "platform/job/signals.h"
#include "platform/ui/dialogs.h"
#include "support/job_state.h"
#include "support/scoped_env.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace INI_Read_Write;
using platform::RGB;

namespace {

// One lookup: the whole text is given to GetConfigEntry with "<default>" as the default, so a
// missing key can be told apart from a key with an empty value.
struct EntryCase {
    const char* name;
    const char* text;
    const char* key;
    const char* section;
    const char* expected;  // "<default>" when the default comes back
};

// Sections and keys match ignoring case, and the first match wins. A line starting with ';' is
// skipped, but " ;Open" with a leading blank is read as a key. CR, LF and CRLF all end a line, a
// key right after ']' on the section line is found, an empty section name finds keys before any
// header, and a header without ']' still opens its section. With one blank before '=' the reader
// drops one more character: the blank in "Open = /a", but the '/' in "Open =/a".
const EntryCase kEntryCases[] = {
    // clang-format off
    {"PlainKey",                 "[Params]\nOpen=/a",                 "Open", "Params", "/a"},
    {"SectionAndKeyIgnoreCase",  "[params]\nopen=/a",                 "Open", "Params", "/a"},
    {"BlankEachSide",            "[Params]\nOpen = /a",               "Open", "Params", "/a"},
    {"BlankBeforeOnlyEatsChar",  "[Params]\nOpen =/a",                "Open", "Params", "a"},
    {"TwoBlanksBeforeNoMatch",   "[Params]\nOpen  = /a",              "Open", "Params", "<default>"},
    {"BlankBeforeKeyNoMatch",    "[Params]\n Open=/a",                "Open", "Params", "<default>"},
    {"LaterEqualsKept",          "[Params]\nOpen=/a=b",               "Open", "Params", "/a=b"},
    {"TrailingBlanksKept",       "[Params]\nOpen=/a  ",               "Open", "Params", "/a  "},
    {"KeyWithoutEquals",         "[Params]\nOpen",                    "Open", "Params", ""},
    {"KeyOnSectionLine",         "[Params]Open=/a",                   "Open", "Params", "/a"},
    {"KeyBeforeAnySection",      "Open=/a\n[Params]\nOpen=/b",        "Open", "",       "/a"},
    {"OtherSectionNotFound",     "[Position]\nOpen=/a",               "Open", "Params", "<default>"},
    {"FirstMatchWins",           "[Params]\nOpen=/a\nOpen=/b",        "Open", "Params", "/a"},
    {"CommentSkipped",           "[Params]\n;Open=/a\nOpen=/b",       "Open", "Params", "/b"},
    {"BlankThenSemicolonIsKey",  "[Params]\n ;Open=/a\n;x=1",         " ;Open", "Params", "/a"},
    {"CrLfAndCrLineEnds",        "[Position]\r\nX=1\r[Params]\r\nOpen=/c", "Open", "Params", "/c"},
    {"WhiteLinesSkipped",        "[Params]\n   \n\t\nOpen=/a",         "Open", "Params", "/a"},
    {"EmptyText",                "",                                  "Open", "Params", "<default>"},
    {"SectionWithoutBracket",    "[Params\nOpen=/a",                  "Open", "Params", "/a"},
    // clang-format on
};

class GetConfigEntryTest : public ::testing::TestWithParam<EntryCase> {};

TEST_P(GetConfigEntryTest, ReadsOneKey) {
    const EntryCase& c = GetParam();
    EXPECT_EQ(GetConfigEntry(c.text, c.key, c.section, "<default>"), c.expected);
}

// The name lambda turns each row's name into the test's name; googletest wants these unique and
// made only of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Reader, GetConfigEntryTest, ::testing::ValuesIn(kEntryCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Only the exact text "1" reads as true: a blank, a leading zero or the word "true" all read as
// false.
TEST(IniTest, BooleansAreOneAndZero) {
    EXPECT_TRUE(Str2Bool("1"));
    for (const char* falsy : {"0", "", "true", " 1", "01", "1 "})
        EXPECT_FALSE(Str2Bool(falsy)) << falsy;
    EXPECT_EQ(Bool2Str(true), "1");
    EXPECT_EQ(Bool2Str(false), "0");
}

// FormatColor writes '#' and then two upper-case hex digits for red, green and blue in that order,
// e.g. RGB(10, 11, 12) gives 0A 0B 0C.
TEST(IniTest, ColourTexts) {
    EXPECT_EQ(FormatColor(RGB(10, 11, 12)), "#0A0B0C");
    EXPECT_EQ(FormatColor(RGB(255, 255, 255)), "#FFFFFF");
    EXPECT_EQ(FormatColor(RGB(0, 0, 0)), "#000000");

    // ReadColor takes up to six hex digits, in either case, after the first '#', after a leading
    // "&c" or "&h", or from the start. The number it gets has blue in its low byte, so "#FFF"
    // reads as 0x000FFF: red 0x00, green 0x0F, blue 0xFF.
    struct {
        const char* text;
        platform::Color color;
    } const kReads[] = {
        // clang-format off
        {"#0a0b0c",   RGB(10, 11, 12)},
        {"&c0A0B0C",  RGB(10, 11, 12)},
        {"#FF8000",   RGB(0xFF, 0x80, 0x00)},
        {"&hff8000",  RGB(0xFF, 0x80, 0x00)},
        {"FF8000",    RGB(0xFF, 0x80, 0x00)},
        {"#FFF",      RGB(0x00, 0x0F, 0xFF)},      // a shorter text is a smaller number
        {"",          RGB(0, 0, 0)},
        {"#11223344", RGB(0x11, 0x22, 0x33)},      // the first six digits only
        {"12#3456",   RGB(0x12, 0x34, 0x56)},      // the first "#" wherever it stands
        {"#12G456",   RGB(0x00, 0x00, 0x12)},      // reading stops at a non-digit: 0x12
        // clang-format on
    };
    for (const auto& r : kReads)
        EXPECT_EQ(ReadColor(r.text), r.color) << r.text;
}

// FormatRunOnce puts '*' after every entry and writes nothing for an empty list. ParseRunOnce
// keeps the first field even when it is 0, and an empty text still gives {0}. Later fields are cut
// to whole numbers and kept only above zero, so "1*0*5*x*" gives {1, 5} and "2.7*-4*4.9*" gives
// {2, 4}. A composed list therefore parses back unchanged when its later ids are positive.
TEST(IniTest, RunOnceListInTheFile) {
    EXPECT_EQ(FormatRunOnce({0}), "0*");
    EXPECT_EQ(FormatRunOnce({0, 4, 5}), "0*4*5*");
    EXPECT_EQ(FormatRunOnce({}), "");
    EXPECT_EQ(ParseRunOnce("1*0*5*x*"), (std::vector<std::int32_t>{1, 5}));
    EXPECT_EQ(ParseRunOnce("0*"), (std::vector<std::int32_t>{0}));
    EXPECT_EQ(ParseRunOnce(""), (std::vector<std::int32_t>{0}));
    EXPECT_EQ(ParseRunOnce("2.7*-4*4.9*"), (std::vector<std::int32_t>{2, 4}));
    EXPECT_EQ(ParseRunOnce(FormatRunOnce({0, 1, 5})), (std::vector<std::int32_t>{0, 1, 5}));
}

// With the switch at 0, an id is suppressed only when it appears after element 0, as 5 does in {0,
// 4, 5}; an empty list suppresses nothing.
TEST(IniTest, SuppressedMessages) {
    EXPECT_FALSE(IsSuppressed({0}, 5));
    EXPECT_TRUE(IsSuppressed({1}, 5));  // element 0 = 1: every message window off
    EXPECT_TRUE(IsSuppressed({0, 4, 5}, 5));
    EXPECT_FALSE(IsSuppressed({5}, 5));  // element 0 is the switch, not an id
    EXPECT_FALSE(IsSuppressed({}, 5));
}

// 960 × 700 on a 1920 × 1080 screen keeps Maximize at 0. lastCheck carries a time of day that the
// file drops, because only the date is written.
ConfigValues SampleValues() {
    ConfigValues v;
    v.window = {-12, 40, 960, 700, 1920, 1080, true, false, "1280", "800"};
    v.openDirectory = "/home/u/skins";
    v.saveDirectory = "/home/u/out";
    v.noFontChange = true;
    v.changeColor = RGB(255, 255, 255);
    v.runOnce = {0, 4, 5};
    v.borderColor = RGB(0, 0, 0);
    v.browserColor = RGB(0x12, 0xAB, 0x0F);
    v.browserPicture = "/p/back.png";
    v.oldRenderer = true;
    v.windowOpen = false;
    v.lang = "Français";
    v.latestVersion = true;
    v.autoUpdate = false;
    v.lastCheck = platform::DateTime{2026, 3, 7, 14, 5, 9};
    v.updateLater = false;
    v.softwareVersion = "VirtualDJ";
    return v;
}

// This pins the file's whole shape: the section order, the key order and spelling, 1/0 booleans,
// '#'-colours, the '*' list, and a date without its time. Adding, moving or renaming a key fails
// here first.
TEST(IniTest, ComposesTheTwentySevenLinesInOrder) {
    const auto text = ComposeConfig(SampleValues(), "\n");
    ASSERT_TRUE(text.has_value());
    const std::vector<std::string> expected = {"[Position]",
                                               "X=-12",
                                               "Y=40",
                                               "Maximize=0",
                                               "[Params]",
                                               "Open=/home/u/skins",
                                               "Save=/home/u/out",
                                               "ResizeXML=1",
                                               "Mac=0",
                                               "OutputW=1280",
                                               "OutputH=800",
                                               "FontSize=1",
                                               "Color=#FFFFFF",
                                               "RunOnce=0*4*5*",
                                               "[L_Params]",
                                               "Border_Color=#000000",
                                               "Browser_Color=#12AB0F",
                                               "Browser_Picture=/p/back.png",
                                               "Old_Renderer=1",
                                               "WindowOpen=0",
                                               "[Version]",
                                               "Lang=Français",
                                               "Latest_Version=1",
                                               "AutoUpdate=0",
                                               "LastUpdate=2026-03-07",
                                               "Later=0",
                                               "Software=VirtualDJ"};
    EXPECT_EQ(platform::Split(*text, "\n"), expected);
    EXPECT_NE(text->back(), '\n');  // no terminator after the last line
}

// Field 4 of the composed text is the Maximize line. It is 1 only when the width is above 0.9 ×
// 1920 = 1728 and the height is above 0.9 × 1080 = 972, both strictly.
TEST(IniTest, MaximizeNeedsBothSidesStrictlyAboveNinetyPercent) {
    struct {
        int w, h;
        const char* line;
    } const kSizes[] = {
        {1728, 973, "Maximize=0"},  // 0.9 * 1920 = 1728 exactly: not wider
        {1729, 973, "Maximize=1"},  // 0.9 * 1080 = 972
        {1729, 972, "Maximize=0"},
        {1920, 1080, "Maximize=1"},
    };
    for (const auto& s : kSizes) {
        ConfigValues v = SampleValues();
        v.window.width = s.w;
        v.window.height = s.h;
        EXPECT_EQ(platform::NthField(*ComposeConfig(v, "\n"), "\n", 4), s.line)
            << s.w << "x" << s.h;
    }
}

// Without a date of the last check there is no text at all, rather than a text missing its
// LastUpdate line.
TEST(IniTest, NothingComposedWithoutTheDateOfTheLastCheck) {
    ConfigValues v = SampleValues();
    v.lastCheck.reset();
    EXPECT_FALSE(ComposeConfig(v, "\n").has_value());
}

// Each value comes back through GetConfigEntry and the matching parser. With no default given, a
// key missing from the section reads as the empty text.
TEST(IniTest, RoundTripThroughTheKeyReader) {
    const ConfigValues v = SampleValues();
    const std::string text = *ComposeConfig(v, "\n");
    EXPECT_EQ(GetConfigEntry(text, "X", "Position"), "-12");
    EXPECT_EQ(GetConfigEntry(text, "Open", "Params"), v.openDirectory);
    EXPECT_EQ(ParseRunOnce(GetConfigEntry(text, "RunOnce", "Params")), v.runOnce);
    EXPECT_EQ(ReadColor(GetConfigEntry(text, "Browser_Color", "L_Params")), v.browserColor);
    EXPECT_EQ(ReadColor(GetConfigEntry(text, "Color", "Params")), v.changeColor);
    EXPECT_TRUE(Str2Bool(GetConfigEntry(text, "FontSize", "Params")));
    EXPECT_EQ(GetConfigEntry(text, "Lang", "Version"), "Français");
    EXPECT_EQ(GetConfigEntry(text, "Software", "Version"), "VirtualDJ");
    EXPECT_EQ(GetConfigEntry(text, "Software", "Params"), "");  // wrong section
}

// The writer in a fresh preferences folder, from the module's and the job's values.
class WriteConfigTest : public ::testing::Test {
protected:
    // RC sets the line terminator the writer uses, so the file splits on "\n". LastCheck is set
    // because without it nothing is composed. Resetting the failure report lets each test see its
    // own first notice.
    void SetUp() override {
        Variables::RC = "\n";
        ResetSettings();
        ResetWriteFailureReport();
        LastCheck = platform::DateTime{2026, 11, 30, 9, 0, 0};
    }
    void TearDown() override {
        ResetSettings();
        ResetWriteFailureReport();
    }
    // XDG_CONFIG_HOME points at prefs, so this is where every write in these tests is expected to
    // land.
    fs::path ConfigFile() const { return prefs / "Malvoren Tool" / "Config.ini"; }

    testsupport::JobState jobState;
    testsupport::TempFolder prefs;
    // Members are built in declaration order, so prefs already exists when its path is read here.
    // The variable is restored when the fixture is destroyed.
    ScopedEnv config{"XDG_CONFIG_HOME", prefs.Path().string()};
    platform::ScopedScriptedDialogs dialogs;
    // A window far below 90 % of its screen, so Maximize stays 0; its eighth field is what the Mac
    // key writes.
    MainWindowFields window{100, 80, 560, 376, 1920, 1080, false, true, "1280", "800"};
    jobrun::Request choices;
};

// The window comes from the argument, the colours and picture from the job request, and the rest
// from the module's variables. Old_Renderer is written as 1 although nothing sets it. The file
// ends in "Software=": with no software name set, the value is empty and no terminator follows the
// last line.
TEST_F(WriteConfigTest, CreatesTheFolderAndWritesEveryValue) {
    choices.borderColor = RGB(1, 2, 3);
    choices.browser.color = RGB(0xAA, 0xBB, 0xCC);
    choices.browser.backgroundPicture = "/p/b.png";
    Variables::Window_Open = false;
    RunOnce = {0, 4, 5};
    Lang = "Deutsch";
    WriteConfig(window, choices);
    EXPECT_EQ(ConfigPath(), ConfigFile().string());
    const std::string text = testsupport::ReadAll(ConfigFile());
    EXPECT_EQ(text, ConfigText());
    EXPECT_EQ(platform::Split(text, "\n").size(), 27u);
    EXPECT_EQ(GetConfigEntry(text, "X", "Position"), "100");
    EXPECT_EQ(GetConfigEntry(text, "Mac", "Params"), "1");
    EXPECT_EQ(GetConfigEntry(text, "OutputW", "Params"), "1280");
    EXPECT_EQ(GetConfigEntry(text, "RunOnce", "Params"), "0*4*5*");
    EXPECT_EQ(GetConfigEntry(text, "Border_Color", "L_Params"), "#010203");
    EXPECT_EQ(GetConfigEntry(text, "Browser_Color", "L_Params"), "#AABBCC");
    EXPECT_EQ(GetConfigEntry(text, "Browser_Picture", "L_Params"), "/p/b.png");
    EXPECT_EQ(GetConfigEntry(text, "Old_Renderer", "L_Params"), "1");
    EXPECT_EQ(GetConfigEntry(text, "WindowOpen", "L_Params"), "0");
    EXPECT_EQ(GetConfigEntry(text, "Lang", "Version"), "Deutsch");
    EXPECT_EQ(GetConfigEntry(text, "LastUpdate", "Version"), "2026-11-30");
    EXPECT_EQ(platform::Right(text, 9), "Software=");
    EXPECT_TRUE(dialogs->shown.empty());
}

// With No_Write_Config set, WriteConfig leaves the file byte for byte, even after the language and
// the window's place have changed.
TEST_F(WriteConfigTest, RestoreDefaultsLeavesTheFileAsItWas) {
    WriteConfig(window, choices);
    const std::string before = testsupport::ReadAll(ConfigFile());
    No_Write_Config = true;
    Lang = "Deutsch";
    window.left = 5;
    WriteConfig(window, choices);
    EXPECT_EQ(testsupport::ReadAll(ConfigFile()), before);
}

// Composing fails without LastCheck, so the earlier file stays whole and no notice is shown.
TEST_F(WriteConfigTest, NothingWrittenWhenTheTextCannotBeComposed) {
    WriteConfig(window, choices);
    const std::string before = testsupport::ReadAll(ConfigFile());
    LastCheck.reset();
    window.left = 5;
    WriteConfig(window, choices);
    EXPECT_EQ(testsupport::ReadAll(ConfigFile()), before);  // never half a file
    EXPECT_TRUE(dialogs->shown.empty());
}

// A folder at the file's name makes both writes fail, but only one notice is shown. It begins with
// the path and a full stop, and the reason follows. The folder is left in place, and ConfigText
// reads it as "".
TEST_F(WriteConfigTest, FailureToWriteIsReportedOnceAndKeepsTheOldFile) {
    fs::create_directories(ConfigFile());  // a folder where the file should be
    WriteConfig(window, choices);
    WriteConfig(window, choices);
    ASSERT_EQ(dialogs->shown.size(), 1u);
    EXPECT_EQ(dialogs->shown[0].rfind(
                  "The settings could not be saved in " + ConfigFile().string() + ".\n", 0),
              0u);
    EXPECT_TRUE(fs::is_directory(ConfigFile()));
    EXPECT_EQ(ConfigText(), "");
}

// A plain file stands where the "Malvoren Tool" folder should be. One notice is shown, and the
// file keeps its bytes.
TEST_F(WriteConfigTest, FolderThatCannotBeCreatedIsReported) {
    prefs.Write("Malvoren Tool", "a file in the way");
    WriteConfig(window, choices);
    EXPECT_EQ(dialogs->shown.size(), 1u);
    EXPECT_EQ(testsupport::ReadAll(prefs / "Malvoren Tool"), "a file in the way");
}

// The earlier file, with its CRLF line ends, is not merged: the composed text replaces it.
TEST_F(WriteConfigTest, ReadBackThroughTheKeyReaderAfterAnEarlierFile) {
    prefs.Write("Malvoren Tool/Config.ini", "[Params]\r\nOpen=/old\r\n");
    Open_directory = "/new";
    WriteConfig(window, choices);
    EXPECT_EQ(GetConfigEntry(ConfigText(), "Open", "Params"), "/new");  // replaced whole
}

// A press's write goes on beside its job: it is on disk, or reported once, when the job's end
// waits for it, and a write after it is the one that stays.
TEST_F(WriteConfigTest, AWriteAsideIsWaitedForByTheNextWriteAndReportsOnlyWhenFinished) {
    Open_directory = "/first";
    WriteConfigAside(window, choices);
    Open_directory = "/second";
    // The aside write for "/first" is waited for before this one, so "/second" is the text that
    // stays on disk.
    WriteConfig(window, choices);
    FinishConfigWrite();  // nothing under way any more: nothing to wait for
    EXPECT_EQ(GetConfigEntry(ConfigText(), "Open", "Params"), "/second");
    EXPECT_TRUE(dialogs->shown.empty());

    fs::remove(ConfigFile());
    // Turning the file's name into a folder makes the next aside write fail.
    fs::create_directories(ConfigFile());  // a folder where the file should be
    WriteConfigAside(window, choices);
    // The failure is the caller's to show, on its own thread, once it waits.
    EXPECT_TRUE(dialogs->shown.empty());
    FinishConfigWrite();
    ASSERT_EQ(dialogs->shown.size(), 1u);
    EXPECT_EQ(dialogs->shown[0].rfind(
                  "The settings could not be saved in " + ConfigFile().string() + ".\n", 0),
              0u);
    WriteConfigAside(window, choices);
    FinishConfigWrite();
    EXPECT_EQ(dialogs->shown.size(), 1u);  // once per run, as for WriteConfig
}

// The window closed during its job writes its settings while the job is still being stopped
// (the stop is asked, the job's span still open): that stop ends the job's writes, never the
// settings, whether written in place or aside.
TEST_F(WriteConfigTest, AJobBeingStoppedCostsNoSettings) {
    // The block holds both a job span and an asked stop. AskedStop clears the stop on leaving, so
    // no later test starts with a stop requested.
    std::string inPlace, aside;
    {
        const platform::StoppableSpan job;
        struct AskedStop {
            AskedStop() { platform::AskStop(); }
            ~AskedStop() { platform::ClearStopAsked(); }
        } const stop;
        ASSERT_TRUE(platform::StopRequested());
        Open_directory = "/in place";
        WriteConfig(window, choices);
        inPlace = testsupport::ReadAll(ConfigFile());
        Open_directory = "/aside";
        WriteConfigAside(window, choices);
        FinishConfigWrite();
        aside = testsupport::ReadAll(ConfigFile());
        // The job itself is still to stop.
        EXPECT_TRUE(platform::StopRequested());
    }
    EXPECT_EQ(GetConfigEntry(inPlace, "Open", "Params"), "/in place");
    EXPECT_EQ(GetConfigEntry(aside, "Open", "Params"), "/aside");
    EXPECT_TRUE(dialogs->shown.empty());
}

// What stands at the settings file's name, as far as the tests compare it: its kind (a link is
// not followed) and, for a plain file its bytes, for a link where it points.
struct Standing {
    fs::file_type type;
    std::string bytes;
    bool operator==(const Standing&) const = default;
};

// symlink_status describes a link itself rather than its target. Kinds other than a plain file or
// a link are compared by type alone.
Standing StandingAt(const fs::path& path) {
    const fs::file_type type = fs::symlink_status(path).type();
    if (type == fs::file_type::regular)
        return {type, testsupport::ReadAll(path)};
    if (type == fs::file_type::symlink)
        return {type, fs::read_symlink(path).string()};
    return {type, {}};
}

// create_symlink takes the target first; this helper takes the link first.
void Link(const fs::path& link, const fs::path& to) {
    fs::create_symlink(to, link);
}

// The temporary stream is closed at the end of its statement, so the bytes are on disk before the
// permissions change. Binary mode keeps '\0' and '\r' as given.
void WriteFile(const fs::path& path, const std::string& bytes, fs::perms perms) {
    std::ofstream(path, std::ios::binary) << bytes;
    fs::permissions(path, perms);
}

// Each row makes what stands at "Malvoren Tool/Config.ini"; the folder "dotfiles" beside
// "Malvoren Tool" is there for links to point into.
struct SettingsFileCase {
    const char* name;
    std::function<void(const fs::path& file, const fs::path& dotfiles)> make;
    // The text ConfigText must return before any write, and again after the first reading.
    std::string read;  // what ConfigText gives
    // Kept: the file is never written in the run, and one notice ends with this reason.
    const char* keptBecause;
    // Else where the write lands, from the settings folder, and the permissions it has then
    // (unknown: whatever the umask gives a new file).
    const char* writtenAt;
    fs::perms perms;
    // Set for rows whose read fails only through permissions, which root passes.
    bool needsNonRoot = false;  // the administrator reads any file
};

// 0600: read and write for the owner only.
const fs::perms kUserReadWrite = fs::perms::owner_read | fs::perms::owner_write;
const fs::perms kSharedRead = kUserReadWrite | fs::perms::group_read;  // 0640

const SettingsFileCase kSettingsFiles[] = {
    {"MissingIsCreated", [](const fs::path&, const fs::path&) {}, "", nullptr, "Config.ini",
     fs::perms::unknown},
    {"PlainFileIsReadAndReplacedKeepingItsPermissions",
     [](const fs::path& file, const fs::path&) {
         WriteFile(file, "[Params]\nOpen=/old\n", kSharedRead);
     },
     "[Params]\nOpen=/old\n", nullptr, "Config.ini", kSharedRead},
    {"BinaryBytesAreReadAsTheyAre",
     [](const fs::path& file, const fs::path&) {
         // The length-taking constructor keeps the leading '\0' that would otherwise end the
         // literal.
         WriteFile(file, std::string("\0\xFF=\n[", 5), kUserReadWrite);
     },
     std::string("\0\xFF=\n[", 5), nullptr, "Config.ini", kUserReadWrite},
    {"LinkIsWrittenThroughToItsTarget",
     [](const fs::path& file, const fs::path& dotfiles) {
         WriteFile(dotfiles / "Config.ini", "[Params]\nOpen=/linked\n", kSharedRead);
         // A relative link resolves from the link's own folder, "Malvoren Tool", so it reaches
         // prefs/dotfiles/Config.ini.
         Link(file, "../dotfiles/Config.ini");
     },
     "[Params]\nOpen=/linked\n", nullptr, "../dotfiles/Config.ini", kSharedRead},
    {"ChainOfLinksIsWrittenAtItsEnd",
     [](const fs::path& file, const fs::path& dotfiles) {
         WriteFile(dotfiles / "Config.ini", "[Params]\nOpen=/chained\n", kSharedRead);
         Link(dotfiles / "middle.ini", dotfiles / "Config.ini");  // absolute
         Link(file, "../dotfiles/middle.ini");
     },
     "[Params]\nOpen=/chained\n", nullptr, "../dotfiles/Config.ini", kSharedRead},
    {"DanglingLinkCreatesItsTarget",
     [](const fs::path& file, const fs::path&) { Link(file, "../dotfiles/Config.ini"); }, "",
     nullptr, "../dotfiles/Config.ini", fs::perms::unknown},
    {"OverOneMebibyteIsKept",
     [](const fs::path& file, const fs::path&) {
         WriteFile(file, "[Params]\nOpen=/a\n", kUserReadWrite);
         // 1024 × 1024 + 1 = 1048577 bytes, one byte over the limit; the added bytes are zeros.
         fs::resize_file(file, 1024 * 1024 + 1);
     },
     "", "It is larger than 1 MiB.", nullptr, fs::perms::unknown},
    {"FolderIsKept", [](const fs::path& file, const fs::path&) { fs::create_directory(file); }, "",
     "It is a folder.", nullptr, fs::perms::unknown},
    {"LinkToAFolderIsKept",
     [](const fs::path& file, const fs::path&) { Link(file, "../dotfiles"); }, "",
     "It is a folder.", nullptr, fs::perms::unknown},
    // Opened without waiting for a writer, which would hold the start for ever.
    {"NamedPipeIsKept",
     [](const fs::path& file, const fs::path&) { ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0); }, "",
     "It is a named pipe (FIFO), not a file.", nullptr, fs::perms::unknown},
    {"LoopOfLinksIsKept", [](const fs::path& file, const fs::path&) { Link(file, "Config.ini"); },
     "", "Too many levels of symbolic links.", nullptr, fs::perms::unknown},
    {"UnreadableIsKept",
     [](const fs::path& file, const fs::path&) {
         // Write permission alone, so opening the file for reading fails for a user who is not
         // root.
         WriteFile(file, "[Params]\nOpen=/a\n", fs::perms::owner_write);
     },
     "", "Permission denied.", nullptr, fs::perms::unknown, true},
};

class SettingsFileTest : public WriteConfigTest,
                         public ::testing::WithParamInterface<SettingsFileCase> {};

// Reads twice, then writes twice. When the file is kept, exactly one notice must result from all
// four calls; otherwise none.
TEST_P(SettingsFileTest, ReadWrittenThroughOrKeptUntouched) {
    const SettingsFileCase& c = GetParam();
    if (c.needsNonRoot && ::geteuid() == 0)
        GTEST_SKIP() << "the administrator reads any file";
    const fs::path file = ConfigFile();
    fs::create_directories(file.parent_path());
    fs::create_directories(prefs / "dotfiles");
    c.make(file, prefs / "dotfiles");
    // Taken before any call, so the comparison below shows that a kept file, link or folder was
    // not touched.
    const Standing before = StandingAt(file);

    EXPECT_EQ(ConfigText(), c.read);
    EXPECT_EQ(ConfigText(), c.read);  // a second reading says nothing more
    Open_directory = "/new";
    WriteConfig(window, choices);
    WriteConfig(window, choices);

    if (c.keptBecause) {
        ASSERT_EQ(dialogs->shown.size(), 1u);
        EXPECT_EQ(dialogs->shown[0], "The settings could not be read from " + file.string() +
                                         ", so this run leaves the file as it is.\n" +
                                         c.keptBecause);
        EXPECT_EQ(StandingAt(file), before);
        // The text read from a kept file has no Open key, so the old value does not reach the new
        // run.
        EXPECT_EQ(GetConfigEntry(c.read, "Open", "Params", "<default>"), "<default>");
        return;
    }
    EXPECT_TRUE(dialogs->shown.empty());
    // The write must land as a plain file at the row's path. When the name was a link, the link
    // itself must stay as it was, pointing where it did.
    const fs::path written = file.parent_path() / c.writtenAt;
    EXPECT_EQ(fs::symlink_status(written).type(), fs::file_type::regular);
    EXPECT_EQ(GetConfigEntry(testsupport::ReadAll(written), "Open", "Params"), "/new");
    if (before.type == fs::file_type::symlink) {
        EXPECT_EQ(StandingAt(file), before);  // the same link, pointing where it did
    }
    if (c.perms != fs::perms::unknown) {
        // Masked to the permission bits, so the comparison covers only the file's mode.
        EXPECT_EQ(fs::status(written).permissions() & fs::perms::mask, c.perms);
    }
}

INSTANTIATE_TEST_SUITE_P(Files, SettingsFileTest, ::testing::ValuesIn(kSettingsFiles),
                         [](const auto& info) { return std::string(info.param.name); });

// A file kept unread is written again once the run is over: the next run may read it.
TEST_F(WriteConfigTest, KeptFileIsWrittenInALaterRun) {
    prefs.Write("Malvoren Tool/Config.ini", "[Params]\nOpen=/a\n");
    fs::resize_file(ConfigFile(), 1024 * 1024 + 1);
    EXPECT_EQ(ConfigText(), "");
    ResetWriteFailureReport();  // as a new run starts
    // 17 is the length of "[Params]\nOpen=/a\n" (8 + 1 + 7 + 1), so the file is cut back to its
    // own text.
    fs::resize_file(ConfigFile(), 17);
    EXPECT_EQ(ConfigText(), "[Params]\nOpen=/a\n");
    Open_directory = "/b";
    WriteConfig(window, choices);
    EXPECT_EQ(GetConfigEntry(ConfigText(), "Open", "Params"), "/b");
}

// Where the desktop never tells a window its place (Wayland), the window reports one all the same
// (0, 19: the screen's corner, under the title bar Qt draws): the file keeps the place it holds,
// or the default of a file that holds none, for a later run on X to open at. Elsewhere the
// window's own place is written. The window stands at 0, 19 here.
struct PlaceCase {
    const char* name;
    const char* platform;                // Qt's name of the desktop's platform
    std::optional<const char*> earlier;  // the file before the write; nothing: none
    const char* x;
    const char* y;
};

const PlaceCase kPlaceCases[] = {
    // clang-format off
    {"WaylandKeepsThePlaceRead",       "wayland",   "[Position]\nX=312\nY=140\n", "312", "140"},
    {"WaylandWithoutAFileKeepsTheDefault", "wayland", std::nullopt,                  "0",   "0"},
    {"WaylandFileWithoutAPlace",       "wayland",   "[Params]\nOpen=/a\n",          "0",   "0"},
    {"XWritesTheWindowsPlace",         "xcb",       "[Position]\nX=312\nY=140\n", "0",   "19"},
    {"NoDisplayWritesTheWindowsPlace", "offscreen", "[Position]\nX=312\nY=140\n", "0",   "19"},
    // clang-format on
};

class WindowPlaceTest : public WriteConfigTest, public ::testing::WithParamInterface<PlaceCase> {};

TEST_P(WindowPlaceTest, WrittenOnlyWhereTheDesktopTellsIt) {
    const PlaceCase& c = GetParam();
    // The desktop is chosen by its platform name for this test's scope only.
    const platform::ScopedDesktop desktop(platform::DesktopOf(c.platform, false));
    // When no earlier text is given, no file exists before the first write.
    if (c.earlier)
        prefs.Write("Malvoren Tool/Config.ini", *c.earlier);
    window.left = 0;
    window.top = 19;
    Open_directory = "/b";
    // The second write reads the file the first one made, so a place kept on Wayland must survive
    // both writes.
    for (int write = 1; write <= 2; ++write) {  // a job's press, then the window's close
        WriteConfig(window, choices);
        const std::string text = testsupport::ReadAll(ConfigFile());
        EXPECT_EQ(GetConfigEntry(text, "X", "Position"), c.x) << write;
        EXPECT_EQ(GetConfigEntry(text, "Y", "Position"), c.y) << write;
        EXPECT_EQ(GetConfigEntry(text, "Open", "Params"), "/b") << write;  // the rest as ever
    }
    EXPECT_TRUE(dialogs->shown.empty());
}

INSTANTIATE_TEST_SUITE_P(Desktops, WindowPlaceTest, ::testing::ValuesIn(kPlaceCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
