#include "support/temp_folder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QImageReader>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSize>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct RunResult {
    int exitStatus = -1;
    std::string out;
    std::string err;
};

// Runs the tool headless in the working folder `work` (relative skin names are taken from
// there), the program's folder being `programFolder`, which relative names never reach; settings
// and data go to folders of their own in it. Without `runtimeDir` the run has no
// XDG_RUNTIME_DIR, as under sudo or cron.
// `extraEnv` sets (or, without a value, removes) further variables last.
using EnvSetting = std::pair<std::string, std::optional<std::string>>;
RunResult RunTool(const std::vector<std::string>& args, const fs::path& work,
                  const fs::path& programFolder, bool runtimeDir = true,
                  const std::vector<EnvSetting>& extraEnv = {}) {
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("DISPLAY");
    env.remove("WAYLAND_DISPLAY");
    env.remove("QT_QPA_PLATFORM");  // the tool chooses offscreen by itself without a display
    env.insert("MALVOREN_APP_DIR", QString::fromStdString(programFolder.string()));
    env.insert("XDG_CONFIG_HOME", QString::fromStdString((programFolder / "config").string()));
    env.insert("XDG_DATA_HOME", QString::fromStdString((programFolder / "data").string()));
    if (runtimeDir)
        env.insert("XDG_RUNTIME_DIR", QString::fromStdString(programFolder.string()));
    else
        env.remove("XDG_RUNTIME_DIR");
    env.remove("MALVOREN_QT_MESSAGES");
    for (const auto& [name, value] : extraEnv) {
        if (value)
            env.insert(QString::fromStdString(name), QString::fromStdString(*value));
        else
            env.remove(QString::fromStdString(name));
    }
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(QString::fromStdString(work.string()));
    QStringList list;
    for (const std::string& a : args)
        list << QString::fromStdString(a);
    process.start(QStringLiteral(MALVOREN_EXE), list);
    RunResult r;
    if (!process.waitForFinished(120000))
        return r;
    r.exitStatus = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    r.out = process.readAllStandardOutput().toStdString();
    r.err = process.readAllStandardError().toStdString();
    return r;
}

constexpr const char* kUsage = "Usage: malvoren -w WIDTH";
constexpr const char* kSameFile =
    "Input and Output files are identical.\nPlease change Output filename.\n";

struct CliCase {
    const char* name;
    std::vector<std::string> args;
    int exitStatus;
    std::vector<std::string> errHas;     // texts standard error must hold
    std::vector<std::string> errHasNot;  // texts it must not hold
};

