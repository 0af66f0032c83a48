// Under Wayland, on a headless Weston of the test's own (run_under_weston.sh): each kind of
// window asked to maximise, as the maximise button of Qt's own title bar asks, goes the round
// trip through the compositor and keeps its size; a reply at another size would be a protocol
// error that ends the process; the size the compositor holds each window at is read off the
// requests Qt sends it. Then the real program, asked the same for its windows, lives on and
// closes with its settings written.
#include "engine/picture/pictures.h"
#include "engine/xml/browser.h"
#include "engine/xml/variables.h"
#include "gui_smoke/edged_skin.h"
#include "platform/desktop/desktop.h"
#include "platform/desktop/qt_measured.h"
#include "platform/desktop/wayland_configures.h"
#include "platform/desktop/xdg_shell.h"
#include "platform/pictures/graphics.h"
#include "platform/pictures/picture.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/menu.h"
#include "platform/widgets/fixed_size.h"
#include "platform/widgets/overlay.h"
#include "platform/widgets/qt_dialogs.h"
#include "platform/widgets/title_room.h"
#include "platform/widgets/window.h"
#include "support/busy_machine.h"
#include "support/inspection.h"
#include "support/program_output.h"
#include "support/temp_folder.h"
#include "windows/info/checkforupdate_window.h"
#include "windows/options/browser_options_window.h"
#include "windows/options/more_options_window.h"
#include "windows/options/settings_window.h"
#include "windows/options/skin_preview_window.h"
#include "windows/support/window_fixture.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <wayland-client-core.h>
#include <wayland-client-protocol.h>

#include <QApplication>
#include <QColorDialog>
#include <QFileDialog>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <atomic>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The compositor's side of a title bar's maximise button, reached without a seat: Qt has no
// public way to the xdg_toplevel of a window, so the test sees each one as Qt's xdg-shell
// gives it its listener (wl_proxy_add_listener below, which the executable exports and Qt's
// plugin therefore calls), and sends requests on it as the compositor's own decoration would.
struct Toplevel {
    using Event = void (*)();
    // The listener handed on (the program's configure filter's, which passes on to Qt's), and
    // ours in its place: ours passes every event on, changing the size of a configure when the
    // test asks it to.
    Event* qt = nullptr;
    Event ours[4] = {};
    // The size of the next configure in the normal state, to stand for a compositor that
    // restores a window, or resizes it, at a size of its own.
    QSize nextNormalConfigure;
    // The size the compositor held the window at in the normal state, before the first request.
    QSize heldNormal;
};

std::map<wl_proxy*, Toplevel>& Toplevels() {
    static std::map<wl_proxy*, Toplevel> toplevels;
    return toplevels;
}

wl_proxy*& LastToplevel() {
    static wl_proxy* last = nullptr;
    return last;
}

std::int64_t Now() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// A compositor slow to answer a request to leave the maximised or full-screen state (Weston
// drops one that comes before the large surface's commit has been applied): for this many
// milliseconds after each large configure such requests are not sent.
std::atomic<int> ignoreRequestsToLeaveMs{0};
std::atomic<std::int64_t> ignoreRequestsToLeaveUntil{0};

void StartIgnoringRequestsToLeave() {
    ignoreRequestsToLeaveUntil = Now() + ignoreRequestsToLeaveMs;
}

void PassConfigure(void* data, wl_proxy* proxy, std::int32_t width, std::int32_t height,
                   wl_array* states) {
    Toplevel& toplevel = Toplevels()[proxy];
    bool large = false;
    const auto* state = static_cast<const std::uint32_t*>(states->data);
    for (std::size_t i = 0; i < states->size / sizeof(std::uint32_t); ++i)
        large = large || state[i] == platform::xdg::kMaximized ||
                state[i] == platform::xdg::kFullscreen;
    if (large)
        StartIgnoringRequestsToLeave();
    if (!large && toplevel.nextNormalConfigure.isValid()) {
        width = toplevel.nextNormalConfigure.width();
        height = toplevel.nextNormalConfigure.height();
        toplevel.nextNormalConfigure = QSize();
    }
    using Configure = void (*)(void*, wl_proxy*, std::int32_t, std::int32_t, wl_array*);
    reinterpret_cast<Configure>(toplevel.qt[platform::xdg::kConfigure])(data, proxy, width, height,
                                                                        states);
}

// The xdg_toplevel requests this test sends.
using platform::xdg::kSetFullscreen;
using platform::xdg::kSetMaximized;
using platform::xdg::kUnsetFullscreen;
using platform::xdg::kUnsetMaximized;
// Not a request: a maximise whose way back comes as a configure at another size.
constexpr std::uint32_t kMaximiseThenResize = 1000;

void Send(wl_proxy* toplevel, std::uint32_t opcode) {
    if (opcode == kMaximiseThenResize) {
        Toplevels()[toplevel].nextNormalConfigure = QSize(900, 700);
        opcode = kSetMaximized;
    }
    if (opcode == kSetFullscreen)
        wl_proxy_marshal_flags(toplevel, opcode, nullptr, wl_proxy_get_version(toplevel), 0,
                               static_cast<wl_proxy*>(nullptr));
    else
        wl_proxy_marshal_flags(toplevel, opcode, nullptr, wl_proxy_get_version(toplevel), 0);
}

// What the compositor holds of each surface, read off the requests Qt sends it: the window
// geometry (xdg_surface.set_window_geometry) is double-buffered and takes effect with the
// surface's next commit, and it is the size the compositor compares with a maximised or
// full-screen configure and keeps the window at, whatever buffer comes with it.
// Set while the test sends a request to leave a large state as a person pressing the key or
// the button again would; any other such request is the window's own, and it sends none.
std::atomic<bool> personAsks{false};
std::atomic<int> windowsOwnRequestsToLeave{0};

struct Surface {
    QSize pending;
    QSize held;
};

struct Record {
    std::mutex lock;
    std::map<wl_proxy*, Surface> surfaces;
    std::map<wl_proxy*, wl_proxy*> surfaceOfXdgSurface;
    std::map<wl_proxy*, wl_proxy*> xdgSurfaceOfToplevel;
    // The toplevel each toplevel was last said to belong to (nullptr: none).
    std::map<wl_proxy*, wl_proxy*> parentOfToplevel;
    std::set<wl_proxy*> frameCallbacks;
    // Qt's handler of a frame callback's "done".
    void (*frameDone)(void*, wl_callback*, std::uint32_t) = nullptr;
};

Record& Recorded() {
    static Record record;
    return record;
}

// A compositor late with its frame callbacks (Weston after a large commit, a busy machine):
// each one is passed on this many milliseconds after it came.
std::atomic<int> frameCallbackDelayMs{0};
// Frame callbacks held back and not yet passed on.
std::atomic<int> framesHeld{0};

// The size the compositor holds the surface of `toplevel` at: the window geometry of its last
// commit.
QSize HeldSize(wl_proxy* toplevel) {
    Record& record = Recorded();
    const std::lock_guard lock(record.lock);
    const auto xdg = record.xdgSurfaceOfToplevel.find(toplevel);
    if (xdg == record.xdgSurfaceOfToplevel.end())
        return {};
    const auto surface = record.surfaceOfXdgSurface.find(xdg->second);
    if (surface == record.surfaceOfXdgSurface.end())
        return {};
    return record.surfaces[surface->second].held;
}

// The toplevel that `toplevel` belongs to, as the compositor was told; nullptr for none.
wl_proxy* ParentOf(wl_proxy* toplevel) {
    Record& record = Recorded();
    const std::lock_guard lock(record.lock);
    const auto parent = record.parentOfToplevel.find(toplevel);
    return parent == record.parentOfToplevel.end() ? nullptr : parent->second;
}

// The xdg_wm_base, xdg_surface, xdg_toplevel and wl_surface requests read here; wl_surface's
// in the core protocol's order.
using platform::xdg::kSetParent;
using platform::xdg::kSurfaceGetToplevel;
using platform::xdg::kSurfaceSetWindowGeometry;
using platform::xdg::kWmBaseGetXdgSurface;
constexpr std::uint32_t kFrame = 3;
constexpr std::uint32_t kCommit = 6;

