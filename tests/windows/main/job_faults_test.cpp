// The window's side of the job's faults: an output that is the input by another path, a size
// that does not fit 32 bits, and a disk that fills while the bitmap is written.
#include "app/job_run.h"
#include "app/language.h"
#include "engine/xml/variables.h"
#include "kit/buttons/ui_button.h"
#include "kit/text/ui_breadcrumbs.h"
#include "kit/text/ui_textfield.h"
#include "kit/toggles/ui_checkbox.h"
#include "messages/messages.h"
#include "platform/files/atomic_file.h"
#include "platform/files/pair_commit.h"
#include "platform/job/thread.h"
#include "platform/widgets/pagepanel.h"
#include "support/killed_job.h"
#include "support/temp_folder.h"
#include "windows/support/main_window_fixture.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <QCloseEvent>
#include <QCoreApplication>
#include <QPointer>
#include <QTimer>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

namespace {

namespace fs = std::filesystem;

using JobFaultsTest = testsupport::MainWindowFixture;

int Headers(const std::string& log) {
    int n = 0;
    for (auto at = log.find("----New Job----"); at != std::string::npos;
         at = log.find("----New Job----", at + 1))
        ++n;
    return n;
}

TEST_F(JobFaultsTest, AnOutputThatIsTheInputByAnotherPathIsRefusedOnTheFilesPage) {
    const std::string input = Skin("in.xml", 1024, 768);
    PrepareSimple(input, "1280", "960");
    fs::create_directories(temp / "sub");
    w->OutputXML_EditField().SetText((temp / "sub" / ".." / "in.xml").string());
    const std::string before = testsupport::ReadAll(input);
    w->Breadcrumbs().SetValue(3);
    w->bubbles.clear();

    w->Job_Button_Action();

    EXPECT_FALSE(w->JobRunning());
    EXPECT_EQ(w->PagePanel1().Value(), 0);
    ASSERT_EQ(w->bubbles.size(), 1u);
    EXPECT_EQ(w->bubbles[0].text, Language::Message(16));
    EXPECT_EQ(w->bubbles[0].control, &w->OutputXML_EditField());
    EXPECT_EQ(testsupport::ReadAll(input), before);
    EXPECT_EQ(Headers(testsupport::ReadAll(temp / "Malvoren log.txt")), 0);
}

TEST_F(JobFaultsTest, AWidthPast2To31IsRefusedAndTheHeightStillFollowsIt) {
    const std::string input = Skin("in.xml", 1024, 768);
    PrepareSimple(input, "1280", "960");
    w->ScaleCheckbox().SetValue(true);
    w->Width_Output_EditField().SetText("99999999999");
    // 99999999999 × 768 / 1024 = 74999999999.25, beyond 32 bits, yet the field follows.
    EXPECT_EQ(w->Height_Output_EditField().Text(), "74999999999");
    w->bubbles.clear();

    w->Job_Button_Action();

    EXPECT_FALSE(w->JobRunning());
    EXPECT_EQ(w->PagePanel1().Value(), 0);
    ASSERT_EQ(w->bubbles.size(), 1u);
    EXPECT_EQ(w->bubbles[0].text,
              "The output width is too large: no skin of that size can be made.\n"
              "Choose a smaller output size.");
    EXPECT_EQ(w->bubbles[0].control, &w->Width_Output_EditField());
    EXPECT_FALSE(fs::exists(temp / "out" / "out.xml"));
    EXPECT_EQ(Headers(testsupport::ReadAll(temp / "Malvoren log.txt")), 0);
}

TEST_F(JobFaultsTest, AFullDiskAtTheBitmapKeepsTheEarlierPairOrANewSkinAlone) {
    for (const bool earlier : {true, false}) {
        SCOPED_TRACE(earlier ? "earlier pair" : "no earlier skin");
        const std::string input = Skin("in.xml", 1024, 768);
        PrepareSimple(input, "1280", "960");
        fs::remove(temp / "out" / "out.xml");
        fs::remove(temp / "out" / "out.png");
        if (earlier) {
            temp.Write("out/out.xml", "the earlier skin");
            temp.Write("out/out.png", "the earlier bitmap");
        }
        dialogs->shown.clear();
        {
            platform::ScopedWriteFault full({1, platform::WriteFaultStage::Write, ENOSPC, {}},
                                            ".png");
            w->Job_Button_Action();
            FinishJob();
            EXPECT_TRUE(full.Fired());
        }

        EXPECT_FALSE(Variables::Job_Ok);
        EXPECT_FALSE(w->Preview_button().Enabled());
        ASSERT_EQ(dialogs->shown.size(), 1u);
        EXPECT_NE(dialogs->shown[0].find("Unable to write " + (temp / "out" / "out.png").string() +
                                         ": No space left on device."),
                  std::string::npos)
            << dialogs->shown[0];
        if (earlier) {
            EXPECT_EQ(testsupport::ReadAll(temp / "out" / "out.xml"), "the earlier skin");
            EXPECT_EQ(testsupport::ReadAll(temp / "out" / "out.png"), "the earlier bitmap");
        } else {
            // The window keeps the new skin where it replaces nothing.
            EXPECT_NE(testsupport::ReadAll(temp / "out" / "out.xml").find("width=\"1280\""),
                      std::string::npos);
            EXPECT_FALSE(fs::exists(temp / "out" / "out.png"));
        }
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(temp / "out"))
            names.push_back(entry.path().filename().string());
        EXPECT_EQ(names.size(), earlier ? 2u : 1u);
    }
}