// The working folder holds "in.xml" and "my skin.xml" (800 x 600) and "wide.xml"
// (1000 x 600); the program's folder holds "program.xml", which relative names never reach.
const CliCase kCliCases[] = {
    // clang-format off
    {"NoArgumentWouldOpenTheWindow", {}, 1, {kUsage, "no display"}, {}},
    {"DesktopMarkerSkipsBatchMode",  {"-psn_0_42", "-q", "5"}, 1, {kUsage}, {"Unknown command"}},
    {"BadMethod",                    {"-w", "1024", "-r", "zoom", "in.xml", "out.xml"}, 1,
        {"Unknown command \"-r zoom\"\nAvailable resize parameters are:\nsimple / border / browser\n", kUsage}, {}},
    {"BadOptionAnyCase",             {"-Q", "5", "in.xml"}, 1, {"Unknown command \"-Q 5\"\n"}, {}},
    {"BadToken",                     {"in.xml", "notes.txt"}, 1, {"Unknown command \"notes.txt\"\n"}, {}},
    {"NegativeNumberIsAnOption",     {"-h", "-5", "in.xml"}, 1, {"Unknown command \"-5 in.xml\"\n"}, {}},
    {"MissingInput",                 {"gone.xml", "out.xml"}, 1, {"Failed opening gone.xml\n", kUsage}, {}},
    {"MissingInputAlsoWithNoStop",   {"-nostop", "x", "gone.xml"}, 1, {"Failed opening gone.xml\n"}, {}},
    {"NoStopSwallowsNextToken",      {"-nostop", "in.xml", "gone.xml"}, 1, {"Failed opening gone.xml\n"}, {}},
    {"BadOptionIgnoredWithNoStop",   {"-nostop", "x", "-q", "5", "notes.txt"}, 0, {}, {"Unknown command", kUsage}},
    {"QuotedPathWithBlanks",         {"-q", "5", "my skin.xml"}, 1, {"Unknown command \"-q 5\""}, {"Failed opening"}},
    {"PathWithBlanksMissing",        {"my other skin.xml"}, 1, {"Failed opening my other skin.xml\n"}, {}},
    {"RelativeNamesNotFromProgram",  {"program.xml", "out.xml"}, 1, {"Failed opening program.xml\n"}, {}},
    {"AbsolutePathTakenAsGiven",     {"/nowhere/in.xml", "out.xml"}, 1, {"Failed opening /nowhere/in.xml\n"}, {}},
    {"WidthUnderMinimumNoJob",       {"-w", "639", "-r", "smart", "in.xml", "out.xml"}, 1, {kUsage}, {"Failed"}},
    {"WidthUnderMinimumNoStopQuits", {"-nostop", "x", "-w", "639", "-r", "smart", "in.xml", "out.xml"}, 0, {}, {kUsage}},
    {"DerivedHeightUnderMinimum",    {"-w", "640", "-r", "smart", "wide.xml", "out.xml"}, 1, {kUsage}, {"Failed"}},
    {"SamePathNoJob",                {"-w", "1024", "-r", "smart", "in.xml", "IN.XML"}, 1, {kSameFile, kUsage}, {"Failed"}},
    {"SamePathByDotSlash",           {"-w", "1024", "-r", "smart", "in.xml", "./in.xml"}, 1, {kSameFile, kUsage}, {"Failed"}},
    // The whole name, quote and all, not "Unknown command" on a name cut at its quote.
    {"QuoteInAMissingName",          {"-w", "1024", "-r", "simple", "/x/sk\"in.xml", "out.xml"}, 1,
        {"Failed opening /x/sk\"in.xml\n", kUsage}, {"Unknown command"}},
    {"NoMethodNoJob",                {"-w", "1024", "in.xml", "out.xml"}, 1, {kUsage}, {"Failed"}},
    {"NoInputAnalysisFails",         {"-w", "1024", "-r", "smart"}, 1, {"An error occured.\n", kUsage}, {}},
    // clang-format on
};

class CliTest : public ::testing::TestWithParam<CliCase> {};

TEST_P(CliTest, RunsHeadless) {
    const CliCase& c = GetParam();
    testsupport::TempFolder work;
    testsupport::TempFolder program;
    work.CopyFixture("app/skin_800x600.xml", "in.xml");
    work.CopyFixture("app/skin_800x600.xml", "my skin.xml");
    work.CopyFixture("app/skin_1000x600.xml", "wide.xml");
    program.CopyFixture("app/skin_800x600.xml", "program.xml");

    const RunResult r = RunTool(c.args, work.Path(), program.Path());
    EXPECT_EQ(r.exitStatus, c.exitStatus) << r.err;
    EXPECT_EQ(r.out, "");  // batch mode writes nothing to standard output
    for (const std::string& text : c.errHas)
        EXPECT_NE(r.err.find(text), std::string::npos) << "missing: " << text << "\n" << r.err;
    for (const std::string& text : c.errHasNot)
        EXPECT_EQ(r.err.find(text), std::string::npos) << "unexpected: " << text << "\n" << r.err;
    EXPECT_FALSE(fs::exists(work / "out.xml"));
    // Batch mode reads and writes no settings file.
    EXPECT_FALSE(fs::exists(program / "config" / "Malvoren Tool"));
}

