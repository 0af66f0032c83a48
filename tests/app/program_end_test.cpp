#include "app/app.h"
#include "engine/picture/method_report.h"
#include "engine/xml/skin_file.h"
#include "platform/desktop/desktop.h"
#include "platform/job/event_yield.h"
#include "platform/job/signals.h"
#include "platform/job/thread.h"
#include "platform/pictures/picture.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/menu.h"
#include "platform/widgets/menubar_view.h"
#include "platform/widgets/qt_dialogs.h"
#include "platform/widgets/quit_request.h"
#include "platform/widgets/waiting/wait.h"
#include "platform/widgets/window.h"
#include "support/scoped_env.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPointer>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <csignal>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

using platform::Window;

namespace {

std::vector<std::string>& Log() {
    static std::vector<std::string> log;
    return log;
}

/// A window that logs its CancelClose (with the quitting flag) and its Close, and refuses
/// when told to.
class QuitProbe : public Window {
public:
    QuitProbe(std::string name, Frame frame, bool withMenuBar)
        : Window(frame)
        , m_name(std::move(name))
        , m_withMenuBar(withMenuBar) {
        tree.Append(std::make_unique<platform::MenuItem>("&File", "FileMenu"));
    }
    bool refuse = false;
    /// Runs at the window's Close, after it is logged.
    std::function<void()> onClose;
    platform::MenuItem tree;

protected:
    void Layout() override {
        if (m_withMenuBar)
            SetMenuBar(tree);
        setGeometry(50, 50, 200, 100);
    }
    bool Event_CancelClose(bool appQuitting) override {
        Log().push_back(m_name + ".CancelClose(" + (appQuitting ? "quitting" : "not") + ")");
        m_closingToQuit = appQuitting;
        return refuse;
    }
    void Event_Close() override {
        Log().push_back(m_name + ".Close");
        if (onClose)
            onClose();
        // As the main window: closed alone, it quits the program once its close has ended.
        if (quitsWhenClosedAlone && !m_closingToQuit)
            QTimer::singleShot(0, [] { App::Quit(App::kExitOk); });
    }

public:
    bool quitsWhenClosedAlone = false;

private:
    bool m_closingToQuit = false;

private:
    std::string m_name;
    bool m_withMenuBar;
};

/// The main window and two dialogs in front of it, the second one frontmost; App::Quit
/// closes through the window closer that main() installs.
class QuitTest : public ::testing::Test {
protected:
    void SetUp() override {
        Log().clear();
        m_oldCloser = App::SetWindowCloser(
            [] { return platform::CloseAllWindows(platform::Window::Main()); });
        m_oldQuit = platform::SetQuitHandler([] { App::Quit(App::kExitOk); });
        mainWindow = new QuitProbe("main", Window::Frame::Document, true);
        mainWindow->Show();
        // Over it, not modal within it: a window that a modal window blocks takes no close box.
        first = new QuitProbe("first", Window::Frame::Modal, false);
        first->ShowOver(*mainWindow);
        second = new QuitProbe("second", Window::Frame::Modal, false);
        second->ShowOver(*mainWindow);
        // The window system's order: the most recently activated first.
        QEvent activate(QEvent::WindowActivate);
        QApplication::sendEvent(first, &activate);
        QApplication::sendEvent(second, &activate);
    }
    void TearDown() override {
        for (QuitProbe* w : {second.data(), first.data(), mainWindow.data()}) {
            if (w) {
                w->refuse = false;
                w->Close();
            }
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        App::SetWindowCloser(std::move(m_oldCloser));
        platform::SetQuitHandler(std::move(m_oldQuit));
    }
    /// Runs the application's loop with `action` posted, and a sentinel that lets the loop
    /// turn a few times (for what the action posts in turn) and then exits with 99: the
    /// loop's result is the quit's status, or 99 when nothing else ended the loop.
    /// The sentinel's turns left over when something else ended the loop die with the loop's
    /// run, so that they never end a later test's loop.
    static int RunLoopWith(std::function<void()> action) {
        QTimer::singleShot(0, qApp, std::move(action));
        QObject sentinel;
        PostSentinel(sentinel, 5);
        return QApplication::exec();
    }
    static void PostSentinel(QObject& sentinel, int turnsLeft) {
        QTimer::singleShot(0, &sentinel, [&sentinel, turnsLeft] {
            if (turnsLeft == 0)
                QCoreApplication::exit(99);
            else
                PostSentinel(sentinel, turnsLeft - 1);
        });
    }

    QPointer<QuitProbe> mainWindow;
    QPointer<QuitProbe> first;
    QPointer<QuitProbe> second;

private:
    App::WindowCloser m_oldCloser;
    std::function<void()> m_oldQuit;
};

}  // namespace

TEST_F(QuitTest, WindowsCloseFrontToBackTheMainWindowLastAndTheStatusEndsTheLoop) {
    EXPECT_EQ(RunLoopWith([] { App::Quit(3); }), 3);
    EXPECT_EQ(Log(), (std::vector<std::string>{"second.CancelClose(quitting)", "second.Close",
                                               "first.CancelClose(quitting)", "first.Close",
                                               "main.CancelClose(quitting)", "main.Close"}));
}

TEST_F(QuitTest, ARefusingDialogKeepsTheToolOpen) {
    first->refuse = true;
    EXPECT_EQ(RunLoopWith([] { App::Quit(3); }), 99);  // only the sentinel ended the loop
    // The windows in front of the refusing one are gone; it and the main window stay.
    EXPECT_EQ(Log(), (std::vector<std::string>{"second.CancelClose(quitting)", "second.Close",
                                               "first.CancelClose(quitting)"}));
    EXPECT_FALSE(first->IsClosed());
    EXPECT_FALSE(mainWindow->IsClosed());
    EXPECT_TRUE(mainWindow->isVisible());
}

TEST_F(QuitTest, TheMainWindowsCloseBoxQuitsThroughTheSameProtocol) {
    mainWindow->SetCloseBoxQuits(true);
    // A dialog's close box closes that dialog alone.
    second->close();
    EXPECT_TRUE(second->IsClosed());
    EXPECT_FALSE(mainWindow->IsClosed());
    Log().clear();
    EXPECT_EQ(RunLoopWith([this] { mainWindow->close(); }), App::kExitOk);
    EXPECT_EQ(Log(), (std::vector<std::string>{"first.CancelClose(quitting)", "first.Close",
                                               "main.CancelClose(quitting)", "main.Close"}));
}

TEST_F(QuitTest, AQuitDuringAJobEndsTheJobFirstThenClosesTheWindows) {
    platform::Thread job;
    std::vector<std::string>& log = Log();
    job.RunEvent = [&log] {
        struct Ended {
            std::vector<std::string>& log;
            ~Ended() { log.push_back("job ended"); }
        } ended{log};
        log.push_back("job starts");
        App::Quit(4);  // as the quit command, reached from an event during the job
        log.push_back("job goes on to its next yield");
        platform::Yield();
        log.push_back("never reached");
    };
    EXPECT_EQ(RunLoopWith([&job] { job.Run(); }), 4);
    EXPECT_EQ(Log(),
              (std::vector<std::string>{"job starts", "job goes on to its next yield", "job ended",
                                        "second.CancelClose(quitting)", "second.Close",
                                        "first.CancelClose(quitting)", "first.Close",
                                        "main.CancelClose(quitting)", "main.Close"}));
}

namespace {

/// A stop signal's quit with the real dialogs and the real watcher of the signals: the process
/// ender records the status instead of ending the test, and standard error is read back.
class StopQuitTest : public QuitTest {
protected:
    void SetUp() override {
        platform::ClearStopSignal();
        QuitTest::SetUp();
        m_oldDialogs = platform::SetDialogs(std::make_unique<platform::QtDialogs>());
        // As the real one, it ends the loop it is reached from (the main loop, or a box's).
        m_oldEnder = App::SetProcessEnder([this](int status) {
            Log().push_back("ended with " + std::to_string(status));
            ended = status;
            QCoreApplication::exit(status);
        });
        platform::InstallStopSignals([](int status) { App::Quit(status); });
        m_oldErr = std::cerr.rdbuf(err.rdbuf());
    }
    void TearDown() override {
        std::cerr.rdbuf(m_oldErr);
        platform::InstallStopSignals({});
        platform::ClearStopSignal();
        App::SetProcessEnder(std::move(m_oldEnder));
        platform::SetDialogs(std::move(m_oldDialogs));
        QuitTest::TearDown();
    }
    /// Runs the application's loop with `action` posted until the process ender ends it: the
    /// loop's result is the status the program ended with. The loop waits for the signal's
    /// wake-up, which a posted call never replaces; it gives up after a minute, so that a quit
    /// that never comes fails the test instead of hanging it (status -1).
    static int RunUntilEnded(std::function<void()> action) {
        QTimer::singleShot(0, qApp, std::move(action));
        QTimer giveUp;
        giveUp.setSingleShot(true);
        QObject::connect(&giveUp, &QTimer::timeout, [] { QCoreApplication::exit(-1); });
        giveUp.start(60000);
        return QApplication::exec();
    }
    /// What the handler does, once the loop that runs next has begun.
    static void SignalSoon(int signal = SIGTERM) {
        QTimer::singleShot(0, qApp, [signal] { platform::NoteStopSignal(signal); });
    }
    static std::vector<std::string> AllClosedThen(const std::string& end) {
        return {"second.CancelClose(quitting)",
                "second.Close",
                "first.CancelClose(quitting)",
                "first.Close",
                "main.CancelClose(quitting)",
                "main.Close",
                end};
    }