void Note(std::string_view kind, wl_proxy* proxy, std::uint32_t opcode, const wl_argument* args,
          wl_proxy* made, bool destroyed) {
    Record& record = Recorded();
    const std::lock_guard lock(record.lock);
    if (destroyed) {
        // Its address may come back for another object.
        record.surfaces.erase(proxy);
        record.surfaceOfXdgSurface.erase(proxy);
        record.xdgSurfaceOfToplevel.erase(proxy);
        record.parentOfToplevel.erase(proxy);
    } else if (kind == "xdg_wm_base" && opcode == kWmBaseGetXdgSurface) {
        record.surfaceOfXdgSurface[made] = reinterpret_cast<wl_proxy*>(args[1].o);
    } else if (kind == "xdg_surface" && opcode == kSurfaceGetToplevel) {
        record.xdgSurfaceOfToplevel[made] = proxy;
    } else if (kind == "xdg_toplevel" && opcode == kSetParent) {
        record.parentOfToplevel[proxy] = reinterpret_cast<wl_proxy*>(args[0].o);
    } else if (kind == "xdg_surface" && opcode == kSurfaceSetWindowGeometry) {
        record.surfaces[record.surfaceOfXdgSurface[proxy]].pending = QSize(args[2].i, args[3].i);
    } else if (kind == "wl_surface" && opcode == kFrame) {
        record.frameCallbacks.insert(made);
    } else if (kind == "wl_surface" && opcode == kCommit) {
        Surface& surface = record.surfaces[proxy];
        if (surface.pending.isValid())
            surface.held = std::exchange(surface.pending, QSize());
    }
}

void PassFrameDone(void* data, wl_callback* callback, std::uint32_t time) {
    const auto done = Recorded().frameDone;
    const int delayMs = frameCallbackDelayMs;
    if (delayMs <= 0) {
        done(data, callback, time);
        return;
    }
    // Passed on later from the main thread, as Qt's own handler may be called from any.
    ++framesHeld;
    QTimer::singleShot(delayMs, qApp, [=] {
        done(data, callback, time);
        --framesHeld;
    });
}

const wl_callback_listener ourFrameListener = {&PassFrameDone};

}  // namespace

// Every request Qt's plugin sends passes here (the executable exports the name, as below) on
// its way to libwayland, which sends it unchanged; the ones above are noted on the way. The
// arguments are read by the request's signature, as libwayland reads them.
extern "C" wl_proxy* wl_proxy_marshal_flags(wl_proxy* proxy, std::uint32_t opcode,
                                            const wl_interface* interface, std::uint32_t version,
                                            std::uint32_t flags, ...) {
    using Real = wl_proxy* (*)(wl_proxy*, std::uint32_t, const wl_interface*, std::uint32_t,
                               std::uint32_t, wl_argument*);
    static const auto real =
        reinterpret_cast<Real>(dlsym(RTLD_NEXT, "wl_proxy_marshal_array_flags"));
    // A proxy starts with its wl_object, which starts with the object's interface: libwayland
    // has no call that hands it out.
    const auto* own = *reinterpret_cast<const wl_interface* const*>(proxy);
    wl_argument args[20] = {};
    std::va_list list;
    va_start(list, flags);
    int count = 0;
    for (const char* type = own->methods[opcode].signature; *type && count < 20; ++type) {
        switch (*type) {
            case 'i':
            case 'h':
                args[count++].i = va_arg(list, std::int32_t);
                break;
            case 'u':
                args[count++].u = va_arg(list, std::uint32_t);
                break;
            case 'f':
                args[count++].f = va_arg(list, wl_fixed_t);
                break;
            case 's':
                args[count++].s = va_arg(list, const char*);
                break;
            case 'o':
            case 'n':
                args[count++].o = va_arg(list, wl_object*);
                break;
            case 'a':
                args[count++].a = va_arg(list, wl_array*);
                break;
            default:  // a version or '?'
                break;
        }
    }
    va_end(list);
    const std::string_view kind = wl_proxy_get_class(proxy);
    const bool toLeave =
        kind == "xdg_toplevel" && (opcode == kUnsetMaximized || opcode == kUnsetFullscreen);
    if (toLeave && !personAsks)
        ++windowsOwnRequestsToLeave;
    if (toLeave && Now() < ignoreRequestsToLeaveUntil)
        return nullptr;
    wl_proxy* made = real(proxy, opcode, interface, version, flags, args);
    Note(kind, proxy, opcode, args, made, flags & WL_MARSHAL_FLAG_DESTROY);
    return made;
}

namespace {

// What the test does with a listener, behind the program's configure filter: as in the program
// under a preload of the compositor's side, the events reach the test first, then the filter,
// then Qt.
int RecordListener(wl_proxy* proxy, void (**implementation)(void), void* data) {
    using Real = int (*)(wl_proxy*, void (**)(void), void*);
    static const auto real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "wl_proxy_add_listener"));
    if (std::strcmp(wl_proxy_get_class(proxy), "wl_callback") == 0) {
        Record& record = Recorded();
        const std::lock_guard lock(record.lock);
        if (record.frameCallbacks.erase(proxy) == 0)
            return real(proxy, implementation, data);
        record.frameDone = reinterpret_cast<decltype(record.frameDone)>(implementation[0]);
        return real(
            proxy,
            reinterpret_cast<void (**)(void)>(const_cast<wl_callback_listener*>(&ourFrameListener)),
            data);
    }
    if (std::strcmp(wl_proxy_get_class(proxy), "xdg_toplevel") != 0)
        return real(proxy, implementation, data);
    LastToplevel() = proxy;
    Toplevel& toplevel = Toplevels()[proxy];
    toplevel = Toplevel{};
    toplevel.qt = implementation;
    // The table handed on has the events of the version bound: one the filter does not know is
    // left as it is, and its configures then go unchanged.
    const std::optional<int> events = platform::KnownToplevelEvents(wl_proxy_get_version(proxy));
    if (!events)
        return real(proxy, implementation, data);
    toplevel.ours[platform::xdg::kConfigure] = reinterpret_cast<Toplevel::Event>(&PassConfigure);
    for (int i = platform::xdg::kClose; i < *events; ++i)
        toplevel.ours[i] = implementation[i];
    return real(proxy, toplevel.ours, data);
}

}  // namespace

// The executable's own wl_proxy_add_listener, exported so that Qt's plugin calls it: the
// program's configure filter, as it ships, with the test's recorder after it.
extern "C" int wl_proxy_add_listener(wl_proxy* proxy, void (**implementation)(void), void* data) {
    return platform::AddFilteredListener(proxy, implementation, data, &RecordListener);
}

namespace {

class WaylandSmoke : public testsupport::WindowFixture {
protected:
    void SetUp() override {
        WindowFixture::SetUp();
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("wayland"))
            << "run me with run_under_weston.sh";
    }
};

// Asks `window` to maximise as the title bar's button does and waits for the compositor's
// answer and the window's own size back.
// Once `shown` says the window is in the large state, the normal state is asked for as a person
// pressing the key or the button again would (`ask` sends the request), again every 250 ms
// while the window is still large: Weston leaves a request unanswered that comes before the
// large surface's commit has been applied. Returns whether `back` came true meanwhile, and
// checks that the window itself asked for nothing.
bool BackAsAPersonAsks(QWindow* handle, Qt::WindowState large, const std::function<bool()>& shown,
                       const std::function<void()>& ask, const std::function<bool()>& back) {
    const int ownBefore = windowsOwnRequestsToLeave;
    if (!testsupport::WaitUntil(shown)) {
        ADD_FAILURE() << "the large state never came";
        return false;
    }
    const auto askOnce = [&] {
        if (!(handle->windowStates() & large))
            return;
        personAsks = true;
        ask();
        personAsks = false;
    };
    QTimer again;
    again.setInterval(250);
    QObject::connect(&again, &QTimer::timeout, askOnce);
    askOnce();
    again.start();
    const bool isBack = testsupport::WaitUntil(back);
    again.stop();
    EXPECT_EQ(windowsOwnRequestsToLeave - ownBefore, 0)
        << "the window asked to leave the large state itself";
    return isBack;
}