INSTANTIATE_TEST_SUITE_P(Grammar, CliTest, ::testing::ValuesIn(kCliCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A headless run keeps Qt's notes on the environment off standard error, as batch mode does:
// with no argument it prints the tool's own lines and its usage, and nothing of Qt's, whether
// the tool chose the offscreen platform or the user did. Without XDG_RUNTIME_DIR, as under sudo
// or cron, Qt has a note to give; asked for with MALVOREN_QT_MESSAGES=1 it shows.
TEST(HeadlessNotesTest, QtsNotesStayOffStandardError) {
    struct Case {
        const char* name;
        std::vector<EnvSetting> env;
        bool qtNotes;
    };
    // clang-format off
    const Case cases[] = {
        {"NoDisplayChoosesOffscreen", {}, false},
        {"OffscreenAskedFor",         {{"QT_QPA_PLATFORM", "offscreen"}}, false},
        {"MinimalAskedFor",           {{"QT_QPA_PLATFORM", "minimal"}}, false},
        {"HeadlessAskedFor",          {{"MALVOREN_HEADLESS", "1"}}, false},
        {"QtsNotesAskedFor",          {{"MALVOREN_QT_MESSAGES", "1"}}, true},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::TempFolder work;
        testsupport::TempFolder program;
        const RunResult r = RunTool({}, work.Path(), program.Path(), false, c.env);
        EXPECT_EQ(r.exitStatus, 1) << r.err;
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find(kUsage), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find("XDG_RUNTIME_DIR") != std::string::npos, c.qtNotes) << r.err;
        if (!c.qtNotes) {
            EXPECT_EQ(r.err.rfind("malvoren: ", 0), 0u) << r.err;  // the tool's own line first
        }
    }
}

// Without XDG_RUNTIME_DIR (sudo, cron) and with a TMPDIR that is no folder, Qt cannot make the
// runtime folder it falls back on and says so as a critical message. A batch run's standard
// error holds the tool's own lines all the same: a job that succeeds says nothing, one that is
// sent on to the window says why and what became of the window, with no display and with a
// display that does not answer (the window's run starts Qt no more).
struct RuntimeNoteCase {
    const char* name;
    bool deadDisplay;  // else no display at all
    std::vector<std::string> args;
    int exitStatus;
    std::string err;  // "{display}" stands for the dead display's name
};

// A display that no X server answers: a number from 900 on with neither a socket nor a lock.
std::string DeadDisplay() {
    for (int n = 900; n < 2000; ++n) {
        const std::string number = std::to_string(n);
        if (!fs::exists("/tmp/.X11-unix/X" + number) && !fs::exists("/tmp/.X" + number + "-lock"))
            return ":" + number;
    }
    return ":1999";
}
const std::string kUsageText =
    "Usage: malvoren -w WIDTH [-h HEIGHT] -r simple|border|browser|smart [-bfontsize SIZE] "
    "[-nostop X] INPUT.xml OUTPUT.xml\n"
    "       malvoren --help | --version\n"
    "Relative skin names are taken from the working directory.\n";
const std::string kUnknownMethod =
    "Unknown command \"-r zoom\"\nAvailable resize parameters are:\nsimple / border / browser\n";
const RuntimeNoteCase kRuntimeNoteCases[] = {
    // clang-format off
    {"JobWithoutADisplay",         false, {"-w", "1280", "-r", "simple", "tidewater.xml", "out.xml"}, 0, ""},
    {"JobBesideADeadDisplay",      true,  {"-w", "1280", "-r", "simple", "tidewater.xml", "out.xml"}, 0, ""},
    {"RefusedWithoutADisplay",     false, {"-w", "1280", "-r", "zoom", "tidewater.xml", "out.xml"}, 1,
        kUnknownMethod + "malvoren: no display, so the main window cannot open; nothing was resized.\n" +
        kUsageText},
    {"RefusedBesideADeadDisplay",  true,  {"-w", "1280", "-r", "zoom", "tidewater.xml", "out.xml"}, 1,
        kUnknownMethod + "malvoren: the main window cannot open: no X server answers at DISPLAY={display}.\n" +
        kUsageText},
    // clang-format on
};
class RuntimeNoteTest : public ::testing::TestWithParam<RuntimeNoteCase> {};
TEST_P(RuntimeNoteTest, StandardErrorHoldsTheToolsLinesOnly) {
    const RuntimeNoteCase& c = GetParam();
    testsupport::TempFolder work;
    testsupport::TempFolder program;
    const fs::path examples = fs::path(MALVOREN_SOURCE_DIR) / "examples";
    fs::copy_file(examples / "tidewater.xml", work / "tidewater.xml");
    fs::copy_file(examples / "tidewater.png", work / "tidewater.png");
    const std::string display = DeadDisplay();
    const RunResult r = RunTool(c.args, work.Path(), program.Path(), false,
                                {{"TMPDIR", "/dev/null"},
                                 {"DISPLAY", c.deadDisplay ? std::optional(display) : std::nullopt},
                                 {"MALVOREN_HEADLESS", std::nullopt}});
    std::string err = c.err;
    if (const std::size_t at = err.find("{display}"); at != std::string::npos)
        err.replace(at, 9, display);
    EXPECT_EQ(r.exitStatus, c.exitStatus) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, err);
    EXPECT_EQ(fs::exists(work / "out.xml"), c.exitStatus == 0);
}
INSTANTIATE_TEST_SUITE_P(RuntimeFolder, RuntimeNoteTest, ::testing::ValuesIn(kRuntimeNoteCases),
                         [](const auto& info) { return std::string(info.param.name); });

