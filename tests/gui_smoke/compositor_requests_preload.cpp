// Loaded into the real program under a headless Weston (LD_PRELOAD), where no seat can press
// a title bar: plays the start-up notice's close box and then the compositor's side of a
// window's maximise (or full-screen) button. The compositor grants such a request and sends its
// configure before the program's own state has changed, as it does for its own decoration.
//
// Qt has no public way to a window's xdg_toplevel: each one is seen as its listener is given,
// in the order Qt makes them: the main window, then the start-up notice, which waits for the
// main window to be on the screen so that it is made as its child. The program's own
// wl_proxy_add_listener (its configure filter) comes first for Qt's plugin and hands each
// listener on to the next definition, this library's, which hands it to libwayland's: the
// table seen here is the filter's, so the configures sent here pass the filter after, as the
// compositor's own do.
//
//   MALVOREN_TEST_LARGE=maximise|fullscreen  what the main window is asked for; once the
//                                            window is in that state the normal state is asked
//                                            for, as a person pressing the key again would
//   MALVOREN_TEST_LARGE_DELAY=N              milliseconds from the notice's close to the request
//   MALVOREN_TEST_SEQUENCE=SEED              instead: a random run of maximise, full screen,
//                                            unmaximise, unfullscreen and minimise, seeded, 0 to
//                                            500 ms apart, after a maximise or a full screen
//                                            now and then the minimise button of Qt's own title
//                                            bar (Qt asks to leave the state, to be minimised,
//                                            and reports the minimise itself at once), the GUI
//                                            thread held busy for up to
//                                            300 ms now and then, each one said on stdout
//                                            ("compositor: request #N sent", N from 1 to 30);
//                                            then, once the compositor has answered them all,
//                                            maximise and back to normal, and
//                                            "compositor: the sequence is over" on stdout
//   MALVOREN_TEST_STEPS=S1,S2,...            instead: the main window's requests in steps, each
//                                            a run of F (full screen), f (its undoing), M
//                                            (maximise) and m (its undoing) sent together, the
//                                            next step once the window has had a configure
//                                            after the one before, and 300 ms more (a person's
//                                            next key); what follows a '>' in a step is sent as
//                                            that configure comes, before the program has it (a
//                                            key pressed while the configure was on its way);
//                                            "compositor: the steps are sent" on stdout after
//                                            the last, every configure of the window on stdout
//                                            too, and "compositor: the steps are answered" once
//                                            the compositor has answered all requests sent
//                                            until the configure after the last step
//   MALVOREN_TEST_TARGET=notice|about|settings|open|save|colour
//                                            the window the requests go to, instead of the
//                                            main window: the start-up notice, left open, or,
//                                            once the notice has closed, About (F2) or Settings
//                                            (F8) pressed in the main window, or Qt's open
//                                            dialog (Input XML's "..."), its save dialog (Output
//                                            XML's "...") or its colour chooser (the border's
//                                            swatch on the "Resizing" step) clicked there. With
//                                            MALVOREN_TEST_LARGE, a dialog is asked for the
//                                            state once it is first configured, and answered
//                                            once it is back to normal: the open dialog and the
//                                            colour chooser with Escape, the save dialog with
//                                            the name in MALVOREN_TEST_SAVE_AS and Return;
//                                            "driver: the dialog answered" on stdout then
//
// Each request is chosen as Weston's key bindings choose theirs, from the states the window
// was last configured with: a person's key toggles the state the window shows.
#include "platform/desktop/xdg_shell.h"

#include <dlfcn.h>
#include <unistd.h>
#include <wayland-client-core.h>
#include <wayland-client-protocol.h>

#include <QApplication>
#include <QByteArray>
#include <QColorDialog>
#include <QDialog>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenuBar>
#include <QPointer>
#include <QStringList>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <random>
#include <utility>

