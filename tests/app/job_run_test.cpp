// The one job runner, driven in both modes: the refusals made before anything is written, what
// each method leaves when the disk fills or the folder cannot be written, with or without an
// earlier skin of the output's name, and what a job stopped by any route at any moment leaves.
// The failing writer is the atomic writer's test seam.
#include "app/job_run.h"

#include "app/app.h"
#include "app/batch.h"
#include "app/program_end.h"
#include "engine/picture/bitmap_lookup.h"
#include "engine/picture/pictures.h"
#include "engine/xml/analysis.h"
#include "engine/xml/browser.h"
#include "engine/xml/variables.h"
#include "messages/messages.h"
#include "platform/base/exceptions.h"
#include "platform/base/text.h"
#include "platform/files/atomic_file.h"
#include "platform/files/folderitem.h"
#include "platform/files/pair_commit.h"
#include "platform/job/close_rule.h"
#include "platform/job/event_yield.h"
#include "platform/job/signals.h"
#include "platform/job/thread.h"
#include "platform/pictures/graphics.h"
#include "platform/pictures/picture.h"
#include "platform/pictures/picturefile.h"
#include "platform/ui/dialogs.h"
#include "support/as_nobody.h"
#include "support/job_state.h"
#include "support/killed_job.h"
#include "support/temp_folder.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

namespace fs = std::filesystem;

namespace {

using Kind = jobrun::Mode::Kind;

// Every job of these tests leaves the job state's inputs as its request put them, unless a step
// rewrites them: a write from elsewhere would reach past the caller's choices.
class InputsWrittenFailTheTest : public ::testing::Environment {
public:
    void SetUp() override {
        jobrun::SetInputsWrittenHook([](const char* name) {
            ADD_FAILURE() << "The job state's " << name << " was written while a job ran.";
        });
    }
    void TearDown() override { jobrun::SetInputsWrittenHook({}); }
};
[[maybe_unused]] ::testing::Environment* const kInputsWritten =
    ::testing::AddGlobalTestEnvironment(new InputsWrittenFailTheTest);

// 800 x 600 with a browser of 300 rows, so that every method can run on it.
const char* const kSkin =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<skin name=\"Runner\" version=\"8\" width=\"800\" height=\"600\" author=\"malvoren tests\">\n"
    "<browser>\n"
    "  <size width=\"400\" height=\"300\"/>\n"
    "  <pos x=\"200\" y=\"250\"/>\n"
    "</browser>\n"
    "<button action=\"play\">\n"
    "  <pos x=\"10\" y=\"580\"/>\n"
    "  <size width=\"50\" height=\"20\"/>\n"
    "</button>\n"
    "</skin>\n";

const char* const kEarlierSkin = "the earlier skin";
const char* const kEarlierBitmap = "the earlier bitmap";
// Every skin the tool writes carries it.
const char* const kCredit = "Rescaled by the Malvoren tool";

// ---- Refusals: one rule for both modes, made before the job touches a file. ----

// The path and size checks refuse at the first that fails; the sizes are the fields' texts, read
// as their leading numbers. Paths name items of a folder that holds "skin.xml" with its bitmap
// "skin.png", a hard link "same.xml" to it and a folder "sub"; an empty path stays empty.
struct RefusalCase {
    const char* rule;
    const char* input;
    const char* output;
    const char* width;
    const char* height;
    std::optional<jobrun::Refusal> expected;  // "{skins}" in its text stands for the folder
};

using jobrun::Culprit;
using jobrun::Refusal;

const std::string kWidthTooLarge =
    "The output width is too large: no skin of that size can be made.\nChoose a smaller output "
    "size.";
const std::string kHeightTooLarge =
    "The output height is too large: no skin of that size can be made.\nChoose a smaller output "
    "size.";

std::string NeedsExtension(const char* output) {
    return std::string("The output skin {skins}/") + output +
           " needs an extension such as .xml: its bitmap is named after it, with the bitmap's "
           "extension in place of the skin's.\nChoose an output of another name.";
}

const RefusalCase kRefusals[] = {
    // clang-format off
    {"EmptyInputFirstEvenWithoutOutput", "",         "",                "100",  "100",
     Refusal{.message = 2, .culprit = Culprit::InputButton}},
    {"EmptyOutput",                      "in.xml",   "",                "1024", "768",
     Refusal{.message = 15, .culprit = Culprit::OutputButton}},
    {"SameFileByAnotherPath",            "skin.xml", "sub/../skin.xml", "1024", "768",
     Refusal{.message = 16, .culprit = Culprit::OutputField}},
    {"SameFileByAHardLink",              "skin.xml", "same.xml",        "1024", "768",
     Refusal{.message = 16, .culprit = Culprit::OutputField}},
    {"SameFileInAnotherCase",            "skin.xml", "SKIN.XML",        "1024", "768",
     Refusal{.message = 16, .culprit = Culprit::OutputField}},
    {"SameNameInAnotherCaseOfNoFile",    "in.xml",   "IN.XML",          "1024", "768",
     Refusal{.message = 16, .culprit = Culprit::OutputField}},
    {"Width639",                         "in.xml",   "out.xml",         "639",  "768",
     Refusal{.message = 17, .culprit = Culprit::WidthField}},
    {"Width639AndAHalf",                 "skin.xml", "out.xml",         "639.5", "768",
     Refusal{.message = 17, .culprit = Culprit::WidthField}},
    {"WidthWithoutNumberReadsZero",      "in.xml",   "out.xml",         "px",   "768",
     Refusal{.message = 17, .culprit = Culprit::WidthField}},
    {"Width640Passes",                   "in.xml",   "out.xml",         "640",  "480",    std::nullopt},
    {"Width640Point9Passes",             "in.xml",   "out.xml",         "640.9", "480",   std::nullopt},
    {"TextAfterTheNumberIgnored",        "in.xml",   "out.xml",         "1024px", "768px", std::nullopt},
    {"Height479",                        "in.xml",   "out.xml",         "1024", "479",
     Refusal{.message = 18, .culprit = Culprit::HeightField}},
    // 2^31 does not fit a 32-bit size: refused as typed, not read as 0 or as another size.
    {"WidthPast2To31",                   "skin.xml", "out.xml",  "99999999999", "768",
     Refusal{.culprit = Culprit::WidthField, .text = kWidthTooLarge}},
    {"WidthJustPast2To31",               "skin.xml", "out.xml",   "2147483648", "768",
     Refusal{.culprit = Culprit::WidthField, .text = kWidthTooLarge}},
    {"HeightPast2To31",                  "skin.xml", "out.xml",  "1024", "3000000000",
     Refusal{.culprit = Culprit::HeightField, .text = kHeightTooLarge}},
    // 2^31 − 1 fits a 32-bit size; the job itself refuses the bitmap as too large.
    {"TheLargestSizesThatFitPass",       "in.xml",   "out.xml",  "2147483647", "2147483647",
     std::nullopt},
    // "skin.myxml" names its bitmap "skin.png": the input's.
    {"BitmapWouldBeTheInputs",           "skin.xml", "skin.myxml",      "1024", "768",
     Refusal{.culprit = Culprit::OutputField,
             .text = "The output skin {skins}/skin.myxml would write its bitmap over the input "
                     "skin's bitmap.\nChoose an output of another name."}},
    // The bitmap's name is cut inside the output's own file name, so a name without a "."
    // has none to cut: refused, whatever "." its folders' names hold.
    {"NoDotInTheFileName",               "in.xml",   "outxml",          "1024", "768",
     Refusal{.culprit = Culprit::OutputField, .text = NeedsExtension("outxml")}},
    {"DotOnlyInAFoldersName",            "in.xml",   "other.d/outxml",  "1024", "768",
     Refusal{.culprit = Culprit::OutputField, .text = NeedsExtension("other.d/outxml")}},
    // Before its bitmap could be read as the input's ("skin.png" when cut at the folder's ".").
    {"DotOnlyInAFolderBesideTheInput",   "skin.xml", "skin.b/png",      "1024", "768",
     Refusal{.culprit = Culprit::OutputField, .text = NeedsExtension("skin.b/png")}},
    {"DotsInTheFolderAndTheName",        "in.xml",   "other.d/out.xml", "1024", "768", std::nullopt},
    {"AnyExtensionPasses",               "in.xml",   "out.skin",        "1024", "768", std::nullopt},
    {"JpegExtensionPasses",              "in.xml",   "out.jpeg",        "1024", "768", std::nullopt},
    {"ATrailingDotPasses",               "in.xml",   "out.",            "1024", "768", std::nullopt},
    // clang-format on
};

class JobRefusalTest : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(JobRefusalTest, IsMadeBeforeAnythingIsWritten) {
    const RefusalCase& c = GetParam();
    testsupport::JobState state;
    testsupport::TempFolder folder;
    Variables::RC = "\n";
    const fs::path skins = folder.Path();
    folder.Write("skin.xml", kSkin);
    folder.Write("skin.png", "a bitmap");
    fs::create_directory(skins / "sub");
    fs::create_hard_link(skins / "skin.xml", skins / "same.xml");
    const auto item = [&skins](const char* name) {
        return *name ? (skins / name).string() : std::string();
    };

    std::optional<Refusal> expected = c.expected;
    if (expected)
        expected->text = platform::ReplaceAll(expected->text, "{skins}", skins.string());
    EXPECT_EQ(jobrun::CheckPathsAndSizes({item(c.input), item(c.output), c.width, c.height}),
              expected);
    // Nothing was written beside the input.
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(skins))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"same.xml", "skin.png", "skin.xml", "sub"}));
}

INSTANTIATE_TEST_SUITE_P(Rules, JobRefusalTest, ::testing::ValuesIn(kRefusals),
                         [](const auto& info) { return std::string(info.param.rule); });

// An output skin that the job could not replace at its end is refused before it starts, so that
// no work is done for nothing.
struct BlockedCase {
    const char* name;
    const char* folder;  // a folder of this name; else an earlier file of it, locked (the seam)
    const char* text;
    // The output's folder carries this mark (the seam) instead, around an earlier pair.
    std::optional<platform::FolderLock> folderMark = std::nullopt;
};

const BlockedCase kBlocked[] = {
    {"AFolderOfTheSkinsName", "out.xml",
     "The output skin {skins}/out.xml is a folder: no skin can be written under its name.\n"
     "Choose an output of another name."},
    {"ALockedEarlierSkin", nullptr,
     "The output skin {skins}/out.xml is locked (marked immutable or append-only): it cannot be "
     "replaced.\nChoose an output of another name, or unlock the file first."},
    // The bitmap takes the type of the one beside the input skin, "skin.png".
    {"AFolderOfTheBitmapsName", "out.png",
     "The output bitmap {skins}/out.png is a folder: no bitmap can be written under its name.\n"
     "Choose an output of another name."},
    {"AnAppendOnlyFolder", nullptr,
     "The output folder {skins} is marked append-only: files can be added to it, but none "
     "replaced or removed.\nChoose an output in another folder.",
     platform::FolderLock::AppendOnly},
    {"AnImmutableFolder", nullptr,
     "The output folder {skins} is marked immutable: nothing can be written in it.\n"
     "Choose an output in another folder.",
     platform::FolderLock::Immutable},
};

class JobBlockedOutputTest : public ::testing::TestWithParam<BlockedCase> {};

TEST_P(JobBlockedOutputTest, IsRefusedBeforeTheJob) {
    const BlockedCase& c = GetParam();
    testsupport::JobState state;
    testsupport::TempFolder folder;
    Variables::RC = "\n";
    const fs::path skins = folder.Path();
    folder.Write("skin.xml", kSkin);
    folder.Write("skin.png", "a bitmap");
    // A folder, or a bitmap of another type, of the output's name is no obstacle.
    fs::create_directory(skins / "out.jpg");
    std::optional<platform::ScopedLockedFile> locked;
    std::optional<platform::ScopedLockedFolder> lockedFolder;
    if (c.folderMark) {
        folder.Write("out.xml", kEarlierSkin);
        folder.Write("out.png", kEarlierBitmap);
        lockedFolder.emplace(skins, *c.folderMark);
    } else if (c.folder) {
        fs::create_directory(skins / c.folder);
    } else {
        folder.Write("out.xml", kEarlierSkin);
        locked.emplace(skins / "out.xml");
    }

    const std::optional<jobrun::Refusal> refusal = jobrun::CheckPathsAndSizes(
        {(skins / "skin.xml").string(), (skins / "out.xml").string(), "1024", "768"});
    ASSERT_TRUE(refusal.has_value());
    EXPECT_EQ(refusal->message, 0);
    EXPECT_EQ(refusal->culprit, jobrun::Culprit::OutputField);
    EXPECT_EQ(refusal->text, platform::ReplaceAll(c.text, "{skins}", skins.string()));
}