// "--help" and "--version" need no display: the answer on standard output, status 0, nothing
// on standard error and no job, whatever else the command line holds.
TEST(InfoTest, HelpAndVersionWithoutADisplay) {
    testsupport::TempFolder work;
    testsupport::TempFolder program;
    work.CopyFixture("app/skin_800x600.xml", "in.xml");
    const RunResult help = RunTool({"--help"}, work.Path(), program.Path());
    EXPECT_EQ(help.exitStatus, 0) << help.err;
    EXPECT_EQ(help.out,
              "Usage: malvoren -w WIDTH [-h HEIGHT] -r simple|border|browser|smart "
              "[-bfontsize SIZE] [-nostop X] INPUT.xml OUTPUT.xml\n"
              "       malvoren --help | --version\n"
              "Relative skin names are taken from the working directory.\n");
    EXPECT_EQ(help.err, "");
    const RunResult version =
        RunTool({"-w", "1024", "-r", "simple", "in.xml", "out.xml", "--version"}, work.Path(),
                program.Path());
    EXPECT_EQ(version.exitStatus, 0) << version.err;
    EXPECT_EQ(version.out.rfind("malvoren ", 0), 0u) << version.out;
    EXPECT_EQ(version.err, "");
    EXPECT_FALSE(fs::exists(work / "out.xml"));
}

// With the debug switch on, a named pipe or a link standing at the name of this month's debug
// log: the job runs and ends as usual, never held in open() by the pipe, and the file the link
// points at keeps its bytes.
TEST(DebugLogTest, PipeOrLinkOfItsNameNeverHoldsOrReachesAJob) {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    const std::string logName = "Log_" + std::to_string(local.tm_year + 1900) + "-" +
                                std::to_string(local.tm_mon + 1) + ".txt";
    for (const bool pipe : {true, false}) {
        SCOPED_TRACE(pipe ? "named pipe" : "link");
        testsupport::TempFolder work;
        testsupport::TempFolder program;
        const fs::path examples = fs::path(MALVOREN_SOURCE_DIR) / "examples";
        fs::copy_file(examples / "tidewater.xml", work / "tidewater.xml");
        fs::copy_file(examples / "tidewater.png", work / "tidewater.png");
        program.Write("debug.txt", "");
        const fs::path target = work.Write("system file", "kept\n");
        if (pipe)
            ASSERT_EQ(::mkfifo((program / logName).c_str(), 0600), 0);
        else
            fs::create_symlink(target, program / logName);

        const RunResult r = RunTool({"-w", "1280", "-r", "simple", "tidewater.xml", "out.xml"},
                                    work.Path(), program.Path());
        EXPECT_EQ(r.exitStatus, 0) << r.err;
        EXPECT_EQ(r.err, "");
        EXPECT_TRUE(fs::exists(work / "out.xml"));
        EXPECT_EQ(testsupport::ReadAll(target), "kept\n");
    }
}

// One run of each method from the command line on the example skin (1024 x 768, its bitmap
// 1024 x 1200 with the sprite area below row 768).
struct MethodCase {
    const char* name;
    std::vector<std::string> args;
    int outWidth;   // of the output skin and of its bitmap
    int outHeight;  // of the output skin; the bitmap holds its sprite area below it
};

std::string SkinLine(const std::string& xml) {
    const std::size_t at = xml.find("<skin ");
    return at == std::string::npos ? std::string() : xml.substr(at, xml.find('>', at) - at);
}