namespace {

using Event = void (*)();

struct Toplevel {
    int order = 0;
    Event* qt = nullptr;
    Event ours[4] = {};
    void* data = nullptr;
    bool configured = false;
    // The states of the last configure.
    bool maximised = false;
    bool fullscreen = false;
};

std::map<wl_proxy*, Toplevel>& Toplevels() {
    static std::map<wl_proxy*, Toplevel> toplevels;
    return toplevels;
}

// The order in which the program's windows are made.
constexpr int kMainWindow = 1;
constexpr int kNotice = 2;

int& Made() {
    static int made = 0;
    return made;
}

// Qt's own dialogs among the targets, opened by a click in the main window.
bool TargetIsQtDialog() {
    const QByteArray name = qgetenv("MALVOREN_TEST_TARGET");
    return name == "open" || name == "save" || name == "colour";
}

// The window the requests go to, by the order it was made in; 0 while it is still to be made.
int& Target() {
    static int target = [] {
        const QByteArray name = qgetenv("MALVOREN_TEST_TARGET");
        if (name == "notice")
            return kNotice;
        return name == "about" || name == "settings" || TargetIsQtDialog() ? 0 : kMainWindow;
    }();
    return target;
}

// Set once the key that opens the target has been pressed: the next window made is the target.
bool& KeyPressed() {
    static bool pressed = false;
    return pressed;
}

// The xdg_toplevel requests sent here.
using platform::xdg::kSetFullscreen;
using platform::xdg::kSetMaximized;
using platform::xdg::kSetMinimized;
using platform::xdg::kUnsetFullscreen;
using platform::xdg::kUnsetMaximized;

// How often the normal state is asked for again: Weston leaves a request unanswered that comes
// before the surface's commit at the large size has been applied.
constexpr int kAskAgainMs = 250;

wl_proxy* Find(int order) {
    for (auto& [proxy, toplevel] : Toplevels()) {
        if (toplevel.order == order)
            return proxy;
    }
    return nullptr;
}

void Send(wl_proxy* toplevel, std::uint32_t opcode) {
    if (opcode == kSetFullscreen)
        wl_proxy_marshal_flags(toplevel, opcode, nullptr, wl_proxy_get_version(toplevel), 0,
                               static_cast<wl_proxy*>(nullptr));
    else
        wl_proxy_marshal_flags(toplevel, opcode, nullptr, wl_proxy_get_version(toplevel), 0);
}

// Set once the target has been asked for a large state and is to be brought back.
bool& Restoring() {
    static bool restoring = false;
    return restoring;
}

// Set once the target, to be brought back, has been configured in a large state: a normal
// configure before it comes from an earlier request.
bool& SawLarge() {
    static bool saw = false;
    return saw;
}

// The normal state, asked for again until the target is configured in it.
void AskForNormal() {
    wl_proxy* target = Find(Target());
    if (!target || !Restoring())
        return;
    const Toplevel& toplevel = Toplevels()[target];
    if (toplevel.fullscreen)
        Send(target, kUnsetFullscreen);
    if (toplevel.maximised)
        Send(target, kUnsetMaximized);
    QTimer::singleShot(kAskAgainMs, &AskForNormal);
}

void AskLarge() {
    wl_proxy* target = Find(Target());
    if (!target)
        return;
    const bool fullscreen = qgetenv("MALVOREN_TEST_LARGE") == "fullscreen";
    std::fprintf(stderr, "compositor: %s the %s\n", fullscreen ? "full screen for" : "maximising",
                 Target() == kMainWindow ? "main window" : "target");
    Send(target, fullscreen ? kSetFullscreen : kSetMaximized);
}

// The Qt dialog on the screen, once it is there.
QDialog* ShownQtDialog() {
    for (QWidget* top : QApplication::topLevelWidgets()) {
        auto* dialog = qobject_cast<QDialog*>(top);
        if ((qobject_cast<QFileDialog*>(top) || qobject_cast<QColorDialog*>(top)) &&
            dialog->isVisible() && dialog->windowHandle() && dialog->windowHandle()->isExposed())
            return dialog;
    }
    return nullptr;
}

// The dialog, back in the normal state, answered as a person would: it still takes its keys,
// and its answer reaches the program.
void AnswerTheDialog() {
    QDialog* dialog = ShownQtDialog();
    if (!dialog) {
        QTimer::singleShot(50, &AnswerTheDialog);
        return;
    }
    QObject::connect(dialog, &QDialog::finished, [](int code) {
        std::printf("driver: the dialog answered, %s\n",
                    code == QDialog::Accepted ? "accepted" : "cancelled");
        std::fflush(stdout);
    });
    const QByteArray saveAs = qgetenv("MALVOREN_TEST_SAVE_AS");
    auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    if (qgetenv("MALVOREN_TEST_TARGET") == "save" && name && !saveAs.isEmpty()) {
        std::fprintf(stderr, "driver: saving as %s\n", saveAs.constData());
        name->setText(QString::fromLocal8Bit(saveAs));
        QTest::keyClick(name, Qt::Key_Return);
        return;
    }
    std::fprintf(stderr, "driver: Escape in the dialog\n");
    QTest::keyClick(dialog, Qt::Key_Escape);
}

// Set once the target's request is on its way.
bool& AskedLarge() {
    static bool asked = false;
    return asked;
}

// The target's request once it is on the screen (the window the dialog shows in is then the
// last one made).
void AskLargeOnceShown() {
    if (TargetIsQtDialog() && !ShownQtDialog()) {
        QTimer::singleShot(50, &AskLargeOnceShown);
        return;
    }
    QTimer::singleShot(qEnvironmentVariableIntValue("MALVOREN_TEST_LARGE_DELAY"), &AskLarge);
}

// Called when the target is configured in a large state.
void LargeConfigured() {
    if (Restoring()) {
        SawLarge() = true;
        return;
    }
    if (qEnvironmentVariableIsSet("MALVOREN_TEST_SEQUENCE") ||
        qEnvironmentVariableIsSet("MALVOREN_TEST_STEPS"))
        return;
    Restoring() = true;
    SawLarge() = true;
    QTimer::singleShot(kAskAgainMs, &AskForNormal);
}

void NormalConfigured() {
    if (!Restoring() || !SawLarge())
        return;
    Restoring() = false;
    SawLarge() = false;
    if (qEnvironmentVariableIsSet("MALVOREN_TEST_SEQUENCE")) {
        std::printf("compositor: the sequence is over\n");
        std::fflush(stdout);
    }
    if (TargetIsQtDialog()) {
        std::printf("compositor: the dialog is back to normal\n");
        std::fflush(stdout);
        // After the program has had the configure.
        QTimer::singleShot(200, &AnswerTheDialog);
    }
}

// The connection Qt's plugin opened, seen as it opens it (Qt 6.4 does not hand it out).
wl_display*& Connection() {
    static wl_display* display = nullptr;
    return display;
}

// Calls `then` once the compositor has answered every request sent before: it answers a sync
// as it reads it, but sends the configure a request of the same batch caused only once it is
// idle, after that answer; the answer to a second sync, sent once the first's came, comes after
// every such configure. Its callback comes on Qt's main thread, which dispatches the
// connection's events.
void AfterEveryAnswer(std::function<void()> then, int syncs = 2) {
    struct Pending {
        std::function<void()> then;
        int syncs;
    };
    static const wl_callback_listener done = {[](void* data, wl_callback* callback, std::uint32_t) {
        wl_callback_destroy(callback);
        auto* pending = static_cast<Pending*>(data);
        std::function<void()> next = std::move(pending->then);
        const int left = pending->syncs - 1;
        delete pending;
        if (left > 0)
            AfterEveryAnswer(std::move(next), left);
        else
            next();
    }};
    wl_callback* callback = wl_display_sync(Connection());
    wl_callback_add_listener(callback, &done, new Pending{std::move(then), syncs});
    wl_display_flush(Connection());
}

// The main window, once it is on the screen.
QWidget* MainWindow() {
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top->isVisible() && top->findChild<QMenuBar*>() && top->windowHandle() &&
            top->windowHandle()->isExposed())
            return top;
    }
    return nullptr;
}