void ExpectItKeepsItsSize(QWidget& window, const char* kind) {
    SCOPED_TRACE(kind);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, testsupport::kBusyMachineWaitMs));
    // Its own size, which it may not have yet: at twice the scale Qt first shows a window one
    // pixel larger where the title bar's margins round, and the window then takes it back.
    const QSize before = platform::FixedSizeOf(window);
    ASSERT_TRUE(before.isValid());
    QWindow* handle = window.windowHandle();
    int maximised = 0;
    const auto watch =
        QObject::connect(handle, &QWindow::windowStateChanged, [&maximised](Qt::WindowState state) {
            if (state == Qt::WindowMaximized)
                ++maximised;
        });
    handle->setWindowStates(handle->windowStates() | Qt::WindowMaximized);
    // Our request, then the compositor's configure in the maximised state (Weston grants a
    // maximise whatever the window's size limits say), then, asked for as a person would, the
    // normal state at the window's own size.
    const bool back = BackAsAPersonAsks(
        handle, Qt::WindowMaximized, [&] { return maximised >= 2; },
        [&] { handle->setWindowStates(handle->windowStates() & ~Qt::WindowMaximized); },
        [&] {
            return !(handle->windowStates() & Qt::WindowMaximized) && window.size() == before &&
                   !platform::UndoingMaximise(window);
        });
    QObject::disconnect(watch);
    EXPECT_TRUE(back) << maximised << " maximised states, " << window.width() << " x "
                      << window.height();
    // Something that repaints commits the surface again at its size; a mismatch with the
    // compositor's state would end the process here.
    window.update();
    window.repaint();
    QTest::qWait(0);
    EXPECT_EQ(window.size(), before);
}

TEST_F(WaylandSmoke, EachKindOfWindowKeepsItsSizeThroughAMaximise) {
    Browser::Browser_Width = {612};
    Browser::Browser_Height = {320};
    auto& browserOptions = Browser_Options_Window::Instance();
    ExpectItKeepsItsSize(browserOptions, "option dialog");
    browserOptions.Close();

    auto& more = More_Options_Window::Instance();
    ExpectItKeepsItsSize(more, "More Options");
    more.Close();

    auto& settings = SettingsWindow::OpenNew();
    ExpectItKeepsItsSize(settings, "Settings");
    settings.Close();

    platform::MessageDialogSpec spec;
    spec.message = "A message box under Wayland.";
    platform::MessageDialogWindow box(spec, true, nullptr);
    box.FitIntoScreen();
    box.show();
    ExpectItKeepsItsSize(box, "message box");
    box.hide();
}

// The xdg_toplevel of the window shown last.
wl_proxy* ToplevelOf(QWidget& window) {
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&window, testsupport::kBusyMachineWaitMs));
    wl_proxy* toplevel = LastToplevel();
    EXPECT_NE(toplevel, nullptr);
    return toplevel;
}

// A main window of fixed size, as the program's, shown.
platform::Window* ShownMain() {
    auto* main = new platform::Window;
    main->SetTitle("Main");
    main->SetWidth(560);
    main->SetHeight(376);
    main->SetResizeable(false);
    main->Show();
    return main;
}

// A main window of fixed size with a start-up notice over it, as the program opens them; the
// notice closes ("Ok"), and `delayMs` later the main window is handed back, its xdg_toplevel in
// `toplevel` when asked for.
platform::Window* MainAfterANoticeClosed(int delayMs, wl_proxy** toplevel = nullptr) {
    platform::Window* main = ShownMain();
    if (toplevel)
        *toplevel = ToplevelOf(*main);
    else
        EXPECT_TRUE(QTest::qWaitForWindowExposed(main, testsupport::kBusyMachineWaitMs));
    auto* notice = new platform::Window(platform::Window::Frame::Floating);
    notice->SetWidth(367);
    notice->SetHeight(120);
    notice->SetResizeable(false);
    notice->Show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(notice, testsupport::kBusyMachineWaitMs));
    notice->Close();
    if (delayMs > 0)
        QTest::qWait(delayMs);
    return main;
}

// A window of fixed size maximised right after another window of ours closed (the start-up
// notice's "Ok", then the main window's maximise button at once or a moment later), as the
// title bar's button asks: it keeps its size, and a repaint commits it without a protocol
// error.
TEST_F(WaylandSmoke, AMaximiseRightAfterAnotherWindowClosedKeepsTheSize) {
    for (const int delayMs : {0, 1, 30, 200, 700}) {
        SCOPED_TRACE("maximised " + std::to_string(delayMs) + " ms after the close");
        platform::Window* main = MainAfterANoticeClosed(delayMs);
        ExpectItKeepsItsSize(*main, "main window");
        main->Close();
        QTest::qWait(50);
    }
}

// The first size larger than its own that a window takes, and then the size its content is
// laid out at (a kit window's, or the box's layout).
class SizeWatch : public QObject {
public:
    explicit SizeWatch(QWidget& window)
        : m_window(window) {
        window.installEventFilter(this);
    }

    QSize larger;
    QSize contentWhileLarger;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Resize && larger.isEmpty() &&
            m_window.width() > platform::FixedSizeOf(m_window).width()) {
            larger = m_window.size();
            // After the window's own handling of the size, which lays the content out.
            QTimer::singleShot(0, this, [this] {
                if (auto* window = dynamic_cast<platform::Window*>(&m_window))
                    contentWhileLarger =
                        QSize(window->Width(), window->Height() + window->BarHeight());
                else if (m_window.layout())
                    contentWhileLarger = m_window.layout()->geometry().size();
            });
        }
        return false;
    }

private:
    QWidget& m_window;
};

