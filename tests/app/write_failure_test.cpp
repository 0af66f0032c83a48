// Every file the tool writes, failing at each stage of the atomic writer through its test seam
// (no real full disk needed): what the user is told, the exit status, that no temporary file is
// left and that an earlier file of the target's name survives whole; and that each failure is
// said once, whatever the method, the direction and the failing write.
#include "app/app.h"
#include "app/ini_read_write.h"
#include "app/job_run.h"
#include "app/language.h"
#include "engine/xml/analysis.h"
#include "engine/xml/variables.h"
#include "messages/line_terminator.h"
#include "messages/messages.h"
#include "platform/base/exceptions.h"
#include "platform/base/text.h"
#include "platform/files/atomic_file.h"
#include "platform/files/folderitem.h"
#include "platform/pictures/graphics.h"
#include "platform/pictures/picture.h"
#include "platform/pictures/picturefile.h"
#include "platform/ui/dialogs.h"
#include "support/job_state.h"
#include "support/scoped_env.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

namespace fs = std::filesystem;

namespace {

// 800 x 600, no browser: every method resizes it.
const char* const kSkin =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<skin name=\"Writers\" version=\"8\" width=\"800\" height=\"600\" author=\"malvoren tests\">\n"
    "<button action=\"play\">\n"
    "  <pos x=\"10\" y=\"580\"/>\n"
    "  <size width=\"50\" height=\"20\"/>\n"
    "</button>\n"
    "</skin>\n";

const char* const kEarlier = "an earlier file of this name";

// Small files as they are, bitmaps by their size and hash (so that a failure prints short).
std::string Digest(const std::string& bytes) {
    if (bytes.size() <= 64)
        return bytes;
    return std::to_string(bytes.size()) + " bytes, hash " +
           std::to_string(std::hash<std::string>{}(bytes));
}

std::map<std::string, std::string> Snapshot(const fs::path& folder) {
    std::map<std::string, std::string> tree;
    for (auto it = fs::recursive_directory_iterator(folder);
         it != fs::recursive_directory_iterator(); ++it)
        tree[fs::relative(it->path(), folder).string()] =
            it->is_regular_file() ? Digest(testsupport::ReadAll(it->path())) : "folder";
    return tree;
}

struct Outcome {
    int status;
    std::vector<std::string> messages;  // every message box, or the failure's message
};

class WriterFixture;

// One writer of the tool. Messages hold "{dir}" for the folder written into and "{reason}"
// for the system's words.
struct WriterCase {
    const char* name;
    const char* target;  // the file whose write fails, relative to the folder written into
    const char* bitmap;  // the input skin's bitmap, or none
    int nth;             // which write of the run it is
    std::function<Outcome(WriterFixture&)> run;
    std::vector<std::string> messages;
};

struct StageCase {
    const char* name;
    platform::WriteFaultStage stage;
    int errorNumber;
    const char* reason;
};

const StageCase kStages[] = {
    // clang-format off
    {"OpenFails",        platform::WriteFaultStage::Open,   EROFS,  "Read-only file system"},
    {"WriteFailsMidway", platform::WriteFaultStage::Write,  ENOSPC, "No space left on device"},
    {"RenameFails",      platform::WriteFaultStage::Rename, EACCES, "Permission denied"},
    // clang-format on
};

void PrintTo(const WriterCase& c, std::ostream* os) {
    *os << c.name;
}
void PrintTo(const StageCase& c, std::ostream* os) {
    *os << c.name;
}

class WriterFixture : public ::testing::Test {
protected:
    void SetUp() override {
        Variables::RC = "\n";
        INI_Read_Write::ResetSettings();
        INI_Read_Write::ResetWriteFailureReport();
        INI_Read_Write::LastCheck = platform::DateTime{2026, 11, 30, 9, 0, 0};
        App::ResetState();
        fs::create_directories(folder / "Malvoren Tool");
        platform::WriteFileReplacing(folder / "skin.xml", kSkin);
    }
    void TearDown() override {
        App::ResetState();
        INI_Read_Write::ResetSettings();
        INI_Read_Write::ResetWriteFailureReport();
    }

public:
    // The skin's bitmap, 800 x 700 of one colour, in the format its name gives.
    void WriteBitmap(const char* name) {
        auto picture = platform::Picture::New(800, 700);
        picture->Graphics().ForeColor = platform::RGB(40, 90, 160);
        picture->Graphics().FillRect(0, 0, 800, 700);
        platform::SavePicture(*picture, folder / name, *platform::PictureFormatFromName(name));
    }
    Outcome Batch(const char* method, const char* width, const char* height) {
        const int status =
            App::Run({"/opt/malvoren/malvoren", "-w", width, "-h", height, "-r", method,
                      (folder / "skin.xml").string(), (folder / "out.xml").string()},
                     out, err);
        return {status, dialogs->shown};
    }