TEST(JobBlockedOutputTest, NothingInTheWayPasses) {
    testsupport::JobState state;
    testsupport::TempFolder folder;
    folder.Write("skin.xml", kSkin);
    folder.Write("skin.png", "a bitmap");
    folder.Write("out.xml", kEarlierSkin);
    folder.Write("out.png", kEarlierBitmap);
    fs::create_directory(folder / "out.jpg");
    EXPECT_EQ(jobrun::CheckPathsAndSizes(
                  {(folder / "skin.xml").string(), (folder / "out.xml").string(), "1024", "768"}),
              std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(Outputs, JobBlockedOutputTest, ::testing::ValuesIn(kBlocked),
                         [](const auto& info) { return std::string(info.param.name); });

// Sets the immutable mark on a file for as long as it lives, where the user and the file system
// allow it, so that the temporary folder can go afterwards.
class ImmutableMark {
public:
    explicit ImmutableMark(const fs::path& path)
        : m_fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {
        int flags = 0;
        if (m_fd >= 0 && ::ioctl(m_fd, FS_IOC_GETFLAGS, &flags) == 0) {
            flags |= FS_IMMUTABLE_FL;
            m_set = ::ioctl(m_fd, FS_IOC_SETFLAGS, &flags) == 0;
        }
    }
    ~ImmutableMark() {
        int flags = 0;
        if (m_set && ::ioctl(m_fd, FS_IOC_GETFLAGS, &flags) == 0) {
            flags &= ~FS_IMMUTABLE_FL;
            ::ioctl(m_fd, FS_IOC_SETFLAGS, &flags);
        }
        if (m_fd >= 0)
            ::close(m_fd);
    }
    ImmutableMark(const ImmutableMark&) = delete;
    ImmutableMark& operator=(const ImmutableMark&) = delete;
    bool Set() const { return m_set; }

private:
    int m_fd;
    bool m_set = false;
};

// The mark itself, without the seam: the check reads it, and the system refuses the rename.
TEST(JobBlockedOutputTest, ARealImmutableSkinIsRefused) {
    testsupport::JobState state;
    testsupport::TempFolder folder;
    Variables::RC = "\n";
    folder.Write("skin.xml", kSkin);
    const fs::path out = folder.Write("out.xml", kEarlierSkin);
    const ImmutableMark mark(out);
    if (!mark.Set())
        GTEST_SKIP() << "the immutable mark cannot be set here";

    const std::optional<jobrun::Refusal> refusal =
        jobrun::CheckPathsAndSizes({(folder / "skin.xml").string(), out.string(), "1024", "768"});
    ASSERT_TRUE(refusal.has_value());
    EXPECT_NE(refusal->text.find("is locked (marked immutable or append-only)"), std::string::npos)
        << refusal->text;
}

// An earlier pair the user may not write (chmod 444) is refused, skin first; the administrator
// writes any file and is not refused.
TEST(JobBlockedOutputTest, AWriteProtectedEarlierPairIsRefused) {
    testsupport::JobState state;
    testsupport::TempFolder folder;
    Variables::RC = "\n";
    folder.Write("skin.xml", kSkin);
    folder.Write("skin.png", "a bitmap");
    const fs::perms readOnly =
        fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;
    const fs::path out = folder.Write("out.xml", kEarlierSkin);
    const fs::path bitmap = folder.Write("out.png", kEarlierBitmap);
    const jobrun::JobFields fields{(folder / "skin.xml").string(), out.string(), "1024", "768"};
    const std::string skinText =
        "The output skin " + out.string() +
        " is write-protected: it cannot be replaced.\nChoose an output of another name, or allow "
        "writing to the file first.";
    const std::string bitmapText =
        "The output bitmap " + bitmap.string() +
        " is write-protected: it cannot be replaced.\nChoose an output of another name, or allow "
        "writing to the file first.";
    // 1: the skin's text when both are protected; 2: the bitmap's when only it is.
    const auto check = [&] {
        fs::permissions(out, readOnly);
        fs::permissions(bitmap, readOnly);
        const auto both = jobrun::CheckPathsAndSizes(fields);
        fs::permissions(out, fs::perms::all);
        const auto onlyBitmap = jobrun::CheckPathsAndSizes(fields);
        return (both && both->text == skinText ? 1 : 0) +
               (onlyBitmap && onlyBitmap->text == bitmapText ? 2 : 0);
    };
    if (::geteuid() != 0) {
        EXPECT_EQ(check(), 3);
        return;
    }
    fs::permissions(out, readOnly);
    fs::permissions(bitmap, readOnly);
    EXPECT_EQ(jobrun::CheckPathsAndSizes(fields), std::nullopt);
    // The pair becomes nobody's, so that nobody may set its permissions in the check.
    ASSERT_EQ(::chown(out.c_str(), testsupport::kNobody, testsupport::kNobody), 0);
    ASSERT_EQ(::chown(bitmap.c_str(), testsupport::kNobody, testsupport::kNobody), 0);
    const int asNobody = testsupport::RunAsNobody(check);
    if (asNobody < 0)
        GTEST_SKIP() << "the user nobody cannot be taken on here";
    EXPECT_EQ(asNobody, 3);
}

TEST(JobRules, LogHeaderAndDuration) {
    const auto header = jobrun::JobLogHeader("\n", "12/11/26", "10:00:00", "in.xml", 1024, 768,
                                             1280, 960, "Simple", false);
    const std::vector<std::string> expected = {"\n----New Job----12/11/26 10:00:00\n",
                                               "in.xml",
                                               "Input Skin is 1024x768",
                                               "Output Skin is 1280x960",
                                               "Resize Type = Simple",
                                               "Mac enhancement = False",
                                               "--"};
    EXPECT_EQ(header, expected);
    EXPECT_EQ(jobrun::DurationRecord(90), "Finished in 1.5 seconds");  // 90 / 60
}

// ---- Faults: method × mode × fault, with and without an earlier skin of the name. ----

struct JobCase {
    const char* name;
    const char* method;
    std::int32_t width;
    std::int32_t height;
};

const JobCase kJobs[] = {
    // clang-format off
    {"SimpleScales",  "Simple",  1024, 768},
    {"Border",        "Border",  1024, 768},
    {"Browser",       "Browser",  800, 700},
    {"Smart",         "Smart",   1024, 768},
    // At the input's size the window copies the bitmap ("Smart" in both modes): the bitmap
    // fault is then a full disk at the copy.
    {"SimpleCopies",  "Simple",   800, 600},
    {"SmartCopies",   "Smart",    800, 600},
    // clang-format on
};

// The last two come at the very end, after the bitmap is in place: the output skin cannot take
// its name. The checks before the job refuse both; these rows show what is left when they are
// missed (a folder made, or a file locked, while the job runs).
enum class Fault {
    None,
    FullDiskAtTheSkin,
    FullDiskAtTheBitmap,
    ReadOnlyFolder,
    // An earlier skin marked immutable (the seam locks it: the mark needs a privileged user and
    // a file system that keeps it, and an administrator may replace it anyway).
    SkinCannotBeReplaced,
    // A folder stands at the output skin's name, beside an earlier bitmap when `earlierPair`.
    FolderAtTheSkin,
};

// What is left of a file of the output's name.
enum class Left { None, Earlier, New, Folder };

struct FaultCase {
    const char* name;
    Kind mode;
    Fault fault;
    bool earlierPair;
    Left skin;
    Left bitmap;
    const char* failedFile;  // the file the message names, or none when the job succeeds
    const char* reason;
};

const FaultCase kFaults[] = {
    // clang-format off
    {"WindowDone",                       Kind::Window, Fault::None,                true,  Left::New,     Left::New,     nullptr,   nullptr},
    {"BatchDone",                        Kind::Batch,  Fault::None,                false, Left::New,     Left::New,     nullptr,   nullptr},
    {"WindowFullDiskAtTheSkin",          Kind::Window, Fault::FullDiskAtTheSkin,   true,  Left::Earlier, Left::Earlier, "out.xml", "No space left on device"},
    {"WindowFullDiskAtTheSkinFirst",     Kind::Window, Fault::FullDiskAtTheSkin,   false, Left::None,    Left::None,    "out.xml", "No space left on device"},
    {"BatchFullDiskAtTheSkin",           Kind::Batch,  Fault::FullDiskAtTheSkin,   true,  Left::Earlier, Left::Earlier, "out.xml", "No space left on device"},
    {"BatchFullDiskAtTheSkinFirst",      Kind::Batch,  Fault::FullDiskAtTheSkin,   false, Left::None,    Left::None,    "out.xml", "No space left on device"},
    // The earlier pair is whole: its skin is not replaced by one without a bitmap.
    {"WindowFullDiskAtTheBitmap",        Kind::Window, Fault::FullDiskAtTheBitmap, true,  Left::Earlier, Left::Earlier, "out.png", "No space left on device"},
    {"BatchFullDiskAtTheBitmap",         Kind::Batch,  Fault::FullDiskAtTheBitmap, true,  Left::Earlier, Left::Earlier, "out.png", "No space left on device"},
    // With no earlier skin of the name, the window keeps the new one; batch mode leaves none.
    {"WindowFullDiskAtTheBitmapFirst",   Kind::Window, Fault::FullDiskAtTheBitmap, false, Left::New,     Left::None,    "out.png", "No space left on device"},
    {"BatchFullDiskAtTheBitmapFirst",    Kind::Batch,  Fault::FullDiskAtTheBitmap, false, Left::None,    Left::None,    "out.png", "No space left on device"},
    {"WindowReadOnlyFolder",             Kind::Window, Fault::ReadOnlyFolder,      true,  Left::Earlier, Left::Earlier, "out.xml", "Read-only file system"},
    {"BatchReadOnlyFolder",              Kind::Batch,  Fault::ReadOnlyFolder,      false, Left::None,    Left::None,    "out.xml", "Read-only file system"},
    // The skin cannot follow the bitmap: the earlier bitmap takes its name again.
    {"WindowSkinCannotBeReplaced",       Kind::Window, Fault::SkinCannotBeReplaced, true, Left::Earlier, Left::Earlier, "out.xml", "Operation not permitted"},
    {"BatchSkinCannotBeReplaced",        Kind::Batch,  Fault::SkinCannotBeReplaced, true, Left::Earlier, Left::Earlier, "out.xml", "Operation not permitted"},
    {"WindowFolderAtTheSkin",            Kind::Window, Fault::FolderAtTheSkin,     true,  Left::Folder,  Left::Earlier, "out.xml", "Is a directory"},
    {"BatchFolderAtTheSkin",             Kind::Batch,  Fault::FolderAtTheSkin,     true,  Left::Folder,  Left::Earlier, "out.xml", "Is a directory"},
    // With no earlier bitmap, the new one goes again: no bitmap without its skin.
    {"WindowFolderAtTheSkinFirst",       Kind::Window, Fault::FolderAtTheSkin,     false, Left::Folder,  Left::None,    "out.xml", "Is a directory"},
    {"BatchFolderAtTheSkinFirst",        Kind::Batch,  Fault::FolderAtTheSkin,     false, Left::Folder,  Left::None,    "out.xml", "Is a directory"},
    // clang-format on
};

void PrintTo(const JobCase& c, std::ostream* os) {
    *os << c.name;
}
void PrintTo(const FaultCase& c, std::ostream* os) {
    *os << c.name;
}

// A runner in a fresh state: the application's folder (where the job log goes) and a folder
// of skins holding the input skin "skin.xml", 800 x 600, and its bitmap "skin.png" painted in
// one colour; every message and status recorded.
class RunnerTest : public ::testing::Test {
protected:
    void SetUp() override {
        state.SetEnv("MALVOREN_APP_DIR", app.string());
        state.SetEnv("XDG_DATA_HOME", (folder / "data").string());
        fs::create_directories(app);
        fs::create_directories(skins);
        Variables::RC = "\n";
        Language::SetMessages();
        platform::WriteFileReplacing(skins / "skin.xml", kSkin);
        SaveBitmap(800, 600, skins / "skin.png");
    }

    static void SaveBitmap(int width, int height, const fs::path& path) {
        auto picture = platform::Picture::New(width, height);
        picture->Graphics().ForeColor = platform::RGB(40, 90, 160);
        picture->Graphics().FillRect(0, 0, width, height);
        platform::SavePicture(*picture, path, platform::PictureFormat::PNG);
    }

    // The request as the window and batch mode make it: the skin analysed, then the job's
    // paths, sizes and method.
    jobrun::Request RequestFor(const JobCase& job) {
        const std::optional<Variables::Analysis> analysis =
            Variables::Lecture((skins / "skin.xml").string(), Variables::BrowserStyle::Read);
        EXPECT_TRUE(analysis.has_value());
        jobrun::Request request;
        if (analysis)
            jobrun::UseAnalysis(request, *analysis);
        request.inputXml = (skins / "skin.xml").string();
        request.outputXml = (skins / "out.xml").string();
        request.inputName = "skin.xml";
        request.outWidth = job.width;
        request.outHeight = job.height;
        request.method = job.method;
        return request;
    }

    jobrun::Mode ModeOf(Kind kind) {
        jobrun::Mode mode;
        mode.kind = kind;
        mode.status = [this](const std::string& text) { statuses.push_back(text); };
        return mode;
    }

    testsupport::JobState state;
    testsupport::TempFolder folder;
    const fs::path app = folder / "app";
    const fs::path skins = folder / "skins";
    platform::ScopedScriptedDialogs dialogs;
    std::vector<std::string> statuses;
};

class JobRunTest : public RunnerTest,
                   public ::testing::WithParamInterface<std::tuple<JobCase, FaultCase>> {
protected:
    Left What(const fs::path& path, const char* earlier) const {
        if (!fs::exists(path))
            return Left::None;
        if (fs::is_directory(path))
            return Left::Folder;
        const std::string bytes = testsupport::ReadAll(path);
        if (bytes == earlier)
            return Left::Earlier;
        // A new file is whole: a skin with the credit line and its closing element, a bitmap
        // that reads as a picture.
        if (path.extension() == ".xml") {
            EXPECT_NE(bytes.find(kCredit), std::string::npos);
            EXPECT_NE(bytes.find("</skin>"), std::string::npos);
        } else {
            EXPECT_TRUE(platform::PictureFileSize(path.string()).has_value()) << path;
        }
        return Left::New;
    }
};

TEST_P(JobRunTest, AnEarlierFileIsWholeOrReplacedByACompleteOne) {
    const auto& [job, c] = GetParam();
    if (c.earlierPair) {
        if (c.fault == Fault::FolderAtTheSkin)
            fs::create_directory(skins / "out.xml");
        else
            platform::WriteFileReplacing(skins / "out.xml", kEarlierSkin);
        platform::WriteFileReplacing(skins / "out.png", kEarlierBitmap);
    } else if (c.fault == Fault::FolderAtTheSkin) {
        fs::create_directory(skins / "out.xml");
    }
    const std::string input = testsupport::ReadAll(skins / "skin.xml");
    const std::string inputBitmap = testsupport::ReadAll(skins / "skin.png");

    std::optional<platform::ScopedWriteFault> fault;
    std::optional<platform::ScopedLockedFile> locked;
    switch (c.fault) {
        case Fault::None:
        case Fault::FolderAtTheSkin:
            break;
        case Fault::SkinCannotBeReplaced:
            locked.emplace(skins / "out.xml");
            break;
        case Fault::FullDiskAtTheSkin:
            fault.emplace(platform::WriteFault{1, platform::WriteFaultStage::Write, ENOSPC, {}},
                          ".xml");
            break;
        case Fault::FullDiskAtTheBitmap:
            fault.emplace(platform::WriteFault{1, platform::WriteFaultStage::Write, ENOSPC, {}},
                          ".png");
            break;
        case Fault::ReadOnlyFolder:
            fault.emplace(platform::WriteFault{1, platform::WriteFaultStage::Open, EROFS, {}});
            break;
    }
    const jobrun::Outcome outcome = jobrun::RunJob(RequestFor(job), ModeOf(c.mode));
    if (fault) {
        EXPECT_TRUE(fault->Fired());
    }
    fault.reset();
    locked.reset();

    EXPECT_EQ(outcome.ok, c.failedFile == nullptr);
    EXPECT_FALSE(outcome.unexpected.has_value());
    EXPECT_EQ(outcome.ok, Variables::Job_Ok);
    if (c.failedFile) {
        // One message names the file and the system's reason.
        const std::string named =
            "Unable to write " + (skins / c.failedFile).string() + ": " + c.reason + ".";
        int naming = 0;
        for (const std::string& shown : dialogs->shown)
            naming += shown.find(named) != std::string::npos ? 1 : 0;
        EXPECT_EQ(naming, 1) << ::testing::PrintToString(dialogs->shown);
    } else {
        EXPECT_EQ(dialogs->shown, std::vector<std::string>{});
    }

    EXPECT_EQ(What(skins / "out.xml", kEarlierSkin), c.skin);
    EXPECT_EQ(What(skins / "out.png", kEarlierBitmap), c.bitmap);
    // The inputs are untouched, and nothing else is left: no temporary file.
    EXPECT_EQ(testsupport::ReadAll(skins / "skin.xml"), input);
    EXPECT_EQ(testsupport::ReadAll(skins / "skin.png"), inputBitmap);
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(skins))
        names.push_back(entry.path().filename().string());
    for (const std::string& name : names) {
        EXPECT_TRUE(name == "skin.xml" || name == "skin.png" || name == "out.xml" ||
                    name == "out.png")
            << name;
    }
    // Each step is named through the status hook before it runs.
    EXPECT_FALSE(statuses.empty());
}

INSTANTIATE_TEST_SUITE_P(MethodModeFault, JobRunTest,
                         ::testing::Combine(::testing::ValuesIn(kJobs),
                                            ::testing::ValuesIn(kFaults)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) +
                                    std::get<1>(info.param).name;
                         });

