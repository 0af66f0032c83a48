#include "app/batch.h"

#include "app/app.h"
#include "app/window_start.h"
#include "engine/xml/browser.h"
#include "engine/xml/variables.h"
#include "file_names.h"
#include "messages/line_terminator.h"
#include "messages/messages.h"
#include "messages/run_once.h"
#include "platform/base/text.h"
#include "platform/files/folderitem.h"
#include "platform/job/thread.h"
#include "platform/pictures/picture.h"
#include "platform/pictures/picturefile.h"
#include "platform/ui/dialogs.h"
#include "support/job_state.h"
#include "support/scoped_env.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>

namespace fs = std::filesystem;

namespace {

// Batch mode in-process: the application's folder is a fresh temporary folder holding the
// skins "in.xml" (800 x 600) and "wide.xml" (1000 x 600), and every message is recorded.
class BatchTest : public ::testing::Test {
protected:
    void SetUp() override {
        Variables::RC = "\n";
        App::ResetState();
        App::SetMessageWindowPresenter(nullptr);
        app.CopyFixture("app/skin_800x600.xml", "in.xml");
        app.CopyFixture("app/skin_1000x600.xml", "wide.xml");
    }
    void TearDown() override {
        platform::SetYieldHook(nullptr);
        App::SetMessageWindowPresenter(nullptr);
    }
    /// `args` split as a shell splits a line: at blanks, a double-quoted run being one piece.
    bool Parse(const std::string& args) { return Parse(SplitLikeAShell(args)); }
    /// The arguments after the program's path, each one token as it stands.
    bool Parse(std::vector<std::string> args) {
        args.insert(args.begin(), "/opt/malvoren/malvoren");
        return App::ParseCommand(args, App::ShowMessageWindow);
    }
    static std::vector<std::string> SplitLikeAShell(const std::string& line) {
        std::vector<std::string> args;
        std::string current;
        bool inQuotes = false;
        bool any = false;
        for (const char c : line) {
            if (c == '"') {
                inQuotes = !inQuotes;
                any = true;
            } else if (c == ' ' && !inQuotes) {
                if (any)
                    args.push_back(current);
                current.clear();
                any = false;
            } else {
                current += c;
                any = true;
            }
        }
        if (any)
            args.push_back(current);
        return args;
    }
    std::string InApp(const std::string& name) const { return (app / name).string(); }
    // Open_XML names the input file once the job has started; the analysis does not.
    static bool JobStarted() { return !Variables::Input_Filename.empty(); }