// The target's window as Qt knows it: the main window, or the one other window of the program
// on the screen (the notice left open, About or Settings over the main window). Qt hands out no
// window's xdg_toplevel (6.4).
QWindow* TargetWindow() {
    QWidget* main = MainWindow();
    if (Target() == kMainWindow)
        return main ? main->windowHandle() : nullptr;
    for (QWidget* top : QApplication::topLevelWidgets()) {
        const Qt::WindowType type = top->windowType();
        if (top != main && top->isVisible() && top->windowHandle() &&
            (type == Qt::Window || type == Qt::Dialog))
            return top->windowHandle();
    }
    return nullptr;
}

// What the minimise button of Qt's own title bar does (Qt 6.4's decoration): the window's
// states become minimised alone, so Qt asks the compositor to leave the large state and to
// minimise the window, and reports the minimise itself, at once; the compositor answers the
// request to leave later.
bool PressTitleBarMinimise() {
    QWindow* window = TargetWindow();
    if (!window)
        return false;
    window->setWindowStates(Qt::WindowMinimized);
    return true;
}

std::mt19937& Random() {
    static std::mt19937 random(static_cast<std::mt19937::result_type>(
        qEnvironmentVariableIntValue("MALVOREN_TEST_SEQUENCE")));
    return random;
}