// ---- A double fault: the skin cannot take its name, nor the earlier bitmap its own again. ----

class JobDoubleFaultTest : public RunnerTest, public ::testing::WithParamInterface<Kind> {};

TEST_P(JobDoubleFaultTest, LeavesBothEarlierFilesAndSaysWhereTheBitmapIs) {
    platform::WriteFileReplacing(skins / "out.xml", kEarlierSkin);
    platform::WriteFileReplacing(skins / "out.png", kEarlierBitmap);

    // As the skin's rename fails, a folder takes the place of the new bitmap: the earlier bitmap
    // cannot be renamed over it, and the folder cannot be removed.
    platform::WriteFault plan{1, platform::WriteFaultStage::Rename, EPERM, {}};
    plan.onFail = [&](const fs::path&) {
        fs::remove(skins / "out.png");
        fs::create_directories(skins / "out.png" / "in the way");
    };
    platform::ScopedWriteFault fault(plan, ".xml");
    const jobrun::Outcome outcome =
        jobrun::RunJob(RequestFor({"Simple", "Simple", 1024, 768}), ModeOf(GetParam()));
    EXPECT_TRUE(fault.Fired());

    EXPECT_FALSE(outcome.ok);
    EXPECT_EQ(testsupport::ReadAll(skins / "out.xml"), kEarlierSkin);
    std::vector<fs::path> kept;
    for (const auto& entry : fs::directory_iterator(skins)) {
        if (entry.path().filename().string().starts_with(".out.png.kept"))
            kept.push_back(entry.path());
    }
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(testsupport::ReadAll(kept[0]), kEarlierBitmap);
    const std::vector<std::string> expected = {
        "Unable to write " + (skins / "out.xml").string() + ": Operation not permitted.",
        "The earlier bitmap " + (skins / "out.png").string() +
            " could not take its name again: it is kept as " + kept[0].string() + "."};
    EXPECT_EQ(dialogs->shown, expected);
}

INSTANTIATE_TEST_SUITE_P(BothModes, JobDoubleFaultTest,
                         ::testing::Values(Kind::Window, Kind::Batch), [](const auto& info) {
                             return std::string(info.param == Kind::Window ? "Window" : "Batch");
                         });

// ---- A step that fails after an earlier step of the job wrote the output skin. ----

// "Smart" writes the skin of its first stage when it shrinks (the icon strip's place), then
// the browsers' or the final skin; its growing "RekordBox" form writes the height step's skin,
// then the width step's; a shrinking "Simple" writes its skin, then the icon strip's. A failure
// of any later step leaves that stage, which is no output of the job: nothing is committed, the
// earlier pair stays whole in both modes, and without one nothing is left.
enum class SkinVariant {
    Runner,
    // An icon line the browser step cannot read, before the browser: the first stage passes it.
    DeckIcon,
    // Named "RekordBox", with a value the width step cannot compute and the height step leaves.
    RekordBoxWithPlaceholder,
    RekordBox,
};

struct AfterAWriteCase {
    const char* name;
    const char* method;
    SkinVariant skin;
    std::int32_t width;
    std::int32_t height;
    int failingSkinWrite;  // the n-th skin write fails as a full disk; 0: none
};

const AfterAWriteCase kAfterAWrite[] = {
    // clang-format off
    // 800 x 600 to 700 x 600: shrinking, out of proportion, so the browsers take the height.
    {"SmartBrowserLineFailsAfterTheIconStrip",      "Smart",  SkinVariant::DeckIcon,                 700, 600, 0},
    {"SmartBrowserSkinUnwritableAfterTheIconStrip", "Smart",  SkinVariant::Runner,                   700, 600, 2},
    // 640 x 480 keeps the proportions: the final skin is written after the first stage.
    {"SmartFinalSkinUnwritableAfterTheIconStrip",   "Smart",  SkinVariant::Runner,                   640, 480, 2},
    {"SimpleIconStripSkinUnwritable",               "Simple", SkinVariant::Runner,                   640, 480, 2},
    // Growing both ways: the height step's skin, then the width step's.
    {"RekordBoxWidthStepLineFails",                 "Smart",  SkinVariant::RekordBoxWithPlaceholder, 1024, 900, 0},
    {"RekordBoxFinalSkinUnwritable",                "Smart",  SkinVariant::RekordBox,                1024, 900, 2},
    // clang-format on
};

void PrintTo(const AfterAWriteCase& c, std::ostream* os) {
    *os << c.name;
}

class JobFailsAfterAWriteTest
    : public RunnerTest,
      public ::testing::WithParamInterface<std::tuple<AfterAWriteCase, Kind, bool>> {};

TEST_P(JobFailsAfterAWriteTest, CommitsNothing) {
    const auto& [c, mode, earlierPair] = GetParam();
    std::string skin = kSkin;
    const auto insertBeforeBrowser = [&skin](const std::string& line) {
        skin.insert(skin.find("<browser>"), line);
    };
    switch (c.skin) {
        case SkinVariant::Runner:
            break;
        case SkinVariant::DeckIcon:
            insertBeforeBrowser("<deckicon><icon> x=\"10\" y=\"20\"</icon></deckicon>\n");
            break;
        case SkinVariant::RekordBoxWithPlaceholder:
            insertBeforeBrowser("<text x=\"-1+[SWIDTH]/2\" y=\"5\"/>\n");
            [[fallthrough]];
        case SkinVariant::RekordBox:
            skin = platform::ReplaceAll(skin, "name=\"Runner\"", "name=\"RekordBox\"");
            break;
    }
    platform::WriteFileReplacing(skins / "skin.xml", skin);
    if (earlierPair) {
        platform::WriteFileReplacing(skins / "out.xml", kEarlierSkin);
        platform::WriteFileReplacing(skins / "out.png", kEarlierBitmap);
    }
    std::optional<platform::ScopedWriteFault> fault;
    if (c.failingSkinWrite > 0)
        fault.emplace(
            platform::WriteFault{c.failingSkinWrite, platform::WriteFaultStage::Write, ENOSPC, {}},
            ".xml");
    const jobrun::Outcome outcome =
        jobrun::RunJob(RequestFor({c.name, c.method, c.width, c.height}), ModeOf(mode));
    if (fault) {
        EXPECT_TRUE(fault->Fired());
    }
    fault.reset();

    EXPECT_FALSE(outcome.ok);
    EXPECT_FALSE(outcome.unexpected.has_value());
    // The failure was said.
    EXPECT_FALSE(dialogs->shown.empty());
    if (earlierPair) {
        EXPECT_EQ(testsupport::ReadAll(skins / "out.xml"), kEarlierSkin);
        EXPECT_EQ(testsupport::ReadAll(skins / "out.png"), kEarlierBitmap);
    } else {
        EXPECT_FALSE(fs::exists(skins / "out.xml"));
        EXPECT_FALSE(fs::exists(skins / "out.png"));
    }
    EXPECT_EQ(testsupport::HiddenNames(skins), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Steps, JobFailsAfterAWriteTest,
                         ::testing::Combine(::testing::ValuesIn(kAfterAWrite),
                                            ::testing::Values(Kind::Window, Kind::Batch),
                                            ::testing::Bool()),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) == Kind::Window ? "Window" : "Batch") +
                                    (std::get<2>(info.param) ? "OverAnEarlierPair" : "First");
                         });

// ---- A stop: whatever asks for it and wherever it finds the job, it commits nothing. ----

// The ways a job is stopped, each through its own entry point. The File menu's Quit, Ctrl+Q and
// the main window's close box go through App::Quit; a close over one of the job's boxes goes
// through the rule for a close during a job; a signal is recorded as its handler records it, and
// in the window the loop's watcher then quits; the watchdog ends the process where the job
// stands. Batch mode has no window: only the signals and the watchdog reach its job.
enum class StopBy { Quit, CloseOverABox, Signal, Watchdog };