class MethodTest : public ::testing::TestWithParam<MethodCase> {};

TEST_P(MethodTest, ResizesTheExampleSkin) {
    const MethodCase& c = GetParam();
    testsupport::TempFolder work;
    testsupport::TempFolder program;
    const fs::path examples = fs::path(MALVOREN_SOURCE_DIR) / "examples";
    fs::copy_file(examples / "tidewater.xml", work / "tidewater.xml");
    fs::copy_file(examples / "tidewater.png", work / "tidewater.png");

    const RunResult r = RunTool(c.args, work.Path(), program.Path());
    EXPECT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_EQ(r.out, "");
    const std::string skin = SkinLine(testsupport::ReadAll(work / "out.xml"));
    EXPECT_NE(skin.find("width=\"" + std::to_string(c.outWidth) + "\""), std::string::npos) << skin;
    EXPECT_NE(skin.find("height=\"" + std::to_string(c.outHeight) + "\""), std::string::npos)
        << skin;
    QImageReader bitmap(QString::fromStdString((work / "out.png").string()));
    const QSize size = bitmap.size();
    EXPECT_EQ(size.width(), c.outWidth);
    EXPECT_GT(size.height(), c.outHeight);  // the sprite area stays below the skin
    // The input skin is left as it was.
    EXPECT_EQ(testsupport::ReadAll(work / "tidewater.xml"),
              testsupport::ReadAll(examples / "tidewater.xml"));
}

// After its commit a job is done: a signal that comes right after the new pair is in place (the
// program raises it there itself) ends nothing; the run ends with success and the new pair.
TEST_P(MethodTest, ASignalRightAfterTheCommitLeavesTheJobDone) {
    const MethodCase& c = GetParam();
    testsupport::TempFolder work;
    testsupport::TempFolder program;
    const fs::path examples = fs::path(MALVOREN_SOURCE_DIR) / "examples";
    fs::copy_file(examples / "tidewater.xml", work / "tidewater.xml");
    fs::copy_file(examples / "tidewater.png", work / "tidewater.png");
    work.Write("out.xml", "<skin>the earlier skin</skin>\n");
    work.Write("out.png", "the earlier bitmap");

    const RunResult r =
        RunTool(c.args, work.Path(), program.Path(), true, {{"MALVOREN_SIGNAL_WHEN_FINAL", "15"}});
    EXPECT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_EQ(r.err.find("stopped"), std::string::npos) << r.err;
    const std::string skin = SkinLine(testsupport::ReadAll(work / "out.xml"));
    EXPECT_NE(skin.find("width=\"" + std::to_string(c.outWidth) + "\""), std::string::npos) << skin;
    QImageReader bitmap(QString::fromStdString((work / "out.png").string()));
    EXPECT_EQ(bitmap.size().width(), c.outWidth);
    // Nothing hidden is left beside the pair.
    for (const auto& entry : fs::directory_iterator(work.Path()))
        EXPECT_NE(entry.path().filename().string().front(), '.') << entry.path();
}

const MethodCase kMethodCases[] = {
    // clang-format off
    {"Simple",  {"-w", "1280", "-h", "960", "-r", "simple",  "tidewater.xml", "out.xml"}, 1280, 960},
    {"Border",  {"-w", "1280", "-h", "960", "-r", "border",  "tidewater.xml", "out.xml"}, 1280, 960},
    {"Browser", {"-w", "1024", "-h", "900", "-r", "browser", "tidewater.xml", "out.xml"}, 1024, 900},
    // 1280 / 1024 = 1.25 gives 960 rows; the browser (336 * 1.25 = 420 rows) gives up 160 of
    // them and keeps 260, above the 245-row floor.
    {"Smart",   {"-w", "1280", "-h", "800", "-r", "smart",   "tidewater.xml", "out.xml"}, 1280, 800},
    // clang-format on
};