    testsupport::JobState jobState;
    testsupport::TempFolder folder;
    ScopedEnv appDir{"MALVOREN_APP_DIR", (folder / "app").string()};
    ScopedEnv data{"XDG_DATA_HOME", (folder / "data").string()};
    ScopedEnv config{"XDG_CONFIG_HOME", folder.Path().string()};
    platform::ScopedScriptedDialogs dialogs;
    std::ostringstream out;
    std::ostringstream err;
};

const std::string kFailed = "Failed resizing {dir}/skin.xml\nYou should try with the GUI.";
const std::string kSaving =
    "An error occured when Saving Skin Picture File, please retry the process.\n";

Outcome SimpleJob(WriterFixture& t) {
    return t.Batch("simple", "1024", "768");
}

const WriterCase kWriters[] = {
    {"OutputSkin",
     "out.xml",
     "skin.png",
     1,
     SimpleJob,
     {"Unable to write {dir}/out.xml: {reason}.", kFailed}},
    // The skin is written first, the bitmap second.
    {"OutputBitmapPng",
     "out.png",
     "skin.png",
     2,
     SimpleJob,
     {kSaving + "Unable to write {dir}/out.png: {reason}.", kFailed}},
    {"OutputBitmapBmp",
     "out.bmp",
     "skin.bmp",
     2,
     SimpleJob,
     {kSaving + "Unable to write {dir}/out.bmp: {reason}.", kFailed}},
    {"OutputBitmapJpeg",
     "out.jpg",
     "skin.jpg",
     2,
     SimpleJob,
     {kSaving + "Unable to write {dir}/out.jpg: {reason}.", kFailed}},
    {"OutputBitmapOfBorder",
     "out.png",
     "skin.png",
     2,
     [](WriterFixture& t) { return t.Batch("border", "1024", "768"); },
     {kSaving + "Unable to write {dir}/out.png: {reason}.", kFailed}},
    // "Smart" writes its own skin and bitmap: one that keeps the size copies the bitmap.
    {"OutputSkinOfSmart",
     "out.xml",
     "skin.png",
     1,
     [](WriterFixture& t) { return t.Batch("smart", "1024", "768"); },
     {"Unable to write {dir}/out.xml: {reason}.", kFailed}},
    {"CopiedBitmap",
     "out.png",
     "skin.png",
     2,
     [](WriterFixture& t) { return t.Batch("smart", "800", "600"); },
     {"An error occured when Copying Skin Picture File, please retry the process.\n"
      "Unable to write {dir}/out.png: {reason}.",
      kFailed}},
    // The settings keep their words and add the file and the reason; reported once.
    {"Settings",
     "Malvoren Tool/Config.ini",
     nullptr,
     1,
     [](WriterFixture& t) {
         const INI_Read_Write::MainWindowFields window{100,  80,    560,  376,    1920,
                                                       1080, false, true, "1280", "800"};
         const jobrun::Request choices;
         INI_Read_Write::WriteConfig(window, choices);
         INI_Read_Write::WriteConfig(window, choices);  // written: the seam failed the first only
         return Outcome{0, t.dialogs->shown};
     },
     {"The settings could not be saved in {dir}/Malvoren Tool/Config.ini.\n"
      "Unable to write {dir}/Malvoren Tool/Config.ini: {reason}."}},
    {"LanguageFile",
     "Deutsch.lng",
     nullptr,
     1,
     [](WriterFixture& t) {
         try {
             Language::WriteLanguageFile(t.folder / "Deutsch.lng", "[Language]\nName=Deutsch\n");
         } catch (const platform::FileWriteException& e) {
             return Outcome{1, {e.what()}};
         }
         return Outcome{0, {}};
     },
     {"Unable to write {dir}/Deutsch.lng: {reason}."}},
};

class WriteFailureTest : public WriterFixture,
                         public ::testing::WithParamInterface<std::tuple<WriterCase, StageCase>> {};

TEST_P(WriteFailureTest, SaysWhichFileAndWhyAndKeepsTheEarlierFile) {
    const auto& [writer, stage] = GetParam();
    if (writer.bitmap)
        WriteBitmap(writer.bitmap);
    platform::WriteFileReplacing(folder / writer.target, kEarlier);
    const std::map<std::string, std::string> before = Snapshot(folder.Path());

    Outcome outcome{};
    {
        platform::ScopedWriteFault fault({writer.nth, stage.stage, stage.errorNumber, {}});
        outcome = writer.run(*this);
        EXPECT_TRUE(fault.Fired());
    }

    std::vector<std::string> expected;
    for (const std::string& m : writer.messages)
        expected.push_back(platform::ReplaceAll(
            platform::ReplaceAll(m, "{dir}", folder.Path().string()), "{reason}", stage.reason));
    EXPECT_EQ(outcome.messages, expected);
    const bool settings = std::string(writer.name) == "Settings";
    EXPECT_EQ(outcome.status, settings ? 0 : App::kExitNoWindow) << err.str();
    EXPECT_EQ(err.str().find("unhandled"), std::string::npos) << err.str();
    EXPECT_EQ(out.str(), "");

    // The earlier file is whole, and nothing else is left: no temporary file, and a failed
    // job's skin is taken away. The settings were written by the second, unfaulted call.
    std::map<std::string, std::string> after = Snapshot(folder.Path());
    if (settings) {
        EXPECT_NE(after["Malvoren Tool/Config.ini"], kEarlier);
        after["Malvoren Tool/Config.ini"] = kEarlier;
    }
    after.erase("data");
    after.erase("data/Malvoren Tool");
    after.erase("data/Malvoren Tool/Malvoren log.txt");
    EXPECT_EQ(after, before);
}

INSTANTIATE_TEST_SUITE_P(EveryWriter, WriteFailureTest,
                         ::testing::Combine(::testing::ValuesIn(kWriters),
                                            ::testing::ValuesIn(kStages)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) +
                                    std::get<1>(info.param).name;
                         });