// The compositor's own order: it grants the maximise (or full screen) a title bar's button
// asks for and sends its configure before the window's state has changed in Qt. The window
// takes the size, commits, then asks to go back; it ends at its own size, and repaints at it
// without a protocol error (which would end this process).
void ExpectTheCompositorsOwnRequestKeepsTheSize(QWidget& window, wl_proxy* toplevel,
                                                std::uint32_t opcode, const char* kind) {
    SCOPED_TRACE(kind);
    // Its own size, which it may not have yet: at twice the scale Qt first shows a window one
    // pixel larger where the title bar's margins round, and the window then takes it back.
    const QSize before = platform::FixedSizeOf(window);
    ASSERT_TRUE(before.isValid());
    QWindow* handle = window.windowHandle();
    const Qt::WindowState large =
        opcode == kSetFullscreen ? Qt::WindowFullScreen : Qt::WindowMaximized;
    // No limits that Qt would clamp the compositor's size to before the program hears of it.
    EXPECT_EQ(window.minimumSize(), QSize(0, 0));
    EXPECT_EQ(window.maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
    int reported = 0;
    const auto watch =
        QObject::connect(handle, &QWindow::windowStateChanged, [&](Qt::WindowState state) {
            if (state & large)
                ++reported;
        });
    // What the compositor holds the window at in the normal state: its own size with Qt's
    // title bar, as it first had it.
    QSize& heldNormal = Toplevels()[toplevel].heldNormal;
    if (heldNormal.isEmpty()) {
        ASSERT_TRUE(testsupport::WaitUntil([&] { return window.size() == before; }));
        QTest::qWait(50);
        heldNormal = HeldSize(toplevel);
    }
    const QSize held = heldNormal;
    ASSERT_TRUE(held.isValid());
    ASSERT_LT(held.width(), 1920);
    SizeWatch sizes(window);
    Send(toplevel, opcode);
    const bool back = BackAsAPersonAsks(
        handle, large, [&] { return reported >= 1 && sizes.larger.isValid(); },
        [&] { Send(toplevel, large == Qt::WindowFullScreen ? kUnsetFullscreen : kUnsetMaximized); },
        [&] {
            return !(handle->windowStates() & large) && window.size() == before &&
                   !platform::UndoingMaximise(window);
        });
    QObject::disconnect(watch);
    EXPECT_TRUE(back) << reported << " large states, " << window.width() << " x "
                      << window.height();
    // Within a second of that the compositor holds the surface at the window's size again.
    const bool heldBack = testsupport::WaitUntil([&] { return HeldSize(toplevel) == held; });
    EXPECT_TRUE(heldBack) << "held at " << HeldSize(toplevel).width() << " x "
                          << HeldSize(toplevel).height() << ", not " << held.width() << " x "
                          << held.height();
    // Meanwhile the window had the compositor's size, its content its own.
    EXPECT_GT(sizes.larger.width(), before.width());
    EXPECT_EQ(sizes.contentWhileLarger, before);
    window.update();
    window.repaint();
    QTest::qWait(50);
    EXPECT_EQ(window.size(), before);
}

// A main window of fixed size and a start-up notice over it; the notice closes, and the
// compositor maximises (or makes full screen) the main window at once or a moment later.
TEST_F(WaylandSmoke, TheCompositorsOwnMaximiseRightAfterAnotherWindowClosedKeepsTheSize) {
    const std::pair<std::uint32_t, const char*> requests[] = {
        {kSetMaximized, "maximised"},
        {kSetFullscreen, "full screen"},
        {kMaximiseThenResize, "maximised, back at 900 x 700"}};
    for (const auto& [opcode, request] : requests) {
        for (const int delayMs : {0, 1, 30, 200, 700}) {
            SCOPED_TRACE(std::string(request) + ", " + std::to_string(delayMs) +
                         " ms after the close");
            wl_proxy* toplevel = nullptr;
            platform::Window* main = MainAfterANoticeClosed(delayMs, &toplevel);
            ExpectTheCompositorsOwnRequestKeepsTheSize(*main, toplevel, opcode, "main window");
            main->Close();
            QTest::qWait(50);
        }
    }
}

// Holds frame callbacks back by `delayMs` while it lives, and waits for the last one held to
// be passed on before it goes (the window it belongs to may close next).
class LateFrames {
public:
    explicit LateFrames(int delayMs, int ignoreLeaveMs = 0) {
        frameCallbackDelayMs = delayMs;
        ignoreRequestsToLeaveMs = ignoreLeaveMs;
    }
    ~LateFrames() {
        frameCallbackDelayMs = 0;
        ignoreRequestsToLeaveMs = 0;
        EXPECT_TRUE(testsupport::WaitUntil([] { return framesHeld == 0; }));
    }
    LateFrames(const LateFrames&) = delete;
    LateFrames& operator=(const LateFrames&) = delete;
};

// The start-up notice's "Ok", and 0.2 s later the compositor's own maximise of the main window,
// ten times, with the compositor's frame callbacks on time or late by up to 0.6 s (Weston's
// after a large commit on a busy machine; Qt takes a window whose frame callback is 0.1 s late
// for hidden): each time the compositor holds the main window at its own size again within a
// second of the normal state.
TEST_F(WaylandSmoke, TheMainWindowIsHeldAtItsSizeAfterAMaximiseJustAfterTheNoticesOk) {
    constexpr int kFrameDelaysMs[] = {0, 150, 300, 600, 40};
    for (int run = 0; run < 10; ++run) {
        const int delayMs = kFrameDelaysMs[run % std::size(kFrameDelaysMs)];
        SCOPED_TRACE("run " + std::to_string(run) + ", frame callbacks " + std::to_string(delayMs) +
                     " ms late");
        wl_proxy* toplevel = nullptr;
        platform::Window* main = MainAfterANoticeClosed(200, &toplevel);
        {
            const LateFrames late(delayMs, 550);
            ExpectTheCompositorsOwnRequestKeepsTheSize(*main, toplevel, kSetMaximized,
                                                       "main window");
        }
        main->Close();
        QTest::qWait(50);
    }
}

// Each of the compositor's own requests, on time, then with its frame callbacks 0.3 s late and
// its answer to the way back 0.55 s late (the order that once ended the program on a busy
// machine: Qt acknowledged the maximised configure of a window it took for hidden and
// committed it at its own size).
void ExpectEachRequestKeepsTheSize(QWidget& window, wl_proxy* toplevel, const char* kind) {
    const std::pair<std::uint32_t, const char*> requests[] = {
        {kSetMaximized, "maximised"},
        {kSetFullscreen, "full screen"},
        {kMaximiseThenResize, "maximised, back at another size"}};
    for (const bool late : {false, true}) {
        for (const auto& [opcode, request] : requests) {
            SCOPED_TRACE(std::string(request) + (late ? ", the compositor late" : ""));
            const LateFrames frames(late ? 300 : 0, late ? 550 : 0);
            ExpectTheCompositorsOwnRequestKeepsTheSize(window, toplevel, opcode, kind);
        }
    }
}

TEST_F(WaylandSmoke, ADialogKeepsItsSizeThroughTheCompositorsOwnMaximise) {
    platform::Window* main = ShownMain();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(main, testsupport::kBusyMachineWaitMs));
    platform::MessageDialogSpec spec;
    spec.message = "A message box under Wayland.";
    // The main window takes the box down with it.
    auto* box = new platform::MessageDialogWindow(spec, true, main);
    box->FitIntoScreen();
    box->show();
    ExpectEachRequestKeepsTheSize(*box, ToplevelOf(*box), "message box");
    box->hide();

    auto* modal = new platform::Window(platform::Window::Frame::Modal);
    modal->SetWidth(300);
    modal->SetHeight(150);
    modal->SetResizeable(false);
    modal->Show();
    ExpectEachRequestKeepsTheSize(*modal, ToplevelOf(*modal), "dialog");
    modal->Close();
    main->Close();
    QTest::qWait(50);
}

// The dialog of Qt's of kind T that is on the screen, if any.
template <typename T>
T* ShownQtDialog() {
    for (QWidget* top : QApplication::topLevelWidgets()) {
        auto* dialog = qobject_cast<T*>(top);
        if (dialog && dialog->isVisible() && dialog->windowHandle() &&
            dialog->windowHandle()->isExposed())
            return dialog;
    }
    return nullptr;
}

// Runs `open`, which shows one of Qt's dialogs of kind T and waits for its answer, and meanwhile
// `drive` on that dialog once it is on the screen; the dialog is cancelled after that, whatever
// `drive` found.
template <typename T>
void WhileShown(const std::function<void()>& open, const std::function<void(T&)>& drive) {
    bool driven = false;
    QTimer::singleShot(0, [&] {
        QPointer<T> dialog;
        EXPECT_TRUE(testsupport::WaitUntil([&] {
            dialog = ShownQtDialog<T>();
            return dialog != nullptr;
        }));
        if (dialog)
            drive(*dialog);
        if (dialog && dialog->isVisible())
            dialog->reject();
        driven = true;
    });
    open();
    EXPECT_TRUE(driven);
}

// Maximises `dialog` as the compositor's own key does, and returns what it paints while it is
// maximised (saved as `name` to look at); then brings it back as a person would.
QImage PaintedMaximised(QWidget& dialog, const std::string& name) {
    wl_proxy* toplevel = ToplevelOf(dialog);
    // Its own size, which it may not have yet: at twice the scale Qt first shows a window one
    // pixel larger where the title bar's margins round, and the window then takes it back.
    const QSize fixed = platform::FixedSizeOf(dialog);
    const QSize before = fixed.isValid() ? fixed : dialog.size();
    EXPECT_TRUE(testsupport::WaitUntil([&] { return dialog.size() == before; }));
    QWindow* handle = dialog.windowHandle();
    Send(toplevel, kSetMaximized);
    QImage painted;
    const bool back = BackAsAPersonAsks(
        handle, Qt::WindowMaximized,
        [&] {
            if (!(handle->windowStates() & Qt::WindowMaximized) || dialog.width() <= before.width())
                return false;
            painted = dialog.grab().toImage();
            testsupport::SaveForInspection(painted, name);
            return true;
        },
        [&] { Send(toplevel, kUnsetMaximized); },
        [&] { return !(handle->windowStates() & Qt::WindowMaximized) && dialog.size() == before; });
    EXPECT_TRUE(back) << dialog.width() << " x " << dialog.height();
    return painted;
}

