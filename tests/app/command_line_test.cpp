#include "app/command_line.h"

#include "messages/line_terminator.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace fs = std::filesystem;

using App::CommandSettings;
using Tokens = std::vector<std::string>;

namespace {

struct ArgsCase {
    const char* name;
    Tokens args;  // argv: the program's path, then the arguments
    Tokens tokens;
};

// Each argument is one token exactly as the system passed it: nothing is split, joined,
// trimmed or unquoted.
const ArgsCase kArgsCases[] = {
    // clang-format off
    {"ProgramPathOnly",          {"/opt/m/malvoren"},                          {}},
    {"NoProgramPath",            {},                                           {}},
    {"PlainArguments",           {"/m", "-w", "1024", "in.xml"},               {"-w", "1024", "in.xml"}},
    {"BlankInsideKept",          {"/m", "my skin.xml"},                        {"my skin.xml"}},
    {"QuoteInsideKept",          {"/m", "/x/sk\"in.xml"},                      {"/x/sk\"in.xml"}},
    {"QuotesAroundKept",         {"/m", "\"in.xml\""},                         {"\"in.xml\""}},
    {"BlanksAtTheEndsKept",      {"/m", " in.xml "},                           {" in.xml "}},
    {"EmptyArgumentKept",        {"/m", "", "x.xml"},                          {"", "x.xml"}},
    {"ProgramPathWithBlank",     {"/my apps/malvoren", "-r", "smart"},         {"-r", "smart"}},
    // clang-format on
};

class ArgsTest : public ::testing::TestWithParam<ArgsCase> {};

TEST_P(ArgsTest, EachArgumentIsOneTokenAsGiven) {
    EXPECT_EQ(App::Tokens(GetParam().args), GetParam().tokens);
}

INSTANTIATE_TEST_SUITE_P(Args, ArgsTest, ::testing::ValuesIn(kArgsCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CommandLineTest, DesktopMarkerAndStopMode) {
    EXPECT_TRUE(App::IsDesktopLaunch({"/m", "-psn_0_1234"}));
    EXPECT_TRUE(App::IsDesktopLaunch({"/m", "-w", "1024", "-PSN_0_1"}));
    EXPECT_TRUE(App::IsDesktopLaunch({"/m", "a -psn_1"}));  // after a blank inside an argument
    EXPECT_FALSE(App::IsDesktopLaunch({"/m", "-psn0"}));
    EXPECT_FALSE(App::IsDesktopLaunch({"/m", "x-psn_1"}));  // neither first nor after a blank
    EXPECT_FALSE(
        App::IsDesktopLaunch({"/apps -psn_/m", "-w"}));  // the program's path is no argument
    EXPECT_FALSE(App::IsDesktopLaunch({}));
    EXPECT_TRUE(App::StopMode({"/m", "-w", "1024"}));
    EXPECT_FALSE(App::StopMode({"/m", "-NoStop"}));
    EXPECT_FALSE(App::StopMode({"/m", "x-nostopy.xml"}));  // a substring test, as on the whole line
    EXPECT_TRUE(App::StopMode({"/opt/app-nostop/m", "-w"}));  // the program's path is no argument
    EXPECT_TRUE(App::StopMode({}));
}

TEST(CommandLineTest, OptionNumbersDropTheFraction) {
    EXPECT_EQ(App::OptionNumber("1024"), 1024);
    EXPECT_EQ(App::OptionNumber("1024.9"), 1024);
    EXPECT_EQ(App::OptionNumber("800px"), 800);
    EXPECT_EQ(App::OptionNumber("abc"), 0);
    EXPECT_EQ(App::OptionNumber("&h400"), 1024);     // the framework's Val reads "&h" numbers
    EXPECT_EQ(App::OptionNumber("99999999999"), 0);  // outside 32 bits: no size at all
}

TEST(CommandLineTest, DerivedHeightKeepsProportionsAndNeverOverflows) {
    EXPECT_EQ(App::DerivedHeight(1024, 800, 600), 768);  // 1024 * 600 / 800
    EXPECT_EQ(App::DerivedHeight(1000, 800, 600), 750);  // 1000 * 600 / 800
    EXPECT_EQ(App::DerivedHeight(1001, 800, 600), 750);  // 750.75, fraction dropped
    EXPECT_EQ(App::DerivedHeight(1024, 0, 600), 0);      // no width to divide by
    // 100000 * 100000 leaves 32 bits; formed in 64 bits it gives 100000 * 100000 / 1000.
    EXPECT_EQ(App::DerivedHeight(100000, 1000, 100000), 10000000);
    EXPECT_EQ(App::DerivedHeight(2000000000, 1, 2), 0);  // 4e9 does not fit: no height
}

TEST(CommandLineTest, SamePathIgnoresCaseAndResolvesTheFolder) {
    testsupport::TempFolder dir;
    dir.Write("in.xml", "x");
    const std::string in = (dir / "in.xml").string();
    EXPECT_TRUE(App::SamePath(in, in));
    EXPECT_TRUE(App::SamePath("/a/In.XML", "/a/in.xml"));
    EXPECT_TRUE(App::SamePath(in, (dir / "sub" / ".." / "in.xml").string()));
    EXPECT_FALSE(App::SamePath(in, (dir / "out.xml").string()));
    EXPECT_FALSE(App::SamePath("", in));
}

// One row per rule of the grammar: the arguments after the program's path, the stop mode,
// and what reading them leaves. Skins named "in.xml", "my skin.xml" and "sk"in.xml" exist in
// the folder.
struct ParseCase {
    const char* name;
    Tokens args;
    bool stopMode;
    bool goOn;
    const char* message;
    CommandSettings expected;  // paths relative to the folder; "/abs..." kept as given
};

const ParseCase kParseCases[] = {
    // clang-format off
    {"AllOptions",               {"-w", "1024", "-h", "700", "-r", "simple", "-bfontsize", "14", "in.xml", "out.xml"}, true, true, "",
                                 {1024, 700, "simple", "in.xml", "out.xml", true, 14}},
    {"AnyCase",                  {"-W", "1024", "-R", "SIMPLE", "-H", "600", "in.xml", "out.XML"}, true, true, "",
                                 {1024, 600, "simple", "in.xml", "out.XML", false, 0}},
    {"PendingReplaced",          {"-w", "-h", "700", "in.xml", "out.xml"}, true, true, "",
                                 {0, 700, "", "in.xml", "out.xml", false, 0}},
    {"TrailingOptionDropped",    {"in.xml", "out.xml", "-w"}, true, true, "",
                                 {0, 0, "", "in.xml", "out.xml", false, 0}},
    {"EmptyArgumentSkipped",     {"-w", "", "1024", "in.xml"}, true, true, "",
                                 {1024, 0, "", "in.xml", "", false, 0}},
    {"ThirdPathReplacesOutput",  {"in.xml", "a.xml", "b.xml"}, true, true, "",
                                 {0, 0, "", "in.xml", "b.xml", false, 0}},
    {"PathWithBlank",            {"my skin.xml", "out.xml"}, true, true, "",
                                 {0, 0, "", "my skin.xml", "out.xml", false, 0}},
    {"PathWithQuote",            {"sk\"in.xml", "o\"ut.xml"}, true, true, "",
                                 {0, 0, "", "sk\"in.xml", "o\"ut.xml", false, 0}},
    {"AbsolutePathWithQuote",    {"in.xml", "/x/sk\"in.xml"}, true, true, "",
                                 {0, 0, "", "in.xml", "/x/sk\"in.xml", false, 0}},
    // Named in full, not cut at the quote: the file is missing, not the command unknown.
    {"MissingInputWithQuote",    {"/x/sk\"in.xml", "out.xml"}, true, false, "Failed opening /x/sk\"in.xml",
                                 {0, 0, "", "", "", false, 0}},
    // Blanks around a name are part of it: " in.xml" is another file than "in.xml".
    {"BlanksAroundAreTheName",   {" in.xml", "out.xml"}, true, false, "Failed opening  in.xml",
                                 {0, 0, "", "", "", false, 0}},
    {"DashInsideANameIsAPath",   {"in.xml", "my-out.xml"}, true, true, "",
                                 {0, 0, "", "in.xml", "my-out.xml", false, 0}},
    // A name that begins with "-" is an option; "./" in front makes it a path.
    {"LeadingDashIsAnOption",    {"in.xml", "-out.xml", "5"}, true, false, "Unknown command \"-out.xml 5\"",
                                 {0, 0, "", "in.xml", "", false, 0}},
    {"DotSlashBeforeADash",      {"in.xml", "./-out.xml"}, true, true, "",
                                 {0, 0, "", "in.xml", "-out.xml", false, 0}},
    {"ValueWithQuotes",          {"-r", "\"simple\""}, true, false,
                                 "Unknown command \"-r \"simple\"\"\nAvailable resize parameters are:\nsimple / border / browser",
                                 {0, 0, "", "", "", false, 0}},
    {"ValueWithTrailingBlank",   {"-w", "1024 ", "in.xml"}, true, true, "",
                                 {1024, 0, "", "in.xml", "", false, 0}},
    {"FontSizeNotANumber",       {"-bfontsize", "abc"}, true, true, "",
                                 {0, 0, "", "", "", true, 0}},
    {"NegativeValueIsAnOption",  {"-h", "-5", "in.xml"}, true, false, "Unknown command \"-5 in.xml\"",
                                 {0, 0, "", "", "", false, 0}},
    {"BadMethod",                {"-w", "1024", "-r", "zoom", "in.xml"}, true, false,
                                 "Unknown command \"-r zoom\"\nAvailable resize parameters are:\nsimple / border / browser",
                                 {1024, 0, "", "", "", false, 0}},
    {"BadMethodIgnoredNoStop",   {"-r", "zoom", "-w", "900"}, false, true, "",
                                 {900, 0, "", "", "", false, 0}},
    {"BadOption",                {"-Q", "5", "in.xml"}, true, false, "Unknown command \"-Q 5\"",
                                 {0, 0, "", "", "", false, 0}},
    {"BadOptionIgnoredNoStop",   {"-q", "5", "-w", "1024", "in.xml"}, false, true, "",
                                 {1024, 0, "", "in.xml", "", false, 0}},
    {"NoStopSwallowsNextToken",  {"-nostop", "gone.xml", "in.xml", "-w", "1024", "-r", "simple"}, false, true, "",
                                 {1024, 0, "simple", "in.xml", "", false, 0}},
    {"SwallowedInputLeavesNext", {"-nostop", "in.xml", "out.xml", "-w", "1024"}, false, false,
                                 "Failed opening out.xml", {0, 0, "", "", "", false, 0}},
    {"BadToken",                 {"in.xml", "notes.txt"}, true, false, "Unknown command \"notes.txt\"",
                                 {0, 0, "", "in.xml", "", false, 0}},
    {"BadTokenWithBlank",        {"in.xml", "my notes.txt"}, true, false, "Unknown command \"my notes.txt\"",
                                 {0, 0, "", "in.xml", "", false, 0}},
    {"BadTokenSkippedNoStop",    {"notes.txt", "in.xml"}, false, true, "",
                                 {0, 0, "", "in.xml", "", false, 0}},
    {"MissingInputStopMode",     {"gone.xml", "out.xml"}, true, false, "Failed opening gone.xml",
                                 {0, 0, "", "", "", false, 0}},
    {"MissingInputNoStop",       {"gone.xml", "out.xml"}, false, false, "Failed opening gone.xml",
                                 {0, 0, "", "", "", false, 0}},
    {"OutputNeedNotExist",       {"in.xml", "nowhere/out.xml"}, true, true, "",
                                 {0, 0, "", "in.xml", "nowhere/out.xml", false, 0}},
    {"UpperCaseXmlIsAPath",      {"in.xml", "OUT.XML"}, true, true, "",
                                 {0, 0, "", "in.xml", "OUT.XML", false, 0}},
    // clang-format on
};

class ParseTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseTest, ReadsTheGrammar) {
    const ParseCase& c = GetParam();
    Variables::RC = "\n";
    testsupport::TempFolder dir;
    dir.Write("in.xml", "<skin/>");
    dir.Write("my skin.xml", "<skin/>");
    dir.Write("sk\"in.xml", "<skin/>");
    const platform::FolderItem folder(dir.Path());