// The window's close box pressed at a step of the job (the user changes their mind; a yield of
// the job delivers the press) quits, and ends the job at that step exactly as a stop signal
// does: the earlier pair stays whole, no hidden file is left, no message waits for an answer,
// and the window is hidden at once and closes once the job has ended.
struct CloseCase {
    const char* name;
    const char* file;  // the close comes as the job begins the first file whose name ends so
};
// clang-format off
const CloseCase kCloses[] = {
    {"AsTheOutputSkinIsBegun", ".xml"},
    {"AsTheBitmapIsBegun",     ".png"},
};
// clang-format on

class JobCloseTest : public testsupport::MainWindowFixture,
                     public ::testing::WithParamInterface<CloseCase> {};

TEST_P(JobCloseTest, ACloseEndsTheJobAtItsStepAndKeepsTheEarlierPair) {
    const CloseCase& c = GetParam();
    const std::string input = Skin("in.xml", 1024, 768);
    PrepareSimple(input, "1280", "960");
    temp.Write("out/out.xml", "the earlier skin");
    temp.Write("out/out.png", "the earlier bitmap");
    dialogs->shown.clear();
    testsupport::RecordingMainWindow::jobRunningAtClose.reset();
    QPointer<testsupport::RecordingMainWindow> window = w.data();
    std::optional<bool> shownAfterTheClose;
    {
        const auto pressTheCloseBox = [window, &shownAfterTheClose](const fs::path&) {
            if (!window)
                return;
            QCloseEvent press;
            QCoreApplication::sendEvent(window.data(), &press);
            shownAfterTheClose = window && window->isVisible();
        };
        platform::ScopedWriteFault close({1, platform::WriteFaultStage::None, 0, pressTheCloseBox},
                                         c.file);
        w->show();  // as the user has it
        EXPECT_EQ(StatusAfter([this] { w->Job_Button_Action(); }), 0);
        EXPECT_TRUE(close.Fired());
    }
    // The user sees the window go at once, while the job reaches its next step.
    EXPECT_EQ(shownAfterTheClose, std::optional<bool>(false));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(window) << "the window did not close";
    EXPECT_EQ(testsupport::RecordingMainWindow::jobRunningAtClose, std::optional<bool>(false));
    EXPECT_FALSE(Variables::ThreadRunning);
    EXPECT_EQ(testsupport::ReadAll(temp / "out" / "out.xml"), "the earlier skin");
    EXPECT_EQ(testsupport::ReadAll(temp / "out" / "out.png"), "the earlier bitmap");
    EXPECT_EQ(testsupport::HiddenNames(temp / "out"), std::vector<std::string>{});
    EXPECT_EQ(dialogs->shown, std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Moments, JobCloseTest, ::testing::ValuesIn(kCloses),
                         [](const auto& info) { return std::string(info.param.name); });

// Another program holds the lock on the output's folder (the test's own open of the folder,
// which the lock counts as another holder), so the job's commit waits on it; for two minutes
// here, so that only the close can end the wait within the test. The window is served meanwhile,
// and the close box ends the wait at once: the job ends as a close ends it at any step, the earlier
// pair stays whole, nothing hidden is left, and the window writes its settings as it goes.
TEST_F(JobFaultsTest, ACloseDuringTheWaitForTheFoldersLockEndsItAndKeepsTheEarlierPair) {
    const std::string input = Skin("in.xml", 1024, 768);
    PrepareSimple(input, "1280", "960");
    temp.Write("out/out.xml", "the earlier skin");
    temp.Write("out/out.png", "the earlier bitmap");
    const int held = ::open((temp / "out").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
    dialogs->shown.clear();
    QPointer<testsupport::RecordingMainWindow> window = w.data();
    {
        const platform::ScopedFolderLockPatience patience(std::chrono::minutes(2));
        // As the program has it: the job's yields serve the window's events.
        const auto before = platform::SetYieldHook([] { QCoreApplication::processEvents(); });
        struct Restore {
            std::function<void()> hook;
            ~Restore() { platform::SetYieldHook(std::move(hook)); }
        } restore{before};
        // The job serves the window's events while it waits, so the close box's press comes
        // from a timer among them: once the bitmap is written whole (its
        // hidden file stands and has stopped growing), the job has reached its commit and
        // waits there for the lock.
        std::uintmax_t size = 0;
        int still = 0;
        bool runningAtClose = false;
        const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            std::uintmax_t now = 0;
            for (const std::string& name : testsupport::HiddenNames(temp / "out")) {
                if (name.starts_with(".out.png.part"))
                    now = fs::file_size(temp / "out" / name);
            }
            still = now > 0 && now == size ? still + 1 : 0;
            size = now;
            if ((still >= 50 || std::chrono::steady_clock::now() > bound) && window) {
                watch.stop();
                runningAtClose = window->JobRunning();
                QCloseEvent press;
                QCoreApplication::sendEvent(window.data(), &press);
            }
        });
        EXPECT_EQ(StatusAfter([&] {
                      w->show();
                      w->Job_Button_Action();
                      fs::remove(ConfigFile());
                      watch.start(2);
                  }),
                  0);
        EXPECT_GE(still, 50) << "the bitmap was never written whole";
        EXPECT_TRUE(runningAtClose) << "the job ended while the folder was locked";
    }
    ::close(held);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(window) << "the window did not close";
    EXPECT_FALSE(Variables::ThreadRunning);
    EXPECT_EQ(testsupport::ReadAll(temp / "out" / "out.xml"), "the earlier skin");
    EXPECT_EQ(testsupport::ReadAll(temp / "out" / "out.png"), "the earlier bitmap");
    EXPECT_EQ(testsupport::HiddenNames(temp / "out"), std::vector<std::string>{});
    EXPECT_EQ(dialogs->shown, std::vector<std::string>{});
    EXPECT_TRUE(fs::exists(ConfigFile()));
}