// The preview maximised by the compositor: it paints the whole area it is given, the skin once,
// pixel for pixel at its own size in the middle (as the preview shows it in the normal state),
// and the window's grey around it. A 400 × 300 skin, blue with its last column and row red.
TEST_F(WaylandSmoke, AMaximisedPreviewPaintsItsMarginsAndTheSkinOnce) {
    constexpr QRgb kSkinRed = 0xFF0000;
    constexpr QRgb kSkinBlue = 0x0000FF;
    struct Case {
        int percent;
        QSize shown;  // of the skin, in the screen's own pixels
        QRgb lastColumn;
    };
    const Case cases[] = {
        // The whole skin: a window of 400 × 300 of Qt's pixels.
        {100, {400, 300}, kSkinRed},
        // 200 × 150 of Qt's pixels: 400 × 300 of the screen's.
        {200, {400, 300}, kSkinRed},
        // 400 / 1.5 = 266.7: a window of 266 × 200 (267 × 1.5 = 400.5 would round to 401), so
        // 266 × 1.5 = 399 columns, the skin's last one (red) cut off, as in the normal state.
        {150, {399, 300}, kSkinBlue},
    };
    const int percent = static_cast<int>(std::lround(qApp->devicePixelRatio() * 100));
    const Case* c = nullptr;
    for (const Case& row : cases)
        c = row.percent == percent ? &row : c;
    if (!c)
        GTEST_SKIP() << "no case at " << percent << " %";
    guismoke::MakeEdgedSkin(400, 300);
    auto& preview = Skin_Preview_Window::OpenNew();
    preview.Show_Logo = false;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&preview, testsupport::kBusyMachineWaitMs));
    const QImage painted =
        PaintedMaximised(preview, "wayland_preview_maximised_" + std::to_string(percent));
    ASSERT_FALSE(painted.isNull());
    const QRgb grey = preview.palette().color(QPalette::Window).rgb() & 0xFFFFFF;
    // Where anything but the window's grey is painted, and how much of it.
    QRect skin;
    long notGrey = 0;
    for (int y = 0; y < painted.height(); ++y) {
        for (int x = 0; x < painted.width(); ++x) {
            if ((painted.pixel(x, y) & 0xFFFFFF) != grey) {
                skin |= QRect(x, y, 1, 1);
                ++notGrey;
            }
        }
    }
    // The skin, whole and once, none of it grey.
    EXPECT_EQ(skin.size(), c->shown)
        << skin.x() << "," << skin.y() << " in " << painted.width() << " x " << painted.height();
    EXPECT_EQ(notGrey, static_cast<long>(c->shown.width()) * c->shown.height());
    // In the middle of the window: as much grey left of it as right, above it as below, but
    // for the pixel that an odd difference leaves.
    EXPECT_NEAR(skin.left(), painted.width() - 1 - skin.right(), 2);
    EXPECT_NEAR(skin.top(), painted.height() - 1 - skin.bottom(), 2);
    // Its last row red, the one before blue; its last column shown as the case says.
    EXPECT_EQ(painted.pixel(skin.right(), skin.top() + 100) & 0xFFFFFF, c->lastColumn);
    EXPECT_EQ(painted.pixel(skin.right() - 1, skin.top() + 100) & 0xFFFFFF, kSkinBlue);
    EXPECT_EQ(painted.pixel(skin.left() + 100, skin.bottom()) & 0xFFFFFF, kSkinRed);
    EXPECT_EQ(painted.pixel(skin.left() + 100, skin.bottom() - 1) & 0xFFFFFF, kSkinBlue);
    preview.Close();
}

// A window with a menu bar, as the program's main window, to which its other windows belong.
class StandInMain : public platform::Window {
public:
    platform::MenuItem tree;

protected:
    void Layout() override {
        tree.Append(std::make_unique<platform::MenuItem>("&File", "FileMenu"));
        SetMenuBar(tree);
        SetWidth(560);
        SetHeight(376);
    }
};

// The preview belongs to the main window: its toplevel's parent is the main window's, so that
// the compositor keeps it above the main window (where it stands is the compositor's choice).
TEST_F(WaylandSmoke, ThePreviewBelongsToTheMainWindow) {
    auto* main = new StandInMain;
    main->Show();
    wl_proxy* mainToplevel = ToplevelOf(*main);
    guismoke::MakeEdgedSkin(400, 300);
    auto& preview = Skin_Preview_Window::OpenNew();
    wl_proxy* previewToplevel = ToplevelOf(preview);
    ASSERT_NE(previewToplevel, mainToplevel);
    EXPECT_EQ(ParentOf(previewToplevel), mainToplevel);
    preview.Close();
    main->Close();
}

// Qt's colour chooser is of fixed size (its layout's): it takes whatever size the compositor
// gives, maximised or full screen, and its own back, with its content at its own size in the
// top left corner meanwhile and the dialog's background around it. A limit that held it to its
// size would end this process with a protocol error.
TEST_F(WaylandSmoke, TheColourChooserTakesTheCompositorsSizesAndKeepsItsOwn) {
    platform::Window* main = ShownMain();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(main, testsupport::kBusyMachineWaitMs));
    platform::QtDialogs dialogs;
    std::optional<platform::Color> chosen;
    WhileShown<QColorDialog>(
        [&] {
            chosen = dialogs.SelectColor("Select a Color", platform::RGB(0x12, 0x34, 0x56), main);
        },
        [&](QColorDialog& chooser) {
            const QImage painted = PaintedMaximised(chooser, "wayland_colour_chooser_maximised");
            ASSERT_FALSE(painted.isNull());
            const QSize own = platform::FixedSizeOf(chooser);
            ASSERT_TRUE(own.isValid());
            const qreal ratio = painted.devicePixelRatio();
            // Right of and below its content: the dialog's background.
            const QColor around = chooser.palette().color(QPalette::Window);
            const auto at = [&](int x, int y) {
                return painted.pixelColor(static_cast<int>(x * ratio), static_cast<int>(y * ratio));
            };
            EXPECT_EQ(at(own.width() + 20, own.height() / 2), around);
            EXPECT_EQ(at(own.width() / 2, own.height() + 20), around);
            // Its buttons where they are at its own size, whole.
            for (QPushButton* button : chooser.findChildren<QPushButton*>()) {
                const QRect in(button->mapTo(&chooser, QPoint(0, 0)), button->size());
                EXPECT_TRUE(QRect(QPoint(0, 0), own).contains(in)) << button->text().toStdString();
            }
            ExpectEachRequestKeepsTheSize(chooser, ToplevelOf(chooser), "colour chooser");
            // And it still takes its keys: Return chooses the colour.
            QTest::keyClick(&chooser, Qt::Key_Return);
        });
    EXPECT_EQ(chosen, platform::RGB(0x12, 0x34, 0x56));
    main->Close();
    QTest::qWait(50);
}

// The box the save dialog asks with before it replaces a file is of fixed size (QMessageBox
// fixes it as it shows and as its layout changes): it takes the compositor's sizes and its own
// back as the colour chooser does, and still answers.
TEST_F(WaylandSmoke, TheSaveDialogsOwnBoxTakesTheCompositorsSizes) {
    testsupport::TempFolder folder;
    folder.Write("existing.xml", "<skin/>");
    platform::Window* main = ShownMain();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(main, testsupport::kBusyMachineWaitMs));
    platform::QtDialogs dialogs;
    platform::FileDialogSpec spec;
    spec.title = "Select a FileName for the XML output";
    spec.initialFolder = folder.Path().string();
    spec.parent = main;
    std::optional<std::string> chosen;
    WhileShown<QFileDialog>([&] { chosen = dialogs.GetSaveFile(spec); },
                            [&](QFileDialog& dialog) {
                                auto* name = dialog.findChild<QLineEdit*>("fileNameEdit");
                                ASSERT_NE(name, nullptr);
                                name->setText("existing.xml");
                                // Return asks the box, which waits within the press.
                                WhileShown<QMessageBox>(
                                    [&] { QTest::keyClick(name, Qt::Key_Return); },
                                    [&](QMessageBox& box) {
                                        PaintedMaximised(box, "wayland_replace_box_maximised");
                                        ExpectEachRequestKeepsTheSize(box, ToplevelOf(box),
                                                                      "Qt's message box");
                                        // "No": the file dialog waits on.
                                        QTest::keyClick(&box, Qt::Key_Escape);
                                    });
                                EXPECT_TRUE(dialog.isVisible());
                            });
    // Cancelled after the box's "No".
    EXPECT_FALSE(chosen.has_value());
    main->Close();
    QTest::qWait(50);
}

std::vector<std::string>& Warnings() {
    static std::vector<std::string> warnings;
    return warnings;
}

void KeepWarning(QtMsgType type, const QMessageLogContext&, const QString& text) {
    if (type != QtDebugMsg && type != QtInfoMsg)
        Warnings().push_back(text.toStdString());
}