struct StopRoute {
    const char* name;
    StopBy by;
    int signal;  // the signal recorded (Signal, Watchdog)
    bool window;
    bool batch;
};

const StopRoute kStopRoutes[] = {
    // clang-format off
    {"Quit",          StopBy::Quit,          0,       true,  false},
    {"CloseOverABox", StopBy::CloseOverABox, 0,       true,  false},
    {"Sigterm",       StopBy::Signal,        SIGTERM, true,  true},
    {"Sigint",        StopBy::Signal,        SIGINT,  true,  true},
    {"Sighup",        StopBy::Signal,        SIGHUP,  true,  true},
    {"Watchdog",      StopBy::Watchdog,      SIGTERM, true,  true},
    // clang-format on
};

// Where the stop finds a "Simple" job from 800 x 600 to 1000 x 600: out of proportion, so the
// aspect notice (message 13) comes first, before anything is written.
enum class StopAt {
    AspectNotice,
    // The output skin half written beside its name (a line's yield).
    XmlStep,
    // The skin written whole and held beside its name; the picture step begins.
    PictureStep,
    // The pre-resized picture is 800 x 600, not the 1000 x 600 of the output: message 50 says
    // so in the picture step, the skin held.
    PreResizedBox,
    // No bitmap beside the input skin: the job asks for one with its open dialog, the skin held.
    // The dialog answers as its close box would, and the job ends on its own way, not at a step.
    BitmapOpenDialog,
    // The earlier bitmap kept aside, the bitmap's own file about to be made.
    BitmapFileMade,
    // The bitmap written whole beside its name, its commit waiting for the folder's lock, which
    // the test holds.
    BitmapCommit,
};

struct StopMoment {
    const char* name;
    StopAt at;
    bool box;  // a box of the job waits here
};

const StopMoment kStopMoments[] = {
    // clang-format off
    {"UnderTheAspectNotice",     StopAt::AspectNotice,   true},
    {"DuringTheXmlStep",         StopAt::XmlStep,        false},
    {"AsThePictureStepBegins",   StopAt::PictureStep,    false},
    {"UnderThePreResizedBox",    StopAt::PreResizedBox,  true},
    {"UnderTheBitmapsOpenDialog", StopAt::BitmapOpenDialog, true},
    {"AsTheBitmapFileIsMade",    StopAt::BitmapFileMade, false},
    {"AtTheBitmapsCommit",       StopAt::BitmapCommit,   false},
    // clang-format on
};

struct StopCase {
    Kind mode;
    StopRoute route;
    StopMoment moment;
    bool earlierPair;
};

void PrintTo(const StopCase& c, std::ostream* os) {
    *os << c.route.name << c.moment.name;
}

// Every route at every moment in the window, and those that reach a batch job in batch mode; a
// close over a box only where a box waits.
std::vector<StopCase> StopCases() {
    std::vector<StopCase> cases;
    for (const Kind mode : {Kind::Window, Kind::Batch}) {
        for (const StopRoute& route : kStopRoutes) {
            if (!(mode == Kind::Window ? route.window : route.batch))
                continue;
            for (const StopMoment& moment : kStopMoments) {
                if (route.by == StopBy::CloseOverABox && !moment.box)
                    continue;
                for (const bool earlierPair : {true, false})
                    cases.push_back({mode, route, moment, earlierPair});
            }
        }
    }
    return cases;
}

// The scripted provider, but a message box whose text begins with `trigger`, or with
// `onOpenFile` an open-file dialog, runs `onBox` as it is shown: the stop then comes while the
// box or the dialog waits.
class StoppingDialogs : public platform::ScriptedDialogs {
public:
    std::string trigger;
    bool onOpenFile = false;
    std::function<void()> onBox;

    void MsgBox(const std::string& text) override {
        platform::ScriptedDialogs::MsgBox(text);
        if (onBox && !trigger.empty() && text.starts_with(trigger))
            onBox();
    }
    std::optional<std::string> GetOpenFile(const platform::FileDialogSpec& spec) override {
        if (onBox && onOpenFile)
            onBox();
        return platform::ScriptedDialogs::GetOpenFile(spec);
    }
};

class JobStopTest : public RunnerTest, public ::testing::WithParamInterface<StopCase> {
protected:
    void SetUp() override {
        RunnerTest::SetUp();
        platform::ClearStopSignal();
        platform::ClearStopAsked();
        auto provider = std::make_unique<StoppingDialogs>();
        stopping = provider.get();
        m_previousDialogs = platform::SetDialogs(std::move(provider));
        // The windows' closer and the process's end, as a quit would reach them once the job
        // has ended: recorded, never the test's own end.
        m_previousCloser = App::SetWindowCloser([] { return false; });
        m_previousEnder = App::SetProcessEnder([](int) {});
    }
    void TearDown() override {
        // The quit asked for during the job runs again once the job has ended, from the loop.
        QCoreApplication::processEvents();
        platform::ClearStopSignal();
        platform::ClearStopAsked();
        App::SetProcessEnder(std::move(m_previousEnder));
        App::SetWindowCloser(std::move(m_previousCloser));
        platform::SetDialogs(std::move(m_previousDialogs));
        RunnerTest::TearDown();
    }

    // What the route does as it reaches the job.
    static void Stop(Kind mode, const StopRoute& route) {
        switch (route.by) {
            case StopBy::Quit:
                App::Quit(App::kExitOk);
                break;
            case StopBy::CloseOverABox: {
                const platform::CloseSteps steps =
                    platform::BeginClose(platform::CloseRoute::CloseOverABox, {});
                EXPECT_TRUE(steps.stopJob);
                if (steps.answerBoxes)
                    platform::CurrentDialogs().EndAll();
                break;
            }
            case StopBy::Signal:
                platform::NoteStopSignal(route.signal);
                // A batch job runs without the loop, and learns of the signal at its next step.
                if (mode == Kind::Window)
                    App::Quit(platform::StopStatus());
                break;
            case StopBy::Watchdog:
                platform::NoteStopSignal(route.signal);
                platform::EndAsTheWatchdogDoes();
        }
    }

    // As the runners run a job: the window's marks it as running and opens the span in which a
    // stop ends it (platform::Thread); batch mode's opens the span (App::Run).
    static jobrun::Outcome RunAsTheRunnerDoes(Kind kind, const jobrun::Request& request,
                                              const jobrun::Mode& mode) {
        std::optional<platform::JobRunningScope> running;
        if (kind == Kind::Window)
            running.emplace();
        const platform::StoppableSpan span;
        return jobrun::RunJob(request, mode);
    }

    bool HiddenBegins(const std::string& prefix) const {
        for (const std::string& name : testsupport::HiddenNames(skins)) {
            if (name.starts_with(prefix))
                return true;
        }
        return false;
    }

    StoppingDialogs* stopping = nullptr;

private:
    std::unique_ptr<platform::Dialogs> m_previousDialogs;
    App::WindowCloser m_previousCloser;
    App::ProcessEnder m_previousEnder;
};

// Wherever the stop finds the job, before the pair's commit: the earlier pair stays byte for
// byte, or no file of the output's name is left, and no hidden file either (no half-written
// file, no earlier bitmap kept aside). A stop is no failed bitmap: the window keeps no new skin
// without its bitmap.
TEST_P(JobStopTest, CommitsNothingAndLeavesNoHiddenFile) {
    const StopCase& c = GetParam();
    if (c.earlierPair) {
        platform::WriteFileReplacing(skins / "out.xml", kEarlierSkin);
        platform::WriteFileReplacing(skins / "out.png", kEarlierBitmap);
    }
    jobrun::Request request = RequestFor({"Simple", "Simple", 1000, 600});
    if (c.moment.at == StopAt::BitmapOpenDialog)
        fs::remove(skins / "skin.png");
    const std::string input = testsupport::ReadAll(skins / "skin.xml");
    const std::string inputBitmap = testsupport::ReadAll(skins / "skin.png");
    if (c.moment.at == StopAt::PreResizedBox) {
        request.useExternPicture = true;
        request.externPictureFile = (skins / "skin.png").string();
    }
    bool reached = false;
    const auto stopHere = [&] {
        if (reached)
            return;
        reached = true;
        Stop(c.mode, c.route);
    };
    std::string step;
    jobrun::Mode mode = ModeOf(c.mode);
    mode.status = [&](const std::string& text) {
        statuses.push_back(text);
        step = text;
        if (c.moment.at == StopAt::PictureStep && text == "Picture Processing")
            stopHere();
    };
    // 800 / 600 = 1.33 and 1000 / 600 = 1.67: the sizes are out of proportion.
    mode.notice = [&](const std::string& text, std::int32_t) {
        if (c.moment.at == StopAt::AspectNotice && text == Language::Message(13))
            stopHere();
    };
    if (c.moment.at == StopAt::PreResizedBox) {
        stopping->trigger = Language::Message(50);
        stopping->onBox = stopHere;
    }
    if (c.moment.at == StopAt::BitmapOpenDialog) {
        stopping->onOpenFile = true;
        stopping->onBox = stopHere;
    }
    std::optional<platform::ScopedWriteFault> made;
    if (c.moment.at == StopAt::BitmapFileMade)
        made.emplace(platform::WriteFault{1, platform::WriteFaultStage::None, 0,
                                          [&](const fs::path&) { stopHere(); }},
                     ".png");
    // Another program holds the folder's commit lock: the commit waits for it, yielding.
    int held = -1;
    std::optional<platform::ScopedFolderLockPatience> patience;
    if (c.moment.at == StopAt::BitmapCommit) {
        held = ::open(skins.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ASSERT_GE(held, 0);
        ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
        patience.emplace(std::chrono::minutes(10));
    }
    const auto yieldHook = [&] {
        if (c.moment.at == StopAt::XmlStep && step == "XML Processing" &&
            HiddenBegins(".out.xml.part"))
            stopHere();
        if (c.moment.at == StopAt::BitmapCommit && HiddenBegins(".out.png.part"))
            stopHere();
    };
    std::function<void()> previousHook = platform::SetYieldHook(yieldHook);

    if (c.route.by == StopBy::Watchdog) {
        // The process ends where the job stands, with 128 + 15; its folder is read here.
        EXPECT_EXIT((void)RunAsTheRunnerDoes(c.mode, request, mode),
                    ::testing::ExitedWithCode(128 + c.route.signal), "");
    } else {
        bool ended = false;
        std::optional<jobrun::Outcome> outcome;
        try {
            outcome = RunAsTheRunnerDoes(c.mode, request, mode);
        } catch (const platform::ThreadEndException&) {
            ended = true;
        }
        EXPECT_TRUE(reached) << "the job never came to the moment";
        // Ended at a step, or on its own way after a box the stop answered: never done.
        EXPECT_TRUE(ended || (outcome && !outcome->ok));
    }
    platform::SetYieldHook(std::move(previousHook));
    made.reset();
    patience.reset();
    if (held >= 0)
        ::close(held);

    if (c.earlierPair) {
        EXPECT_EQ(testsupport::ReadAll(skins / "out.xml"), kEarlierSkin);
        EXPECT_EQ(testsupport::ReadAll(skins / "out.png"), kEarlierBitmap);
    } else {
        EXPECT_FALSE(fs::exists(skins / "out.xml"));
        EXPECT_FALSE(fs::exists(skins / "out.png"));
    }
    EXPECT_EQ(testsupport::HiddenNames(skins), std::vector<std::string>{});
    EXPECT_EQ(testsupport::ReadAll(skins / "skin.xml"), input);
    EXPECT_EQ(testsupport::ReadAll(skins / "skin.png"), inputBitmap);
}

INSTANTIATE_TEST_SUITE_P(RoutesAndMoments, JobStopTest, ::testing::ValuesIn(StopCases()),
                         [](const auto& info) {
                             const StopCase& c = info.param;
                             return std::string(c.mode == Kind::Window ? "Window" : "Batch") +
                                    c.route.name + c.moment.name +
                                    (c.earlierPair ? "OverAnEarlierPair" : "IntoANewOutput");
                         });

// The system takes paths of up to 4,095 bytes (PATH_MAX 4,096 with its NUL). The bitmap's path
// counts too: it takes the type of the input's bitmap ("in.png": "out.x" names "out.png", 2
// bytes longer); without a bitmap beside the input, the job may be given one of any type, and
// "out.x" may name "out.jpeg", 3 bytes longer.
TEST(JobRefusalTest, AnOutputPathLongerThanTheSystemTakesIsRefused) {
    struct Case {
        const char* input;  // in a folder holding "in.xml" with "in.png", and "alone.xml"
        const char* ending;
        std::size_t length;  // of the output skin's path
        bool refused;
    };
    const Case cases[] = {
        // clang-format off
        {"in.xml",    ".xml", 4096, true},
        {"in.xml",    ".xml", 4095, false},  // "….png" is 4,095 too
        {"in.xml",    ".x",   4094, true},   // "….png" is 4,094 + 2 = 4,096
        {"in.xml",    ".x",   4093, false},  // 4,093 + 2 = 4,095
        {"alone.xml", ".xml", 4095, true},   // "….jpeg" is 4,096
        {"alone.xml", ".xml", 4094, false},  // "….jpeg" is 4,095
        {"alone.xml", ".x",   4093, true},   // "….jpeg" is 4,093 + 3 = 4,096
        {"alone.xml", ".x",   4092, false},  // 4,092 + 3 = 4,095
        // clang-format on
    };
    Variables::RC = "\n";
    testsupport::TempFolder inputs;
    inputs.Write("in.xml", kSkin);
    inputs.Write("in.png", "a bitmap");
    inputs.Write("alone.xml", kSkin);
    for (const Case& c : cases) {
        // Folders of 200-byte names: no name is longer than a folder takes, only the path.
        std::string output = "/tmp/";
        const std::size_t fill = c.length - output.size() - std::strlen(c.ending);
        for (std::size_t i = 0; i < fill; ++i)
            output += i % 201 == 200 && i + 1 != fill ? '/' : 'o';
        output += c.ending;
        ASSERT_EQ(output.size(), c.length);
        const std::optional<Refusal> refusal =
            jobrun::CheckPathsAndSizes((inputs / c.input).string(), output, 1024, 768);
        if (c.refused) {
            ASSERT_TRUE(refusal.has_value()) << c.input << " " << c.length;
            EXPECT_EQ(refusal->text, "The output skin " + output +
                                         " has a path longer than the system takes (4095 bytes) "
                                         "for it or its bitmap.\nChoose an output of a shorter "
                                         "name or in a shorter folder.");
        } else {
            EXPECT_EQ(refusal, std::nullopt) << c.input << " " << c.length;
        }
    }
}

// Every name of the output's path is checked against the longest name its folder takes (255
// bytes on the usual file systems, asked of the folder), up front: the bitmap's name counts
// too, as for the path's length ("in.png" beside the input: "NAME.x" names "NAME.png", 2 bytes
// longer; without a bitmap, "NAME.jpeg" may be asked for).
TEST(JobRefusalTest, ANameLongerThanItsFolderTakesIsRefused) {
    Variables::RC = "\n";
    testsupport::TempFolder inputs;
    inputs.Write("in.xml", kSkin);
    inputs.Write("in.png", "a bitmap");
    inputs.Write("alone.xml", kSkin);
    const long limit = ::pathconf(inputs.Path().c_str(), _PC_NAME_MAX);
    ASSERT_EQ(limit, 255) << "the table's lengths are worked out for 255";
    struct Case {
        const char* rule;
        const char* input;
        std::size_t folderName;  // 0: the output lies in the temporary folder itself
        std::size_t stem;        // of the output skin's name, before its ending
        const char* ending;
        bool refused;
    };
    const Case cases[] = {
        // clang-format off
        {"SkinNameOf255Passes",           "in.xml",    0,   251, ".xml", false},  // .png 251 + 4
        {"SkinNameOf256IsRefused",        "in.xml",    0,   252, ".xml", true},
        {"BitmapNameOf256IsRefused",      "in.xml",    0,   252, ".x",   true},   // 252 + 4 = 256
        {"BitmapNameOf255Passes",         "in.xml",    0,   251, ".x",   false},  // 251 + 4 = 255
        {"AnyTypeBitmapOf256IsRefused",   "alone.xml", 0,   251, ".xml", true},   // .jpeg 251 + 5
        {"AnyTypeBitmapOf255Passes",      "alone.xml", 0,   250, ".xml", false},  // 250 + 5 = 255
        {"FolderNameOf256IsRefused",      "in.xml",    256, 3,   ".xml", true},
        {"FolderNameOf255Passes",         "in.xml",    255, 3,   ".xml", false},
        // clang-format on
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rule);
        fs::path output = inputs.Path();
        if (c.folderName > 0)
            output /= std::string(c.folderName, 'f');
        output /= std::string(c.stem, 'o') + c.ending;
        const std::optional<Refusal> refusal =
            jobrun::CheckPathsAndSizes((inputs / c.input).string(), output.string(), 1024, 768);
        if (!c.refused) {
            EXPECT_EQ(refusal, std::nullopt);
            continue;
        }
        ASSERT_TRUE(refusal.has_value());
        EXPECT_EQ(refusal->culprit, jobrun::Culprit::OutputField);
        EXPECT_EQ(refusal->text.rfind("The output skin " + output.string() +
                                          " holds a name longer than the system takes (255 "
                                          "bytes) for it or its bitmap: ",
                                      0),
                  0u)
            << refusal->text;
        EXPECT_NE(refusal->text.find("\nChoose an output of a shorter name."), std::string::npos);
    }
}

