#include "platform/widgets/window.h"

#include "platform/base/dispatch.h"
#include "platform/desktop/desktop.h"
#include "platform/job/event_yield.h"
#include "platform/job/signals.h"
#include "platform/job/thread.h"
#include "platform/widgets/qt_dialogs.h"
#include "probe.h"
#include "support/scoped_env.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>

#include <csignal>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using namespace platform;
using probe::Log;
using probe::ProbeControl;

namespace {

/// A window of two pages: "valueField" on the first, "hiddenField" inside a container on the
/// second, hidden one.
class ProbeWindow : public Window {
public:
    using Window::Window;
    ProbeControl* valueField = nullptr;
    ProbeControl* hiddenField = nullptr;
    QStackedWidget* pages = nullptr;

protected:
    void Layout() override {
        SetTitle("Probe");
        setGeometry(40, 50, 300, 200);
        valueField = &AddControl<ProbeControl>(
            this,
            [](ProbeControl& c) {
                c.SetName("valueField");
                c.setGeometry(10, 20, 80, 22);
                c.SetValue(5);  // a stored value, through the real setter
            },
            [](ProbeControl& c) {
                c.Change = [] { Log().push_back("window.valueField_Change"); };
            });
        pages = new QStackedWidget(this);
        pages->setGeometry(0, 100, 300, 100);
        pages->addWidget(new QWidget);
        auto* second = new QWidget;
        pages->addWidget(second);
        pages->setCurrentIndex(0);
        hiddenField = &AddControl<ProbeControl>(second, [](ProbeControl& c) {
            c.SetName("hiddenField");
            c.setGeometry(7, 3, 50, 20);
        });
    }
    void Event_Open() override { Log().push_back("window.Open"); }
    void Event_Close() override { Log().push_back("window.Close"); }
};

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override { Log().clear(); }
    void TearDown() override {
        // Windows closed by a test are deleted later: let that happen between tests.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

}  // namespace

TEST_F(WindowTest, StoredValuesRaiseNoWindowHandlerAndOpenReachesHiddenPages) {
    auto* w = new ProbeWindow;
    w->Build();
    EXPECT_EQ(Log(),
              (std::vector<std::string>{"valueField.Open", "hiddenField.Open", "window.Open"}));
    EXPECT_EQ(w->valueField->Value(), 5);
    // From now on the window's handler is attached.
    w->valueField->SetValue(6);
    EXPECT_EQ(Log().back(), "window.valueField_Change");
    w->Build();  // once only
    EXPECT_EQ(Log().size(), 4u);
    w->Close();
}

TEST_F(WindowTest, ControlGeometryIsInWindowCoordinatesAndEnabledIsTheOwnFlag) {
    auto* w = new ProbeWindow;
    w->Build();
    EXPECT_EQ(w->ControlCount(), 2u);
    EXPECT_EQ(w->FindControl("hiddenField"), w->hiddenField);
    // Inside the page container at (0, 100).
    EXPECT_EQ(w->hiddenField->Left(), 7);
    EXPECT_EQ(w->hiddenField->Top(), 103);
    w->hiddenField->SetTop(150);
    EXPECT_EQ(w->hiddenField->Widget().y(), 50);
    EXPECT_EQ(w->hiddenField->Parent(), nullptr);  // the page is no control

    w->pages->setEnabled(false);
    EXPECT_TRUE(w->hiddenField->Enabled());  // own flag, unlike Qt's isEnabled()
    EXPECT_FALSE(w->hiddenField->Widget().isEnabled());
    w->valueField->SetEnabled(false);
    EXPECT_FALSE(w->valueField->Enabled());
    w->valueField->SetFocus();  // does nothing on a disabled control
    EXPECT_FALSE(w->valueField->Widget().hasFocus());
    w->Close();
}

// The desktop shows the binary's name ("malvoren") over a window whose title is empty: such a
// window's title bar reads as the tool's other windows do, while Title keeps what was set.
TEST_F(WindowTest, AnUntitledWindowShowsTheToolsNameInItsTitleBar) {
    struct Case {
        const char* name;
        std::optional<std::string> title;  // nothing: never set
        const char* stored;
        const char* shown;
    };
    const Case cases[] = {
        // clang-format off
        {"NeverSet",   std::nullopt,          "",         "Malvoren Tool"},
        {"SetEmpty",   std::string(),         "",         "Malvoren Tool"},
        {"OwnTitle",   std::string("Probe"),  "Probe",    "Probe"},
        {"BlankKept",  std::string(" "),      " ",        " "},
        // clang-format on
    };
    for (const Case& c : cases) {
        Window w(Window::Frame::Sheet);
        if (c.title)
            w.SetTitle(*c.title);
        EXPECT_EQ(w.Title(), c.stored) << c.name;
        EXPECT_EQ(w.windowTitle().toStdString(), c.shown) << c.name;
    }
    // A title given again after an empty one replaces the tool's name, and back.
    Window w(Window::Frame::Document);
    w.SetTitle("Translate");
    EXPECT_EQ(w.windowTitle(), "Translate");
    w.SetTitle("");
    EXPECT_EQ(w.windowTitle(), "Malvoren Tool");
    EXPECT_EQ(w.Title(), "");
}

// A window without a back colour of its own is the one grey that the kit paints around its
// controls, and a child that fills itself with the window's colour takes that grey too.
TEST_F(WindowTest, AWindowWithoutABackColourIsThePlainGreyAndPassesItOn) {
    auto* w = new ProbeWindow;
    w->Build();
    w->valueField->setAutoFillBackground(true);
    const QRgb plain = qRgb(kPlainWindowColor.r, kPlainWindowColor.g, kPlainWindowColor.b);
    EXPECT_EQ(plain, qRgb(0xED, 0xED, 0xED));
    const QImage look = w->grab().toImage();
    EXPECT_EQ(look.pixel(200, 50), plain);
    EXPECT_EQ(look.pixel(20, 30), plain);  // inside valueField, 80 × 22 at (10, 20)
    w->SetHasBackColor(true);
    w->SetBackColor(RGB(0x33, 0x35, 0x38));
    EXPECT_EQ(w->grab().toImage().pixel(200, 50), qRgb(0x33, 0x35, 0x38));
    w->Close();
}

TEST_F(WindowTest, ContentGeometryIsSetBeforeTheFirstShow) {
    auto* w = new ProbeWindow;
    w->Build();
    EXPECT_EQ(w->Left(), 40);
    EXPECT_EQ(w->Top(), 50);
    w->SetLeft(120);
    w->SetHeight(240);
    w->Show();
    EXPECT_EQ(w->Left(), 120);
    EXPECT_EQ(w->Top(), 50);
    EXPECT_EQ(w->Height(), 240);
    EXPECT_EQ(w->geometry(), QRect(120, 50, 300, 240));
    w->Close();
}

TEST_F(WindowTest, AThrowingHandlerReachesTheReportAndTheLoopGoesOn) {
    std::vector<std::string> reports;
    auto old = SetExceptionReport([&](const std::exception& e) { reports.push_back(e.what()); });
    auto* w = new ProbeWindow;
    w->Build();
    int keys = 0;
    w->KeyDown = [&](const std::string& key) -> bool {
        ++keys;
        if (key == "x")
            throw OutOfBoundsException("no such row");
        return true;
    };
    QKeyEvent x(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, "x");
    QKeyEvent y(QEvent::KeyPress, Qt::Key_Y, Qt::NoModifier, "y");
    QApplication::sendEvent(w, &x);
    QApplication::sendEvent(w, &y);
    EXPECT_EQ(keys, 2);
    EXPECT_EQ(reports, (std::vector<std::string>{"no such row"}));

    // A posted call that throws, then one that does not: both run.
    int posted = 0;
    QMetaObject::invokeMethod(
        qApp,
        [&] {
            Dispatch([&] {
                ++posted;
                throw NilObjectException("gone");
            });
        },
        Qt::QueuedConnection);
    QMetaObject::invokeMethod(
        qApp, [&] { Dispatch([&] { ++posted; }); }, Qt::QueuedConnection);
    QCoreApplication::processEvents();
    EXPECT_EQ(posted, 2);
    EXPECT_EQ(reports.back(), "gone");
    SetExceptionReport(std::move(old));
    w->Close();
}

TEST_F(WindowTest, ARefusedCloseKeepsTheWindowAndRunsNoCloseEvents) {
    QPointer<ProbeWindow> w = new ProbeWindow;
    w->Build();
    w->Show();
    bool refuse = true;
    std::vector<bool> asked;
    w->CancelClose = [&](bool quitting) {
        asked.push_back(quitting);
        return refuse;
    };
    Log().clear();
    EXPECT_FALSE(w->Close());
    w->close();  // the close box goes through the same protocol
    EXPECT_EQ(asked, (std::vector<bool>{false, false}));
    EXPECT_TRUE(Log().empty());
    EXPECT_TRUE(w->isVisible());

    refuse = false;
    EXPECT_TRUE(w->Close());
    EXPECT_EQ(Log(),
              (std::vector<std::string>{"valueField.Close", "hiddenField.Close", "window.Close"}));
    EXPECT_FALSE(w->isVisible());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(w.isNull());
}

TEST_F(WindowTest, QuittingClosesFrontToBackWithTheMainWindowLastAndStopsAtARefusal) {
    auto* mainWindow = new ProbeWindow;
    auto* dialog = new ProbeWindow(Window::Frame::Modal);
    mainWindow->Build();
    dialog->Build();
    std::vector<std::string> asked;
    bool dialogRefuses = true;
    mainWindow->CancelClose = [&](bool quitting) {
        asked.push_back(std::string("main:") + (quitting ? "quitting" : "not"));
        return false;
    };
    dialog->CancelClose = [&](bool quitting) {
        asked.push_back(std::string("dialog:") + (quitting ? "quitting" : "not"));
        return dialogRefuses;
    };
    EXPECT_FALSE(CloseAllWindows(mainWindow));
    EXPECT_EQ(asked, (std::vector<std::string>{"dialog:quitting"}));
    EXPECT_FALSE(mainWindow->IsClosed());

    dialogRefuses = false;
    asked.clear();
    EXPECT_TRUE(CloseAllWindows(mainWindow));
    EXPECT_EQ(asked, (std::vector<std::string>{"dialog:quitting", "main:quitting"}));
}

// A stop signal's quit: a refusal no longer keeps the others, the main window above all, from
// closing, so that the settings are still written.
TEST_F(WindowTest, AfterAStopSignalQuittingClosesEveryWindowPastARefusal) {
    ClearStopSignal();
    auto* mainWindow = new ProbeWindow;
    QPointer<ProbeWindow> refusing = new ProbeWindow(Window::Frame::Modal);
    auto* other = new ProbeWindow(Window::Frame::Modal);
    mainWindow->Build();
    refusing->Build();
    other->Build();
    refusing->CancelClose = [](bool) { return true; };
    NoteStopSignal(SIGTERM);
    EXPECT_FALSE(CloseAllWindows(mainWindow));  // not every window could close
    ClearStopSignal();
    EXPECT_TRUE(other->IsClosed());
    EXPECT_TRUE(mainWindow->IsClosed());
    EXPECT_FALSE(refusing->IsClosed());
    refusing->CancelClose = [](bool) { return false; };
    refusing->Close();
}

// A box shown once a stop signal came waits for no one: it closes as its close box would.
TEST_F(WindowTest, AfterAStopSignalAModalWindowRunsNoLoop) {
    ClearStopSignal();
    auto* owner = new ProbeWindow;
    owner->Show();
    QPointer<ProbeWindow> dialog = new ProbeWindow(Window::Frame::MovableModal);
    NoteStopSignal(SIGTERM);
    dialog->ShowModalWithin(owner);  // no hook, no user: a loop would never end
    ClearStopSignal();
    EXPECT_TRUE(dialog.isNull() || dialog->IsClosed());
    EXPECT_TRUE(Log().back() == "window.Close") << Log().back();
    owner->Close();
}

struct ModalEndCase {
    const char* name;
    bool refuses;
};

class ModalEndTest : public ::testing::TestWithParam<ModalEndCase> {};

// A stop signal's quit ends the loop of a modal window that waits: the window closes, and one
// that refuses to close still lets its loop end, so that what waits behind it goes on.
TEST_P(ModalEndTest, EndModalLoopsEndsTheWaitingLoop) {
    const ModalEndCase& c = GetParam();
    auto* owner = new ProbeWindow;
    owner->Show();
    QPointer<ProbeWindow> dialog = new ProbeWindow(Window::Frame::MovableModal);
    dialog->CancelClose = [&c](bool) { return c.refuses; };
    QTimer::singleShot(0, [] { Window::EndModalLoops(); });
    dialog->ShowModalWithin(owner);
    ASSERT_FALSE(dialog.isNull());
    EXPECT_EQ(dialog->IsClosed(), !c.refuses);
    dialog->CancelClose = [](bool) { return false; };
    dialog->Close();
    owner->Close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

INSTANTIATE_TEST_SUITE_P(Windows, ModalEndTest,
                         ::testing::Values(ModalEndCase{"Closing", false},
                                           ModalEndCase{"Refusing", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// A quit whose closing of the windows reaches the job's window while a job runs (the job began
// while the quit asked another window) closes it by the rule for a close during a job: the job
// ends at its next yield, the window goes from sight at once unless its own handler could still
// refuse the close, and it closes once the job has ended.
struct JobWindowCloseCase {
    const char* name;
    bool handler;  // the window has a CancelClose handler (which lets it close)
    bool shownWhileTheJobEnds;
};

class JobWindowCloseTest : public WindowTest,
                           public ::testing::WithParamInterface<JobWindowCloseCase> {};

TEST_P(JobWindowCloseTest, TheQuitsCloseEndsTheJobThenCloses) {
    const JobWindowCloseCase& c = GetParam();
    QPointer<ProbeWindow> w = new ProbeWindow;
    w->Build();
    w->SetOwnsJob(true);
    if (c.handler)
        w->CancelClose = [](bool) { return false; };
    w->Show();
    {
        JobRunningScope job;
        EXPECT_FALSE(CloseAllWindows(w));
        EXPECT_TRUE(KillRequested());
        EXPECT_FALSE(w->IsClosed());
        EXPECT_EQ(w->isVisible(), c.shownWhileTheJobEnds);
        EXPECT_THROW(Yield(), ThreadEndException);  // the job ends at its next yield
    }
    ClearKill();
    QCoreApplication::processEvents();  // the posted close
    EXPECT_TRUE(w->IsClosed());
}

INSTANTIATE_TEST_SUITE_P(Handlers, JobWindowCloseTest,
                         ::testing::Values(JobWindowCloseCase{"NothingCouldRefuse", false, false},
                                           JobWindowCloseCase{"ItsHandlerCouldRefuse", true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(WindowTest, TheSingleInstanceIsTheOpenOneAndAClosedOneIsBuiltAgain) {
    EXPECT_EQ(Existing<ProbeWindow>(), nullptr);
    ProbeWindow& first = Instance<ProbeWindow>();
    EXPECT_TRUE(first.IsBuilt());
    EXPECT_FALSE(first.isVisible());  // built only, unless asked to show
    EXPECT_EQ(Existing<ProbeWindow>(), &first);
    EXPECT_EQ(&Instance<ProbeWindow>(), &first);
    QPointer<ProbeWindow> closed(&first);
    first.Close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(closed.isNull());
    ProbeWindow& second = Instance<ProbeWindow>();
    EXPECT_FALSE(second.IsClosed());
    EXPECT_TRUE(second.IsBuilt());
    // Even before its deferred deletion, a closed window is never handed out again.
    second.Close();
    EXPECT_EQ(Existing<ProbeWindow>(), nullptr);
    ProbeWindow& third = Instance<ProbeWindow>(WhenMade::Shown);
    EXPECT_NE(&third, &second);
    EXPECT_TRUE(third.isVisible());
    // An open window is handed out as it stands: asking to show it changes nothing.
    third.hide();
    EXPECT_EQ(&Instance<ProbeWindow>(WhenMade::Shown), &third);
    EXPECT_FALSE(third.isVisible());
    third.Close();
}

TEST_F(WindowTest, AModalHookThatLeavesTheWindowOpenFailsInsteadOfHanging) {
    auto* owner = new ProbeWindow;
    owner->Show();
    QPointer<ProbeWindow> dialog = new ProbeWindow(Window::Frame::MovableModal);
    auto old = Window::SetModalHook([](Window&) {});  // forgets to close it
    EXPECT_THROW(dialog->ShowModalWithin(owner), ModalHookLeftOpen);
    EXPECT_FALSE(dialog->isVisible());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(dialog.isNull());

    // Reached from a handler, the failure goes to the report like any other.
    std::vector<std::string> kinds;
    auto oldReport = SetExceptionReport([&](const std::exception& e) {
        const auto* runtime = dynamic_cast<const RuntimeException*>(&e);
        kinds.push_back(runtime ? runtime->KindName() : "other");
    });
    Dispatch([owner] { (new ProbeWindow(Window::Frame::Modal))->ShowModalWithin(owner); });
    EXPECT_EQ(kinds, (std::vector<std::string>{"ModalHookLeftOpen"}));
    SetExceptionReport(std::move(oldReport));
    Window::SetModalHook(std::move(old));
    owner->Close();
}

namespace {

/// A window whose content stands at `content` (screen coordinates) when it opens.
class PlacedWindow : public Window {
public:
    PlacedWindow(Frame frame, QRect content)
        : Window(frame)
        , m_content(content) {}

protected:
    void Layout() override {
        SetTitle("P");
        SetWidth(m_content.width());
        SetHeight(m_content.height());
        SetLeft(m_content.left());
        SetTop(m_content.top());
    }

private:
    QRect m_content;
};

struct SheetCase {
    const char* name;
    const char* screens;  // MALVOREN_SCREENS
    QRect owner;          // the owner's content
    QSize sheet;          // the sheet's content
    QPoint expected;      // the sheet's content origin
};

// Qt's offscreen platform draws a frame of 2 pixels on every side: the frames are centred, and
// with equal room on every side so are the contents. The stored position of the sheet (0, 0)
// plays no part.
const SheetCase kSheetCases[] = {
    // clang-format off
    // Frame 198,98 404x304 and 204x104: 198 + 100 = 298, + 2; 98 + 100 = 198, + 2.
    {"CentredOverTheOwner", "1280x800+0+0", {200, 100, 400, 300}, {200, 100}, {300, 200}},
    // 1098 > 1280 - 204 = 1076, + 2; 698 > 800 - 104 = 696, + 2.
    {"InsideTheOwnersMonitor", "1280x800+0+0", {1000, 600, 400, 300}, {200, 100}, {1078, 698}},
    // The owner's centre (1100, 450) is on the left monitor, not the primary: frame 504 wide at
    // 898 - 50 = 848 > 1280 - 504 = 776, + 2; 298 + 100 = 398, + 2.
    {"OnTheOwnersMonitorNotThePrimary", "1920x1080+1280+0,1280x1024+0+0", {900, 300, 400, 300},
        {500, 100}, {778, 400}},
    // clang-format on
};

class SheetPlacementTest : public ::testing::TestWithParam<SheetCase> {
protected:
    void TearDown() override {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

}  // namespace

TEST_P(SheetPlacementTest, OpensCentredOverItsOwner) {
    const SheetCase& c = GetParam();
    ScopedEnv screens{"MALVOREN_SCREENS", c.screens};
    for (const bool modal : {false, true}) {
        SCOPED_TRACE(modal ? "ShowWithin" : "ShowOver");
        auto* owner = new PlacedWindow(Window::Frame::Document, c.owner);
        owner->Show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(owner));
        auto* sheet = new PlacedWindow(Window::Frame::Sheet, QRect(QPoint(0, 0), c.sheet));
        if (modal)
            sheet->ShowWithin(*owner);
        else
            sheet->ShowOver(*owner);
        ASSERT_TRUE(QTest::qWaitForWindowActive(sheet));
        EXPECT_EQ(sheet->Left(), c.expected.x());
        EXPECT_EQ(sheet->Top(), c.expected.y());
        EXPECT_EQ(sheet->windowHandle()->transientParent(), owner->windowHandle());
        // That the owner has the keyboard back after the close is for the X server to show:
        // Qt's offscreen platform hands it back by itself (the gui-smoke sheets test).
        sheet->Close();
        owner->Close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

INSTANTIATE_TEST_SUITE_P(Sheets, SheetPlacementTest, ::testing::ValuesIn(kSheetCases),
                         [](const auto& info) { return std::string(info.param.name); });

namespace {

struct OwnedFlagsCase {
    const char* name;
    Qt::WindowFlags flags;     // the window's own
    Qt::WindowFlags expected;  // shown over or within another window
};

const OwnedFlagsCase kOwnedFlagsCases[] = {
    // clang-format off
    // A document window (the translation editor) keeps its title bar's buttons.
    {"ADocumentWindowBecomesADialog",
        Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowMinMaxButtonsHint,
        Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowMinMaxButtonsHint},
    {"ABorderlessWindowStaysBorderless", Qt::Window | Qt::FramelessWindowHint,
        Qt::Dialog | Qt::FramelessWindowHint},
    {"ADialogStaysADialog", Qt::Dialog | Qt::WindowCloseButtonHint,
        Qt::Dialog | Qt::WindowCloseButtonHint},
    // Qt writes WM_TRANSIENT_FOR for a tool window as for a dialog.
    {"AFloatingWindowStaysATool", Qt::Tool, Qt::Tool},
    // clang-format on
};

class OwnedFlagsTest : public ::testing::TestWithParam<OwnedFlagsCase> {};

}  // namespace

TEST_P(OwnedFlagsTest, AWindowOverAnotherIsOfAKindTheDesktopKnowsAsOwned) {
    const OwnedFlagsCase& c = GetParam();
    EXPECT_EQ(OwnedWindowFlags(c.flags), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Kinds, OwnedFlagsTest, ::testing::ValuesIn(kOwnedFlagsCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The translation editor is a document window, shown modal within the main window: shown
// within or over another window, it is a dialog from its first show, transient for that window.
TEST(OwnedWindow, ADocumentWindowShownOverAnotherIsADialogTransientForIt) {
    for (const bool modal : {false, true}) {
        SCOPED_TRACE(modal ? "ShowWithin" : "ShowOver");
        auto* owner = new PlacedWindow(Window::Frame::Document, QRect(200, 100, 400, 300));
        owner->Show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(owner));
        auto* editor = new PlacedWindow(Window::Frame::Document, QRect(0, 0, 200, 100));
        editor->SetResizeable(true);
        if (modal)
            editor->ShowWithin(*owner);
        else
            editor->ShowOver(*owner);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(editor));
        EXPECT_EQ(editor->windowType(), Qt::Dialog);
        EXPECT_EQ(editor->windowHandle()->transientParent(), owner->windowHandle());
        EXPECT_EQ(editor->Owner(), owner);
        // Its title bar's buttons stay a document window's.
        EXPECT_TRUE(editor->windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
        EXPECT_TRUE(editor->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
        editor->Close();
        owner->Close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}
