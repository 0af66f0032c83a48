// Loaded into the real program under a headless Weston (LD_PRELOAD), where no seat can press
// a title bar: plays the start-up notice's close box and then the compositor's side of the main
// window's maximise (or full-screen) button. The compositor grants such a request and sends its
// configure before the program's own state has changed, as it does for its own decoration.
//
// Qt 6.4 has no public way to a window's xdg_toplevel: each one is seen as Qt's xdg-shell gives
// it its listener (the library's wl_proxy_add_listener comes first for Qt's plugin), in the
// order Qt makes them: the main window, then the start-up notice, which waits for the main
// window to be on the screen so that it is made as its child.
//
//   MALVOREN_TEST_LARGE=maximise|fullscreen  what the main window is asked for
//   MALVOREN_TEST_LARGE_DELAY=N              milliseconds from the notice's close to the request
#include <dlfcn.h>
#include <wayland-client-core.h>

#include <QByteArray>
#include <QTimer>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>

namespace {

using Event = void (*)();

struct Toplevel {
    int order = 0;
    Event* qt = nullptr;
    Event ours[4] = {};
    void* data = nullptr;
    bool configured = false;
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

// The xdg_toplevel requests sent here, in xdg-shell.xml's order of requests.
constexpr std::uint32_t kSetMaximized = 9;
constexpr std::uint32_t kSetFullscreen = 11;

wl_proxy* Find(int order) {
    for (auto& [proxy, toplevel] : Toplevels()) {
        if (toplevel.order == order)
            return proxy;
    }
    return nullptr;
}

void AskLarge() {
    wl_proxy* main = Find(kMainWindow);
    if (!main)
        return;
    const bool fullscreen = qgetenv("MALVOREN_TEST_LARGE") == "fullscreen";
    std::fprintf(stderr, "compositor: %s the main window\n",
                 fullscreen ? "full screen for" : "maximising");
    if (fullscreen)
        wl_proxy_marshal_flags(main, kSetFullscreen, nullptr, wl_proxy_get_version(main), 0,
                               static_cast<wl_proxy*>(nullptr));
    else
        wl_proxy_marshal_flags(main, kSetMaximized, nullptr, wl_proxy_get_version(main), 0);
}

// The notice's close box, once the notice is on the screen; then the main window's request.
void CloseTheNotice(wl_proxy* proxy) {
    Toplevel& notice = Toplevels()[proxy];
    std::fprintf(stderr, "compositor: closing the notice\n");
    using Close = void (*)(void*, wl_proxy*);
    reinterpret_cast<Close>(notice.qt[1])(notice.data, proxy);
    QTimer::singleShot(qEnvironmentVariableIntValue("MALVOREN_TEST_LARGE_DELAY"), &AskLarge);
}

void PassConfigure(void* data, wl_proxy* proxy, std::int32_t width, std::int32_t height,
                   wl_array* states) {
    Toplevel& toplevel = Toplevels()[proxy];
    using Configure = void (*)(void*, wl_proxy*, std::int32_t, std::int32_t, wl_array*);
    reinterpret_cast<Configure>(toplevel.qt[0])(data, proxy, width, height, states);
    if (toplevel.order == kNotice && !toplevel.configured)
        QTimer::singleShot(0, [proxy] {
            if (Toplevels().count(proxy))
                CloseTheNotice(proxy);
        });
    toplevel.configured = true;
}

}  // namespace

extern "C" int wl_proxy_add_listener(wl_proxy* proxy, void (**implementation)(void), void* data) {
    using Real = int (*)(wl_proxy*, void (**)(void), void*);
    static const auto real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "wl_proxy_add_listener"));
    if (std::strcmp(wl_proxy_get_class(proxy), "xdg_toplevel") != 0)
        return real(proxy, implementation, data);
    Toplevel& toplevel = Toplevels()[proxy];
    toplevel = Toplevel{};
    toplevel.order = ++Made();
    toplevel.qt = implementation;
    toplevel.data = data;
    toplevel.ours[0] = reinterpret_cast<Event>(&PassConfigure);
    // close, then configure_bounds (version 4) and wm_capabilities (version 5): Qt's table has
    // the events of the version it bound.
    const std::uint32_t version = wl_proxy_get_version(proxy);
    const int events = version >= 5 ? 4 : version >= 4 ? 3 : 2;
    for (int i = 1; i < events; ++i)
        toplevel.ours[i] = implementation[i];
    return real(proxy, toplevel.ours, data);
}