TEST_F(JobFaultsTest, AFolderAtTheOutputSkinsNameIsRefusedOnTheFilesPage) {
    const std::string input = Skin("in.xml", 1024, 768);
    PrepareSimple(input, "1280", "960");
    fs::remove(temp / "out" / "out.xml");
    fs::create_directories(temp / "out" / "out.xml");
    temp.Write("out/out.png", "the earlier bitmap");
    w->Breadcrumbs().SetValue(3);
    w->bubbles.clear();

    w->Job_Button_Action();

    EXPECT_FALSE(w->JobRunning());
    EXPECT_EQ(w->PagePanel1().Value(), 0);
    ASSERT_EQ(w->bubbles.size(), 1u);
    EXPECT_EQ(w->bubbles[0].text, "The output skin " + (temp / "out" / "out.xml").string() +
                                      " is a folder: no skin can be written under its name.\n"
                                      "Choose an output of another name.");
    EXPECT_EQ(w->bubbles[0].control, &w->OutputXML_EditField());
    EXPECT_EQ(testsupport::ReadAll(temp / "out" / "out.png"), "the earlier bitmap");
    EXPECT_EQ(Headers(testsupport::ReadAll(temp / "Malvoren log.txt")), 0);
}

// The skin cannot take its name once the bitmap has taken its own: the earlier bitmap returns.
TEST_F(JobFaultsTest, ASkinThatCannotFollowTheBitmapPutsTheEarlierBitmapBack) {
    const std::string input = Skin("in.xml", 1024, 768);
    PrepareSimple(input, "1280", "960");
    temp.Write("out/out.xml", "the earlier skin");
    temp.Write("out/out.png", "the earlier bitmap");
    dialogs->shown.clear();
    {
        platform::ScopedWriteFault refused({1, platform::WriteFaultStage::Rename, EPERM, {}},
                                           ".xml");
        w->Job_Button_Action();
        FinishJob();
        EXPECT_TRUE(refused.Fired());
    }

    EXPECT_FALSE(Variables::Job_Ok);
    EXPECT_EQ(dialogs->shown,
              std::vector<std::string>{"Unable to write " + (temp / "out" / "out.xml").string() +
                                       ": Operation not permitted."});
    EXPECT_EQ(testsupport::ReadAll(temp / "out" / "out.xml"), "the earlier skin");
    EXPECT_EQ(testsupport::ReadAll(temp / "out" / "out.png"), "the earlier bitmap");
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(temp / "out"))
        names.push_back(entry.path().filename().string());
    EXPECT_EQ(names.size(), 2u);
}