// The output folder is taken away while the job runs, after the skin is written and before
// the bitmap is: a failed job that says so, and nothing of it is left.
TEST_F(WriterFixture, OutputFolderThatVanishesDuringTheJob) {
    WriteBitmap("skin.png");
    fs::create_directory(folder / "sub");
    platform::ScopedWriteFault vanish(
        {2, platform::WriteFaultStage::None, 0,
         [](const fs::path& target) { fs::remove_all(target.parent_path()); }});
    const int status =
        App::Run({"/opt/malvoren/malvoren", "-w", "1024", "-h", "768", "-r", "simple",
                  (folder / "skin.xml").string(), (folder / "sub" / "out.xml").string()},
                 out, err);
    EXPECT_TRUE(vanish.Fired());
    EXPECT_EQ(status, App::kExitNoWindow) << err.str();
    const std::string dir = folder.Path().string();
    EXPECT_EQ(dialogs->shown,
              (std::vector<std::string>{
                  kSaving + "Unable to write " + dir + "/sub/out.png: No such file or directory.",
                  "Failed resizing " + dir + "/skin.xml\nYou should try with the GUI."}));
    EXPECT_FALSE(fs::exists(folder / "sub"));
    std::map<std::string, std::string> after = Snapshot(folder.Path());
    EXPECT_EQ(after.count("skin.xml") + after.count("skin.png"), 2u);
    EXPECT_EQ(after.count("out.png") + after.count("out.xml"), 0u);
}