// An output skin or bitmap that is a symbolic link is refused: written through, the file would
// stand apart from its partner; replaced, the user's link would be lost. A dangling link too.
TEST(JobRefusalTest, AnOutputThatIsALinkIsRefused) {
    Variables::RC = "\n";
    testsupport::TempFolder folder;
    folder.Write("skin.xml", kSkin);
    folder.Write("skin.png", "a bitmap");
    fs::create_directory(folder / "elsewhere");
    const fs::path elsewhere = folder / "elsewhere";
    struct Case {
        const char* rule;
        const char* link;  // of the output's name, "out.xml" or "out.png"
        bool dangling;
        const char* what;
    };
    const Case cases[] = {
        // clang-format off
        {"SkinLinkToAFile",        "out.xml", false, "skin"},
        {"SkinLinkToNothing",      "out.xml", true,  "skin"},
        {"BitmapLinkToAFile",      "out.png", false, "bitmap"},
        {"BitmapLinkToNothing",    "out.png", true,  "bitmap"},
        // clang-format on
    };
    for (const Case& c : cases) {
        const fs::path target = elsewhere / c.link;
        fs::remove(target);
        if (!c.dangling)
            platform::WriteFileReplacing(target, "the user's file");
        fs::create_symlink(target, folder / c.link);
        const std::optional<Refusal> refusal = jobrun::CheckPathsAndSizes(
            (folder / "skin.xml").string(), (folder / "out.xml").string(), 1024, 768);
        ASSERT_TRUE(refusal.has_value()) << c.rule;
        EXPECT_EQ(refusal->culprit, Culprit::OutputField) << c.rule;
        EXPECT_EQ(refusal->text,
                  std::string("The output ") + c.what + " " + (folder / c.link).string() +
                      " is a symbolic link to " + target.string() +
                      ": a skin and its bitmap are written side by side under their own names, "
                      "so the link is neither written through nor replaced.\nChoose the file it "
                      "points to, or an output of another name.")
            << c.rule;
        EXPECT_TRUE(fs::is_symlink(folder / c.link)) << c.rule;
        if (!c.dangling) {
            EXPECT_EQ(testsupport::ReadAll(target), "the user's file") << c.rule;
        }
        fs::remove(folder / c.link);
    }
    // The file the link points to is a fine output.
    EXPECT_EQ(jobrun::CheckPathsAndSizes((folder / "skin.xml").string(),
                                         (elsewhere / "out.xml").string(), 1024, 768),
              std::nullopt);
}

// ---- A new pair replaces the earlier pair whole. ----

// An earlier pair "out.xml" with earlier bitmaps of other types; the job writes "out." + the
// type of the input's bitmap. The lookup (bmp, png, jpg, then names differing in case) would
// pair the new skin with an earlier bitmap it finds ahead of the new one: that one goes with the
// new pair, and stays when the job fails. One the lookup finds only after the new one stays.
struct OtherTypeCase {
    const char* name;
    const char* inputType;  // of the input skin's bitmap, so of the new one
    std::vector<const char*> earlier;
    std::vector<const char*> gone;  // those of `earlier` that go with a new pair
};

const OtherTypeCase kOtherTypes[] = {
    // clang-format off
    {"AnEarlierPngGoesBeforeANewJpg",      "jpg", {"out.png"},            {"out.png"}},
    {"EarlierBmpAndPngGoBeforeANewJpg",    "jpg", {"out.bmp", "out.png"}, {"out.bmp", "out.png"}},
    {"AnEarlierBmpGoesBeforeANewPng",      "png", {"out.bmp"},            {"out.bmp"}},
    {"AnEarlierJpgStaysBehindANewPng",     "png", {"out.jpg"},            {}},
    // "out.jpg" stands under its exact name: the lookup never lists the folder.
    {"ACaseVariantStaysBehindAnExactName", "jpg", {"out.PNG"},            {}},
    // clang-format on
};

enum class PairFault { None, FullDiskAtTheBitmap, SkinCannotBeReplaced };

class JobOtherTypeTest
    : public RunnerTest,
      public ::testing::WithParamInterface<std::tuple<OtherTypeCase, PairFault>> {};

TEST_P(JobOtherTypeTest, TheEarlierPairGoesWhole) {
    const auto& [c, fault] = GetParam();
    if (std::string(c.inputType) != "png") {
        fs::remove(skins / "skin.png");
        auto picture = platform::Picture::New(800, 600);
        picture->Graphics().ForeColor = platform::RGB(40, 90, 160);
        picture->Graphics().FillRect(0, 0, 800, 600);
        platform::SavePicture(*picture, skins / ("skin." + std::string(c.inputType)),
                              platform::PictureFormat::JPEG);
    }
    platform::WriteFileReplacing(skins / "out.xml", kEarlierSkin);
    for (const char* name : c.earlier)
        platform::WriteFileReplacing(skins / name, std::string("earlier ") + name);

    std::optional<platform::ScopedWriteFault> full;
    std::optional<platform::ScopedLockedFile> locked;
    if (fault == PairFault::FullDiskAtTheBitmap)
        full.emplace(platform::WriteFault{1, platform::WriteFaultStage::Write, ENOSPC, {}},
                     std::string(".") + c.inputType);
    else if (fault == PairFault::SkinCannotBeReplaced)
        locked.emplace(skins / "out.xml");
    const jobrun::Outcome outcome =
        jobrun::RunJob(RequestFor({"Simple", "Simple", 1024, 768}), ModeOf(Kind::Batch));
    full.reset();
    locked.reset();

    const bool done = fault == PairFault::None;
    EXPECT_EQ(outcome.ok, done);
    const fs::path bitmap = skins / ("out." + std::string(c.inputType));
    EXPECT_EQ(fs::exists(bitmap), done);
    EXPECT_EQ(testsupport::ReadAll(skins / "out.xml") == kEarlierSkin, !done);
    for (const char* name : c.earlier) {
        const bool goes = done && std::find_if(c.gone.begin(), c.gone.end(), [name](const char* g) {
                                      return std::string(g) == name;
                                  }) != c.gone.end();
        if (goes)
            EXPECT_FALSE(fs::exists(skins / name)) << name;
        else
            EXPECT_EQ(testsupport::ReadAll(skins / name), std::string("earlier ") + name) << name;
    }
    // The lookup pairs the skin at the name with its own bitmap.
    const std::optional<std::string> paired =
        Variables::FindSkinBitmap((skins / "out.xml").string());
    if (done && c.gone.size() == c.earlier.size()) {
        ASSERT_TRUE(paired.has_value());
        EXPECT_EQ(*paired, bitmap.string());
    }
    EXPECT_EQ(testsupport::HiddenNames(skins), std::vector<std::string>{});
}

std::string OtherTypeName(
    const ::testing::TestParamInfo<std::tuple<OtherTypeCase, PairFault>>& info) {
    const PairFault fault = std::get<1>(info.param);
    const char* ending = fault == PairFault::None                  ? "Done"
                         : fault == PairFault::FullDiskAtTheBitmap ? "FullDiskAtTheBitmap"
                                                                   : "SkinCannotBeReplaced";
    return std::string(std::get<0>(info.param).name) + ending;
}

INSTANTIATE_TEST_SUITE_P(Earlier, JobOtherTypeTest,
                         ::testing::Combine(::testing::ValuesIn(kOtherTypes),
                                            ::testing::Values(PairFault::None,
                                                              PairFault::FullDiskAtTheBitmap,
                                                              PairFault::SkinCannotBeReplaced)),
                         OtherTypeName);