    CommandSettings settings;
    const auto result = App::ParseTokens(c.args, c.stopMode, folder, settings);

    EXPECT_EQ(result.goOn, c.goOn);
    EXPECT_EQ(result.message, c.message);
    EXPECT_EQ(settings.outWidth, c.expected.outWidth);
    EXPECT_EQ(settings.outHeight, c.expected.outHeight);
    EXPECT_EQ(settings.resizeMethod, c.expected.resizeMethod);
    auto inFolder = [&](const std::string& name) {
        if (name.empty() || name[0] == '/')
            return name;
        return (dir / name).lexically_normal().string();
    };
    EXPECT_EQ(settings.inputXMLPath, inFolder(c.expected.inputXMLPath));
    EXPECT_EQ(settings.outputXMLPath, inFolder(c.expected.outputXMLPath));
    EXPECT_EQ(settings.browserXMLChange, c.expected.browserXMLChange);
    EXPECT_EQ(settings.fontSize, c.expected.fontSize);
}

INSTANTIATE_TEST_SUITE_P(Grammar, ParseTest, ::testing::ValuesIn(kParseCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Where the reading of a command goes to its end and finds an output, the names taken before
// it are its own: every such row of the grammar's table.
TEST(SkinsNamedTest, AreTheReadingsOwnWhereItGoesToTheEnd) {
    Variables::RC = "\n";
    testsupport::TempFolder dir;
    dir.Write("in.xml", "<skin/>");
    dir.Write("my skin.xml", "<skin/>");
    dir.Write("sk\"in.xml", "<skin/>");
    for (const ParseCase& c : kParseCases) {
        CommandSettings settings;
        const auto result =
            App::ParseTokens(c.args, c.stopMode, platform::FolderItem(dir.Path()), settings);
        if (!result.goOn || settings.outputXMLPath.empty())
            continue;
        const App::NamedSkins named = App::SkinsNamed(c.args, [&dir] {
            return App::BaseFolder{platform::FolderItem(dir.Path()), {}};
        });
        EXPECT_EQ(named.inputXml, settings.inputXMLPath) << c.name;
        EXPECT_EQ(named.outputXml, settings.outputXMLPath) << c.name;
    }
}

// The skins a command names, whatever fault would end its reading and wherever it stands: the
// names are taken from the whole command before that reading. Paths are relative to the
// working folder, "" for none.
struct NamedCase {
    const char* name;
    Tokens args;
    const char* input;
    const char* output;
};

const NamedCase kNamedCases[] = {
    // clang-format off
    {"AJob",                         {"-w", "1024", "-r", "simple", "in.xml", "out.xml"}, "in.xml", "out.xml"},
    // Faults that end the reading before the output's name.
    {"UnknownOptionBeforeTheNames",  {"-zz", "1", "in.xml", "out.xml"},                   "in.xml", "out.xml"},
    {"UnknownMethodBeforeTheNames",  {"-r", "bogus", "in.xml", "out.xml"},                "in.xml", "out.xml"},
    {"UnknownTokenBetweenTheNames",  {"in.xml", "notes.txt", "out.xml"},                  "in.xml", "out.xml"},
    {"MissingInput",                 {"gone.xml", "out.xml"},                             "gone.xml", "out.xml"},
    // "-5" is an option, and "x" its value.
    {"NegativeSizeWithAValue",       {"-h", "-5", "x", "in.xml", "out.xml"},              "in.xml", "out.xml"},
    // Faults that leave the reading going on.
    {"ValueMissingBeforeAnOption",   {"-w", "-r", "simple", "in.xml", "out.xml"},         "in.xml", "out.xml"},
    {"ValueMissingAtTheEnd",         {"in.xml", "out.xml", "-w"},                         "in.xml", "out.xml"},
    {"LaterNameIsTheOutput",         {"in.xml", "a.xml", "-q", "1", "b.xml"},             "in.xml", "b.xml"},
    {"ValueAfterTheNamesIsNoName",   {"in.xml", "out.xml", "-bfontsize", "12.xml"},       "in.xml", "out.xml"},
    // An option took a name as its value: the names are the ones typed.
    {"MethodLeftOut",                {"-w", "1024", "-r", "in.xml", "out.xml"},           "in.xml", "out.xml"},
    {"NegativeSizeTakesTheInput",    {"-w", "1024", "-h", "-1", "in.xml", "out.xml"},     "in.xml", "out.xml"},
    {"NoStopWithoutItsValue",        {"-nostop", "in.xml", "out.xml"},                    "in.xml", "out.xml"},
    // Fewer than two names: no output.
    {"OneName",                      {"-w", "1024", "-r", "simple", "in.xml"},            "in.xml", ""},
    {"OneNameTakenAsAValue",         {"-w", "in.xml"},                                    "", ""},
    {"NoName",                       {"-w", "1024", "notes.txt"},                         "", ""},
    // clang-format on
};

class SkinsNamedTest : public ::testing::TestWithParam<NamedCase> {};

TEST_P(SkinsNamedTest, TakesTheNamesFromTheWholeCommand) {
    const NamedCase& c = GetParam();
    testsupport::TempFolder dir;
    dir.Write("in.xml", "<skin/>");
    const App::NamedSkins named = App::SkinsNamed(c.args, [&dir] {
        return App::BaseFolder{platform::FolderItem(dir.Path()), {}};
    });
    const auto inFolder = [&dir](const std::string& name) {
        return name.empty() ? name : (dir / name).string();
    };
    EXPECT_EQ(named.inputXml, inFolder(c.input));
    EXPECT_EQ(named.outputXml, inFolder(c.output));
}

INSTANTIATE_TEST_SUITE_P(Commands, SkinsNamedTest, ::testing::ValuesIn(kNamedCases),
                         [](const auto& info) { return std::string(info.param.name); });

// With no working directory, a relative name names no file: an absolute output is still
// known, a relative one is not, and the directory is asked for only by a relative name.
TEST(SkinsNamedTest, ARelativeNameWithoutAWorkingDirectoryNamesNothing) {
    int asked = 0;
    const App::BaseFolderSource gone = [&asked] {
        ++asked;
        return App::BaseFolder{std::nullopt, "No such file or directory"};
    };
    const struct {
        Tokens args;
        const char* input;
        const char* output;
        int asked;
    } cases[] = {
        // clang-format off
        {{"/s/in.xml", "/s/out.xml"}, "/s/in.xml", "/s/out.xml", 0},
        {{"in.xml", "/s/out.xml"},    "",          "/s/out.xml", 1},
        {{"/s/in.xml", "out.xml"},    "/s/in.xml", "",           1},
        // clang-format on
    };
    for (const auto& c : cases) {
        asked = 0;
        const App::NamedSkins named = App::SkinsNamed(c.args, gone);
        EXPECT_EQ(named.inputXml, c.input) << ::testing::PrintToString(c.args);
        EXPECT_EQ(named.outputXml, c.output) << ::testing::PrintToString(c.args);
        EXPECT_EQ(asked, c.asked) << ::testing::PrintToString(c.args);
    }
}

TEST(ParseTest, AbsolutePathsAreTakenAsGiven) {
    testsupport::TempFolder app;
    testsupport::TempFolder elsewhere;
    elsewhere.Write("in.xml", "<skin/>");
    const std::string in = (elsewhere / "in.xml").string();
    CommandSettings settings;
    const auto result = App::ParseTokens({in, "/tmp/x/../out.xml"}, true,
                                         platform::FolderItem(app.Path()), settings);
    EXPECT_TRUE(result.goOn);
    EXPECT_EQ(settings.inputXMLPath, in);
    EXPECT_EQ(settings.outputXMLPath, "/tmp/out.xml");
}

// A removed working directory: a command of absolute names never asks for it; the first relative
// name ends the run with a message naming it and the reason.
TEST(ParseTest, TheWorkingDirectoryIsAskedOnlyForARelativeName) {
    Variables::RC = "\n";
    testsupport::TempFolder elsewhere;
    elsewhere.Write("in.xml", "<skin/>");
    const std::string in = (elsewhere / "in.xml").string();
    int asked = 0;
    const App::BaseFolderSource gone = [&asked] {
        ++asked;
        return App::BaseFolder{std::nullopt, "No such file or directory"};
    };
    {
        CommandSettings settings;
        const auto result =
            App::ParseTokens({"-w", "1280", in, "/tmp/out.xml"}, true, gone, settings);
        EXPECT_TRUE(result.goOn);
        EXPECT_EQ(asked, 0);
        EXPECT_EQ(settings.inputXMLPath, in);
        EXPECT_EQ(settings.outputXMLPath, "/tmp/out.xml");
    }
    const char* const relativeOutput =
        "The working directory cannot be found (No such file or directory), so the relative name "
        "\"out.xml\" names no file.\nGive the name from \"/\", or run the command from an "
        "existing folder.";
    // clang-format off
    const struct {
        std::vector<std::string> args;
        bool stopMode;
        std::string message;
    } cases[] = {
        {{in, "out.xml"},                true,  relativeOutput},
        {{in, "out.xml"},                false, relativeOutput},
        {{"skins/in.xml", "/tmp/o.xml"}, true,
         "The working directory cannot be found (No such file or directory), so the relative "
         "name \"skins/in.xml\" names no file.\nGive the name from \"/\", or run the command "
         "from an existing folder."},
    };
    // clang-format on
    for (const auto& c : cases) {
        asked = 0;
        CommandSettings settings;
        const auto result = App::ParseTokens(c.args, c.stopMode, gone, settings);
        EXPECT_FALSE(result.goOn);
        EXPECT_EQ(result.message, c.message);
        EXPECT_EQ(asked, 1);
    }
}

// The working directory as the system gives it, and its absence as the system says it.
TEST(ParseTest, WorkingFolderSaysWhyThereIsNone) {
    testsupport::TempFolder dir;
    const fs::path gone = dir / "gone";
    fs::create_directory(gone);
    const fs::path before = fs::current_path();
    fs::current_path(gone);
    fs::remove(gone);
    const App::BaseFolder base = App::WorkingFolder();
    fs::current_path(before);
    EXPECT_FALSE(base.folder.has_value());
    EXPECT_EQ(base.why, "No such file or directory");
    const App::BaseFolder here = App::WorkingFolder();
    ASSERT_TRUE(here.folder.has_value());
    EXPECT_EQ(here.folder->Path(), before);
}

TEST(ParseTest, SecondCharacterColonIsAnAbsolutePath) {
    testsupport::TempFolder app;
    CommandSettings settings;
    // Not a file here, so the first path is reported missing under its own name, not looked
    // up in the application's folder.
    const auto result =
        App::ParseTokens({"D:\\skins\\in.xml"}, true, platform::FolderItem(app.Path()), settings);
    EXPECT_FALSE(result.goOn);
    EXPECT_EQ(result.message, "Failed opening D:\\skins\\in.xml");
}

TEST(ParseTest, SettingsNotGivenKeepTheirValues) {
    testsupport::TempFolder app;
    CommandSettings settings;
    settings.outWidth = 1280;
    settings.resizeMethod = "smart";
    App::ParseTokens({"-h", "800"}, true, platform::FolderItem(app.Path()), settings);
    EXPECT_EQ(settings.outWidth, 1280);
    EXPECT_EQ(settings.outHeight, 800);
    EXPECT_EQ(settings.resizeMethod, "smart");
}

// "--help" and "--version" anywhere among the arguments, the first of them deciding; never
// the program's path, and never an option's look-alike.
TEST(InfoRequestTest, HelpOrVersionAsked) {
    using App::InfoRequest;
    struct Case {
        const char* name;
        std::vector<std::string> args;
        InfoRequest asked;
    };
    const Case cases[] = {
        // clang-format off
        {"Help",              {"malvoren", "--help"},                          InfoRequest::Help},
        {"Version",           {"malvoren", "--version"},                       InfoRequest::Version},
        {"AmongJobOptions",   {"malvoren", "-w", "1024", "--help", "in.xml"},  InfoRequest::Help},
        {"FirstDecides",      {"malvoren", "--version", "--help"},             InfoRequest::Version},
        {"NoArgument",        {"malvoren"},                                    InfoRequest::None},
        {"ProgramPathIsNone", {"--help"},                                      InfoRequest::None},
        {"SingleDash",        {"malvoren", "-help", "-version"},               InfoRequest::None},
        {"OtherCase",         {"malvoren", "--HELP"},                          InfoRequest::None},
        {"AJob",              {"malvoren", "-w", "1024", "-r", "simple", "a.xml", "b.xml"}, InfoRequest::None},
        // clang-format on
    };
    for (const Case& c : cases)
        EXPECT_EQ(App::AskedForInfo(c.args), c.asked) << c.name;
}

TEST(InfoRequestTest, VersionTextNamesTheTool) {
    const std::string text = App::VersionText();
    EXPECT_EQ(text.rfind("malvoren ", 0), 0u) << text;
    EXPECT_EQ(text.back(), '\n');
    // Three numbers with two dots between them.
    const std::string version = text.substr(9, text.size() - 10);
    EXPECT_EQ(version.find_first_not_of("0123456789."), std::string::npos) << version;
    EXPECT_EQ(std::count(version.begin(), version.end(), '.'), 2) << version;
}

}  // namespace