    testsupport::JobState jobState;
    testsupport::TempFolder app;
    ScopedEnv appDir{"MALVOREN_APP_DIR", app.Path().string()};
    ScopedCwd cwd{app.Path()};  // relative names are taken from here
    ScopedEnv data{"XDG_DATA_HOME", (app / "data").string()};
    platform::ScopedScriptedDialogs dialogs;
};

// Command lines that end before any job: the result, and every message in order.
struct NoJobCase {
    const char* name;
    const char* args;
    bool result;
    std::vector<std::string> messages;
};

// Message 16, the reason a job whose input and output are one file is refused.
const std::string kSameFile =
    "Input and Output files are identical.\nPlease change Output filename.";

const NoJobCase kNoJobCases[] = {
    // clang-format off
    {"WidthUnderMinimum",          "-w 639 -r simple in.xml out.xml",            false, {}},
    {"WidthUnderMinimumNoStop",    "-nostop x -w 639 -r simple in.xml out.xml",  true,  {}},
    {"DerivedHeightUnderMinimum",  "-w 640 -r simple wide.xml out.xml",          false, {}},  // 384
    {"HeightUnderMinimum",         "-w 1024 -h 479 -r simple in.xml out.xml",    false, {}},
    {"GarbledWidthIsZero",         "-w wide -r simple in.xml out.xml",           false, {}},
    {"WidthBeyondInt32IsRefused",  "-w 99999999999 -r simple in.xml out.xml",    false,
     {"The output width is too large: no skin of that size can be made.\nChoose a smaller output size."}},
    {"NoMethod",                   "-w 1024 in.xml out.xml",                     false, {}},
    {"NoOutput",                   "-w 1024 -r smart in.xml",                    false, {}},
    {"NoOutputNoStop",             "-nostop in.xml wide.xml -w 1024 -r smart",   true,  {}},
    {"SamePathDifferentCase",      "-w 1024 -r simple in.xml IN.XML",            false, {kSameFile}},
    {"SamePathThroughDotDot",      "-w 1024 -r simple in.xml sub/../in.xml",     false, {kSameFile}},
    {"SamePathThroughDotSlash",    "-w 1024 -r simple in.xml ./in.xml",          false, {kSameFile}},
    // Said before the size checks: the first refusal found is the one named.
    {"SamePathBeforeTooNarrow",    "-w 639 -r simple in.xml ./in.xml",           false, {kSameFile}},
    {"SamePathNoStopSaysWhy",      "-nostop x -w 1024 -r simple in.xml ./in.xml", true, {kSameFile}},
    {"NoInputAnalysisFails",       "-w 1024 -r simple",                          false, {"An error occured."}},
    {"NoInputNoStopQuits",         "-nostop x -w 1024",                          true,  {"An error occured."}},
    {"BadMethod",                  "-w 1024 -r zoom in.xml out.xml",             false,
        {"Unknown command \"-r zoom\"\nAvailable resize parameters are:\nsimple / border / browser"}},
    {"BadOption",                  "-q 5 in.xml out.xml",                        false, {"Unknown command \"-q 5\""}},
    {"BadToken",                   "in.xml notes.txt",                           false, {"Unknown command \"notes.txt\""}},
    // A complete job read before the error is no job either: the main window opens.
    {"ErrorAfterACompleteJob",     "-w 1100 -r smart in.xml -q 1",               false, {"Unknown command \"-q 1\""}},
    {"MissingInput",               "-w 1024 gone.xml out.xml",                   false, {"Failed opening gone.xml"}},
    {"MissingInputNoStop",         "-nostop x gone.xml out.xml",                 false, {"Failed opening gone.xml"}},
    // clang-format on
};

class BatchNoJobTest : public BatchTest, public ::testing::WithParamInterface<NoJobCase> {};

TEST_P(BatchNoJobTest, EndsWithoutAJob) {
    const NoJobCase& c = GetParam();
    EXPECT_EQ(Parse(c.args), c.result);
    EXPECT_EQ(dialogs->shown, c.messages);
    EXPECT_FALSE(JobStarted());
    EXPECT_FALSE(fs::exists(app / "out.xml"));
}

INSTANTIATE_TEST_SUITE_P(Batch, BatchNoJobTest, ::testing::ValuesIn(kNoJobCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Command lines that start a job: the job state batch mode leaves for the engine.
struct JobCase {
    const char* name;
    const char* args;
    std::int32_t outWidth;
    std::int32_t outHeight;
    const char* method;
};

const JobCase kJobCases[] = {
    // clang-format off
    {"HeightDerivedFromWidth",   "-w 1024 -r simple in.xml out.xml",            1024, 768, "simple"},  // 1024*600/800
    {"HeightZeroIsDerived",      "-w 1024 -h 0 -r simple in.xml out.xml",       1024, 768, "simple"},
    {"GarbledHeightIsDerived",   "-w 1024 -h tall -r simple in.xml out.xml",    1024, 768, "simple"},
    {"DerivedHeight1000",        "-w 1000 -r border in.xml out.xml",            1000, 750, "border"},
    {"DerivedHeightTruncated",   "-w 1001 -r browser in.xml out.xml",           1001, 750, "browser"}, // 750.75
    {"DerivedAtTheMinimum",      "-w 640 -r smart in.xml out.xml",               640, 480, "smart"},   // 640*600/800
    {"AnyCaseStoredLowerCase",   "-W 1280 -H 800 -R SMART in.xml OUT.XML",      1280, 800, "smart"},
    {"QuotedOutputWithBlank",    "-w 1280 -h 800 -r smart in.xml \"my out.xml\"", 1280, 800, "smart"},
    // clang-format on
};

class BatchJobTest : public BatchTest, public ::testing::WithParamInterface<JobCase> {};

TEST_P(BatchJobTest, FillsTheJobStateAndStartsTheJob) {
    const JobCase& c = GetParam();
    Parse(c.args);
    EXPECT_TRUE(JobStarted());
    EXPECT_EQ(Variables::outWidth, c.outWidth);
    EXPECT_EQ(Variables::outHeight, c.outHeight);
    EXPECT_EQ(Variables::ResizeMethod, c.method);
    EXPECT_EQ(Variables::InputXMLPath, InApp("in.xml"));
    // "Smart" makes the output size the new input size once its proportional stage is done.
    const bool smart = Variables::ResizeMethod == "smart";
    EXPECT_EQ(Variables::inWidth, smart ? c.outWidth : 800);
    if (!smart) {
        EXPECT_EQ(Variables::inHeight, 600);
    }
}

INSTANTIATE_TEST_SUITE_P(Batch, BatchJobTest, ::testing::ValuesIn(kJobCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(BatchTest, FillsTheMessageTableFirst) {
    Parse("-q 5");
    EXPECT_EQ(Language::Message(13).substr(0, 30), "The output skin's size isn't p");
}

TEST_F(BatchTest, BrowserFontSizeReplacesTheSkinsAfterTheAnalysis) {
    Parse("-bfontsize 14 -w 1024 -r smart in.xml out.xml");
    EXPECT_TRUE(Browser::Browser_XML_Change);
    EXPECT_EQ(Browser::B_Text_Size, 14);  // the skin says 12

    Browser::ResetDefaults();
    Parse("-bfontsize abc -w 1024 -r smart in.xml out.xml");
    EXPECT_TRUE(Browser::Browser_XML_Change);
    EXPECT_EQ(Browser::B_Text_Size, 0);

    Browser::ResetDefaults();
    Parse("-w 1024 -r smart in.xml out.xml");
    EXPECT_FALSE(Browser::Browser_XML_Change);
    EXPECT_EQ(Browser::B_Text_Size, 12);
}

TEST_F(BatchTest, AbsolutePathsNeedNotLieInTheApplicationsFolder) {
    testsupport::TempFolder elsewhere;
    const fs::path in = elsewhere.CopyFixture("app/skin_800x600.xml", "skin.xml");
    Parse("-w 1024 -r smart \"" + in.string() + "\" \"" + (elsewhere / "o.xml").string() + "\"");
    EXPECT_TRUE(JobStarted());
    EXPECT_EQ(Variables::InputXMLPath, in.string());
    EXPECT_EQ(Variables::OutputXMLPath, (elsewhere / "o.xml").string());
}

// A relative name is the user's, from the working directory: the program's folder (here one of
// its own holding a skin of that name) is never looked in.
TEST_F(BatchTest, RelativeNamesAreTakenFromTheWorkingDirectory) {
    testsupport::TempFolder program;
    program.CopyFixture("app/skin_800x600.xml", "mine.xml");
    ScopedEnv programDir{"MALVOREN_APP_DIR", program.Path().string()};
    EXPECT_FALSE(Parse("-w 1024 -r simple mine.xml out.xml"));
    EXPECT_EQ(dialogs->shown, std::vector<std::string>{"Failed opening mine.xml"});
    Parse("-w 1024 -r smart in.xml out.xml");
    EXPECT_TRUE(JobStarted());
    EXPECT_EQ(Variables::InputXMLPath, (app / "in.xml").string());
    EXPECT_EQ(Variables::OutputXMLPath, (app / "out.xml").string());
}

TEST_F(BatchTest, AspectWarningOfSimpleUnlessSuppressed) {
    std::vector<std::pair<std::string, std::int32_t>> shown;
    App::SetMessageWindowPresenter(
        [&](const std::string& text, std::int32_t id) { shown.emplace_back(text, id); });
    // 800 x 600 to 1024 x 600: Round(133.3) = 133 against Round(170.7) = 171.
    Parse("-w 1024 -h 600 -r simple in.xml out.xml");
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].first, Language::Message(13));
    EXPECT_EQ(shown[0].second, 5);

    // Proportional sizes, suppressed by id, and every message window off: no warning.
    for (const auto& [runOnce, args] :
         std::vector<std::pair<std::vector<std::int32_t>, std::string>>{
             {{0}, "-w 1024 -h 768 -r simple in.xml out.xml"},
             {{0, 4, 5}, "-w 1024 -h 600 -r simple in.xml out.xml"},
             {{1}, "-w 1024 -h 600 -r simple in.xml out.xml"}}) {
        shown.clear();
        INI_Read_Write::RunOnce = runOnce;
        Parse(args);
        EXPECT_TRUE(shown.empty()) << args;
    }
}

TEST_F(BatchTest, MessageWindowFallsBackToTheMessageBox) {
    App::ShowMessageWindow("Note this", 5);
    INI_Read_Write::RunOnce = {0, 5};
    App::ShowMessageWindow("Not shown", 5);
    App::ShowMessageWindow("Shown", 4);
    EXPECT_EQ(dialogs->shown, (std::vector<std::string>{"Note this", "Shown"}));
}

// The job reads its skin once, for the analysis: whatever becomes of the file afterwards (gone,
// a folder in its place, another skin), the job resizes the lines analysed.
struct AfterTheReadCase {
    const char* name;
    void (*change)(const fs::path& in);
};

const AfterTheReadCase kAfterTheRead[] = {
    {"Removed", [](const fs::path& in) { fs::remove(in); }},
    {"FolderInItsPlace",
     [](const fs::path& in) {
         fs::remove(in);
         fs::create_directory(in);
     }},
    {"AnotherSkinSaved",
     [](const fs::path& in) {
         platform::WriteFileReplacing(
             in, "<skin name=\"other\" width=\"400\" height=\"300\">\n</skin>\n");
     }},
};

class BatchAfterTheReadTest : public BatchTest,
                              public ::testing::WithParamInterface<AfterTheReadCase> {};

TEST_P(BatchAfterTheReadTest, TheJobResizesTheVersionAnalysed) {
    platform::SavePicture(*platform::Picture::New(800, 600), app / "in.png",
                          platform::PictureFormat::PNG);
    // The hook runs at the analysis' first yield, once it has read the skin line.
    const fs::path in = app / "in.xml";
    bool changed = false;
    platform::SetYieldHook([&] {
        if (!changed && Variables::inWidth == 800) {
            changed = true;
            GetParam().change(in);
        }
    });
    EXPECT_TRUE(Parse("-w 1024 -r smart in.xml out.xml"))
        << ::testing::PrintToString(dialogs->shown);
    ASSERT_TRUE(changed);
    EXPECT_TRUE(dialogs->shown.empty()) << ::testing::PrintToString(dialogs->shown);
    // 800 x 600 to 1024 wide: 600 × 1024 / 800 = 768.
    const std::string out = testsupport::ReadAll(app / "out.xml");
    EXPECT_NE(out.find("name=\"Batch Test\" version=\"8\" width=\"1024\" height=\"768\""),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("Rescaled by the Malvoren tool"), std::string::npos) << out;
}

INSTANTIATE_TEST_SUITE_P(Batch, BatchAfterTheReadTest, ::testing::ValuesIn(kAfterTheRead),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(BatchTest, FailureNoStepCatchesReachesTheReport) {
    // Headless: no one answers the report, which then ends the run with its own status.
    dialogs->headless = true;
    // A failure that is none of the tool's own kinds, once the analysis has read the skin
    // line: the analysis handles only those, and batch mode none.
    platform::SetYieldHook([&] {
        if (Variables::inWidth == 800)
            throw std::runtime_error("a failure no step handles");
    });
    std::ostringstream out;
    std::ostringstream err;
    EXPECT_EQ(
        App::Run({"/opt/malvoren", "-w", "1024", "-r", "smart", "in.xml", "out.xml"}, out, err),
        App::kExitUnhandled);
    EXPECT_NE(err.str().find("An unhandled exception occurred."), std::string::npos);
    EXPECT_EQ(testsupport::ReadAll(app / "Malvoren log.txt"),
              "\n**Exception\nUnhandeld Exception\n--");
    EXPECT_EQ(out.str(), "");
}

}  // namespace

namespace {

// An 800 x 600 bitmap beside the skin "in.xml" of the batch tests.
void WriteInputBitmap(const fs::path& path) {
    const platform::PicturePtr picture = platform::Picture::New(800, 600);
    platform::SavePicture(*picture, path, platform::PictureFormat::PNG);
}

TEST_F(BatchTest, FailedJobTakesAwayTheHalfOutputItWrote) {
    // "Border" writes the skin before it composes the bitmap, which a file holding no picture
    // makes fail: the skin alone would be left without its bitmap.
    app.Write("in.png", "no picture in here");
    app.Write("out/notes.txt", "not the job's");

    EXPECT_FALSE(Parse("-w 1000 -r border in.xml out/out.xml"));
    EXPECT_EQ(dialogs->shown.back(),
              "Failed resizing " + InApp("in.xml") + "\nYou should try with the GUI.");
    EXPECT_EQ(FileNamesIn(app / "out"), std::vector<std::string>{"notes.txt"});
    EXPECT_EQ(testsupport::ReadAll(app / "in.png"), "no picture in here");
    EXPECT_EQ(testsupport::ReadAll(app / "in.xml"),
              testsupport::ReadAll(testsupport::DataPath("app/skin_800x600.xml")));
}

TEST_F(BatchTest, FailedJobKeepsAnEarlierBitmapItDidNotWrite) {
    // No bitmap beside the skin and nobody to answer the dialog: "Simple" has written its XML
    // and fails at the bitmap; the bitmap of the output's name is an earlier run's.
    app.Write("out/out.png", "earlier bitmap");
    Variables::PictureType = "png";
    EXPECT_FALSE(Parse("-w 1000 -r simple in.xml out/out.xml"));
    EXPECT_EQ(dialogs->shown.back(),
              "Failed resizing " + InApp("in.xml") + "\nYou should try with the GUI.");
    EXPECT_EQ(FileNamesIn(app / "out"), std::vector<std::string>{"out.png"});
    EXPECT_EQ(testsupport::ReadAll(app / "out" / "out.png"), "earlier bitmap");
}

TEST_F(BatchTest, OutputWhoseBitmapWouldReplaceTheInputBitmapIsRefused) {
    // Cut at the folder's ".", the bitmap of "in.b/xml" would be "in.png" beside the folder, the
    // input's; the bitmap's name is cut inside the output's own name, which has no ".".
    WriteInputBitmap(app / "in.png");
    fs::create_directories(app / "in.b");
    const std::string input = testsupport::ReadAll(app / "in.png");
    const std::string output = (app / "in.b" / "xml").string();

    EXPECT_FALSE(Parse("-w 1000 -r simple in.xml \"" + output + "\""));
    EXPECT_EQ(dialogs->shown,
              std::vector<std::string>{"The output skin " + output +
                                       " needs an extension such as .xml: its bitmap is named "
                                       "after it, with the bitmap's extension in place of the "
                                       "skin's.\nChoose an output of another name."});
    EXPECT_FALSE(JobStarted());
    EXPECT_TRUE(testsupport::ReadAll(app / "in.png") == input) << "the input bitmap changed";
    EXPECT_EQ(FileNamesIn(app / "in.b"), std::vector<std::string>{});
}

// A named pipe, a socket or a device named as the skin, or standing as its bitmap, is refused
// naming it and saying what it is, before anything is written: never read as missing, never a
// bare "An error occured.".
TEST_F(BatchTest, AFifoAsTheSkinOrItsBitmapIsSaidAsWhatItIs) {
    ASSERT_EQ(::mkfifo((app / "pipe.xml").c_str(), 0644), 0);
    EXPECT_FALSE(Parse("-w 1024 -r simple pipe.xml out.xml"));
    EXPECT_EQ(dialogs->shown.front(), "\"" + InApp("pipe.xml") +
                                          "\" is a named pipe (FIFO), not a file.\nIt is not a "
                                          "skin file that this tool can read.");
    EXPECT_FALSE(JobStarted());

    dialogs->shown.clear();
    ASSERT_EQ(::mkfifo((app / "in.png").c_str(), 0644), 0);
    EXPECT_FALSE(Parse("-w 1024 -r simple in.xml out.xml"));
    ASSERT_FALSE(dialogs->shown.empty());
    EXPECT_EQ(dialogs->shown.front(),
              "An error occured when Opening Skin Picture File, please retry the process.\n" +
                  InApp("in.png") + " is a named pipe (FIFO), not a picture file.");
    EXPECT_FALSE(fs::exists(app / "out.xml"));
    EXPECT_FALSE(fs::exists(app / "out.png"));
}

TEST_F(BatchTest, SameFileByALinkIsRefusedWithItsReason) {
    // A name that differs from the input's gives the user no clue, so the refusal says why.
    const std::string skin = testsupport::ReadAll(app / "in.xml");
    for (const bool symbolic : {true, false}) {
        dialogs->shown.clear();
        fs::remove(app / "link.xml");
        if (symbolic)
            fs::create_symlink(app / "in.xml", app / "link.xml");
        else
            fs::create_hard_link(app / "in.xml", app / "link.xml");
        EXPECT_FALSE(Parse({"-w", "1024", "-r", "simple", "in.xml", "link.xml"})) << symbolic;
        EXPECT_EQ(dialogs->shown, std::vector<std::string>{kSameFile}) << symbolic;
        EXPECT_FALSE(JobStarted());
        EXPECT_EQ(testsupport::ReadAll(app / "in.xml"), skin);
    }
}

// Skins of any name: each argument is the name as it stands, quotes, blanks and all. The skin
// is 800 x 600 with its bitmap beside it; -w 1024 makes it 1024 x 768 (1024 * 600 / 800).
struct NameCase {
    const char* name;
    const char* input;   // in the application's folder
    const char* bitmap;  // beside the input
    const char* output;  // in the application's folder
    const char* outputBitmap;
};

const NameCase kNameCases[] = {
    // clang-format off
    {"QuoteInTheName",      "sk\"in.xml",          "sk\"in.png",          "o\"ut.xml",     "o\"ut.png"},
    {"QuotesAndBlanks",     "my \"best\" skin.xml", "my \"best\" skin.png", "my 'out'.xml", "my 'out'.png"},
    {"NonAsciiLetters",     "\xC3\xBC" "ber.xml",      "\xC3\xBC" "ber.png",      "\xC3\x96UT.xml", "\xC3\x96UT.png"},
    // The bitmap is found whatever the case of its name; the output's keeps that type's case.
    {"UpperCaseExtension",  "in.xml",              "in.PNG",              "out.xml",      "out.PNG"},
    {"NameInOtherCase",     "in.xml",              "IN.png",              "out.xml",      "out.png"},
    // clang-format on
};

class BatchNameTest : public BatchTest, public ::testing::WithParamInterface<NameCase> {};

TEST_P(BatchNameTest, RunsTheJobOnTheFilesNamed) {
    const NameCase& c = GetParam();
    app.CopyFixture("app/skin_800x600.xml", c.input);
    const platform::PicturePtr picture = platform::Picture::New(800, 600);
    platform::SavePicture(*picture, app / c.bitmap, platform::PictureFormat::PNG);

    EXPECT_TRUE(Parse({"-w", "1024", "-r", "simple", c.input, c.output}));
    EXPECT_TRUE(dialogs->shown.empty());
    EXPECT_TRUE(dialogs->openRequests.empty()) << "the bitmap was asked for";
    EXPECT_EQ(Variables::InputXMLPath, InApp(c.input));
    EXPECT_EQ(Variables::OutputXMLPath, InApp(c.output));
    EXPECT_NE(testsupport::ReadAll(app / c.output).find("width=\"1024\" height=\"768\""),
              std::string::npos);
    const platform::PictureRead written = platform::ReadPictureFile(app / c.outputBitmap);
    ASSERT_NE(written.picture, nullptr) << written.refusal;
    EXPECT_EQ(written.picture->Width(), 1024);
    EXPECT_EQ(written.picture->Height(), 768);
}

INSTANTIATE_TEST_SUITE_P(Batch, BatchNameTest, ::testing::ValuesIn(kNameCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Every method finds a bitmap whose extension is in upper case.
struct UpperCaseBitmapCase {
    const char* method;
    std::vector<std::string> sizes;
    int width;
    int height;
};

const UpperCaseBitmapCase kUpperCaseBitmapCases[] = {
    // clang-format off
    {"simple",  {"-w", "1024"},              1024, 768},  // 1024 * 600 / 800
    {"smart",   {"-w", "1024"},              1024, 768},
    {"border",  {"-w", "1000", "-h", "750"}, 1000, 750},  // the canvas is the output size
    {"browser", {"-w", "800", "-h", "700"},   800, 700},  // 100 rows more for the browser
    // clang-format on
};

class BatchUpperCaseBitmapTest : public BatchTest,
                                 public ::testing::WithParamInterface<UpperCaseBitmapCase> {};

TEST_P(BatchUpperCaseBitmapTest, FindsTheBitmap) {
    const UpperCaseBitmapCase& c = GetParam();
    const platform::PicturePtr picture = platform::Picture::New(800, 600);
    platform::SavePicture(*picture, app / "in.PNG", platform::PictureFormat::PNG);

    std::vector<std::string> args = c.sizes;
    for (const char* arg : {"-r", c.method, "in.xml", "out.xml"})
        args.emplace_back(arg);
    EXPECT_TRUE(Parse(args));
    EXPECT_TRUE(dialogs->openRequests.empty()) << "the bitmap was asked for";
    const platform::PictureRead written = platform::ReadPictureFile(app / "out.PNG");
    ASSERT_NE(written.picture, nullptr) << written.refusal;
    EXPECT_EQ(written.picture->Width(), c.width);
    EXPECT_EQ(written.picture->Height(), c.height);
}

INSTANTIATE_TEST_SUITE_P(Methods, BatchUpperCaseBitmapTest,
                         ::testing::ValuesIn(kUpperCaseBitmapCases),
                         [](const auto& info) { return std::string(info.param.method); });

}  // namespace

// A run that goes on to the main window leaves it the job's values as batch mode read them; a
// refused "Smart" job adds the height it proposes. A job that succeeded, or a run that quits,
// leaves none.
struct WindowStartCase {
    const char* name;
    const char* args;  // on the example skin "tidewater.xml" (1024 x 768 with a browser)
    bool result;
    std::optional<App::WindowStart> start;  // paths relative to the application's folder
};

const WindowStartCase kWindowStartCases[] = {
    // clang-format off
    // 1280 / 1024 = 1.25: the browser, 336 * 1.25 = 420 rows, would have to give up 960 - 520 =
    // 440 of them; keeping 245 needs 960 - (420 - 245) = 785 rows.
    {"SmartRefusedProposesAHeight", "-w 1280 -h 520 -r smart tidewater.xml out.xml", false,
        App::WindowStart{"tidewater.xml", "out.xml", 1280, 520, "smart", 785}},
    // 1280 * 768 / 1024 = 960.
    {"FailedJobWithTheDerivedHeight", "-w 1280 -r simple tidewater.xml gone/out.xml", false,
        App::WindowStart{"tidewater.xml", "gone/out.xml", 1280, 960, "simple", std::nullopt}},
    {"TooNarrowBringsWhatWasRead",    "-w 639 -r border tidewater.xml out.xml",       false,
        App::WindowStart{"tidewater.xml", "out.xml", 639, 479, "border", std::nullopt}},
    {"ErrorBringsWhatCameBefore",     "-w 1100 -r browser tidewater.xml -q 1",        false,
        App::WindowStart{"tidewater.xml", "", 1100, 0, "browser", std::nullopt}},
    {"NoStopQuitsWithNone",           "-nostop x -w 639 -r smart tidewater.xml out.xml", true,
        std::nullopt},
    {"SuccessLeavesNone",             "-w 1280 -r simple tidewater.xml out.xml",      true,
        std::nullopt},
    // clang-format on
};

class BatchWindowStartTest : public BatchTest,
                             public ::testing::WithParamInterface<WindowStartCase> {};

TEST_P(BatchWindowStartTest, TheWindowComesUpWithTheJobsValues) {
    const WindowStartCase& c = GetParam();
    const fs::path examples = fs::path(MALVOREN_SOURCE_DIR) / "examples";
    fs::copy_file(examples / "tidewater.xml", app / "tidewater.xml");
    fs::copy_file(examples / "tidewater.png", app / "tidewater.png");
    App::SetWindowStart(App::WindowStart{"left over", "", 1, 1, "", std::nullopt});
    EXPECT_EQ(Parse(c.args), c.result);
    std::optional<App::WindowStart> expected = c.start;
    if (expected) {
        expected->inputXml = InApp(expected->inputXml);
        if (!expected->outputXml.empty())
            expected->outputXml = InApp(expected->outputXml);
    }
    EXPECT_EQ(App::TakeWindowStart(), expected);
    EXPECT_EQ(App::TakeWindowStart(), std::nullopt);  // taken once
}

INSTANTIATE_TEST_SUITE_P(Batch, BatchWindowStartTest, ::testing::ValuesIn(kWindowStartCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The program started again for the window finds the values in its environment, and no program
// it starts finds them there. What the writer never writes is dropped, the rest kept.
TEST(WindowStartTest, TravelsThroughTheEnvironmentAndIsCheckedThere) {
    const App::WindowStart start{
        "/skins/my \"skin\".xml", "/out/skin\n.xml", 1280, 520, "smart", 785};
    App::SetWindowStart(start);
    App::PutWindowStartInEnvironment();
    EXPECT_EQ(App::TakeWindowStart(), start);  // still there to take in this process
    EXPECT_EQ(App::TakeWindowStartFromEnvironment(), start);
    EXPECT_EQ(std::getenv("MALVOREN_JOB_INPUT"), nullptr);
    EXPECT_EQ(App::TakeWindowStartFromEnvironment(), std::nullopt);

    struct Case {
        const char* name;
        const char* variable;
        std::string value;
    };
    const Case hostile[] = {
        // clang-format off
        {"WidthWithText",        "MALVOREN_JOB_WIDTH",           "1280px"},
        {"WidthBeyond32Bits",    "MALVOREN_JOB_WIDTH",           "4294967296"},
        {"HeightEmpty",          "MALVOREN_JOB_HEIGHT",          ""},
        {"HeightLoneMinus",      "MALVOREN_JOB_HEIGHT",          "-"},
        {"ProposalWithBlank",    "MALVOREN_JOB_PROPOSED_HEIGHT", " 785"},
        {"UnknownMethod",        "MALVOREN_JOB_METHOD",          "zoom"},
        {"MethodNotLowerCase",   "MALVOREN_JOB_METHOD",          "Smart"},
        {"PathBeyondTheSystems", "MALVOREN_JOB_INPUT",           std::string(5000, 'p')},
        // clang-format on
    };
    for (const Case& c : hostile) {
        SCOPED_TRACE(c.name);
        ::setenv("MALVOREN_JOB_WIDTH", "1280", 1);
        ::setenv(c.variable, c.value.c_str(), 1);
        const std::optional<App::WindowStart> read = App::TakeWindowStartFromEnvironment();
        ASSERT_TRUE(read.has_value());
        const std::string name = c.variable;
        EXPECT_EQ(read->outWidth, name == "MALVOREN_JOB_WIDTH" ? 0 : 1280);
        EXPECT_EQ(read->outHeight, 0);
        EXPECT_EQ(read->method, "");
        EXPECT_EQ(read->proposedHeight, std::nullopt);
        EXPECT_EQ(read->inputXml, "");
        EXPECT_EQ(std::getenv(c.variable), nullptr);
    }
}