TEST_F(JobFaultsTest, AnOutputFolderGoneBeforeTheSkinIsWrittenNamesTheFile) {
    // The folder of the output goes between the press and the job's first write: the skin
    // writer reports it itself, and nothing reaches the job's last-resort handler.
    const std::string input = Skin("in.xml", 1024, 768);
    PrepareSimple(input, "1280", "960");
    dialogs->shown.clear();
    {
        platform::ScopedWriteFault vanish(
            {1, platform::WriteFaultStage::None, 0,
             [](const fs::path& target) { fs::remove_all(target.parent_path()); }},
            ".xml");
        w->Job_Button_Action();
        FinishJob();
    }
    const std::string log = testsupport::ReadAll(temp / "Malvoren log.txt");
    EXPECT_EQ(log.find("In the job method."), std::string::npos) << log;
    ASSERT_FALSE(dialogs->shown.empty());
    EXPECT_EQ(dialogs->shown[0], "Unable to write " + (temp / "out" / "out.xml").string() +
                                     ": No such file or directory.");
    for (const std::string& shown : dialogs->shown)
        EXPECT_EQ(shown.find("unexpected failure"), std::string::npos) << shown;
}

// A job killed outright left its files beside the output: the next press for that output mends
// them once, before anything refuses it, at the press, as the job is prepared or in the job, so
// the earlier pair stands whole under its names, no hidden file stays, and nothing else is
// touched, the input least of all when it is the output. The input skins are "in.xml",
// "bad.xml" whose bitmap is cut short, "typed.xml" (1200 x 750), typed into the input field
// rather than chosen, and the earlier output "out/out.xml" itself.
enum class Box { Simple, Border, None };