constexpr int kRequests = 30;

// Set when the run's last request was a maximise or a full screen.
bool& LargeSent() {
    static bool sent = false;
    return sent;
}

int& Done() {
    static int done = 0;
    return done;
}

// One request of the random run, then the next after a gap; the last one maximises, and the
// window is then brought back to normal.
void NextInSequence() {
    wl_proxy* target = Find(Target());
    if (!target)
        return;
    const Toplevel& toplevel = Toplevels()[target];
    std::mt19937& random = Random();
    if (Done() >= kRequests) {
        // Once the compositor has answered the run's requests, so that the states the window was
        // last configured with are its word on all of them: a configure of an earlier request
        // on its way would otherwise be taken for the answer to these, and one to enter a state
        // coming after the way back would leave the window in it.
        AfterEveryAnswer([] {
            wl_proxy* target = Find(Target());
            if (!target)
                return;
            const Toplevel& toplevel = Toplevels()[target];
            std::fprintf(stderr, "compositor: maximise, then back to normal\n");
            if (!toplevel.maximised)
                Send(target, kSetMaximized);
            Restoring() = true;
            SawLarge() = toplevel.maximised || toplevel.fullscreen;
            QTimer::singleShot(kAskAgainMs, &AskForNormal);
        });
        return;
    }
    const int kind = std::uniform_int_distribution<int>(0, 4)(random);
    // After a maximise or a full screen of the run, every other time: the title bar's minimise
    // in place of the drawn request.
    const bool titleBar =
        std::exchange(LargeSent(), false) && std::uniform_int_distribution<int>(0, 1)(random) == 0;
    const char* name = "minimise";
    if (titleBar && PressTitleBarMinimise()) {
        name = "the title bar's minimise";
    } else if (kind == 0 || kind == 1) {
        name = toplevel.maximised ? "unmaximise" : "maximise";
        LargeSent() = !toplevel.maximised;
        Send(target, toplevel.maximised ? kUnsetMaximized : kSetMaximized);
    } else if (kind == 2 || kind == 3) {
        name = toplevel.fullscreen ? "unfullscreen" : "full screen";
        LargeSent() = !toplevel.fullscreen;
        Send(target, toplevel.fullscreen ? kUnsetFullscreen : kSetFullscreen);
    } else {
        Send(target, kSetMinimized);
    }
    std::fprintf(stderr, "compositor: %s\n", name);
    // Said on stdout, so that a test on a starved machine waits for each request in turn.
    std::printf("compositor: request #%d sent\n", ++Done());
    std::fflush(stdout);
    if (std::uniform_int_distribution<int>(0, 3)(random) == 0)
        ::usleep(static_cast<useconds_t>(std::uniform_int_distribution<int>(0, 300)(random)) *
                 1000);
    QTimer::singleShot(std::uniform_int_distribution<int>(0, 500)(random), &NextInSequence);
}