// Another job of the output, writing a bitmap of another type, commits its pair while this job
// encodes: its bitmap appears (or replaces the one this job found) after this job looked at the
// output's other bitmaps and before its commit. The commit looks again under the folder's lock,
// so the lookup pairs the new skin with this job's bitmap; when the commit fails, the other
// job's bitmap stays as it was. The seam runs as this job's bitmap file is made, which is after
// the first look.
struct AppearingCase {
    const char* name;
    const char* inputType;                // so the type of this job's bitmap
    std::vector<const char*> earlier;     // other bitmaps standing when the job starts
    std::vector<const char*> appearing;   // written by "the other job" between look and commit
    std::vector<const char*> stayBehind;  // of those, what the lookup finds after this job's
};

const AppearingCase kAppearing[] = {
    // clang-format off
    {"APngWhereNoneStoodGoesBeforeANewJpg",   "jpg", {},          {"out.png"},            {}},
    {"APngReplacingTheOneFoundGoes",          "jpg", {"out.png"}, {"out.png"},            {}},
    {"ABmpAndAPngGoBeforeANewJpg",            "jpg", {"out.bmp"}, {"out.bmp", "out.png"}, {}},
    {"ABmpWhereNoneStoodGoesBeforeANewPng",   "png", {},          {"out.bmp"},            {}},
    // The lookup finds the new png first: the other job's jpg is no part of this pair.
    {"AJpgStaysBehindANewPng",                "png", {},          {"out.jpg"},            {"out.jpg"}},
    // clang-format on
};

class JobAppearingTest : public RunnerTest,
                         public ::testing::WithParamInterface<std::tuple<AppearingCase, bool>> {};

TEST_P(JobAppearingTest, TheCommittedPairIsTheSkinWithItsOwnBitmap) {
    const AppearingCase& c = std::get<0>(GetParam());
    const bool skinLocked = std::get<1>(GetParam());
    const std::string type = c.inputType;
    if (type != "png") {
        fs::remove(skins / "skin.png");
        auto picture = platform::Picture::New(800, 600);
        picture->Graphics().FillRect(0, 0, 800, 600);
        platform::SavePicture(*picture, skins / ("skin." + type), platform::PictureFormat::JPEG);
    }
    platform::WriteFileReplacing(skins / "out.xml", kEarlierSkin);
    for (const char* name : c.earlier)
        platform::WriteFileReplacing(skins / name, std::string("earlier ") + name);

    // The other job's rename: a new file (a new inode) under the name.
    const auto otherJobCommits = [&](const fs::path&) {
        for (const char* name : c.appearing) {
            platform::WriteFileReplacing(skins / "renamed", std::string("other job's ") + name);
            fs::rename(skins / "renamed", skins / name);
        }
    };
    const platform::ScopedWriteFault seam(
        platform::WriteFault{1, platform::WriteFaultStage::None, 0, otherJobCommits}, "." + type);
    std::optional<platform::ScopedLockedFile> locked;
    if (skinLocked)
        locked.emplace(skins / "out.xml");
    const jobrun::Outcome outcome =
        jobrun::RunJob(RequestFor({"Simple", "Simple", 1024, 768}), ModeOf(Kind::Batch));
    locked.reset();
    ASSERT_TRUE(seam.Fired());

    EXPECT_EQ(outcome.ok, !skinLocked) << ::testing::PrintToString(dialogs->shown);
    const fs::path bitmap = skins / ("out." + type);
    for (const char* name : c.appearing) {
        const bool stays = skinLocked || std::find_if(c.stayBehind.begin(), c.stayBehind.end(),
                                                      [name](const char* s) {
                                                          return std::string(s) == name;
                                                      }) != c.stayBehind.end();
        if (stays)
            EXPECT_EQ(testsupport::ReadAll(skins / name), std::string("other job's ") + name)
                << name;
        else
            EXPECT_FALSE(fs::exists(skins / name)) << name;
    }
    if (skinLocked) {
        EXPECT_EQ(testsupport::ReadAll(skins / "out.xml"), kEarlierSkin);
        EXPECT_FALSE(fs::exists(bitmap));
    } else {
        EXPECT_NE(testsupport::ReadAll(skins / "out.xml").find(kCredit), std::string::npos);
        const std::optional<std::string> paired =
            Variables::FindSkinBitmap((skins / "out.xml").string());
        ASSERT_TRUE(paired.has_value());
        EXPECT_EQ(*paired, bitmap.string());
    }
    EXPECT_EQ(testsupport::HiddenNames(skins), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Commit, JobAppearingTest,
                         ::testing::Combine(::testing::ValuesIn(kAppearing), ::testing::Bool()),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) ? "SkinCannotBeReplaced" : "Done");
                         });

// A writer of another type killed outright left its hidden file beside the output: the next job
// of the output, whatever its type, removes it.
TEST_F(RunnerTest, AGoneWritersHiddenFileOfAnotherTypeIsSwept) {
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    ASSERT_GT(child, 0);
    ::waitpid(child, nullptr, 0);  // a process id that no process holds now
    const std::string part = ".out.bmp.part" + std::to_string(child) + "-12345";
    platform::WriteFileReplacing(skins / part, "half a bitmap");
    const jobrun::Outcome outcome =
        jobrun::RunJob(RequestFor({"Simple", "Simple", 1024, 768}), ModeOf(Kind::Batch));
    EXPECT_TRUE(outcome.ok) << ::testing::PrintToString(dialogs->shown);
    EXPECT_FALSE(fs::exists(skins / part));
    EXPECT_EQ(testsupport::HiddenNames(skins), std::vector<std::string>{});
}

// ---- What a killed job left, mended before any refusal. ----

// A job of an output refused before it starts (by a fault of its command line wherever it
// stands, by the size checks, by its input's analysis, by its bitmap's check or its method's
// guard) first mends, once, what a job of that output killed outright left, as the writing
// step of a job that runs would: the earlier pair stands whole again under its names, no
// hidden file stays, and nothing else in the folder is touched, the input least of all, even
// when the output names it. The folder holds the input "skin.xml" with its bitmap, "bad.xml"
// whose bitmap is cut short, "none.xml" that is no skin, a folder "sub" and the earlier pair
// "out.xml" and "out.png", which a job of "out.xml" was killed writing over; "nothere.xml" is
// not there.
using testsupport::KilledAt;
using testsupport::KilledJob;

// A batch command; "{in}" and "{out}" stand for the input and output skins' paths.
struct UpFrontCase {
    const char* name;
    const char* input;
    const char* output;
    std::vector<std::string> args;
    const char* says;  // a part of the refusal's message; none when batch mode shows none
};

const UpFrontCase kUpFront[] = {
    // clang-format off
    // The size checks, after the input's analysis.
    {"WidthTooSmall",         "skin.xml", "out.xml",        {"-w", "600", "-r", "simple", "{in}", "{out}"},
     nullptr},
    {"HeightTooSmall",        "skin.xml", "out.xml",        {"-w", "1024", "-h", "400", "-r", "simple", "{in}", "{out}"},
     nullptr},
    {"WidthBeyond32Bits",     "skin.xml", "out.xml",        {"-w", "99999999999", "-h", "768", "-r", "simple", "{in}", "{out}"},
     "The output width is too large"},
    // The output's own hidden files and kept bitmap are mended; the input skin is not touched.
    {"InputAsOutput",         "out.xml",  "out.xml",        {"-w", "1024", "-r", "simple", "{in}", "{out}"},
     "Input and Output files are identical."},
    {"InputAsOutputByAnotherPath", "out.xml", "sub/../out.xml", {"-w", "1024", "-r", "simple", "{in}", "{out}"},
     "Input and Output files are identical."},
    // Before the size checks: a command without a method, an input that is no skin, an unknown
    // option after the names.
    {"NoMethod",              "skin.xml", "out.xml",        {"-w", "1024", "{in}", "{out}"},
     nullptr},
    // The command line's faults that end its reading before the output's name: every one.
    {"UnknownOptionBeforeTheNames", "skin.xml", "out.xml",  {"-zz", "1", "-w", "1024", "-r", "simple", "{in}", "{out}"},
     "-zz 1"},
    {"UnknownMethodBeforeTheNames", "skin.xml", "out.xml",  {"-w", "1024", "-r", "bogus", "{in}", "{out}"},
     "-r bogus"},
    {"UnknownNameBetweenTheNames", "skin.xml", "out.xml",   {"-w", "1024", "-r", "simple", "{in}", "notes.txt", "{out}"},
     "notes.txt"},
    {"MissingInput",          "nothere.xml", "out.xml",     {"-w", "1024", "-r", "simple", "{in}", "{out}"},
     "Failed opening"},
    {"MissingInputWithNoStop", "nothere.xml", "out.xml",    {"-nostop", "x", "-w", "1024", "-r", "simple", "{in}", "{out}"},
     "Failed opening"},
    // An option that takes the input's name as its value: the output is still the name typed
    // last.
    {"MethodLeftOut",         "skin.xml", "out.xml",        {"-w", "1024", "-r", "{in}", "{out}"},
     "Available resize parameters"},
    {"NegativeHeight",        "skin.xml", "out.xml",        {"-w", "1024", "-h", "-768", "{in}", "{out}"},
     "-768 "},
    // Faults the reading goes past, which leave the job no size.
    {"WidthLeftOut",          "skin.xml", "out.xml",        {"-w", "-r", "simple", "{in}", "{out}"},
     nullptr},
    {"WidthNotANumber",       "skin.xml", "out.xml",        {"-w", "wide", "-r", "simple", "{in}", "{out}"},
     nullptr},
    {"InputIsNoSkin",         "none.xml", "out.xml",        {"-w", "1024", "-r", "simple", "{in}", "{out}"},
     nullptr},
    {"UnknownOptionAfterTheNames", "skin.xml", "out.xml",   {"-w", "1024", "-r", "simple", "{in}", "{out}", "-zz", "1"},
     "-zz 1"},
    // In the job, before it writes: the input's bitmap, the method's guard.
    {"DamagedBitmap",         "bad.xml",  "out.xml",        {"-w", "1024", "-r", "simple", "{in}", "{out}"},
     "bad.png"},
    {"BorderShrink",          "skin.xml", "out.xml",        {"-w", "700", "-h", "525", "-r", "border", "{in}", "{out}"},
     "only adds borders around the skin"},
    // clang-format on
};

void PrintTo(const UpFrontCase& c, std::ostream* os) {
    *os << c.name;
}

class KilledThenRefusedTest
    : public RunnerTest,
      public ::testing::WithParamInterface<std::tuple<UpFrontCase, KilledJob>> {
protected:
    void SetUp() override {
        RunnerTest::SetUp();
        platform::WriteFileReplacing(skins / "bad.xml", kSkin);
        const std::string png = testsupport::ReadAll(skins / "skin.png");
        platform::WriteFileReplacing(skins / "bad.png", png.substr(0, png.size() / 2));
        platform::WriteFileReplacing(skins / "none.xml", "not a skin\n");
        fs::create_directory(skins / "sub");
        // A skin as the input-as-output cases need one: the analysis reads it before the size
        // checks refuse it.
        platform::WriteFileReplacing(skins / "out.xml", kEarlierPairSkin);
        platform::WriteFileReplacing(skins / "out.png", kEarlierBitmap);
        jobrun::SetMendHook([this](const std::string& output) { mended.push_back(output); });
    }

    void TearDown() override {
        jobrun::SetMendHook({});
        RunnerTest::TearDown();
    }

    // Every plain file of the folder with its bytes.
    std::map<std::string, std::string> Files() const {
        std::map<std::string, std::string> files;
        for (const auto& entry : fs::directory_iterator(skins)) {
            if (entry.is_regular_file())
                files[entry.path().filename().string()] = testsupport::ReadAll(entry.path());
        }
        return files;
    }

    const std::string kEarlierPairSkin = std::string(kSkin) + "<!-- the earlier skin -->\n";
    std::vector<std::string> mended;
};

TEST_P(KilledThenRefusedTest, LeavesTheEarlierPairWholeAndNoHiddenFile) {
    const auto& [refused, killed] = GetParam();
    const std::map<std::string, std::string> before = Files();
    ASSERT_EQ(testsupport::LeaveAsAKilledJob(skins / "out.xml", skins / "out.png", killed.moment,
                                             killed.links),
              "");
    // What the killed job left: its hidden files, and with no links made, or at its last rename,
    // no earlier bitmap under its name.
    ASSERT_NE(testsupport::HiddenNames(skins), std::vector<std::string>{});
    const bool bitmapAway = !killed.links || killed.moment == KilledAt::SkinRename;
    ASSERT_EQ(testsupport::ReadAll(skins / "out.png") == kEarlierBitmap, !bitmapAway);

    std::vector<std::string> args{"/opt/malvoren/malvoren"};
    for (const std::string& arg : refused.args) {
        if (arg == "{in}")
            args.push_back((skins / refused.input).string());
        else if (arg == "{out}")
            args.push_back((skins / refused.output).string());
        else
            args.push_back(arg);
    }
    EXPECT_FALSE(App::ParseCommand(args, {}));
    if (refused.says) {
        const std::string shown = ::testing::PrintToString(dialogs->shown);
        EXPECT_NE(shown.find(refused.says), std::string::npos) << shown;
    }
    // Once, before anything refused the job; the output as the command names it.
    EXPECT_EQ(mended, std::vector<std::string>{(skins / "out.xml").lexically_normal().string()});

    // Every file as it was before the killed job, the earlier pair included, and no other.
    EXPECT_EQ(Files(), before);
    EXPECT_EQ(testsupport::HiddenNames(skins), std::vector<std::string>{});
    EXPECT_TRUE(fs::is_directory(skins / "sub"));
    EXPECT_TRUE(fs::is_empty(skins / "sub"));
}