    std::optional<int> ended;
    std::ostringstream err;

private:
    std::unique_ptr<platform::Dialogs> m_oldDialogs;
    App::ProcessEnder m_oldEnder;
    std::streambuf* m_oldErr = nullptr;
};

}  // namespace

// The first-start box, shown while the main window opens, before the main loop runs: the signal
// answers it, every window closes (the main window's close writes the settings) and the program
// ends with 128 + 15, from inside the box's loop.
TEST_F(StopQuitTest, ASignalOverABoxBeforeTheMainLoopEndsTheProgram) {
    SignalSoon();
    platform::MsgBox("Press F8 on keyboard to change language.");
    EXPECT_EQ(ended, 143);
    EXPECT_EQ(Log(), AllClosedThen("ended with 143"));
    // The open event goes on from here in the real program only until the process ender.
}

TEST_F(StopQuitTest, ASignalInTheMainLoopEndsTheProgramWithItsStatus) {
    EXPECT_EQ(RunUntilEnded([] { platform::NoteStopSignal(SIGHUP); }), 129);
    EXPECT_EQ(ended, 129);  // 128 + 1
    EXPECT_EQ(Log(), AllClosedThen("ended with 129"));
}

// A logout does not wait for a window that would keep the program open: the others close, the
// main window last, and the settings are written.
TEST_F(StopQuitTest, ARefusingWindowDoesNotHoldASignalsQuit) {
    first->refuse = true;
    EXPECT_EQ(RunUntilEnded([] { platform::NoteStopSignal(SIGINT); }), 130);
    EXPECT_EQ(ended, 130);  // 128 + 2
    EXPECT_EQ(Log(),
              (std::vector<std::string>{"second.CancelClose(quitting)", "second.Close",
                                        "first.CancelClose(quitting)", "main.CancelClose(quitting)",
                                        "main.Close", "ended with 130"}));
}

// The job's own box (a notice it waits on): the signal answers it, the job ends at its next
// yield and says so on standard error, and only then do the windows close and the program end.
TEST_F(StopQuitTest, ASignalOverAJobsBoxEndsTheBoxThenTheJobThenTheProgram) {
    platform::Thread job;
    std::vector<std::string>& log = Log();
    job.RunEvent = [&log] {
        struct Ended {
            std::vector<std::string>& log;
            ~Ended() { log.push_back("job ended"); }
        } ended{log};
        log.push_back("job starts");
        SignalSoon();
        platform::MsgBox("The picture is not of the size the skin asks for.");
        log.push_back("box answered");
        platform::Yield();
        log.push_back("never reached");
    };
    EXPECT_EQ(RunUntilEnded([&job] { job.Run(); }), 143);
    EXPECT_EQ(ended, 143);
    std::vector<std::string> expected = {"job starts", "box answered", "job ended"};
    for (const std::string& step : AllClosedThen("ended with 143"))
        expected.push_back(step);
    EXPECT_EQ(Log(), expected);
    EXPECT_EQ(err.str(), "The job was stopped by SIGTERM.\n");
}

// A job that had failed on its own before the signal came (its failure's box was up) was not
// stopped by it, however it ends after the signal answers the box (on its own way, or at a
// yield that follows), and says that it had failed, with the status the program ends with; a
// failure that comes after the signal may be the signal's own doing, and the stop is said.
struct FailedJobCase {
    const char* name;
    std::function<void()> job;
    int status;
    const char* said;
};

// What the handler does, once the loop of the box that the job shows next has begun.
void SignalOverTheNextBox(int signal) {
    QTimer::singleShot(0, qApp, [signal] { platform::NoteStopSignal(signal); });
}

const FailedJobCase kFailedJobCases[] = {
    {"MemoryBox",
     [] {
         SignalOverTheNextBox(SIGTERM);
         methodreport::ShowMemoryMessage();
     },
     143,  // 128 + 15
     "The job had already failed when SIGTERM ended the program (status 143).\n"},
    {"TooLargeBoxThenAYield",
     [] {
         SignalOverTheNextBox(SIGINT);
         Variables::JobLog log;
         methodreport::ReportPictureTooLarge(log, platform::PictureTooLargeException(70000, 9000));
         platform::Yield();
     },
     130,  // 128 + 2
     "The job had already failed when SIGINT ended the program (status 130).\n"},
    {"FailureAfterTheSignal",
     [] {
         platform::NoteStopSignal(SIGTERM);
         methodreport::ShowMemoryMessage();
         platform::Yield();
     },
     143,
     // The box, shown after the signal, waits for no one: its text goes to standard error.
     "Not enough memory to resize the graphics. Please reboot your computer or close some "
     "programs and retry the process.\nThe job was stopped by SIGTERM.\n"},
};

class FailedJobStopTest : public StopQuitTest, public ::testing::WithParamInterface<FailedJobCase> {
protected:
    testsupport::TempFolder folder;  // the job log's
    ScopedEnv appDir{"MALVOREN_APP_DIR", folder.Path().string()};
    ScopedEnv data{"XDG_DATA_HOME", (folder / "data").string()};
};

TEST_P(FailedJobStopTest, SaysTheJobHadFailedNotThatTheSignalStoppedIt) {
    const FailedJobCase& c = GetParam();
    platform::Thread job;
    job.RunEvent = c.job;
    EXPECT_EQ(RunUntilEnded([&job] { job.Run(); }), c.status);
    EXPECT_EQ(ended, c.status);
    EXPECT_EQ(err.str(), c.said);
}

INSTANTIATE_TEST_SUITE_P(Boxes, FailedJobStopTest, ::testing::ValuesIn(kFailedJobCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Work whose result is final (the new pair in place) was not stopped by a signal that came over
// the job's last box: the status is the signal's, and nothing says the job was stopped.
TEST_F(StopQuitTest, ASignalOverABoxAfterTheJobsWorkIsFinalSaysNothingOfAStop) {
    platform::Thread job;
    job.RunEvent = [] {
        platform::MarkWorkFinal();
        SignalSoon();
        platform::MsgBox("The skin was resized.");
    };
    EXPECT_EQ(RunUntilEnded([&job] { job.Run(); }), 143);
    EXPECT_EQ(err.str(), "");
}

// The job's step sees the signal and ends before the loop has heard of it: the quit then finds
// no job, and still says that the signal stopped it.
TEST_F(StopQuitTest, AJobEndedByTheSignalBeforeTheLoopHeardOfItIsSaidToBeStopped) {
    platform::Thread job;
    job.RunEvent = [] {
        platform::NoteStopSignal(SIGTERM);
        platform::ThrowIfStopped();
    };
    EXPECT_EQ(RunUntilEnded([&job] { job.Run(); }), 143);
    EXPECT_EQ(ended, 143);
    EXPECT_EQ(err.str(), "The job was stopped by SIGTERM.\n");
}

// A box that a quit after a signal meets on its way (the settings that cannot be written) waits
// for no one: its text goes to standard error.
TEST_F(StopQuitTest, ABoxOnTheWayOutGoesToStandardError) {
    mainWindow->onClose = [] { platform::MsgBox("The settings could not be saved."); };
    EXPECT_EQ(RunUntilEnded([] { platform::NoteStopSignal(SIGTERM); }), 143);
    EXPECT_EQ(err.str(), "The settings could not be saved.\n");
}

namespace {

/// Counts the posted calls and timer events that the application delivers.
class WakeCounter : public QObject {
public:
    int wakes = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::MetaCall || event->type() == QEvent::Timer)
            ++wakes;
        return false;
    }
};

}  // namespace

// The quit command while the job waits for the user on its own box: the quit waits for the
// job's end, once, however often it is asked for, without posting itself meanwhile (which would
// keep a core busy for as long as the box stays open); the windows close when the job has ended.
TEST_F(StopQuitTest, AQuitWhileTheJobsBoxWaitsWaitsWithoutSpinning) {
    platform::Thread job;
    std::vector<std::string>& log = Log();
    WakeCounter counter;
    int wakesWhileWaiting = -1;
    job.RunEvent = [&] {
        struct Ended {
            std::vector<std::string>& log;
            ~Ended() { log.push_back("job ended"); }
        } ended{log};
        log.push_back("job starts");
        QTimer::singleShot(0, qApp, [&] {
            App::Quit(App::kExitOk);  // Ctrl+Q, three times
            App::Quit(App::kExitOk);
            App::Quit(App::kExitOk);
            qApp->installEventFilter(&counter);
            // The user answers a while later.
            QTimer::singleShot(200, qApp, [&] {
                qApp->removeEventFilter(&counter);
                wakesWhileWaiting = counter.wakes;
                if (auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
                    box->accept();
            });
        });
        platform::MsgBox("The picture is not of the size the skin asks for.");
        log.push_back("box answered");
        platform::Yield();
        log.push_back("never reached");
    };
    EXPECT_EQ(RunUntilEnded([&job] { job.Run(); }), App::kExitOk);
    // Only the answer's own timer: nothing was posted again and again while the box waited.
    EXPECT_LT(wakesWhileWaiting, 10);
    EXPECT_GE(wakesWhileWaiting, 0);
    EXPECT_EQ(Log(), (std::vector<std::string>{"job starts", "box answered", "job ended",
                                               "second.CancelClose(quitting)", "second.Close",
                                               "first.CancelClose(quitting)", "first.Close",
                                               "main.CancelClose(quitting)", "main.Close"}));
    EXPECT_EQ(ended, std::nullopt);
}

namespace {

// How the close reaches the program: the close box on X (Qt drops it under a box, and the
// native filter hands it to the window's CloseOverABox) and on Wayland (the boxes block by
// themselves, and the close reaches the window's closeEvent), the Quit command, a stop signal.
enum class Route { CloseBoxOnX, CloseBoxOnWayland, Quit, Signal };
// What the program does when it comes.
enum class State { Idle, Job, JobUnderABox };

struct CloseRuleCase {
    const char* name;
    Route route;
    State state;
    bool jobStopped;       // the job ends before its last step
    bool settingsWritten;  // the main window's close ran
    int status;
    const char* said;  // standard error
};

const CloseRuleCase kCloseRuleCases[] = {
    // clang-format off
    {"CloseBoxOnXIdleQuits",                    Route::CloseBoxOnX,       State::Idle,         false, true, 0,   ""},
    {"CloseBoxOnXDuringAJobStopsItFirst",       Route::CloseBoxOnX,       State::Job,          true,  true, 0,   ""},
    {"CloseBoxOnXOverTheJobsBoxAnswersIt",      Route::CloseBoxOnX,       State::JobUnderABox, true,  true, 0,   ""},
    {"CloseBoxOnWaylandIdleQuits",              Route::CloseBoxOnWayland, State::Idle,         false, true, 0,   ""},
    {"CloseBoxOnWaylandDuringAJobStopsItFirst", Route::CloseBoxOnWayland, State::Job,          true,  true, 0,   ""},
    {"CloseBoxOnWaylandOverTheJobsBoxAnswersIt",Route::CloseBoxOnWayland, State::JobUnderABox, true,  true, 0,   ""},
    {"QuitIdleQuits",                           Route::Quit,              State::Idle,         false, true, 0,   ""},
    {"QuitDuringAJobStopsItFirst",              Route::Quit,              State::Job,          true,  true, 0,   ""},
    // The box blocks the menus and keys: a quit that comes anyway waits for the user's answer.
    {"QuitUnderTheJobsBoxWaitsForTheAnswer",    Route::Quit,              State::JobUnderABox, true,  true, 0,   ""},
    {"SignalIdleEndsWithItsStatus",             Route::Signal,            State::Idle,         false, true, 143, ""},
    {"SignalDuringAJobSaysItStoppedIt",         Route::Signal,            State::Job,          true,  true, 143, "The job was stopped by SIGTERM.\n"},
    {"SignalOverTheJobsBoxSaysItStoppedIt",     Route::Signal,            State::JobUnderABox, true,  true, 143, "The job was stopped by SIGTERM.\n"},
    // clang-format on
};

/// The main window alone, owning the job, its close box quitting, as the program has it.
class CloseRuleTest : public StopQuitTest, public ::testing::WithParamInterface<CloseRuleCase> {
protected:
    void SetUp() override {
        platform::ClearKill();
        StopQuitTest::SetUp();
        // As in the program: the job's yields serve the loop, so that a close reaches it.
        platform::InstallEventYield();
        // Wayland's answer: a box over every window blocks the others by the program's own
        // block; the run's own desktop (no display) answers with Qt's modality.
        if (GetParam().route == Route::CloseBoxOnWayland)
            m_desktop.emplace(platform::DesktopOf("wayland", true, platform::TheDesktop().qt));
        second->Close();
        first->Close();
        mainWindow->SetOwnsJob(true);
        mainWindow->SetCloseBoxQuits(true);
        mainWindow->quitsWhenClosedAlone = true;
        Log().clear();
    }
    void TearDown() override {
        StopQuitTest::TearDown();
        m_desktop.reset();
        platform::ClearKill();
    }
    std::optional<platform::ScopedDesktop> m_desktop;
    /// The user's gesture (or the signal) by the case's route, as it reaches the program.
    void CloseByTheRoute() {
        switch (GetParam().route) {
            case Route::CloseBoxOnX:
                if (QGuiApplication::modalWindow())
                    mainWindow->CloseOverABox();  // what the native filter does
                else
                    mainWindow->close();
                break;
            case Route::CloseBoxOnWayland:
                mainWindow->windowHandle()->close();
                break;
            case Route::Quit:
                platform::RequestQuit();
                break;
            case Route::Signal:
                platform::NoteStopSignal(SIGTERM);
                break;
        }
    }
};

}  // namespace

// One rule for a close, whatever the route: during a job the job ends at its next step first (a
// box in the way answered as its close box would, where the close cannot wait), then the main
// window closes (the settings are written) and the program ends, with 0 or the signal's status.
TEST_P(CloseRuleTest, DecidesTheSameForEveryRoute) {
    const CloseRuleCase& c = GetParam();
    ASSERT_TRUE(mainWindow->isVisible());
    platform::Thread job;
    std::vector<std::string>& log = Log();
    // What the user does later goes with the test.
    QObject user;
    job.RunEvent = [this, &log, &c, &user] {
        struct Ended {
            std::vector<std::string>& log;
            ~Ended() { log.push_back("job ended"); }
        } ended{log};
        bool asked = false;
        QTimer::singleShot(0, &user, [this, &asked] {
            CloseByTheRoute();
            asked = true;
        });
        if (c.state == State::JobUnderABox) {
            // The user answers a while later, if the close left the box waiting.
            QTimer::singleShot(300, &user, [&log] {
                if (auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                    log.push_back("the user answers");
                    box->accept();
                }
            });
            platform::MsgBox("The picture is not of the size the skin asks for.");
        }
        // The job's steps go on until the close has come (a bound for a machine that never
        // serves it), then one more: the step at which a stopped job ends.
        QElapsedTimer steps;
        steps.start();
        while (!asked && steps.elapsed() < 30000)
            platform::Yield();
        platform::Yield();
        log.push_back("job done");
    };
    const int status = RunUntilEnded([this, &job, &c] {
        if (c.state == State::Idle)
            CloseByTheRoute();
        else
            job.Run();
    });
    EXPECT_EQ(status, c.status);
    const auto logged = [](const std::string& line) {
        return std::find(Log().begin(), Log().end(), line) != Log().end();
    };
    EXPECT_EQ(logged("job ended") && !logged("job done"), c.jobStopped);
    EXPECT_EQ(logged("main.Close"), c.settingsWritten);
    // Nothing closes under the job's feet.
    if (logged("job ended") && logged("main.Close")) {
        EXPECT_LT(std::find(Log().begin(), Log().end(), "job ended"),
                  std::find(Log().begin(), Log().end(), "main.Close"));
    }
    EXPECT_EQ(logged("the user answers"), c.route == Route::Quit && c.state == State::JobUnderABox);
    EXPECT_EQ(err.str(), c.said);
}

INSTANTIATE_TEST_SUITE_P(RoutesAndStates, CloseRuleTest, ::testing::ValuesIn(kCloseRuleCases),
                         [](const auto& info) { return std::string(info.param.name); });