void StartSequence() {
    std::fprintf(stderr, "compositor: a random sequence on %s, seed %d\n",
                 qEnvironmentVariableIsSet("MALVOREN_TEST_TARGET")
                     ? qgetenv("MALVOREN_TEST_TARGET").constData()
                     : "main",
                 qEnvironmentVariableIntValue("MALVOREN_TEST_SEQUENCE"));
    QTimer::singleShot(0, &NextInSequence);
}

// A press and release at `at` in `control` (a control of the main window, found by its name,
// shown), through Qt's own input path for the window, as a seat's would come after the
// compositor. Later, apart from the caller: a dialog's own loop runs within the press.
bool Click(const char* control, QPoint at) {
    QWidget* main = MainWindow();
    auto* widget = main ? main->findChild<QWidget*>(QLatin1String(control)) : nullptr;
    if (!widget || !widget->isVisible())
        return false;
    if (at.x() < 0)
        at.setX(widget->width() + at.x());
    if (at.y() < 0)
        at.setY(widget->height() / 2);
    const QPoint inWindow = widget->mapTo(main, at);
    QPointer<QWidget> window(main);
    QTimer::singleShot(0, main, [window, inWindow] {
        if (window)
            QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, inWindow);
    });
    return true;
}

// The clicks that open a Qt dialog of the main window, each once the control it goes to shows:
// Input XML's "...", Output XML's "...", or the "Resizing" step, "Add borders" and the swatch
// at the right end of the border's colour field.
void ClickToTheDialog() {
    static int step = 0;
    const QByteArray name = qgetenv("MALVOREN_TEST_TARGET");
    bool done = false;
    if (name == "open" || name == "save") {
        KeyPressed() = true;
        done = Click(name == "open" ? "Input_Button" : "Output_Button", QPoint(24, 14));
    } else if (step == 0) {
        // The step bar's second step, "Resizing", a little under a third of the way along.
        step += Click("Breadcrumbs", QPoint(174, 14)) ? 1 : 0;
    } else if (step == 1) {
        step += Click("Border_Checkbox", QPoint(10, -1)) ? 1 : 0;
    } else {
        KeyPressed() = true;
        done = Click("Border_Color_EditField", QPoint(-8, -1));
    }
    if (done) {
        std::fprintf(stderr, "driver: clicked to the %s dialog\n", name.constData());
        return;
    }
    KeyPressed() = false;
    QTimer::singleShot(100, &ClickToTheDialog);
}

// The key that opens the target, pressed in the main window as a person presses it there: the
// menu bar matches its shortcuts in an event filter of the application's, before any shortcut
// of Qt's, so no keyboard focus from a seat is needed.
void PressTheTargetsKey() {
    if (TargetIsQtDialog()) {
        ClickToTheDialog();
        return;
    }
    const Qt::Key key = qgetenv("MALVOREN_TEST_TARGET") == "about" ? Qt::Key_F2 : Qt::Key_F8;
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (!top->isVisible() || !top->findChild<QMenuBar*>())
            continue;
        std::fprintf(stderr, "compositor: pressing %s in the main window\n",
                     key == Qt::Key_F2 ? "F2" : "F8");
        KeyPressed() = true;
        QKeyEvent override(QEvent::ShortcutOverride, key, Qt::NoModifier);
        QCoreApplication::sendEvent(top, &override);
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QCoreApplication::sendEvent(top, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
        QCoreApplication::sendEvent(top, &release);
        return;
    }
    QTimer::singleShot(50, &PressTheTargetsKey);
}