// ---- Each failure said once: every method, growing and shrinking, whatever write fails. ----

// 800 x 600 with a browser of 300 rows: "Browser" and "Smart" at other proportions need one.
const char* const kBrowserSkin =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<skin name=\"Once\" version=\"8\" width=\"800\" height=\"600\" author=\"malvoren tests\">\n"
    "<browser>\n"
    "  <size width=\"400\" height=\"300\"/>\n"
    "  <pos x=\"200\" y=\"250\"/>\n"
    "</browser>\n"
    "<button action=\"play\">\n"
    "  <pos x=\"10\" y=\"580\"/>\n"
    "  <size width=\"50\" height=\"20\"/>\n"
    "</button>\n"
    "</skin>\n";

struct OnceJob {
    const char* name;
    const char* method;
    const char* width;
    const char* height;
};

// A shrinking "Border" is refused before anything is written: no row. A shrinking "Simple" and
// a "Smart" that shrinks in proportion write the skin twice (the icon strip's stage, then the
// skin itself); a "Smart" at other proportions writes it through its browser step.
const OnceJob kOnceJobs[] = {
    // clang-format off
    {"SimpleGrows",                  "simple",  "1024", "768"},
    {"SimpleShrinks",                "simple",  "640",  "480"},
    {"BorderGrows",                  "border",  "1024", "768"},
    {"BrowserGrows",                 "browser", "800",  "700"},
    {"BrowserShrinks",               "browser", "800",  "500"},
    {"SmartGrows",                   "smart",   "1024", "768"},
    {"SmartShrinks",                 "smart",   "640",  "480"},
    {"SmartGrowsOutOfProportion",    "smart",   "1024", "700"},
    {"SmartShrinksOutOfProportion",  "smart",   "760",  "540"},
    // At the input's size the bitmap is copied (by the window's "Simple" and by "Smart").
    {"SimpleKeepsTheSize",           "simple",  "800",  "600"},
    {"SmartKeepsTheSize",            "smart",   "800",  "600"},
    // clang-format on
};

struct OnceStep {
    const char* name;
    platform::WriteFault fault;
    const char* nameEnd;  // which files the fault counts ("" every file)
    const char* file;     // the file whose failure is said
    const char* reason;
};

platform::WriteFault EveryFrom(int nth, platform::WriteFaultStage stage, int errorNumber) {
    platform::WriteFault fault{nth, stage, errorNumber, {}};
    fault.everyLater = true;
    return fault;
}

const OnceStep kOnceSteps[] = {
    // clang-format off
    // The case: nothing can be written in the output folder, again and again.
    {"ReadOnlyFolder",     EveryFrom(1, platform::WriteFaultStage::Open,   EROFS),  "",     "out.xml", "Read-only file system"},
    {"EverySkinWrite",     EveryFrom(1, platform::WriteFaultStage::Write,  ENOSPC), ".xml", "out.xml", "No space left on device"},
    // Only the jobs that write the skin twice meet it; the others succeed without a word.
    {"SecondSkinWrite",    {2, platform::WriteFaultStage::Write, ENOSPC, {}},       ".xml", "out.xml", "No space left on device"},
    {"Bitmap",             EveryFrom(1, platform::WriteFaultStage::Write,  ENOSPC), ".png", "out.png", "No space left on device"},
    {"SkinTakingItsName",  EveryFrom(1, platform::WriteFaultStage::Rename, EACCES), ".xml", "out.xml", "Permission denied"},
    // clang-format on
};

void PrintTo(const OnceJob& c, std::ostream* os) {
    *os << c.name;
}
void PrintTo(const OnceStep& c, std::ostream* os) {
    *os << c.name;
}