// Wayland sets no window opacity: a balloon's fade, one step at a time, says nothing.
TEST_F(WaylandSmoke, ABalloonFadesWithoutAWord) {
    EXPECT_TRUE(platform::OverlayWindow::PaintsFade());
    auto* owner = new platform::Window;
    owner->SetWidth(300);
    owner->SetHeight(200);
    owner->Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(owner, testsupport::kBusyMachineWaitMs));
    platform::OverlayWindow balloon(40, 40, 120, 60);
    balloon.Pict = platform::Picture::New(120, 60);
    platform::Graphics& g = balloon.Pict->Graphics();
    g.ForeColor = platform::RGB(0xFF, 0xFF, 0xE0);
    g.FillRect(0, 0, 120, 60);
    balloon.SetOwner(owner);
    Warnings().clear();
    const QtMessageHandler previous = qInstallMessageHandler(KeepWarning);
    balloon.SetAlpha(0);
    balloon.UpdateShow();
    for (int step = 1; step <= 20; ++step) {
        balloon.SetAlpha(step / 20.0);
        QTest::qWait(0);
    }
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&balloon, testsupport::kBusyMachineWaitMs));
    qInstallMessageHandler(previous);
    EXPECT_TRUE(Warnings().empty()) << Warnings().front();
    balloon.Close();
    owner->Close();
}

// `errors` without the lines of a protocol log (WAYLAND_DEBUG=client), each of which begins with
// its time in brackets: thousands of them a run.
std::string WithoutProtocol(const std::string& errors) {
    std::string kept;
    std::size_t from = 0;
    while (from < errors.size()) {
        std::size_t end = errors.find('\n', from);
        end = end == std::string::npos ? errors.size() : end + 1;
        if (errors[from] != '[')
            kept.append(errors, from, end - from);
        from = end;
    }
    return kept;
}

// The commits of a protocol log (WAYLAND_DEBUG=client) at another size than the maximised or
// full-screen configure they come under, one line each (configured_sizes.awk); empty when none.
std::string CommitsAtOtherSizes(const std::string& log, const testsupport::TempFolder& folder) {
    const fs::path file = folder.Write("protocol.log", log);
    QProcess awk;
    awk.start(QStringLiteral("awk"),
              {QStringLiteral("-f"), QStringLiteral(MALVOREN_CONFIGURED_SIZES),
               QString::fromStdString(file.string())});
    if (!awk.waitForFinished(testsupport::kBusyMachineWaitMs))
        return "awk did not finish";
    return awk.readAllStandardOutput().toStdString();
}

// The real program in a folder of its own, with a settings file so that no first-start box
// waits for a key that nothing can press (the start-up notice still shows).
struct Program {
    testsupport::TempFolder temp;
    fs::path settings = temp / "cfg" / "Malvoren Tool" / "Config.ini";
    QProcess process;
    std::string said;
    std::string errors;

    void Start(const std::map<QString, QString>& variables) {
        fs::create_directories(settings.parent_path());
        temp.Write("cfg/Malvoren Tool/Config.ini", "");
        fs::create_directories(temp / "app");
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        const auto path = [this](const char* name) {
            return QString::fromStdString((temp / name).string());
        };
        env.insert("XDG_CONFIG_HOME", path("cfg"));
        env.insert("XDG_DATA_HOME", path("data"));
        env.insert("MALVOREN_APP_DIR", path("app"));
        env.insert("MALVOREN_OFFLINE", "1");
        env.remove("MALVOREN_SCREEN");
        for (const auto& [name, value] : variables)
            env.insert(name, value);
        process.setProcessEnvironment(env);
        process.start(QStringLiteral(MALVOREN_EXE), {});
        ASSERT_TRUE(process.waitForStarted());
    }

    // Reads standard output until `line` comes, the program ends or a busy machine's bound
    // passes.
    bool WaitToSay(const std::string& line) {
        return testsupport::ReadUntilSaid(process, said, line);
    }

    // A stop signal closes the window as its close box does: settings written, 128 + 1.
    void ExpectItEndsInOrder() {
        ASSERT_EQ(process.state(), QProcess::Running)
            << WithoutProtocol(process.readAllStandardError().toStdString());
        ::kill(static_cast<pid_t>(process.processId()), SIGHUP);
        ASSERT_TRUE(process.waitForFinished(testsupport::kBusyMachineWaitMs));
        said += process.readAllStandardOutput().toStdString();
        errors = process.readAllStandardError().toStdString();
        std::printf("the program said:\n%s\nand on stderr:\n%s\n", said.c_str(),
                    WithoutProtocol(errors).c_str());
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(process.exitCode(), 129);
        EXPECT_EQ(errors.find("Protocol error"), std::string::npos) << errors;
        // The file was empty before: the close wrote it.
        EXPECT_NE(testsupport::ReadAll(settings).find("[Position]"), std::string::npos);
    }
};

// Each window of fixed size says when the compositor has let it have its size back. The
// start-up notice, untitled, shows the main window's title too: the main window is the one
// 560 pixels wide.
constexpr const char* kMainKeptItsSize = "\"Malvoren Tool\" kept its size, 560 x";

TEST_F(WaylandSmoke, TheProgramLivesOnThroughMaximisesAndWritesItsSettings) {
    Program program;
    program.Start({{"MALVOREN_ASK_MAXIMISE", "1"}});
    EXPECT_TRUE(program.WaitToSay(kMainKeptItsSize)) << program.said;
    program.ExpectItEndsInOrder();
}

// The start-up notice's close box, then the compositor's own maximise or full screen of the
// main window at once or a moment later, before the program's state has changed: the program
// lives on, the main window gets its size back, and the stop writes the settings.
TEST_F(WaylandSmoke, TheProgramLivesOnThroughTheCompositorsOwnRequestAfterTheNoticeCloses) {
    for (const char* large : {"maximise", "fullscreen"}) {
        for (const char* delayMs : {"0", "200"}) {
            SCOPED_TRACE(std::string(large) + " " + delayMs + " ms after the notice closed");
            Program program;
            program.Start({{"LD_PRELOAD", QStringLiteral(MALVOREN_COMPOSITOR_REQUESTS)},
                           {"MALVOREN_SAY_KEPT_SIZE", "1"},
                           {"MALVOREN_TEST_LARGE", large},
                           {"MALVOREN_TEST_LARGE_DELAY", delayMs}});
            EXPECT_TRUE(program.WaitToSay(kMainKeptItsSize)) << program.said;
            program.ExpectItEndsInOrder();
            // The request was sent after the notice's close.
            const auto closed = program.errors.find("compositor: closing the notice");
            ASSERT_NE(closed, std::string::npos);
            EXPECT_NE(program.errors.find("the main window", closed), std::string::npos);
        }
    }
}

// Which window the compositor's random requests go to, and the line the program says when that
// window has its size back: the main window; the start-up notice, left open over it (untitled,
// it shows the main window's title; 367 pixels of content); About (F2) and Settings (F8),
// opened from the main window once the notice has closed.
struct RequestsTarget {
    const char* name;
    const char* target;
    const char* keptItsSize;
};

// clang-format off
const RequestsTarget kRequestsTargets[] = {
    {"MainWindow", "main",     kMainKeptItsSize},
    {"Notice",     "notice",   "\"Malvoren Tool\" kept its size, 367 x"},
    {"About",      "about",    "\"About Malvoren Tool\" kept its size,"},
    {"Settings",   "settings", "\"Settings\" kept its size,"},
};
// clang-format on

class CompositorRequests : public WaylandSmoke,
                           public ::testing::WithParamInterface<RequestsTarget> {};