// The notice's close box, once the notice is on the screen; then the main window's request, or
// the key that opens the target.
// MALVOREN_TEST_STEPS: the steps still to send, and whether the one sent last waits for a
// configure.
QStringList& Steps() {
    static QStringList steps = QString::fromLocal8Bit(qgetenv("MALVOREN_TEST_STEPS")).split(',');
    return steps;
}

bool& AwaitingConfigure() {
    static bool awaiting = false;
    return awaiting;
}

// The part of the step sent last that waits for the configure to come.
QString& OnArrival() {
    static QString keys;
    return keys;
}

void SendKeys(wl_proxy* target, const QString& keys) {
    for (const QChar key : keys) {
        const char c = key.toLatin1();
        Send(target, c == 'F'   ? kSetFullscreen
                     : c == 'f' ? kUnsetFullscreen
                     : c == 'M' ? kSetMaximized
                                : kUnsetMaximized);
    }
}

void NextStep() {
    wl_proxy* target = Find(Target());
    if (!target || Steps().isEmpty())
        return;
    const QString step = Steps().takeFirst();
    std::fprintf(stderr, "compositor: sending %s\n", qPrintable(step));
    const qsizetype later = step.indexOf(QLatin1Char('>'));
    SendKeys(target, step.left(later));
    OnArrival() = later < 0 ? QString() : step.mid(later + 1);
    AwaitingConfigure() = true;
    if (Steps().isEmpty()) {
        std::printf("compositor: the steps are sent\n");
        std::fflush(stdout);
    }
}

void CloseTheNotice(wl_proxy* proxy) {
    Toplevel& notice = Toplevels()[proxy];
    std::fprintf(stderr, "compositor: closing the notice\n");
    using Close = void (*)(void*, wl_proxy*);
    reinterpret_cast<Close>(notice.qt[platform::xdg::kClose])(notice.data, proxy);
    if (Target() == 0) {
        QTimer::singleShot(0, &PressTheTargetsKey);
        return;
    }
    if (qEnvironmentVariableIsSet("MALVOREN_TEST_SEQUENCE")) {
        StartSequence();
        return;
    }
    if (qEnvironmentVariableIsSet("MALVOREN_TEST_STEPS")) {
        QTimer::singleShot(0, &NextStep);
        return;
    }
    QTimer::singleShot(qEnvironmentVariableIntValue("MALVOREN_TEST_LARGE_DELAY"), &AskLarge);
}