INSTANTIATE_TEST_SUITE_P(Refusals, KilledThenRefusedTest,
                         ::testing::Combine(::testing::ValuesIn(kUpFront),
                                            ::testing::ValuesIn(testsupport::kKilledJobs)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + "After" +
                                    std::get<1>(info.param).name;
                         });

// The checks read and decide: whether they pass or refuse, what a killed job left stays for the
// mend that runs before them, and no file of the folder changes.
TEST_F(KilledThenRefusedTest, TheChecksWriteNothing) {
    ASSERT_EQ(testsupport::LeaveAsAKilledJob(skins / "out.xml", skins / "out.png",
                                             KilledAt::SkinRename, true),
              "");
    const std::set<std::string> names = testsupport::FolderNames(skins);
    const std::map<std::string, std::string> files = Files();
    const std::string in = (skins / "skin.xml").string();
    const std::string out = (skins / "out.xml").string();
    // 600 is under the 640 columns a skin needs.
    EXPECT_EQ(jobrun::CheckPathsAndSizes(in, out, 600, 768)->message, 17);
    EXPECT_EQ(jobrun::CheckPathsAndSizes(in, out, 1024, 768), std::nullopt);
    EXPECT_EQ(testsupport::FolderNames(skins), names);
    EXPECT_EQ(Files(), files);
    EXPECT_EQ(mended, std::vector<std::string>{});
}

// ---- An output path as long as the system takes. ----

// The output skin's path is 4,095 bytes, the longest the system takes (4,096 with its NUL), and
// so is its bitmap's, "out.png" beside "out.xml": their hidden files are named in their folder,
// so the job writes the pair as it would anywhere.
TEST_F(RunnerTest, AnOutputPathOf4095BytesIsWritten) {
    fs::path deep = folder.Path();
    const std::string name = "out.xml";
    const std::size_t length = 4095;
    while (deep.string().size() + 1 + 200 + 1 + name.size() < length)
        deep /= std::string(200, 'd');
    deep /= std::string(length - deep.string().size() - 2 - name.size(), 'e');
    fs::create_directories(deep);
    const fs::path output = deep / name;
    ASSERT_EQ(output.string().size(), length);
    platform::WriteFileReplacing(output, kEarlierSkin);

    jobrun::Request request = RequestFor({"Simple", "Simple", 1024, 768});
    request.outputXml = output.string();
    EXPECT_EQ(jobrun::CheckPathsAndSizes(request.inputXml, request.outputXml, 1024, 768),
              std::nullopt);
    const jobrun::Outcome outcome = jobrun::RunJob(request, ModeOf(Kind::Batch));
    EXPECT_TRUE(outcome.ok) << ::testing::PrintToString(dialogs->shown);
    EXPECT_NE(testsupport::ReadAll(output).find(kCredit), std::string::npos);
    EXPECT_TRUE(platform::PictureFileSize((deep / "out.png").string()).has_value());
    EXPECT_EQ(testsupport::HiddenNames(deep), std::vector<std::string>{});
}

// ---- A write failure that gets past every step. ----

class JobRunEscapeTest : public RunnerTest, public ::testing::WithParamInterface<Kind> {};

TEST_P(JobRunEscapeTest, AWriteFailureNoStepCatchesNamesTheFile) {
    jobrun::Request request;
    request.inputXml = (skins / "skin.xml").string();
    request.outputXml = (skins / "out.xml").string();
    request.inputName = "skin.xml";
    request.method = "Simple";

    jobrun::Mode mode;
    mode.kind = GetParam();
    mode.reanalyse =
        [&](std::shared_ptr<const Variables::SkinSnapshot>) -> std::optional<Variables::Analysis> {
        throw platform::FileWriteException((skins / "out.xml").string(), ENOSPC);
    };
    const jobrun::Outcome outcome = jobrun::RunJob(request, mode);

    EXPECT_FALSE(outcome.ok);
    EXPECT_FALSE(outcome.unexpected.has_value());
    EXPECT_EQ(dialogs->shown,
              std::vector<std::string>{"Unable to write " + (skins / "out.xml").string() +
                                       ": No space left on device."});
    const std::string log = testsupport::ReadAll(app / "Malvoren log.txt");
    EXPECT_NE(log.find("\n**Exception\nUnable to open or save the file\nUnable to write "),
              std::string::npos)
        << log;
    EXPECT_EQ(log.find("In the job method."), std::string::npos) << log;
    EXPECT_FALSE(fs::exists(skins / "out.xml"));
}

INSTANTIATE_TEST_SUITE_P(BothModes, JobRunEscapeTest, ::testing::Values(Kind::Window, Kind::Batch),
                         [](const auto& info) {
                             return std::string(info.param == Kind::Window ? "Window" : "Batch");
                         });

// ---- One request per job: the job reads its own copy, and only the job writes it. ----

// A request whose every value differs from that of another `k`: a value that the runner did
// not put in the job state shows up as a difference.
jobrun::Request Distinct(int k, const fs::path& skins) {
    const bool on = k % 2 == 0;
    const platform::Color colour = platform::RGB(k, 2 * k, 3 * k);
    jobrun::Request r;
    r.inputXml = (skins / (std::to_string(k) + ".xml")).string();
    r.outputXml = (skins / (std::to_string(k) + "-out.xml")).string();
    r.inputName = std::to_string(k) + ".xml";
    r.inWidth = 800 + k;
    r.inHeight = 600 + k;
    r.outWidth = 1024 + k;
    r.outHeight = 768 + k;
    r.method = on ? "Simple" : "Smart";
    r.macEnhance = on;
    r.moreOptions = on;
    r.outdoorPicture = on;
    r.noFontChange = on;
    r.noLogoChange = on;
    r.changeFontSize = on;
    r.fontSizeValue = 100 + k;
    r.changeGain = on;
    r.gainValue = 750 + k;
    r.oldRenderer = !on;
    r.useExternPicture = on;
    r.externPictureFile = (skins / (std::to_string(k) + "-pre.png")).string();
    r.borderColor = colour;
    r.browser.change = on;
    r.browser.colorChange = on;
    r.browser.pictureChange = on;
    r.browser.xmlChange = on;
    r.browser.color = colour;
    r.browser.forceColor = on;
    r.browser.adaptPicture = on;
    r.browser.tilePicture = on;
    r.browser.backgroundPicture = (skins / (std::to_string(k) + "-back.png")).string();
    r.browser.picturePosition = k;
    r.browser.textFont = "Font " + std::to_string(k);
    r.browser.textSize = 10 + k;
    r.browser.textColor = platform::RGB(4 * k, 0, 0);
    r.browser.selectedColor = platform::RGB(0, 4 * k, 0);
    r.browser.stripesColor = platform::RGB(0, 0, 4 * k);
    r.wantsPreview = on;
    return r;
}

// The job state as the steps read it, each value on its own: the oracle for the runner's one
// list of fields, which it never shares.
jobrun::Request JobStateNow() {
    using namespace Variables;
    jobrun::Request r;
    r.inputXml = InputXMLPath;
    r.outputXml = OutputXMLPath;
    r.inputName = Input_Filename;
    r.inWidth = inWidth;
    r.inHeight = inHeight;
    r.outWidth = outWidth;
    r.outHeight = outHeight;
    r.method = ResizeMethod;
    r.macEnhance = MacEnhance;
    r.moreOptions = MoreOptions;
    r.outdoorPicture = OutdoorPicture;
    r.noFontChange = No_FontChange;
    r.noLogoChange = P_No_LogoChange;
    r.changeFontSize = P_Change_FontSize;
    r.fontSizeValue = P_Change_FontSize_Value;
    r.changeGain = P_Change_Gain;
    r.gainValue = P_Change_Gain_Value;
    r.oldRenderer = P_Old_Renderer;
    r.useExternPicture = UseExternPicture;
    r.externPictureFile = ExternPictureFile;
    r.borderColor = P_Border_Color;
    r.browser.change = Browser::Browser_Change;
    r.browser.colorChange = Browser::Browser_Color_change;
    r.browser.pictureChange = Browser::Browser_Picture_Change;
    r.browser.xmlChange = Browser::Browser_XML_Change;
    r.browser.color = Browser::Browser_Color;
    r.browser.forceColor = Browser::B_Force_Color;
    r.browser.adaptPicture = Browser::B_Adapt_Picture;
    r.browser.tilePicture = Browser::B_Tile_Picture;
    r.browser.backgroundPicture = Browser::B_Background_Picture;
    r.browser.picturePosition = Browser::B_Picture_Position;
    r.browser.textFont = Browser::B_Text_Font;
    r.browser.textSize = Browser::B_Text_Size;
    r.browser.textColor = Browser::B_Text_Color;
    r.browser.selectedColor = Browser::B_Selected_Color;
    r.browser.stripesColor = Browser::B_Stripes_Color;
    r.wantsPreview = PreviewWanted;
    return r;
}

using JobRequestTest = RunnerTest;

// The full-size preview's picture is the request's to ask for, whoever runs the job: the window
// asks, batch mode does not, and the steps read no other sign of who runs them.
TEST_F(JobRequestTest, TheRequestsPreviewFlagDecidesThePreview) {
    struct Case {
        const char* name;
        Kind mode;
        bool wanted;
    };
    const Case cases[] = {
        // clang-format off
        {"WindowAsks",         Kind::Window, true},
        {"WindowDoesNotAsk",   Kind::Window, false},
        {"BatchAsks",          Kind::Batch,  true},
        {"BatchDoesNotAsk",    Kind::Batch,  false},
        // clang-format on
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Variables::New_picture.reset();
        jobrun::Request request = RequestFor({"Simple", "Simple", 1024, 768});
        request.wantsPreview = c.wanted;
        ASSERT_TRUE(jobrun::RunJob(request, ModeOf(c.mode)).ok);
        if (!c.wanted) {
            EXPECT_EQ(Variables::New_picture, nullptr);
            continue;
        }
        // The written bitmap's output-size part: the 800 x 600 skin scaled to 1024 x 768.
        ASSERT_NE(Variables::New_picture, nullptr);
        EXPECT_EQ(Variables::New_picture->Width(), 1024);
        EXPECT_EQ(Variables::New_picture->Height(), 768);
    }
}

TEST_F(JobRequestTest, TheJobStateHoldsEveryValueOfTheRequestFromTheJobsStart) {
    platform::WriteFileReplacing(skins / "2.xml", kSkin);
    const jobrun::Request request = Distinct(2, skins);

    // The first step's status: the job has read its skin again and is about to resize; it ends
    // there, as on a failure that no step handles.
    std::optional<jobrun::Request> seen;
    jobrun::Mode mode = ModeOf(Kind::Window);
    mode.status = [&](const std::string&) {
        seen = JobStateNow();
        throw std::runtime_error("stopped by the test");
    };
    const jobrun::Outcome outcome = jobrun::RunJob(request, mode);

    EXPECT_EQ(outcome.unexpected, std::optional<std::string>("stopped by the test"));
    ASSERT_TRUE(seen.has_value());
    EXPECT_EQ(*seen, request);
    EXPECT_EQ(JobStateNow(), request);
}

// At each job's end, a handler that wrote the job state past the caller's choices while the job
// ran is named to the installed hook, once per value; with no hook the job just ends (the
// program installs none).
TEST_F(JobRequestTest, AValueWrittenBesideTheJobIsToldToTheHookOnly) {
    const jobrun::Request request = RequestFor({"Simple", "Simple", 1024, 768});
    jobrun::Mode mode = ModeOf(Kind::Window);
    mode.status = [](const std::string&) { Variables::P_Border_Color = platform::RGB(1, 2, 3); };
    std::vector<std::string> heard;
    jobrun::SetInputsWrittenHook([&](const char* name) { heard.emplace_back(name); });
    jobrun::RunJob(request, mode);
    EXPECT_EQ(heard, std::vector<std::string>{"P_Border_Color"});

    jobrun::SetInputsWrittenHook({});
    EXPECT_TRUE(jobrun::RunJob(request, mode).ok);
    // The environment's hook again, for the tests after this one.
    InputsWrittenFailTheTest().SetUp();
}