// The compositor's requests in a random order and at random moments, as Weston's own key
// bindings send them (maximise, full screen, their undoing, minimise, 0 to 500 ms apart), with
// the GUI thread now and then busy, and after a maximise or a full screen now and then the
// minimise button of Qt's own title bar, which asks to leave the state and reports a minimise
// no configure made: the window keeps the large state's size until the compositor answers, and
// the program asks to leave no state itself otherwise, so no request of its crosses the
// others; every configure it acknowledges is committed at a size that
// matches its state (Weston ends the connection with a protocol error otherwise, and the
// program with it); it lives on, the window gets its size back once the compositor gives it the
// normal state, and the stop writes the settings. Each run prints its seed;
// MALVOREN_TEST_SEED=N repeats it.
TEST_P(CompositorRequests, TheProgramLivesOnThroughThemInAnyOrder) {
    const RequestsTarget& row = GetParam();
    const unsigned first =
        qEnvironmentVariableIsSet("MALVOREN_TEST_SEED")
            ? static_cast<unsigned>(qEnvironmentVariableIntValue("MALVOREN_TEST_SEED"))
            : std::random_device{}() % 1000000;
    constexpr const char* kOver = "compositor: the sequence is over";
    for (unsigned seed = first; seed < first + 3; ++seed) {
        std::printf("%s, seed %u\n", row.target, seed);
        std::fflush(stdout);
        SCOPED_TRACE("seed " + std::to_string(seed));
        Program program;
        program.Start({{"LD_PRELOAD", QStringLiteral(MALVOREN_COMPOSITOR_REQUESTS)},
                       {"MALVOREN_SAY_KEPT_SIZE", "1"},
                       {"MALVOREN_TEST_TARGET", row.target},
                       {"MALVOREN_TEST_SEQUENCE", QString::number(seed)},
                       {"WAYLAND_DEBUG", "client"}});
        // One request after the other: a starved machine takes its time over each.
        for (int request = 1; request <= 30; ++request) {
            ASSERT_TRUE(
                program.WaitToSay("compositor: request #" + std::to_string(request) + " sent"))
                << program.said
                << WithoutProtocol(program.process.readAllStandardError().toStdString());
        }
        ASSERT_TRUE(program.WaitToSay(kOver))
            << program.said
            << WithoutProtocol(program.process.readAllStandardError().toStdString());
        // Its size back after the last request, not an earlier one.
        program.said.erase(0, program.said.find(kOver));
        EXPECT_TRUE(program.WaitToSay(row.keptItsSize)) << program.said;
        program.ExpectItEndsInOrder();
        // Weston 10 lets them pass; a stricter compositor ends the connection.
        EXPECT_EQ(CommitsAtOtherSizes(program.errors, program.temp), "");
    }
}

INSTANTIATE_TEST_SUITE_P(Windows, CompositorRequests, ::testing::ValuesIn(kRequestsTargets),
                         [](const auto& info) { return std::string(info.param.name); });

// Qt's own dialogs in the real program, opened by a click in the main window: the open dialog
// (Input XML's "..."), answered with Escape; the save dialog (Output XML's "..."), answered with
// a name and Return; the colour chooser (the border's swatch), answered with Escape.
struct QtDialogTarget {
    const char* name;
    const char* target;
    const char* answered;
};

// clang-format off
const QtDialogTarget kQtDialogTargets[] = {
    {"OpenDialog",    "open",   "driver: the dialog answered, cancelled"},
    {"SaveDialog",    "save",   "driver: the dialog answered, accepted"},
    {"ColourChooser", "colour", "driver: the dialog answered, cancelled"},
};
// clang-format on

class QtDialogRequests : public WaylandSmoke,
                         public ::testing::WithParamInterface<QtDialogTarget> {};

