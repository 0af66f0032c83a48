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
//                                            500 ms apart, the GUI thread held busy for up to
//                                            300 ms now and then, each one said on stdout
//                                            ("compositor: request #N sent", N from 1 to 30);
//                                            then maximise and back to normal, and
//                                            "compositor: the sequence is over" on stdout
//   MALVOREN_TEST_TARGET=notice|about|settings  the window the random run plays on, instead of
//                                            the main window: the start-up notice, left open,
//                                            or About (F2) or Settings (F8), pressed in the main
//                                            window once the notice has closed
//
// Each request is chosen as Weston's key bindings choose theirs, from the states the window
// was last configured with: a person's key toggles the state the window shows.
#include <dlfcn.h>
#include <unistd.h>
#include <wayland-client-core.h>

#include <QApplication>
#include <QByteArray>
#include <QKeyEvent>
#include <QMenuBar>
#include <QTimer>
#include <QWidget>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <random>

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

// The window the requests go to, by the order it was made in; 0 while it is still to be made.
int& Target() {
    static int target = [] {
        const QByteArray name = qgetenv("MALVOREN_TEST_TARGET");
        if (name == "notice")
            return kNotice;
        return name == "about" || name == "settings" ? 0 : kMainWindow;
    }();
    return target;
}

// Set once the key that opens the target has been pressed: the next window made is the target.
bool& KeyPressed() {
    static bool pressed = false;
    return pressed;
}

// The xdg_toplevel requests sent here, in xdg-shell.xml's order of requests.
constexpr std::uint32_t kSetMaximized = 9;
constexpr std::uint32_t kUnsetMaximized = 10;
constexpr std::uint32_t kSetFullscreen = 11;
constexpr std::uint32_t kUnsetFullscreen = 12;
constexpr std::uint32_t kSetMinimized = 13;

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
    wl_proxy* main = Find(kMainWindow);
    if (!main)
        return;
    const bool fullscreen = qgetenv("MALVOREN_TEST_LARGE") == "fullscreen";
    std::fprintf(stderr, "compositor: %s the main window\n",
                 fullscreen ? "full screen for" : "maximising");
    Send(main, fullscreen ? kSetFullscreen : kSetMaximized);
}

// Called when the target is configured in a large state.
void LargeConfigured() {
    if (Restoring()) {
        SawLarge() = true;
        return;
    }
    if (qEnvironmentVariableIsSet("MALVOREN_TEST_SEQUENCE"))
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
}

std::mt19937& Random() {
    static std::mt19937 random(static_cast<std::mt19937::result_type>(
        qEnvironmentVariableIntValue("MALVOREN_TEST_SEQUENCE")));
    return random;
}

constexpr int kRequests = 30;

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
        std::fprintf(stderr, "compositor: maximise, then back to normal\n");
        if (!toplevel.maximised)
            Send(target, kSetMaximized);
        Restoring() = true;
        SawLarge() = toplevel.maximised || toplevel.fullscreen;
        QTimer::singleShot(kAskAgainMs, &AskForNormal);
        return;
    }
    const int kind = std::uniform_int_distribution<int>(0, 4)(random);
    const char* name = "minimise";
    if (kind == 0 || kind == 1) {
        name = toplevel.maximised ? "unmaximise" : "maximise";
        Send(target, toplevel.maximised ? kUnsetMaximized : kSetMaximized);
    } else if (kind == 2 || kind == 3) {
        name = toplevel.fullscreen ? "unfullscreen" : "full screen";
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

// The key that opens the target, pressed in the main window as a person presses it there: the
// menu bar matches its shortcuts in an event filter of the application's, before any shortcut
// of Qt's, so no keyboard focus from a seat is needed.
void PressTheTargetsKey() {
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
void CloseTheNotice(wl_proxy* proxy) {
    Toplevel& notice = Toplevels()[proxy];
    std::fprintf(stderr, "compositor: closing the notice\n");
    using Close = void (*)(void*, wl_proxy*);
    reinterpret_cast<Close>(notice.qt[1])(notice.data, proxy);
    if (Target() == 0) {
        QTimer::singleShot(0, &PressTheTargetsKey);
        return;
    }
    if (qEnvironmentVariableIsSet("MALVOREN_TEST_SEQUENCE")) {
        StartSequence();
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
        toplevel.maximised = toplevel.maximised || state[i] == 1;
        toplevel.fullscreen = toplevel.fullscreen || state[i] == 2;
    }
    const bool target = toplevel.order == Target();
    if (target)
        std::fprintf(stderr, "compositor: configured %d x %d%s%s\n", width, height,
                     toplevel.maximised ? ", maximised" : "",
                     toplevel.fullscreen ? ", full screen" : "");
    using Configure = void (*)(void*, wl_proxy*, std::int32_t, std::int32_t, wl_array*);
    reinterpret_cast<Configure>(toplevel.qt[0])(data, proxy, width, height, states);
    if (target && (toplevel.maximised || toplevel.fullscreen))
        LargeConfigured();
    else if (target)
        NormalConfigured();
    const bool first = !toplevel.configured;
    toplevel.configured = true;
    // A window opened by a key, once it is configured: the run plays on it.
    if (first && target && toplevel.order > kNotice &&
        qEnvironmentVariableIsSet("MALVOREN_TEST_SEQUENCE"))
        StartSequence();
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
    if (Target() == 0 && KeyPressed())
        Target() = toplevel.order;
    toplevel.qt = implementation;
    toplevel.data = data;
    toplevel.ours[0] = reinterpret_cast<Event>(&PassConfigure);
    // close, then configure_bounds (version 4) and wm_capabilities (version 5): the table has
    // the events of the version bound. A later version, which may have more than a table of
    // four holds, is left alone above, and the run plays on none.
    const int events = version >= 5 ? 4 : version >= 4 ? 3 : 2;
    for (int i = 1; i < events; ++i)
        toplevel.ours[i] = implementation[i];
    return real(proxy, toplevel.ours, data);
}
