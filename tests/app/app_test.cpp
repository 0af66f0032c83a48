#include "app/app.h"

#include "app/window_start.h"
#include "engine/xml/skin_file.h"
#include "engine/xml/variables.h"
#include "messages/line_terminator.h"
#include "messages/messages.h"
#include "platform/base/clock.h"
#include "platform/base/exceptions.h"
#include "platform/process/application.h"
#include "platform/ui/dialogs.h"
#include "support/job_state.h"
#include "support/scoped_env.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>

namespace fs = std::filesystem;
using testsupport::ReadAll;

namespace {

class FixedClock : public platform::Clock {
public:
    explicit FixedClock(platform::DateTime now)
        : m_now(now) {}
    std::int64_t MonotonicMs() const override { return 0; }
    platform::DateTime Now() const override { return m_now; }

private:
    platform::DateTime m_now;
};

// Every test runs with the application's folder in a fresh temporary folder and the tool's
// start-up state.
class AppTest : public ::testing::Test {
protected:
    void SetUp() override { App::ResetState(); }
    void TearDown() override {
        platform::SetClock(nullptr);
        App::ResetState();
    }
    void SetNow(platform::DateTime now) { platform::SetClock(std::make_unique<FixedClock>(now)); }
    testsupport::JobState jobState;
    testsupport::TempFolder app;
    ScopedEnv appDir{"MALVOREN_APP_DIR", app.Path().string()};
    ScopedEnv data{"XDG_DATA_HOME", (app / "data").string()};
};

TEST_F(AppTest, DebugModeOffWithoutADebugItem) {
    app.Write("notes.txt", "");
    app.Write("debug.tx", "");
    App::DetectDebugMode();
    EXPECT_FALSE(App::Debug);
    App::DebugLog("anything");
    for (const auto& entry : fs::directory_iterator(app.Path()))
        EXPECT_NE(entry.path().filename().string().rfind("Log_", 0), 0u) << entry.path();
}

TEST_F(AppTest, DebugModeOnForAnyItemNamedLikeDebugTxt) {
    for (const char* name : {"debug.txt", "Debug.TXT", "olddebug.txt.bak"}) {
        testsupport::TempFolder folder;
        ScopedEnv dir{"MALVOREN_APP_DIR", folder.Path().string()};
        folder.Write(name, "");
        App::ResetState();
        App::DetectDebugMode();
        EXPECT_TRUE(App::Debug) << name;
    }
    testsupport::TempFolder folder;
    ScopedEnv dir{"MALVOREN_APP_DIR", folder.Path().string()};
    fs::create_directory(folder / "debug.txt");  // a folder counts as well
    App::ResetState();
    App::DetectDebugMode();
    EXPECT_TRUE(App::Debug);
}

TEST_F(AppTest, DebugLogNameHasNoLeadingZeroInTheMonth) {
    EXPECT_EQ(App::DebugLogName({2026, 3, 7, 0, 0, 0}), "Log_2026-3.txt");
    EXPECT_EQ(App::DebugLogName({2026, 12, 31, 23, 59, 59}), "Log_2026-12.txt");
}

TEST_F(AppTest, EachStartAppendsTwoLinesToTheLogOfTheMonth) {
    app.Write("debug.txt", "");
    SetNow({2026, 3, 7, 14, 5, 9});
    std::ostringstream out;
    std::ostringstream err;
    Variables::RC = "\n";
    App::Run({"/opt/malvoren"}, out, err);
    App::ResetState();
    App::Run({"/opt/malvoren"}, out, err);
    const std::string expected =
        "2026-03-07 14:05:09 # ------------------------------\n"
        "2026-03-07 14:05:09 # Open Tarquell\n";
    EXPECT_EQ(ReadAll(app / "Log_2026-3.txt"), expected + expected);

    // A start in another month writes a file of its own.
    SetNow({2026, 12, 1, 8, 0, 0});
    App::ResetState();
    App::Run({"/opt/malvoren"}, out, err);
    EXPECT_EQ(ReadAll(app / "Log_2026-12.txt"),
              "2026-12-01 08:00:00 # ------------------------------\n"
              "2026-12-01 08:00:00 # Open Tarquell\n");
}

// What the start logs before "Open Tarquell" (the window's display checks) follows the line
// that opens the run, which a run writes once: the lines never read as the end of the run
// before.
TEST_F(AppTest, LinesBeforeTheOpenFollowTheRunsOneOpeningLine) {
    app.Write("debug.txt", "");
    SetNow({2026, 3, 7, 14, 5, 9});
    Variables::RC = "\n";
    App::DetectDebugMode();
    App::OpenDebugRun();
    App::DebugLog("Display check 1: usable");
    App::OpenDebugRun();  // a second try of the check opens nothing anew
    std::ostringstream out;
    std::ostringstream err;
    App::Run({"/opt/malvoren"}, out, err);
    EXPECT_EQ(ReadAll(app / "Log_2026-3.txt"),
              "2026-03-07 14:05:09 # ------------------------------\n"
              "2026-03-07 14:05:09 # Display check 1: usable\n"
              "2026-03-07 14:05:09 # Open Tarquell\n");
}

TEST_F(AppTest, DebugLogThatCannotBeWrittenNeverStopsTheStart) {
    fs::create_directory(app / "Log_2026-3.txt");  // a folder in the way of the log
    app.Write("debug.txt", "");
    SetNow({2026, 3, 7, 14, 5, 9});
    std::ostringstream out;
    std::ostringstream err;
    EXPECT_EQ(App::Run({"/opt/malvoren"}, out, err), App::kExitNoWindow);
    EXPECT_TRUE(App::Debug);
}

// Whatever stands at the log's name other than a regular file is left alone: a link is not
// followed (the file it points at keeps its bytes), a named pipe never holds the start (no
// reader: the open fails at once), and the start goes on.
TEST_F(AppTest, DebugLogOpensOnlyARegularFileOfItsOwn) {
    struct Case {
        const char* name;
        std::function<void(const fs::path& log, const fs::path& target)> make;
    };
    const Case cases[] = {
        {"LinkToAFile",
         [](const fs::path& log, const fs::path& target) { fs::create_symlink(target, log); }},
        {"DanglingLink", [](const fs::path& log,
                            const fs::path& target) { fs::create_symlink(target / "gone", log); }},
        {"NamedPipe",
         [](const fs::path& log, const fs::path&) { ASSERT_EQ(::mkfifo(log.c_str(), 0600), 0); }},
    };
    for (const Case& c : cases) {
        testsupport::TempFolder folder;
        testsupport::TempFolder elsewhere;
        ScopedEnv dir{"MALVOREN_APP_DIR", folder.Path().string()};
        folder.Write("debug.txt", "");
        const fs::path target = elsewhere.Write("system file", "kept\n");
        c.make(folder / "Log_2026-3.txt", target);
        SetNow({2026, 3, 7, 14, 5, 9});
        App::ResetState();
        std::ostringstream out;
        std::ostringstream err;
        EXPECT_EQ(App::Run({"/opt/malvoren"}, out, err), App::kExitNoWindow) << c.name;
        EXPECT_TRUE(App::Debug) << c.name;
        EXPECT_EQ(ReadAll(target), "kept\n") << c.name;
        EXPECT_FALSE(fs::is_regular_file(fs::symlink_status(folder / "Log_2026-3.txt"))) << c.name;
    }
}

// The debug log is written where the job log is, and its switch is found there too; the
// program's own folder is searched for the switch as well, even when it cannot be written.
enum class AppDir { Writeable, Missing, ReadOnly };
enum class Place { App, Data, Nowhere };
struct DebugFollowCase {
    const char* name;
    AppDir appDir;
    Place switchIn;
    bool debug;
    Place logIn;
};
// clang-format off
const DebugFollowCase kDebugFollowCases[] = {
    {"WriteableFolderHoldsSwitchAndLog",          AppDir::Writeable, Place::App,  true,  Place::App},
    {"DataFolderSwitchIgnoredBesideAWriteableOne", AppDir::Writeable, Place::Data, false, Place::Nowhere},
    {"MissingFolderSwitchAndLogInTheDataFolder",  AppDir::Missing,   Place::Data, true,  Place::Data},
    {"ReadOnlyFolderSwitchBesideTheProgram",      AppDir::ReadOnly,  Place::App,  true,  Place::Data},
    {"ReadOnlyFolderSwitchInTheDataFolder",       AppDir::ReadOnly,  Place::Data, true,  Place::Data},
};
// clang-format on

class DebugFollowsTheJobLogTest : public AppTest,
                                  public ::testing::WithParamInterface<DebugFollowCase> {};

TEST_P(DebugFollowsTheJobLogTest, SwitchAndLogLieWhereTheJobLogGoes) {
    const DebugFollowCase& c = GetParam();
    const fs::path appFolder = c.appDir == AppDir::Missing ? app / "not there" : app / "program";
    const fs::path dataFolder = app / "data" / "Malvoren Tool";
    if (c.appDir != AppDir::Missing)
        fs::create_directory(appFolder);
    const ScopedEnv dir{"MALVOREN_APP_DIR", appFolder.string()};
    if (c.switchIn == Place::App) {
        std::ofstream(appFolder / "debug.txt").flush();
    } else {
        fs::create_directories(dataFolder);
        std::ofstream(dataFolder / "debug.txt").flush();
    }
    if (c.appDir == AppDir::ReadOnly) {
        fs::permissions(appFolder, fs::perms::owner_read | fs::perms::owner_exec);
        if (platform::CanWriteIn(platform::FolderItem(appFolder))) {
            fs::permissions(appFolder, fs::perms::owner_all);
            GTEST_SKIP() << "this user writes in read-only folders";
        }
    }
    SetNow({2026, 5, 2, 9, 30, 0});
    std::ostringstream out;
    std::ostringstream err;
    App::Run({"/opt/malvoren"}, out, err);
    if (c.appDir == AppDir::ReadOnly)
        fs::permissions(appFolder, fs::perms::owner_all);

    EXPECT_EQ(App::Debug, c.debug);
    const std::string lines =
        "2026-05-02 09:30:00 # ------------------------------\n"
        "2026-05-02 09:30:00 # Open Tarquell\n";
    EXPECT_EQ(ReadAll(appFolder / "Log_2026-5.txt"), c.logIn == Place::App ? lines : "");
    EXPECT_EQ(ReadAll(dataFolder / "Log_2026-5.txt"), c.logIn == Place::Data ? lines : "");
    if (c.logIn != Place::Nowhere) {
        const fs::path logFolder = c.logIn == Place::App ? appFolder : dataFolder;
        EXPECT_EQ(Variables::JobLogFile().Parent().Path(), logFolder);
    }
}

INSTANTIATE_TEST_SUITE_P(Places, DebugFollowsTheJobLogTest, ::testing::ValuesIn(kDebugFollowCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(AppTest, NoArgumentHeadlessSaysWhyAndExitsWithOne) {
    std::ostringstream out;
    std::ostringstream err;
    EXPECT_EQ(App::Run({"/opt/malvoren"}, out, err), App::kExitNoWindow);
    EXPECT_EQ(out.str(), "");
    EXPECT_NE(err.str().find("Usage: malvoren -w WIDTH"), std::string::npos);
    EXPECT_EQ(Variables::RC, "\n");  // the first step of every start
}

TEST_F(AppTest, DesktopMarkerSkipsBatchMode) {
    platform::ScopedScriptedDialogs dialogs;
    std::ostringstream out;
    std::ostringstream err;
    EXPECT_EQ(App::Run({"/opt/malvoren", "-psn_0_4711", "-q", "5"}, out, err), App::kExitNoWindow);
    EXPECT_TRUE(dialogs->shown.empty());         // no option was looked at
    EXPECT_TRUE(Language::Message(13).empty());  // batch mode did not fill the table
}

TEST_F(AppTest, InstalledMainWindowOpensWhenBatchModeDoesNotEndTheRun) {
    ScopedEnv display{"QT_QPA_PLATFORM", "xcb"};
    ScopedEnv headless{"MALVOREN_HEADLESS", std::nullopt};
    platform::ScopedScriptedDialogs dialogs;
    int opened = 0;
    App::SetMainWindowOpener([&] {
        ++opened;
        return 7;
    });
    std::ostringstream out;
    std::ostringstream err;
    EXPECT_EQ(App::Run({"/opt/malvoren", "-w", "1024", "-r", "zoom"}, out, err), 7);
    EXPECT_EQ(opened, 1);
    ASSERT_EQ(dialogs->shown.size(), 1u);
    EXPECT_EQ(dialogs->shown[0],
              "Unknown command \"-r zoom\"\nAvailable resize parameters are:\nsimple / border / "
              "browser");
}

// One command is one run in the debug log: the command whose job failed says why the window
// follows, and the window's start (the program started again for it, marked so) goes on in the
// same run, with no opening line of its own.
TEST_F(AppTest, AFailedCommandAndTheWindowAfterItAreOneRunInTheDebugLog) {
    app.Write("debug.txt", "");
    SetNow({2026, 3, 7, 14, 5, 9});
    Variables::RC = "\n";
    ScopedEnv display{"QT_QPA_PLATFORM", "xcb"};
    ScopedEnv headless{"MALVOREN_HEADLESS", std::nullopt};
    ScopedEnv marker{"MALVOREN_WINDOW_AFTER_BATCH", std::nullopt};
    platform::ScopedScriptedDialogs dialogs;
    // The opener stands for the hand-over to the program started again.
    App::SetMainWindowOpener([] { return 7; });
    std::ostringstream out;
    std::ostringstream err;
    const std::vector<std::string> command{"/opt/malvoren", "-w", "1024", "-r", "zoom"};
    EXPECT_EQ(App::Run(command, out, err), 7);

    // The window's process: a fresh start of the program with the marker its job set.
    App::ResetState();
    ::setenv("MALVOREN_WINDOW_AFTER_BATCH", "1", 1);
    const App::RunKind run = App::TakeRunKind(command);
    ASSERT_TRUE(run.afterBatch);
    App::DetectDebugMode();
    App::OpenDebugRun();  // as a display check does
    App::DebugLog("Display check 1: usable");
    App::SetMainWindowOpener([] { return 0; });
    EXPECT_EQ(App::Run({command.front()}, out, err), 0);
    EXPECT_EQ(ReadAll(app / "Log_2026-3.txt"),
              "2026-03-07 14:05:09 # ------------------------------\n"
              "2026-03-07 14:05:09 # Open Tarquell\n"
              "2026-03-07 14:05:09 # The command did not end the run (a failed job or a fault "
              "in its arguments): the main window follows\n"
              "2026-03-07 14:05:09 # Display check 1: usable\n"
              "2026-03-07 14:05:09 # Open the main window for the job of the command\n");

    // A start of its own after it opens a run of its own.
    App::ResetState();
    App::DetectDebugMode();
    App::Run({command.front()}, out, err);
    EXPECT_NE(ReadAll(app / "Log_2026-3.txt")
                  .find("usable\n2026-03-07 14:05:09 # Open the main window for the job of the "
                        "command\n2026-03-07 14:05:09 # ------------------------------\n"
                        "2026-03-07 14:05:09 # Open Tarquell\n"),
              std::string::npos);
}

TEST_F(AppTest, WithADisplayButNoMainWindowTheRunSaysSo) {
    ScopedEnv display{"QT_QPA_PLATFORM", "xcb"};
    ScopedEnv headless{"MALVOREN_HEADLESS", std::nullopt};
    platform::ScopedScriptedDialogs dialogs;  // someone can answer
    std::ostringstream out;
    std::ostringstream err;
    EXPECT_EQ(App::Run({"/opt/malvoren"}, out, err), App::kExitNoWindow);
    EXPECT_NE(err.str().find("main window is not available"), std::string::npos);
}

TEST_F(AppTest, UnhandledReportHeadlessWritesItsTextAndExitsWithTwo) {
    Variables::RC = "\n";
    Language::SetMessages();
    std::ostringstream err;
    const auto outcome = App::Event_UnhandledException("disk on fire", {"Step A", "Step B"}, err);
    EXPECT_EQ(outcome.exitStatus, App::kExitUnhandled);
    EXPECT_EQ(err.str(),
              "An unhandled exception occurred.\nThe program might close.\n"
              "disk on fire\n\nPlease send this information to the developer.\nStep A\nStep B\n");
    EXPECT_EQ(ReadAll(app / "Malvoren log.txt"), "\n**Exception\nUnhandeld Exception\n--");
}

TEST_F(AppTest, UnhandledReportOffersQuitAndContinue) {
    ScopedEnv display{"QT_QPA_PLATFORM", "xcb"};
    ScopedEnv headless{"MALVOREN_HEADLESS", std::nullopt};
    Variables::RC = "\n";
    platform::ScopedScriptedDialogs dialogs;
    dialogs->QueueButton(platform::DialogButton::Action);
    dialogs->QueueButton(platform::DialogButton::Cancel);
    std::ostringstream err;
    // The table is still empty: the dialog's message is empty, its explanation begins with
    // the failure's own (empty) message.
    EXPECT_EQ(App::Event_UnhandledException("", {}, err).exitStatus, App::kExitOk);
    EXPECT_EQ(App::Event_UnhandledException("x", {}, err).exitStatus, std::nullopt);
    ASSERT_EQ(dialogs->dialogs.size(), 2u);
    const platform::MessageDialogSpec& first = dialogs->dialogs[0];
    EXPECT_EQ(first.message, "");
    EXPECT_EQ(first.explanation, "\n\nPlease send this information to the developer.\n");
    EXPECT_EQ(first.actionCaption, "Quit");
    EXPECT_EQ(first.cancelCaption, "Continue");
    EXPECT_EQ(err.str(), "");
    // Each report appends its three records.
    EXPECT_EQ(ReadAll(app / "Malvoren log.txt"),
              "\n**Exception\nUnhandeld Exception\n--\n**Exception\nUnhandeld Exception\n--");
}

TEST_F(AppTest, UnhandledReportUnderOffscreenAsksTheScriptedProvider) {
    // The installed provider, not Qt's platform name, decides: an in-process window test sees
    // the interactive report.
    ScopedEnv offscreen{"QT_QPA_PLATFORM", "offscreen"};
    Variables::RC = "\n";
    platform::ScopedScriptedDialogs dialogs;
    dialogs->QueueButton(platform::DialogButton::Cancel);
    std::ostringstream err;
    EXPECT_EQ(App::Event_UnhandledException("x", {}, err).exitStatus, std::nullopt);
    ASSERT_EQ(dialogs->dialogs.size(), 1u);
    EXPECT_EQ(dialogs->dialogs[0].actionCaption, "Quit");
    EXPECT_EQ(dialogs->dialogs[0].cancelCaption, "Continue");
    EXPECT_EQ(err.str(), "");
}

TEST_F(AppTest, ReportNamesTheKindOfFailure) {
    Variables::RC = "\n";
    std::ostringstream err;
    App::ReportException(platform::NilObjectException("no picture"), err);
    EXPECT_NE(err.str().find("no picture\n\nPlease send this information to the developer.\n"
                             "NilObjectException"),
              std::string::npos);
}

TEST_F(AppTest, JobLogOfTheReportFallsBackWhenTheFolderIsNotWritable) {
    fs::create_directory(app / "Malvoren log.txt");  // cannot be appended to
    Variables::RC = "\n";
    std::ostringstream err;
    EXPECT_EQ(App::Event_UnhandledException("x", {}, err).exitStatus, App::kExitUnhandled);
}

}  // namespace
