// Under Wayland, a configure that asks for a maximised or full-screen window of 0 x 0 after the
// window has been on the screen is never passed to Qt, nor its xdg_surface configure, so Qt never
// acknowledges it. Weston 10's desktop shell sends one when a person's keys (or a client's
// requests) toggle the states faster than the window commits: its key bindings toggle the state
// the window has committed, and a state left while the other one is still only configured gets
// the size 0 x 0. Weston then disconnects a window whose next commit after acknowledging it is
// not 0 x 0 (a maximised window must match the size exactly, a full-screen one must not be
// larger), which no window can be; left unacknowledged, the configure is overtaken by the next
// one, and the window keeps the state it had until then.
//
// The window then asks for the large state the held-back configure had, full screen if it had
// that, else maximised: Weston sizes a state that is entered (the output's size, the maximised
// area), so its answer is the state it meant at a size the window can commit. Without it, a
// window full screen and maximised (drawn at the maximised size in Weston's black bands) whose
// maximise is undone keeps the bands until the person's next key.
//
// Qt 6.4 has no public way to a window's configures: the program's own wl_proxy_add_listener,
// exported (src/main/CMakeLists.txt), comes first for Qt's Wayland plugin, and passes every other
// listener on as it is. libwayland is reached through the dynamic linker: the program does not
// link it, and a program on X never loads it, nor calls this.
#include <dlfcn.h>
#include <wayland-util.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <mutex>
#include <utility>

struct wl_proxy;

namespace {

using Event = void (*)();
using AddListener = int (*)(wl_proxy*, Event*, void*);
using ProxyClass = const char* (*)(wl_proxy*);
using ProxyVersion = std::uint32_t (*)(wl_proxy*);
using MarshalFlags = wl_proxy* (*)(wl_proxy*, std::uint32_t, const void*, std::uint32_t,
                                   std::uint32_t, ...);
using ToplevelConfigure = void (*)(void*, wl_proxy*, std::int32_t, std::int32_t, wl_array*);
using SurfaceConfigure = void (*)(void*, wl_proxy*, std::uint32_t);

// xdg-shell.xml's states of a toplevel.
constexpr std::uint32_t kMaximized = 1;
constexpr std::uint32_t kFullscreen = 2;
// And its requests.
constexpr std::uint32_t kSetMaximized = 9;
constexpr std::uint32_t kSetFullscreen = 11;

struct Listener {
    Event* theirs = nullptr;
    // xdg_toplevel has at most 4 events (version 5), xdg_surface 1.
    Event ours[4] = {};
    bool configured = false;
};

struct Watch {
    std::mutex lock;
    std::map<wl_proxy*, Listener> listeners;
    // A toplevel's configure comes right before its xdg_surface's, in one batch from the
    // compositor and in order on Qt's queue: the one to leave out with it.
    bool dropSurfaceConfigure = false;
};

Watch& Watched() {
    static Watch watch;
    return watch;
}

template <typename Function>
Function Libwayland(const char* name) {
    return reinterpret_cast<Function>(dlsym(RTLD_DEFAULT, name));
}

bool Has(const wl_array* states, std::uint32_t wanted) {
    const auto* state = static_cast<const std::uint32_t*>(states->data);
    for (std::size_t i = 0; i < states->size / sizeof(std::uint32_t); ++i) {
        if (state[i] == wanted)
            return true;
    }
    return false;
}

bool Large(const wl_array* states) {
    return Has(states, kMaximized) || Has(states, kFullscreen);
}

// The request that enters the large state of a held-back configure.
void AskAgainFor(wl_proxy* toplevel, const wl_array* states) {
    static const auto marshal = Libwayland<MarshalFlags>("wl_proxy_marshal_flags");
    static const auto proxyVersion = Libwayland<ProxyVersion>("wl_proxy_get_version");
    if (!marshal || !proxyVersion)
        return;
    const std::uint32_t version = proxyVersion(toplevel);
    if (Has(states, kFullscreen))
        marshal(toplevel, kSetFullscreen, nullptr, version, 0, static_cast<wl_proxy*>(nullptr));
    else
        marshal(toplevel, kSetMaximized, nullptr, version, 0);
}

void OnToplevelConfigure(void* data, wl_proxy* toplevel, std::int32_t width, std::int32_t height,
                         wl_array* states) {
    Watch& watch = Watched();
    Event theirs = nullptr;
    bool drop = false;
    {
        const std::lock_guard lock(watch.lock);
        Listener& listener = watch.listeners[toplevel];
        theirs = listener.theirs ? listener.theirs[0] : nullptr;
        // The first configure is answered whatever it says: the window is not mapped before.
        drop = listener.configured && (width <= 0 || height <= 0) && Large(states);
        listener.configured = true;
        watch.dropSurfaceConfigure = drop;
    }
    if (drop)
        AskAgainFor(toplevel, states);
    else if (theirs)
        reinterpret_cast<ToplevelConfigure>(theirs)(data, toplevel, width, height, states);
}

void OnSurfaceConfigure(void* data, wl_proxy* surface, std::uint32_t serial) {
    Watch& watch = Watched();
    Event theirs = nullptr;
    bool drop = false;
    {
        const std::lock_guard lock(watch.lock);
        Listener& listener = watch.listeners[surface];
        theirs = listener.theirs ? listener.theirs[0] : nullptr;
        drop = std::exchange(watch.dropSurfaceConfigure, false);
    }
    if (!drop && theirs)
        reinterpret_cast<SurfaceConfigure>(theirs)(data, surface, serial);
}

}  // namespace

extern "C" int wl_proxy_add_listener(wl_proxy* proxy, Event* implementation, void* data) {
    static const auto real =
        reinterpret_cast<AddListener>(dlsym(RTLD_NEXT, "wl_proxy_add_listener"));
    static const auto proxyClass = Libwayland<ProxyClass>("wl_proxy_get_class");
    static const auto proxyVersion = Libwayland<ProxyVersion>("wl_proxy_get_version");
    const char* kind = proxyClass ? proxyClass(proxy) : "";
    const bool toplevel = std::strcmp(kind, "xdg_toplevel") == 0;
    const bool surface = std::strcmp(kind, "xdg_surface") == 0;
    if (!toplevel && !surface)
        return real(proxy, implementation, data);
    Watch& watch = Watched();
    Event* ours = nullptr;
    {
        const std::lock_guard lock(watch.lock);
        Listener& listener = watch.listeners[proxy];
        listener = Listener{};
        listener.theirs = implementation;
        if (toplevel) {
            listener.ours[0] = reinterpret_cast<Event>(&OnToplevelConfigure);
            // close, then configure_bounds (version 4) and wm_capabilities (version 5): Qt's
            // table has the events of the version it bound.
            const std::uint32_t version = proxyVersion ? proxyVersion(proxy) : 1;
            const int events = version >= 5 ? 4 : version >= 4 ? 3 : 2;
            for (int i = 1; i < events; ++i)
                listener.ours[i] = implementation[i];
        } else {
            listener.ours[0] = reinterpret_cast<Event>(&OnSurfaceConfigure);
        }
        ours = listener.ours;
    }
    return real(proxy, ours, data);
}