// The user types another size, picks a pre-resized picture and turns the browser restyle on at
// the job's first yield: the job makes the skin and bitmap of the request it was given, and the
// caller's choices keep what the user did for the next job.
class JobRequestChangeTest : public RunnerTest, public ::testing::WithParamInterface<JobCase> {};

TEST_P(JobRequestChangeTest, ChangesGoToTheChoicesNotToTheRunningJob) {
    const JobCase& job = GetParam();
    SaveBitmap(300, 200, skins / "pre.png");
    jobrun::Request choices = RequestFor(job);

    bool changed = false;
    const auto previous = platform::SetYieldHook([&] {
        if (changed)
            return;
        changed = true;
        choices.outWidth = 1600;
        choices.outHeight = 1200;
        choices.useExternPicture = true;
        choices.externPictureFile = (skins / "pre.png").string();
        choices.browser.change = true;
    });
    const jobrun::Outcome outcome = jobrun::RunJob(choices, ModeOf(Kind::Window));
    platform::SetYieldHook(previous);

    EXPECT_TRUE(outcome.ok);
    ASSERT_TRUE(changed);
    const std::string skin = testsupport::ReadAll(skins / "out.xml");
    const std::string size =
        "width=\"" + std::to_string(job.width) + "\" height=\"" + std::to_string(job.height) + "\"";
    EXPECT_NE(skin.find(size), std::string::npos) << skin;
    const std::optional<QSize> written = platform::PictureFileSize(skins / "out.png");
    ASSERT_TRUE(written.has_value());
    EXPECT_EQ(written->width(), job.width);
    EXPECT_EQ(written->height(), job.height);
    EXPECT_FALSE(Variables::UseExternPicture);
    EXPECT_FALSE(Browser::Browser_Change);
    // The next job reads the user's last choices.
    EXPECT_EQ(choices.outWidth, 1600);
    EXPECT_EQ(choices.outHeight, 1200);
    EXPECT_TRUE(choices.useExternPicture);
    EXPECT_EQ(choices.externPictureFile, (skins / "pre.png").string());
    EXPECT_TRUE(choices.browser.change);
}

INSTANTIATE_TEST_SUITE_P(Methods, JobRequestChangeTest, ::testing::ValuesIn(kJobs),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- The skin read once: at the job's start, or with its analysis. ----

// Another skin of the same name, saved once the job has read its own.
const char* const kSavedMeanwhile =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<skin name=\"Saved\" version=\"8\" width=\"1000\" height=\"500\" author=\"x\">\n"
    "</skin>\n";

class JobSkinReadTest : public RunnerTest, public ::testing::WithParamInterface<Kind> {};

TEST_P(JobSkinReadTest, EveryStepWorksOnTheVersionReadFirst) {
    const fs::path in = skins / "skin.xml";
    jobrun::Request request = RequestFor({"Smart", "Smart", 1024, 768});
    jobrun::Mode mode = ModeOf(GetParam());
    if (GetParam() == Kind::Batch) {
        // Batch mode: the analysis' lines are the job's; the file is saved again before it.
        const std::optional<Variables::Analysis> analysis =
            Variables::Lecture(in.string(), Variables::BrowserStyle::Read);
        ASSERT_TRUE(analysis.has_value());
        request.skin = analysis->skin;
        platform::WriteFileReplacing(in, kSavedMeanwhile);
    } else {
        // The window analyses again what the job read, and the file is saved meanwhile.
        mode.reanalyse = [&](std::shared_ptr<const Variables::SkinSnapshot> skin) {
            platform::WriteFileReplacing(in, kSavedMeanwhile);
            return Variables::Lecture(std::move(skin), Variables::BrowserStyle::Read);
        };
    }
    const jobrun::Outcome outcome = jobrun::RunJob(request, mode);

    EXPECT_TRUE(outcome.ok) << ::testing::PrintToString(dialogs->shown);
    const std::string out = testsupport::ReadAll(skins / "out.xml");
    // 800 x 600 to 1024 x 768, the proportions kept.
    EXPECT_NE(out.find("<skin name=\"Runner\" version=\"8\" width=\"1024\" height=\"768\""),
              std::string::npos)
        << out;
    EXPECT_EQ(out.find("Saved"), std::string::npos) << out;
}

TEST_P(JobSkinReadTest, ASkinGoneBeforeTheJobReadsItIsAFailedJob) {
    jobrun::Request request = RequestFor({"Simple", "Simple", 1024, 768});
    fs::remove(skins / "skin.xml");
    const jobrun::Outcome outcome = jobrun::RunJob(request, ModeOf(GetParam()));

    EXPECT_FALSE(outcome.ok);
    EXPECT_EQ(dialogs->shown,
              std::vector<std::string>{"Unable to open the XML file.\nThe XML won't be resized."});
    EXPECT_FALSE(fs::exists(skins / "out.xml"));
}

INSTANTIATE_TEST_SUITE_P(BothModes, JobSkinReadTest, ::testing::Values(Kind::Window, Kind::Batch),
                         [](const auto& info) {
                             return std::string(info.param == Kind::Window ? "Window" : "Batch");
                         });

// ---- A skin saved while jobs run: one version's output or a refusal, never a mix. ----

namespace racing {

// Two versions of one skin, of other sizes and lengths, each under one page of memory (4096
// bytes): a reader then finds the file either whole or empty while it is rewritten in place,
// never a prefix that stays still.
const char* const kVersionA =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<skin name=\"Editing\" version=\"8\" width=\"800\" height=\"600\" author=\"a\">\n"
    "<button action=\"play\">\n"
    "  <pos x=\"100\" y=\"300\"/>\n"
    "  <size width=\"80\" height=\"40\"/>\n"
    "</button>\n"
    "</skin>\n";
const char* const kVersionB =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<skin name=\"Editing\" version=\"8\" width=\"1000\" height=\"500\" author=\"b\">\n"
    "<button action=\"stop\">\n"
    "  <pos x=\"200\" y=\"250\"/>\n"
    "  <size width=\"100\" height=\"50\"/>\n"
    "</button>\n"
    "<button action=\"cue\">\n"
    "  <pos x=\"300\" y=\"250\"/>\n"
    "  <size width=\"100\" height=\"50\"/>\n"
    "</button>\n"
    "</skin>\n";

const char* const kChanged = "\" changed while it was being read.";

enum class Swap {
    // As editors save: the new version written beside the file and renamed over it.
    ByRename,
    // The file truncated and written again.
    InPlace,
};

// Writes the two versions over `in` by turns until it is destroyed, at most `kMaxSwaps`
// times. It uses the system's calls alone, so nothing it does can throw on its thread.
class Swapper {
public:
    static constexpr int kMaxSwaps = 2'000'000;

    Swapper(const fs::path& in, Swap how)
        : m_in(in)
        , m_beside(in.string() + ".saving")
        , m_how(how)
        , m_thread([this] { Run(); }) {}
    ~Swapper() {
        m_stop = true;
        m_thread.join();
    }
    int Swaps() const { return m_swaps; }

private:
    static bool WriteWhole(const char* path, int flags, const std::string& bytes) {
        const int fd = ::open(path, O_WRONLY | O_CLOEXEC | flags, 0644);
        if (fd < 0)
            return false;
        const bool whole =
            ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
        ::close(fd);
        return whole;
    }
    void Run() {
        const std::string versions[2] = {kVersionB, kVersionA};
        for (int i = 0; i < kMaxSwaps && !m_stop; ++i) {
            const std::string& bytes = versions[i % 2];
            if (m_how == Swap::ByRename) {
                if (!WriteWhole(m_beside.c_str(), O_CREAT | O_TRUNC, bytes) ||
                    ::rename(m_beside.c_str(), m_in.c_str()) != 0)
                    return;
            } else if (!WriteWhole(m_in.c_str(), O_TRUNC, bytes)) {
                return;
            }
            m_swaps = i + 1;
        }
    }

    const std::string m_in;
    const std::string m_beside;
    const Swap m_how;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_swaps{0};
    std::thread m_thread;
};

struct RaceCase {
    const char* name;
    Kind mode;
    Swap swap;
};

const RaceCase kRaces[] = {
    // clang-format off
    {"BatchByRename",  Kind::Batch,  Swap::ByRename},
    {"BatchInPlace",   Kind::Batch,  Swap::InPlace},
    {"WindowByRename", Kind::Window, Swap::ByRename},
    // clang-format on
};

void PrintTo(const RaceCase& c, std::ostream* os) {
    *os << c.name;
}

class SkinRaceTest : public RunnerTest, public ::testing::WithParamInterface<RaceCase> {
protected:
    static constexpr int kJobs = 30;

    void SetUp() override {
        RunnerTest::SetUp();
        // Wide and high enough for both versions' skin areas.
        SaveBitmap(1000, 600, skins / "skin.png");
    }

    // One job from a fresh state, as one run of the program; whether it succeeded.
    bool Job() {
        testsupport::JobState::Reset();
        Variables::RC = "\n";
        Language::SetMessages();
        dialogs->shown.clear();
        const fs::path in = skins / "skin.xml";
        const fs::path out = skins / "out.xml";
        if (GetParam().mode == Kind::Batch)
            return App::ParseCommand({"/opt/malvoren/malvoren", "-w", "1024", "-h", "768", "-r",
                                      "simple", in.string(), out.string()},
                                     {});
        // The window's job: the skin chosen earlier, analysed again on what the job read.
        jobrun::Request request;
        request.inputXml = in.string();
        request.outputXml = out.string();
        request.inputName = "skin.xml";
        request.inWidth = 800;
        request.inHeight = 600;
        request.outWidth = 1024;
        request.outHeight = 768;
        request.method = "Simple";
        jobrun::Mode mode = ModeOf(Kind::Window);
        mode.reanalyse = [](std::shared_ptr<const Variables::SkinSnapshot> skin) {
            return skin ? Variables::Lecture(std::move(skin), Variables::BrowserStyle::Read)
                        : std::nullopt;
        };
        return jobrun::RunJob(request, mode).ok;
    }

    // The output skin of a job on `version` alone.
    std::string Reference(const char* version) {
        platform::WriteFileReplacing(skins / "skin.xml", version);
        EXPECT_TRUE(Job()) << ::testing::PrintToString(dialogs->shown);
        return testsupport::ReadAll(skins / "out.xml");
    }

    bool Refused(const std::vector<std::string>& shown) const {
        const std::string changed = "\"" + (skins / "skin.xml").string() + kChanged;
        const std::string empty = "\"" + (skins / "skin.xml").string() +
                                  "\" holds no skin: the file is empty.\nChoose another file.";
        for (const std::string& text : shown) {
            // Named as the job read it; or, in place, the file found empty between the
            // truncation and the write, or holding only its first lines: a skin without its
            // skin element.
            if (text.rfind(changed, 0) == 0 || text == empty || text == "An error occured.")
                return true;
        }
        return false;
    }
};

TEST_P(SkinRaceTest, EachJobMakesOneVersionsSkinOrRefuses) {
    const std::string a = Reference(kVersionA);
    const std::string b = Reference(kVersionB);
    ASSERT_NE(a, b);
    // 800 x 600 and 1000 x 500 to 1024 x 768.
    ASSERT_NE(a.find("width=\"1024\" height=\"768\" author=\"a\""), std::string::npos) << a;
    ASSERT_NE(b.find("width=\"1024\" height=\"768\" author=\"b\""), std::string::npos) << b;

    int whole = 0;
    int refused = 0;
    int mixed = 0;
    int swaps = 0;
    {
        const Swapper swapper(skins / "skin.xml", GetParam().swap);
        for (int job = 0; job < kJobs; ++job) {
            const std::string before = testsupport::ReadAll(skins / "out.xml");
            const bool ok = Job();
            const std::string after = testsupport::ReadAll(skins / "out.xml");
            if (ok && (after == a || after == b)) {
                ++whole;
            } else if (!ok && Refused(dialogs->shown)) {
                ++refused;
                // Refused before anything was written: the earlier output is whole.
                EXPECT_EQ(after, before) << "job " << job;
            } else {
                ++mixed;
                ADD_FAILURE() << "job " << job << " ok " << ok << ": " << after
                              << ::testing::PrintToString(dialogs->shown);
            }
        }
        swaps = swapper.Swaps();
    }
    EXPECT_EQ(mixed, 0);
    EXPECT_EQ(whole + refused, kJobs);
    std::printf("%s: %d jobs over %d saves: %d whole, %d refused, %d mixed\n", GetParam().name,
                kJobs, swaps, whole, refused, mixed);
}

INSTANTIATE_TEST_SUITE_P(Saves, SkinRaceTest, ::testing::ValuesIn(kRaces),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace racing

}  // namespace