// The compositor's own maximise and full screen of the dialog, as its key binding or the title
// bar's button sends them, and the way back as a person asks for it: a size limit below the
// compositor's size would have Qt commit another size than the maximised one, and Weston end the
// connection and the program. The program lives on, the dialog still answers its keys, and the
// stop writes the settings: the save dialog's folder among them.
TEST_P(QtDialogRequests, TheProgramLivesOnAndTheDialogStillAnswers) {
    const QtDialogTarget& row = GetParam();
    for (const char* large : {"maximise", "fullscreen"}) {
        SCOPED_TRACE(large);
        Program program;
        const fs::path folder = program.temp / "skins";
        fs::create_directories(folder);
        program.Start(
            {{"LD_PRELOAD", QStringLiteral(MALVOREN_COMPOSITOR_REQUESTS)},
             {"MALVOREN_TEST_TARGET", row.target},
             {"MALVOREN_TEST_LARGE", large},
             {"MALVOREN_TEST_SAVE_AS", QString::fromStdString((folder / "out.xml").string())},
             // Qt 6.4's Wayland input method asks the seat's text input when it paints
             // a focused line (the dialogs' fields), and a headless Weston has no seat.
             {"QT_IM_MODULE", "none"}});
        ASSERT_TRUE(program.WaitToSay("compositor: the dialog is back to normal"))
            << program.said << program.process.readAllStandardError().toStdString();
        ASSERT_TRUE(program.WaitToSay(row.answered))
            << program.said << program.process.readAllStandardError().toStdString();
        program.ExpectItEndsInOrder();
        // The request went to the dialog, and it was large.
        EXPECT_NE(program.errors.find(std::string("clicked to the ") + row.target + " dialog"),
                  std::string::npos);
        EXPECT_NE(
            program.errors.find(std::string(large) == "maximise" ? ", maximised" : ", full screen"),
            std::string::npos)
            << program.errors;
        if (std::string_view(row.target) == "save") {
            EXPECT_NE(testsupport::ReadAll(program.settings).find("Save=" + folder.string() + "/"),
                      std::string::npos)
                << testsupport::ReadAll(program.settings);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Windows, QtDialogRequests, ::testing::ValuesIn(kQtDialogTargets),
                         [](const auto& info) { return std::string(info.param.name); });

// The compositor's requests in steps, a person's keys faster than the window commits: Weston's
// desktop shell sizes a state left while the other one is on (or only configured) 0 x 0, and
// the program holds such a configure back (no window could commit it). It then asks for the
// large state that configure had, which Weston sizes: the window ends in the state the
// compositor meant, at its size (the output's 1920 x 1080 for full screen, 1920 x 1048 below
// the panel maximised), not at the size of the state before in Weston's black bands. Unless
// the person's next key, leaving that state too, was already on its way: Weston answers it
// after the configure held back, and the window ends where that key took it.
struct HeldBackCase {
    const char* name;
    const char* steps;
    // The last configure, once the compositor has answered every request.
    const char* endsConfigured;
};

// clang-format off
const HeldBackCase kHeldBackCases[] = {
    // Full screen, maximise (drawn at 1920 x 1048 in the bands), unmaximise: {fs} 0 x 0.
    {"UnmaximisedWhileFullScreen",  "F,M,m",   "compositor: configured 1920 x 1080, full screen\n"},
    // Maximised, then full screen and unmaximise together: {fs} 0 x 0.
    {"FullScreenAndUnmaximised",    "M,Fm",    "compositor: configured 1920 x 1080, full screen\n"},
    // Full screen, then maximise and unfullscreen together: {max} 0 x 0.
    {"MaximisedAndUnfullscreened",  "F,Mf",    "compositor: configured 1920 x 1048, maximised\n"},
    // As the first, and full screen left while {fs} 0 x 0 was on its way: Weston sizes the
    // normal state from the maximised one the window committed last, 1920 x 1048.
    {"FullScreenLeftMeanwhile",     "F,M,m>f", "compositor: configured 1920 x 1048\n"},
};
// clang-format on

class HeldBackConfigures : public WaylandSmoke,
                           public ::testing::WithParamInterface<HeldBackCase> {};

TEST_P(HeldBackConfigures, TheWindowTakesTheStateTheCompositorMeant) {
    const HeldBackCase& c = GetParam();
    Program program;
    program.Start({{"LD_PRELOAD", QStringLiteral(MALVOREN_COMPOSITOR_REQUESTS)},
                   {"MALVOREN_TEST_STEPS", c.steps}});
    ASSERT_TRUE(program.WaitToSay("compositor: the steps are answered"))
        << program.said << program.process.readAllStandardError().toStdString();
    // A configure of 0 x 0 came, held back, and the last one after it is the case's.
    const std::size_t heldBack = program.said.find("compositor: configured 0 x 0, ");
    ASSERT_NE(heldBack, std::string::npos) << program.said;
    const std::size_t answered = program.said.find("compositor: the steps are answered");
    const std::size_t last = program.said.rfind("compositor: configured", answered);
    ASSERT_GT(last, heldBack) << program.said;
    EXPECT_EQ(program.said.substr(last, answered - last), c.endsConfigured) << program.said;
    program.ExpectItEndsInOrder();
}

INSTANTIATE_TEST_SUITE_P(Steps, HeldBackConfigures, ::testing::ValuesIn(kHeldBackCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Qt draws the title bar itself under Weston, as qt_measured.h has it from screenshots: its
// buttons and icon beside the title, its borders and height, which Qt's frame margins must
// show. The title is drawn at the title bar's pixel size, from where it would start centred in
// the application's font at its own size: from (frame - own) / 2 to that + drawn. Whole when
// that ends the buttons' room before the frame's right edge:
// frame >= 2 x drawn - own + 2 x room. These are the compositor's pixels, the title bar's own:
// Qt's are QT_SCALE_FACTOR of them (a border of 3 is 1 or 2 of Qt's at twice the scale).
void ExpectTheWholeTitle(QWidget& window, const char* kind) {
    SCOPED_TRACE(kind);
    constexpr platform::QtTitleBar bar = platform::kQtWaylandTitleBar;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, testsupport::kBusyMachineWaitMs));
    const double scale =
        qEnvironmentVariableIsSet("QT_SCALE_FACTOR") ? qgetenv("QT_SCALE_FACTOR").toDouble() : 1;
    const QMargins frame = window.windowHandle()->frameMargins();
    EXPECT_EQ(frame.top() * scale, bar.height);
    EXPECT_NEAR(frame.left() * scale, bar.border, scale - 1);
    EXPECT_NEAR(frame.right() * scale, bar.border, scale - 1);
    QFont font = QGuiApplication::font();
    font.setPixelSize(bar.titlePixelSize);
    const double drawn = QFontMetricsF(font).horizontalAdvance(window.windowTitle());
    const double own =
        QFontMetricsF(QGuiApplication::font()).horizontalAdvance(window.windowTitle());
    EXPECT_GE(window.width() * scale + 2 * bar.border, 2 * drawn - own + 2 * bar.rightOfTheTitle)
        << "\"" << window.windowTitle().toStdString() << "\", " << drawn << " px wide";
    // And the window has the size it was given for it (at twice the scale, after a first
    // pixel more where the title bar's margins round).
    EXPECT_TRUE(testsupport::WaitUntil([&] {
        return window.size() == platform::FixedSizeOf(window);
    })) << window.width()
        << " x " << window.height();
}

// Each kind of window of fixed size with a title longer than its content needs room for: the
// "Check for update" window (260 px of content), one of ours whose title grows while it is
// shown, and a message box with a long title.
TEST_F(WaylandSmoke, AWindowOfFixedSizeShowsItsWholeTitleBesideTheTitleBarsButtons) {
    // The program's own font (SetUpWindowMode), in which the title bar draws the titles.
    const QFont before = QGuiApplication::font();
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPixelSize(12);
    QApplication::setFont(font);
    CheckForUpdate_Window& check = CheckForUpdate_Window::ShowNew();
    ExpectTheWholeTitle(check, "Check for update");
    check.Close();

    auto* window = new platform::Window(platform::Window::Frame::Modal);
    window->SetTitle("Short");
    window->SetWidth(150);
    window->SetHeight(80);
    window->SetResizeable(false);
    window->Show();
    ExpectTheWholeTitle(*window, "a dialog");
    window->SetTitle("A title that grows while the window is shown");
    // The new size reaches the window through the compositor's round trip.
    EXPECT_TRUE(
        testsupport::WaitUntil([&] { return window->size() == platform::FixedSizeOf(*window); }));
    ExpectTheWholeTitle(*window, "a dialog, longer title");
    window->Close();

    platform::MessageDialogSpec spec;
    spec.title = "A message box whose title is longer than its text";
    spec.message = "Short.";
    platform::MessageDialogWindow box(spec, true, nullptr);
    box.FitIntoScreen();
    box.show();
    ExpectTheWholeTitle(box, "message box");
    box.hide();
    QApplication::setFont(before);
}

// A 1600 × 1200 skin, blue with its last column and row red, in the preview, which Wayland
// never tells its place: the window is made to fit the screen below the rows a panel may take,
// End scrolls so that the skin's last column and row are the window's last painted ones, and
// Home back to the start. The picture is the one the window paints (Qt's Wayland plugin has no
// screen to grab). The screen is 1920 × 1080 of the compositor's pixels; MALVOREN_SCREEN gives
// it in Qt's (1280 × 720 at 150 %).
TEST_F(WaylandSmoke, ThePreviewsEndAndHomeStopAtThePicturesEdges) {
    constexpr QRgb kSkinRed = 0xFF0000;
    constexpr QRgb kSkinBlue = 0x0000FF;
    struct Case {
        int percent;
        QSize window;  // in Qt's pixels
        int endX, endY;
        QSize painted;  // the window in device pixels
    };
    // The window keeps 64 rows for panels it cannot see: it starts 64 rows down the screen, and
    // is at most the screen's height less those.
    const Case cases[] = {
        // 1600 × 1200 at 100 %: 1600 fits 1920; 1200 is cut to 1080 − 64 = 1016. End: nothing
        // across (1920 − 0 ≥ 1600), 1200 − 1016 = 184 down.
        {100, {1600, 1016}, 0, 184, {1600, 1016}},
        // At 150 %: 1600 / 1.5 = 1066.7, and 1067 × 1.5 = 1600.5 would round to 1601, so 1066
        // (1599 device pixels): 1600 − 1599 = 1 across. 1200 / 1.5 = 800 is cut to
        // 720 − 64 = 656 (984 device rows): 1200 − 984 = 216 down.
        {150, {1066, 656}, 1, 216, {1599, 984}},
    };
    const int percent = static_cast<int>(std::lround(qApp->devicePixelRatio() * 100));
    const Case* c = nullptr;
    for (const Case& row : cases)
        c = row.percent == percent ? &row : c;
    if (!c)
        GTEST_SKIP() << "no case at " << percent << " %";
    guismoke::MakeEdgedSkin();
    auto& preview = Skin_Preview_Window::OpenNew();
    preview.Show_Logo = false;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&preview, testsupport::kBusyMachineWaitMs));
    EXPECT_EQ(preview.size(), c->window);
    const auto painted = [&preview](const std::string& name) {
        const QImage image = preview.grab().toImage();
        testsupport::SaveForInspection(
            image,
            name + std::to_string(static_cast<int>(std::lround(qApp->devicePixelRatio() * 100))));
        return image;
    };
    const auto at = [](const QImage& image, int x, int y) { return image.pixel(x, y) & 0xFFFFFF; };

    QTest::keyClick(&preview, Qt::Key_End);
    EXPECT_EQ(preview.ScrollX(), c->endX);
    EXPECT_EQ(preview.ScrollY(), c->endY);
    const QImage end = painted("wayland_preview_end_");
    ASSERT_EQ(end.size(), c->painted);
    // The last column and row are the skin's, red; the ones before them blue.
    const int lastX = c->painted.width() - 1;
    const int lastY = c->painted.height() - 1;
    EXPECT_EQ(at(end, lastX, 500), kSkinRed);
    EXPECT_EQ(at(end, lastX - 1, 500), kSkinBlue);
    EXPECT_EQ(at(end, 800, lastY), kSkinRed);
    EXPECT_EQ(at(end, 800, lastY - 1), kSkinBlue);

    QTest::keyClick(&preview, Qt::Key_Home);
    EXPECT_EQ(preview.ScrollX(), 0);
    EXPECT_EQ(preview.ScrollY(), 0);
    const QImage home = painted("wayland_preview_home_");
    // The skin's first pixels at the window's top left, and no red at its far edges.
    EXPECT_EQ(at(home, 0, 0), kSkinBlue);
    EXPECT_EQ(at(home, lastX, 500), c->endX == 0 ? kSkinRed : kSkinBlue);
    EXPECT_EQ(at(home, 800, lastY), kSkinBlue);
    preview.Close();
}

// On a Qt whose title bar was not measured, a window gets no room for its title beyond its
// content: the plain path.
TEST_F(WaylandSmoke, OnAQtNotMeasuredATitleGetsNoRoom) {
    const QString title = QStringLiteral("A title far longer than the content of any window");
    EXPECT_GT(platform::ContentWidthForTitle(title), 300);
    platform::Desktop plainQt = platform::TheDesktop();
    plainQt.qt = platform::QtRelease::Other;
    const platform::ScopedDesktop plain(plainQt);
    EXPECT_EQ(platform::ContentWidthForTitle(title), 0);
}

}  // namespace