struct PressCase {
    const char* name;
    const char* input;
    const char* width;
    const char* height;
    Box box;
    const char* says;    // a part of the refusal, in a bubble or a message
    bool typed = false;  // the input's path typed in after "in.xml" was chosen
};

const PressCase kPresses[] = {
    // clang-format off
    {"WidthTooSmall", "in.xml",      "600",  "450", Box::Simple,
     "Width of the Output skin has to be equal or greater than 640 pixels."},
    {"InputAsOutput", "out/out.xml", "1280", "960", Box::Simple,
     "Input and Output files are identical."},
    {"NoMethod",      "in.xml",      "1280", "960", Box::None,
     "Please select a resizing option"},
    {"BorderShrink",  "in.xml",      "700",  "525", Box::Border,
     "When adding borders, the output size cannot be smaller than the input size."},
    {"DamagedBitmap", "bad.xml",     "1280", "960", Box::Simple, "bad.png"},
    // Checked again once the typed skin is read: kept in scale, 640 × 750 / 1200 = 400 rows.
    {"TypedSkinTooLowInScale", "typed.xml", "640", "480", Box::Simple,
     "Height of the Output skin has to be equal or greater than 480 pixels.", true},
    // clang-format on
};

void PrintTo(const PressCase& c, std::ostream* os) {
    *os << c.name;
}

class KilledThenPressedTest
    : public testsupport::MainWindowFixture,
      public ::testing::WithParamInterface<std::tuple<PressCase, testsupport::KilledJob>> {
protected:
    void SetUp() override {
        MainWindowFixture::SetUp();
        jobrun::SetMendHook([this](const std::string& output) { mended.push_back(output); });
    }
    void TearDown() override {
        jobrun::SetMendHook({});
        MainWindowFixture::TearDown();
    }

    // Every plain file of `folder` with its bytes.
    static std::map<std::string, std::string> Files(const fs::path& folder) {
        std::map<std::string, std::string> files;
        for (const auto& entry : fs::directory_iterator(folder)) {
            if (entry.is_regular_file())
                files[entry.path().filename().string()] = testsupport::ReadAll(entry.path());
        }
        return files;
    }

    std::vector<std::string> mended;
};

TEST_P(KilledThenPressedTest, LeavesTheEarlierPairWholeAndNoHiddenFile) {
    const auto& [press, killed] = GetParam();
    const fs::path out = temp / "out";
    fs::create_directories(out);
    // A skin of its own with its bitmap, so that it can be chosen as the input too.
    Skin("out/out.xml", 800, 600, "<!-- the earlier skin -->\n");
    Skin("in.xml", 800, 600);
    Skin("bad.xml", 800, 600);
    Skin("typed.xml", 1200, 750);
    const std::string png = testsupport::ReadAll(temp / "bad.png");
    temp.Write("bad.png", png.substr(0, png.size() / 2));
    PrepareSimple((temp / (press.typed ? "in.xml" : press.input)).string(), press.width,
                  press.height);
    if (press.typed) {
        w->InputXML_EditField().SetText((temp / press.input).string());
        w->ScaleCheckbox().SetValue(true);
    }
    if (press.box == Box::Border)
        w->Border_Checkbox().SetValue(true);
    else if (press.box == Box::None)
        w->Resize_Skin_CheckBox().SetValue(false);
    const std::map<std::string, std::string> before = Files(temp.Path());
    const std::map<std::string, std::string> earlier = Files(out);
    ASSERT_EQ(testsupport::LeaveAsAKilledJob(out / "out.xml", out / "out.png", killed.moment,
                                             killed.links),
              "");
    ASSERT_NE(testsupport::HiddenNames(out), std::vector<std::string>{});
    w->bubbles.clear();
    dialogs->shown.clear();

    w->Job_Button_Action();
    FinishJob();

    std::string said = ::testing::PrintToString(dialogs->shown);
    for (const auto& bubble : w->bubbles)
        said += bubble.text;
    EXPECT_NE(said.find(press.says), std::string::npos) << said;
    EXPECT_EQ(mended, std::vector<std::string>{(out / "out.xml").string()});
    EXPECT_EQ(Files(out), earlier);
    EXPECT_EQ(testsupport::HiddenNames(out), std::vector<std::string>{});
    // Beside the inputs, only the files the window keeps of its own (the settings, the log).
    std::map<std::string, std::string> after = Files(temp.Path());
    after.erase("Malvoren log.txt");
    std::map<std::string, std::string> inputsBefore = before;
    inputsBefore.erase("Malvoren log.txt");
    EXPECT_EQ(after, inputsBefore);
}