INSTANTIATE_TEST_SUITE_P(ExampleSkin, MethodTest, ::testing::ValuesIn(kMethodCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Bad input through the real program: what it prints, its exit status, and that a failed job
// leaves nothing of its own and the input skin as it was.
struct BadSkinCase {
    const char* name;
    std::function<void(const fs::path& work)> prepare;  // on tidewater.xml and tidewater.png
    std::vector<std::string> args;
    int exitStatus;
    std::vector<std::string> errHas;
};

const BadSkinCase kBadSkinCases[] = {
    // clang-format off
    {"NoBitmapDialogIsCancelled", [](const fs::path& a) { fs::remove(a / "tidewater.png"); },
        {"-w", "1280", "-r", "simple", "tidewater.xml", "out.xml"}, 1,
        {"Open file: no one can answer a file dialog in this run; cancelled.",
         "An error occured when Getting Skin Graphics File, please retry the process.",
         "/tidewater.xml has no bitmap beside it: none of tidewater.bmp, tidewater.png or "
         "tidewater.jpg (in any letter case) is in ",
         "Unable to open the graphics file.\nThe graphics won't be resized.", "Failed resizing", kUsage}},
    // The example's one "IDAT" block holds 16492 bytes; cut at 3000 bytes, it runs past the end.
    {"TruncatedBitmap", [](const fs::path& a) { fs::resize_file(a / "tidewater.png", 3000); },
        {"-w", "1280", "-r", "smart", "tidewater.xml", "out.xml"}, 1,
        {"An error occured when Opening Skin Picture File, please retry the process.\n",
         "/tidewater.png is cut short: its \"IDAT\" block of 16492 bytes runs past the end of the file.\n",
         "Failed resizing", kUsage}},
    {"EmptySkin", [](const fs::path& a) { fs::resize_file(a / "tidewater.xml", 0); },
        {"-w", "1280", "-r", "border", "tidewater.xml", "out.xml"}, 1,
        {"/tidewater.xml\" holds no skin: the file is empty.\nChoose another file.\n", kUsage}},
    // "Border" keeps every element at its size: shrinking would move sprites to x = -112 and
    // cover the rows the skin points at, so it is refused before anything is written.
    {"BorderCannotShrink", [](const fs::path&) {},
        {"-w", "800", "-h", "600", "-r", "border", "tidewater.xml", "out.xml"}, 1,
        {"The \"Border\" method only adds borders around the skin: it cannot make a skin of 1024 x 768 "
         "pixels smaller (800 x 600)", "Use the \"Simple\" or \"Smart\" method to make a skin smaller.",
         "Failed resizing", kUsage}},
    // The height kept in proportion, 2147483647 * 768 / 1024 = 1610612735 rows, fits 32 bits;
    // the bitmap's 1200 / 768 * 1610612735 = 2516582398.4 rows do not: refused up front.
    {"WidthOfThe32BitLimit", [](const fs::path&) {},
        {"-w", "2147483647", "-r", "smart", "tidewater.xml", "out.xml"}, 1,
        {"The resized graphics would be too large, so they are not made.\n"
         "A picture of 2147483647 x 2516582398 pixels is too large: at most 16384 pixels a side are handled.\n"
         "Choose a smaller output size.\n", "Failed resizing"}},
    // 1280 * 768 / 1024 = 960 rows in proportion; the browsers take the rest of the height, and
    // the bitmap 1500 + 2147483647 - 960 = 2147484187 rows.
    {"HeightOfThe32BitLimit", [](const fs::path&) {},
        {"-w", "1280", "-h", "2147483647", "-r", "smart", "tidewater.xml", "out.xml"}, 1,
        {"A picture of 1280 x 2147484187 pixels is too large: at most 16384 pixels a side are handled.\n",
         "Failed resizing"}},
    {"OutputBitmapNameIsAFolder", [](const fs::path& a) { fs::create_directory(a / "out.png"); },
        {"-w", "1280", "-r", "simple", "tidewater.xml", "out.xml"}, 1,
        {"The output bitmap ", "/out.png is a folder: no bitmap can be written under its name.", kUsage}},
    // clang-format on
};

class BadSkinTest : public ::testing::TestWithParam<BadSkinCase> {};

TEST_P(BadSkinTest, SaysWhyAndLeavesNothingOfItsOwn) {
    const BadSkinCase& c = GetParam();
    testsupport::TempFolder work;
    testsupport::TempFolder program;
    const fs::path examples = fs::path(MALVOREN_SOURCE_DIR) / "examples";
    fs::copy_file(examples / "tidewater.xml", work / "tidewater.xml");
    fs::copy_file(examples / "tidewater.png", work / "tidewater.png");
    c.prepare(work.Path());
    const std::string xml = testsupport::ReadAll(work / "tidewater.xml");
    const std::string png = testsupport::ReadAll(work / "tidewater.png");

    const RunResult r = RunTool(c.args, work.Path(), program.Path());
    EXPECT_EQ(r.exitStatus, c.exitStatus) << r.err;
    EXPECT_EQ(r.out, "");
    for (const std::string& text : c.errHas)
        EXPECT_NE(r.err.find(text), std::string::npos) << "missing: " << text << "\n" << r.err;
    EXPECT_FALSE(fs::exists(work / "out.xml"));
    EXPECT_FALSE(fs::is_regular_file(work / "out.png"));
    EXPECT_EQ(testsupport::ReadAll(work / "tidewater.xml"), xml);
    EXPECT_EQ(testsupport::ReadAll(work / "tidewater.png"), png);
}

INSTANTIATE_TEST_SUITE_P(ExampleSkin, BadSkinTest, ::testing::ValuesIn(kBadSkinCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A bitmap cut short, in every method: standard error holds the tool's messages and nothing
// else, no decoder's complaint ("libpng error: Read Error") and no step without a name.
TEST(TruncatedBitmapTest, IsRefusedWithTheToolsMessagesOnly) {
    for (const char* method : {"simple", "border", "browser", "smart"}) {
        SCOPED_TRACE(method);
        testsupport::TempFolder work;
        testsupport::TempFolder program;
        const fs::path examples = fs::path(MALVOREN_SOURCE_DIR) / "examples";
        fs::copy_file(examples / "tidewater.xml", work / "tidewater.xml");
        fs::copy_file(examples / "tidewater.png", work / "tidewater.png");
        fs::resize_file(work / "tidewater.png", 3000);

        const RunResult r = RunTool({"-w", "1280", "-r", method, "tidewater.xml", "out.xml"},
                                    work.Path(), program.Path(), false);
        EXPECT_EQ(r.exitStatus, 1);
        EXPECT_EQ(r.out, "");
        const std::string dir = work.Path().string();
        EXPECT_EQ(r.err,
                  "An error occured when Opening Skin Picture File, please retry the process.\n" +
                      dir +
                      "/tidewater.png is cut short: its \"IDAT\" block of 16492 bytes runs past "
                      "the end of the file.\n"
                      "Failed resizing " +
                      dir +
                      "/tidewater.xml\nYou should try with the GUI.\n"
                      "malvoren: no display, so the main window cannot open; nothing was resized.\n"
                      "Usage: malvoren -w WIDTH [-h HEIGHT] -r simple|border|browser|smart "
                      "[-bfontsize SIZE] [-nostop X] INPUT.xml OUTPUT.xml\n"
                      "       malvoren --help | --version\n"
                      "Relative skin names are taken from the working directory.\n");
        EXPECT_FALSE(fs::exists(work / "out.xml"));
        EXPECT_FALSE(fs::exists(work / "out.png"));
    }
}

// An output folder that cannot be written (a file stands where the folder should be, which
// stops root as well): a failed job whose standard error holds the tool's messages and nothing
// else, Qt's note on the missing XDG_RUNTIME_DIR included, and no file left behind.
TEST(UnwritableOutputTest, FailsWithTheToolsMessagesOnly) {
    testsupport::TempFolder work;
    testsupport::TempFolder program;
    const fs::path examples = fs::path(MALVOREN_SOURCE_DIR) / "examples";
    fs::copy_file(examples / "tidewater.xml", work / "tidewater.xml");
    fs::copy_file(examples / "tidewater.png", work / "tidewater.png");
    work.Write("blocker", "a file, not a folder");

    const RunResult r = RunTool(
        {"-w", "1280", "-r", "simple", "tidewater.xml", (work / "blocker" / "out.xml").string()},
        work.Path(), program.Path(), false);
    EXPECT_EQ(r.exitStatus, 1);
    EXPECT_EQ(r.out, "");
    const std::string dir = work.Path().string();
    EXPECT_EQ(r.err,
              "Unable to write " + dir +
                  "/blocker/out.xml: Not a directory.\n"
                  "Failed resizing " +
                  dir +
                  "/tidewater.xml\nYou should try with the GUI.\n"
                  "malvoren: no display, so the main window cannot open; nothing was resized.\n"
                  "Usage: malvoren -w WIDTH [-h HEIGHT] -r simple|border|browser|smart "
                  "[-bfontsize SIZE] [-nostop X] INPUT.xml OUTPUT.xml\n"
                  "       malvoren --help | --version\n"
                  "Relative skin names are taken from the working directory.\n");
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(work.Path()))
        left.push_back(entry.path().filename().string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"blocker", "tidewater.png", "tidewater.xml"}));
    EXPECT_EQ(testsupport::ReadAll(work / "blocker"), "a file, not a folder");
}

// A job refused because its output is its input by another name (a link here) says so before
// the usage text, and writes nothing.
TEST(SameFileTest, SaysWhyBeforeTheUsage) {
    testsupport::TempFolder work;
    testsupport::TempFolder program;
    work.CopyFixture("app/skin_800x600.xml", "in.xml");
    fs::create_symlink("in.xml", work / "link.xml");
    const std::string skin = testsupport::ReadAll(work / "in.xml");

    const RunResult r =
        RunTool({"-w", "1024", "-r", "simple", "in.xml", "link.xml"}, work.Path(), program.Path());
    EXPECT_EQ(r.exitStatus, 1);
    EXPECT_EQ(r.err,
              "Input and Output files are identical.\nPlease change Output filename.\n"
              "malvoren: no display, so the main window cannot open; nothing was resized.\n"
              "Usage: malvoren -w WIDTH [-h HEIGHT] -r simple|border|browser|smart "
              "[-bfontsize SIZE] [-nostop X] INPUT.xml OUTPUT.xml\n"
              "       malvoren --help | --version\n"
              "Relative skin names are taken from the working directory.\n");
    EXPECT_EQ(testsupport::ReadAll(work / "in.xml"), skin);
    EXPECT_TRUE(fs::is_symlink(work / "link.xml"));
}

// Any file name through the real program: each argument is one name, quotes and blanks
// included, and the bitmap is found whatever the case of its extension.
struct AnyNameCase {
    const char* name;
    const char* input;
    const char* bitmap;
    const char* output;
    const char* outputBitmap;
};

const AnyNameCase kAnyNameCases[] = {
    // clang-format off
    {"QuoteInTheNames",        "sk\"in.xml",          "sk\"in.png",          "o\"ut.xml",     "o\"ut.png"},
    {"QuotesAndBlanks",        "my \"best\" skin.xml", "my \"best\" skin.png", "my 'out'.xml", "my 'out'.png"},
    {"UpperCaseBitmap",        "tidewater.xml",       "tidewater.PNG",       "out.xml",      "out.PNG"},
    {"QuoteAndUpperCase",      "sk\"in.xml",          "SK\"IN.Png",          "o\"ut.xml",     "o\"ut.Png"},
    // clang-format on
};

class AnyNameTest : public ::testing::TestWithParam<AnyNameCase> {};

TEST_P(AnyNameTest, ResizesTheSkinNamed) {
    const AnyNameCase& c = GetParam();
    testsupport::TempFolder work;
    testsupport::TempFolder program;
    const fs::path examples = fs::path(MALVOREN_SOURCE_DIR) / "examples";
    fs::copy_file(examples / "tidewater.xml", work / c.input);
    fs::copy_file(examples / "tidewater.png", work / c.bitmap);

    const RunResult r =
        RunTool({"-w", "1280", "-h", "960", "-r", "simple", c.input, (work / c.output).string()},
                work.Path(), program.Path());
    EXPECT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_EQ(r.err, "");
    const std::string skin = SkinLine(testsupport::ReadAll(work / c.output));
    EXPECT_NE(skin.find("width=\"1280\" height=\"960\""), std::string::npos) << skin;
    // 1024 x 1200 scaled by 1.25 both ways: 1280 x 1500, the sprite area below row 960.
    QImageReader bitmap(QString::fromStdString((work / c.outputBitmap).string()));
    EXPECT_EQ(bitmap.size(), QSize(1280, 1500)) << bitmap.errorString().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Names, AnyNameTest, ::testing::ValuesIn(kAnyNameCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