void PassConfigure(void* data, wl_proxy* proxy, std::int32_t width, std::int32_t height,
                   wl_array* states) {
    Toplevel& toplevel = Toplevels()[proxy];
    // xdg_toplevel's states: 1 maximised, 2 full screen.
    toplevel.maximised = false;
    toplevel.fullscreen = false;
    const auto* state = static_cast<const std::uint32_t*>(states->data);
    for (std::size_t i = 0; i < states->size / sizeof(std::uint32_t); ++i) {
        toplevel.maximised = toplevel.maximised || state[i] == platform::xdg::kMaximized;
        toplevel.fullscreen = toplevel.fullscreen || state[i] == platform::xdg::kFullscreen;
    }
    const bool target = toplevel.order == Target();
    if (target)
        std::fprintf(stderr, "compositor: configured %d x %d%s%s\n", width, height,
                     toplevel.maximised ? ", maximised" : "",
                     toplevel.fullscreen ? ", full screen" : "");
    bool answered = false;
    if (target && qEnvironmentVariableIsSet("MALVOREN_TEST_STEPS")) {
        std::printf("compositor: configured %d x %d%s%s\n", width, height,
                    toplevel.maximised ? ", maximised" : "",
                    toplevel.fullscreen ? ", full screen" : "");
        std::fflush(stdout);
        if (!OnArrival().isEmpty()) {
            std::fprintf(stderr, "compositor: sending %s as the configure comes\n",
                         qPrintable(OnArrival()));
            SendKeys(proxy, std::exchange(OnArrival(), QString()));
        }
        if (std::exchange(AwaitingConfigure(), false)) {
            if (Steps().isEmpty())
                answered = true;
            else
                QTimer::singleShot(300, &NextStep);
        }
    }
    using Configure = void (*)(void*, wl_proxy*, std::int32_t, std::int32_t, wl_array*);
    reinterpret_cast<Configure>(toplevel.qt[platform::xdg::kConfigure])(data, proxy, width, height,
                                                                        states);
    // After the program had it: whatever it asked the compositor for then is answered too.
    if (answered) {
        AfterEveryAnswer([] {
            std::printf("compositor: the steps are answered\n");
            std::fflush(stdout);
        });
    }
    if (target && (toplevel.maximised || toplevel.fullscreen))
        LargeConfigured();
    else if (target)
        NormalConfigured();
    const bool first = !toplevel.configured;
    toplevel.configured = true;
    // A window opened by a key, once it is configured: the run plays on it, or the request.
    if (first && target && toplevel.order > kNotice &&
        qEnvironmentVariableIsSet("MALVOREN_TEST_SEQUENCE"))
        StartSequence();
    else if (first && target && toplevel.order > kNotice &&
             qEnvironmentVariableIsSet("MALVOREN_TEST_LARGE") && !std::exchange(AskedLarge(), true))
        QTimer::singleShot(0, &AskLargeOnceShown);
    if (first && toplevel.order == kNotice) {
        QTimer::singleShot(0, [proxy] {
            if (!Toplevels().count(proxy))
                return;
            if (Target() == kNotice && qEnvironmentVariableIsSet("MALVOREN_TEST_SEQUENCE"))
                StartSequence();
            else
                CloseTheNotice(proxy);
        });
    }
}

}  // namespace

extern "C" int wl_proxy_add_listener(wl_proxy* proxy, void (**implementation)(void), void* data) {
    using Real = int (*)(wl_proxy*, void (**)(void), void*);
    static const auto real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "wl_proxy_add_listener"));
    const std::uint32_t version = wl_proxy_get_version(proxy);
    if (std::strcmp(wl_proxy_get_class(proxy), "xdg_toplevel") != 0 || version < 1 || version > 5)
        return real(proxy, implementation, data);
    Toplevel& toplevel = Toplevels()[proxy];
    toplevel = Toplevel{};
    toplevel.order = ++Made();
    // Qt may make a dialog's platform window anew while it shows it (at twice the scale): the
    // dialog's is the last one made.
    if ((Target() == 0 || TargetIsQtDialog()) && KeyPressed())
        Target() = toplevel.order;
    toplevel.qt = implementation;
    toplevel.data = data;
    toplevel.ours[platform::xdg::kConfigure] = reinterpret_cast<Event>(&PassConfigure);
    // close, then configure_bounds (version 4) and wm_capabilities (version 5): the table has
    // the events of the version bound. A later version, which may have more than a table of
    // four holds, is left alone above, and the run plays on none.
    const int events = version >= 5 ? 4 : version >= 4 ? 3 : 2;
    for (int i = platform::xdg::kClose; i < events; ++i)
        toplevel.ours[i] = implementation[i];
    return real(proxy, toplevel.ours, data);
}

extern "C" wl_display* wl_display_connect(const char* name) {
    using Real = wl_display* (*)(const char*);
    static const auto real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "wl_display_connect"));
    Connection() = real(name);
    return Connection();
}