INSTANTIATE_TEST_SUITE_P(Presses, KilledThenPressedTest,
                         ::testing::Combine(::testing::ValuesIn(kPresses),
                                            ::testing::ValuesIn(testsupport::kKilledJobs)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + "After" +
                                    std::get<1>(info.param).name;
                         });

// A press mends its output once, however often its paths are checked: at the press, and again
// once a skin typed into the input field is read. An output typed while that skin is read is
// not the press's, and is mended too before its own check.
class MendsPerPressTest : public testsupport::MainWindowFixture {
protected:
    void SetUp() override {
        MainWindowFixture::SetUp();
        jobrun::SetMendHook([this](const std::string& output) { mended.push_back(output); });
        Skin("in.xml", 800, 600);
        typed = Skin("typed.xml", 1200, 750);
    }
    void TearDown() override {
        jobrun::SetMendHook({});
        MainWindowFixture::TearDown();
    }
    // "in.xml" chosen, then "typed.xml" typed in its place, kept in scale.
    void PrepareTyped(const std::string& width, const std::string& height) {
        PrepareSimple((temp / "in.xml").string(), width, height);
        w->InputXML_EditField().SetText(typed);
        w->ScaleCheckbox().SetValue(true);
    }

    std::string typed;
    std::vector<std::string> mended;
};

TEST_F(MendsPerPressTest, ATypedSkinsJobMendsItsOutputOnce) {
    PrepareTyped("1280", "960");
    w->Job_Button_Action();
    FinishJob();
    EXPECT_TRUE(Variables::Job_Ok) << ::testing::PrintToString(dialogs->shown);
    EXPECT_EQ(mended, std::vector<std::string>{(temp / "out" / "out.xml").string()});
}

TEST_F(MendsPerPressTest, AnOutputTypedWhileTheSkinIsReadIsMendedBeforeItsCheck) {
    const fs::path other = temp / "other";
    fs::create_directories(other);
    temp.Write("other/out.xml", "the earlier skin");
    temp.Write("other/out.png", "the earlier bitmap");
    ASSERT_EQ(testsupport::LeaveAsAKilledJob(other / "out.xml", other / "out.png",
                                             testsupport::KilledAt::SkinRename, true),
              "");
    ASSERT_NE(testsupport::HiddenNames(other), std::vector<std::string>{});
    // Kept in scale, the typed skin gives 640 × 750 / 1200 = 400 rows: refused once it is read.
    PrepareTyped("640", "480");
    w->bubbles.clear();

    w->Job_Button_Action();
    ASSERT_TRUE(w->JobRunning());
    // The job's first step, which reads the typed skin, has not started yet.
    w->OutputXML_EditField().SetText((other / "out.xml").string());
    FinishJob();

    ASSERT_EQ(w->bubbles.size(), 1u);
    EXPECT_EQ(w->bubbles[0].text, Language::Message(18));
    EXPECT_EQ(mended, (std::vector<std::string>{(temp / "out" / "out.xml").string(),
                                                (other / "out.xml").string()}));
    EXPECT_EQ(testsupport::ReadAll(other / "out.xml"), "the earlier skin");
    EXPECT_EQ(testsupport::ReadAll(other / "out.png"), "the earlier bitmap");
    EXPECT_EQ(testsupport::HiddenNames(other), std::vector<std::string>{});
}

}  // namespace