int Occurrences(const std::string& text, const std::string& part) {
    int n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

// Standard error as the headless run writes it, for the lifetime of the object.
class CapturedStderr {
public:
    CapturedStderr()
        : m_previous(std::cerr.rdbuf(m_text.rdbuf())) {}
    ~CapturedStderr() { std::cerr.rdbuf(m_previous); }
    CapturedStderr(const CapturedStderr&) = delete;
    CapturedStderr& operator=(const CapturedStderr&) = delete;
    std::string Text() const { return m_text.str(); }

private:
    std::ostringstream m_text;
    std::streambuf* m_previous;
};

class SaidOnceTest : public WriterFixture,
                     public ::testing::WithParamInterface<std::tuple<OnceJob, OnceStep>> {
protected:
    void SetUp() override {
        WriterFixture::SetUp();
        platform::WriteFileReplacing(folder / "skin.xml", kBrowserSkin);
        WriteBitmap("skin.png");
    }
    std::string Failure() const {
        const OnceStep& step = std::get<1>(GetParam());
        return "Unable to write " + (folder / step.file).string() + ": " + step.reason + ".";
    }
};

// The window: one box names the failure, and no other box is shown.
TEST_P(SaidOnceTest, InOneBoxOfTheWindow) {
    const auto& [job, step] = GetParam();
    Language::SetMessages();
    const std::optional<Variables::Analysis> analysis =
        Variables::Lecture((folder / "skin.xml").string(), Variables::BrowserStyle::Read);
    ASSERT_TRUE(analysis.has_value());
    jobrun::Request request;
    jobrun::UseAnalysis(request, *analysis);
    request.inputXml = (folder / "skin.xml").string();
    request.outputXml = (folder / "out.xml").string();
    request.inputName = "skin.xml";
    request.outWidth = std::stoi(job.width);
    request.outHeight = std::stoi(job.height);
    request.method = job.method;
    jobrun::Mode mode;
    mode.kind = jobrun::Mode::Kind::Window;

    platform::ScopedWriteFault fault(step.fault, step.nameEnd);
    const jobrun::Outcome outcome = jobrun::RunJob(request, mode);

    if (!fault.Fired()) {
        EXPECT_TRUE(outcome.ok);
        EXPECT_EQ(dialogs->shown, std::vector<std::string>{});
        return;
    }
    EXPECT_FALSE(outcome.ok);
    ASSERT_EQ(dialogs->shown.size(), 1u) << ::testing::PrintToString(dialogs->shown);
    EXPECT_EQ(Occurrences(dialogs->shown[0], Failure()), 1) << dialogs->shown[0];
}

// Batch mode without a display: the failure is one line of standard error, followed by the
// batch's own words once.
TEST_P(SaidOnceTest, OnceOnStandardErrorOfABatchJob) {
    const auto& [job, step] = GetParam();
    std::unique_ptr<platform::Dialogs> scripted =
        platform::SetDialogs(std::make_unique<platform::HeadlessDialogs>());
    int status = 0;
    std::string said;
    bool fired = false;
    {
        const CapturedStderr captured;
        platform::ScopedWriteFault fault(step.fault, step.nameEnd);
        status =
            App::Run({"/opt/malvoren/malvoren", "-w", job.width, "-h", job.height, "-r", job.method,
                      (folder / "skin.xml").string(), (folder / "out.xml").string()},
                     out, err);
        fired = fault.Fired();
        said = captured.Text() + err.str();
    }
    platform::SetDialogs(std::move(scripted));

    if (!fired) {
        EXPECT_EQ(status, 0) << said;
        EXPECT_EQ(said, "");
        return;
    }
    EXPECT_EQ(status, App::kExitNoWindow) << said;
    EXPECT_EQ(Occurrences(said, Failure()), 1) << said;
    EXPECT_EQ(Occurrences(said, "Unable to write"), 1) << said;
    EXPECT_EQ(Occurrences(said, "Failed resizing " + (folder / "skin.xml").string() + "\n"), 1)
        << said;
}

INSTANTIATE_TEST_SUITE_P(MethodsAndSteps, SaidOnceTest,
                         ::testing::Combine(::testing::ValuesIn(kOnceJobs),
                                            ::testing::ValuesIn(kOnceSteps)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) +
                                    std::get<1>(info.param).name;
                         });

}  // namespace
