// The configure filter (wayland_configures.h). Qt has no public way to a window's configures:
// the filter sits between Qt's Wayland plugin and libwayland, where the plugin gives each proxy
// its table of event handlers. libwayland's functions are reached through the dynamic linker, as
// that plugin found them; on X nothing calls this.
#include "platform/desktop/wayland_configures.h"

#include "platform/desktop/xdg_shell.h"

#include <dlfcn.h>
#include <wayland-util.h>

#include <atomic>
#include <cstring>
#include <map>
#include <mutex>

namespace platform {
namespace {

using ProxyClass = const char* (*)(wl_proxy*);
using ProxyVersion = std::uint32_t (*)(wl_proxy*);
using MarshalFlags = wl_proxy* (*)(wl_proxy*, std::uint32_t, const void*, std::uint32_t,
                                   std::uint32_t, ...);
using ToplevelConfigureEvent = void (*)(void*, wl_proxy*, std::int32_t, std::int32_t, wl_array*);
using SurfaceConfigureEvent = void (*)(void*, wl_proxy*, std::uint32_t);

// The most events of a table the filter knows (an xdg_toplevel of version 5).
constexpr int kMostEvents = 4;

struct Listener {
    WaylandEvent* theirs = nullptr;
    WaylandEvent ours[kMostEvents] = {};
    // An xdg_toplevel, else an xdg_surface.
    bool toplevel = false;
    // A toplevel: it has had its first configure, and its latest one held the resizing state;
    // the xdg_surface it was made from, or none.
    bool configured = false;
    bool resizing = false;
    wl_proxy* surface = nullptr;
    // The large states asked for again since the toplevel's last configure that was passed.
    AskedStates asked;
    // The large states the program asked the toplevel to leave since its last configure
    // without them: the request may still be on its way.
    AskedStates leaving;
    // The same, until a configure without them has reached Qt: one left out is never
    // acknowledged, and the compositor holds the window to the state it had before. Only a
    // state the last configure passed held: a request to leave one the compositor no longer
    // holds (Qt asks from the state it applied, which may be behind the configures that came)
    // is answered by no configure at all.
    AskedStates unanswered;
    // The large states of the last configure passed to Qt.
    AskedStates passed;
    // An xdg_surface: its next configure completes a toplevel configure that was left out.
    bool dropNext = false;
};

struct Watch {
    std::mutex lock;
    std::map<wl_proxy*, Listener> listeners;
    // The xdg_surface whose listener came last, while no toplevel has taken it.
    wl_proxy* unpairedSurface = nullptr;
};

Watch& Watched() {
    static Watch watch;
    return watch;
}

std::atomic<std::uint64_t>& Acknowledged() {
    static std::atomic<std::uint64_t> acknowledged{0};
    return acknowledged;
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

// Asks again for the large state of a configure left out: the compositor sizes a state that
// is entered (the output, the maximised area), so its answer is the state it meant at a size
// the window can commit. Without it, a window full screen and maximised (drawn at the maximised
// size in the compositor's bands) whose maximise is undone keeps the bands until the person's
// next key.
void AskFor(wl_proxy* toplevel, LargeState state) {
    static const auto marshal = Libwayland<MarshalFlags>("wl_proxy_marshal_flags");
    static const auto proxyVersion = Libwayland<ProxyVersion>("wl_proxy_get_version");
    if (!marshal || !proxyVersion)
        return;
    const std::uint32_t version = proxyVersion(toplevel);
    if (state == LargeState::FullScreen)
        marshal(toplevel, xdg::kSetFullscreen, nullptr, version, 0,
                static_cast<wl_proxy*>(nullptr));
    else
        marshal(toplevel, xdg::kSetMaximized, nullptr, version, 0);
}

void OnToplevelConfigure(void* data, wl_proxy* toplevel, std::int32_t width, std::int32_t height,
                         wl_array* states) {
    Watch& watch = Watched();
    WaylandEvent theirs = nullptr;
    ConfigureAnswer answer = ConfigureAnswer::Pass;
    std::optional<LargeState> ask;
    {
        const std::lock_guard lock(watch.lock);
        Listener& listener = watch.listeners[toplevel];
        theirs = listener.theirs ? listener.theirs[xdg::kConfigure] : nullptr;
        const auto found =
            listener.surface ? watch.listeners.find(listener.surface) : watch.listeners.end();
        ToplevelConfigure configure;
        configure.first = !listener.configured;
        configure.paired = found != watch.listeners.end();
        configure.width = width;
        configure.height = height;
        configure.large = HasLargeState(static_cast<const std::uint32_t*>(states->data),
                                        states->size / sizeof(std::uint32_t));
        answer = AnswerToplevelConfigure(configure);
        listener.configured = true;
        listener.resizing = HasResizingState(static_cast<const std::uint32_t*>(states->data),
                                             states->size / sizeof(std::uint32_t));
        // A request to leave a state has been answered once a configure without it comes.
        if (!Has(states, xdg::kMaximized))
            listener.leaving.maximised = false;
        if (!Has(states, xdg::kFullscreen))
            listener.leaving.fullScreen = false;
        if (configure.paired)
            found->second.dropNext = answer == ConfigureAnswer::Drop;
        if (answer == ConfigureAnswer::Pass) {
            listener.asked = AskedStates{};
            listener.passed.maximised = Has(states, xdg::kMaximized);
            listener.passed.fullScreen = Has(states, xdg::kFullscreen);
            if (!Has(states, xdg::kMaximized))
                listener.unanswered.maximised = false;
            if (!Has(states, xdg::kFullscreen))
                listener.unanswered.fullScreen = false;
        } else {
            ask = StateToAskFor(Has(states, xdg::kFullscreen), listener.asked, listener.leaving);
            if (ask == LargeState::FullScreen)
                listener.asked.fullScreen = true;
            else if (ask == LargeState::Maximised)
                listener.asked.maximised = true;
        }
    }
    if (ask)
        AskFor(toplevel, *ask);
    else if (answer == ConfigureAnswer::Pass && theirs)
        reinterpret_cast<ToplevelConfigureEvent>(theirs)(data, toplevel, width, height, states);
}

void OnSurfaceConfigure(void* data, wl_proxy* surface, std::uint32_t serial) {
    Watch& watch = Watched();
    WaylandEvent theirs = nullptr;
    bool drop = false;
    {
        const std::lock_guard lock(watch.lock);
        Listener& listener = watch.listeners[surface];
        theirs = listener.theirs ? listener.theirs[xdg::kSurfaceConfigure] : nullptr;
        drop = listener.dropNext;
        listener.dropNext = false;
    }
    if (!drop && theirs)
        reinterpret_cast<SurfaceConfigureEvent>(theirs)(data, surface, serial);
}

}  // namespace

std::optional<int> KnownToplevelEvents(std::uint32_t version) noexcept {
    if (version >= 1 && version <= 3)
        return 2;
    if (version == 4)
        return 3;
    if (version == 5)
        return 4;
    return std::nullopt;
}

ConfigureAnswer AnswerToplevelConfigure(const ToplevelConfigure& configure) noexcept {
    const bool sizeless = configure.width <= 0 || configure.height <= 0;
    return !configure.first && configure.paired && configure.large && sizeless
               ? ConfigureAnswer::Drop
               : ConfigureAnswer::Pass;
}

std::optional<LargeState> StateToAskFor(bool fullScreen, AskedStates asked,
                                        AskedStates leaving) noexcept {
    if (fullScreen)
        return asked.fullScreen || leaving.fullScreen ? std::nullopt
                                                      : std::optional(LargeState::FullScreen);
    return asked.maximised || leaving.maximised ? std::nullopt
                                                : std::optional(LargeState::Maximised);
}

bool HasLargeState(const std::uint32_t* states, std::size_t count) noexcept {
    for (std::size_t i = 0; i < count; ++i) {
        if (states[i] == xdg::kMaximized || states[i] == xdg::kFullscreen)
            return true;
    }
    return false;
}

bool HasResizingState(const std::uint32_t* states, std::size_t count) noexcept {
    for (std::size_t i = 0; i < count; ++i) {
        if (states[i] == xdg::kResizing)
            return true;
    }
    return false;
}

std::optional<bool> PersonResizesAWindow() noexcept {
    Watch& watch = Watched();
    const std::lock_guard lock(watch.lock);
    std::optional<bool> resizing;
    for (const auto& [proxy, listener] : watch.listeners) {
        if (listener.configured)
            resizing = resizing.value_or(false) || listener.resizing;
    }
    return resizing;
}

void NoteRequest(wl_proxy* proxy, std::uint32_t opcode) noexcept {
    Watch& watch = Watched();
    const std::lock_guard lock(watch.lock);
    const auto found = watch.listeners.find(proxy);
    if (found == watch.listeners.end())
        return;
    Listener& listener = found->second;
    if (!listener.toplevel) {
        if (opcode == xdg::kSurfaceAckConfigure)
            ++Acknowledged();
        return;
    }
    if (opcode == xdg::kUnsetMaximized || opcode == xdg::kSetMaximized) {
        listener.leaving.maximised = opcode == xdg::kUnsetMaximized;
        listener.unanswered.maximised = listener.leaving.maximised && listener.passed.maximised;
    }
    if (opcode == xdg::kUnsetFullscreen || opcode == xdg::kSetFullscreen) {
        listener.leaving.fullScreen = opcode == xdg::kUnsetFullscreen;
        listener.unanswered.fullScreen = listener.leaving.fullScreen && listener.passed.fullScreen;
    }
}

bool LeavingALargeState() noexcept {
    Watch& watch = Watched();
    const std::lock_guard lock(watch.lock);
    for (const auto& [proxy, listener] : watch.listeners) {
        if (listener.unanswered.maximised || listener.unanswered.fullScreen)
            return true;
    }
    return false;
}

StateReport ReadStateReport(bool large, bool minimised, bool leaving) noexcept {
    if (large)
        return StateReport::Large;
    return minimised || leaving ? StateReport::NotAnswered : StateReport::NormalCame;
}

std::uint64_t ConfiguresAcknowledged() noexcept {
    return Acknowledged();
}

void ForgetProxy(wl_proxy* proxy) noexcept {
    Watch& watch = Watched();
    const std::lock_guard lock(watch.lock);
    if (watch.listeners.erase(proxy) == 0)
        return;
    if (watch.unpairedSurface == proxy)
        watch.unpairedSurface = nullptr;
    // A toplevel made from a surface that goes no longer has its surface's configures to pair.
    for (auto& [other, listener] : watch.listeners) {
        if (listener.surface == proxy)
            listener.surface = nullptr;
    }
}

int AddFilteredListener(wl_proxy* proxy, WaylandEvent* implementation, void* data,
                        AddListener next) {
    static const auto proxyClass = Libwayland<ProxyClass>("wl_proxy_get_class");
    static const auto proxyVersion = Libwayland<ProxyVersion>("wl_proxy_get_version");
    const char* kind = proxyClass ? proxyClass(proxy) : "";
    const bool toplevel = std::strcmp(kind, "xdg_toplevel") == 0;
    const bool surface = std::strcmp(kind, "xdg_surface") == 0;
    if (!toplevel && !surface)
        return next(proxy, implementation, data);
    // A toplevel is made from its surface and has its version: a version the filter does not
    // know leaves both to Qt's own tables.
    const std::optional<int> events = KnownToplevelEvents(proxyVersion ? proxyVersion(proxy) : 0);
    Watch& watch = Watched();
    WaylandEvent* ours = nullptr;
    {
        const std::lock_guard lock(watch.lock);
        if (!events) {
            // A proxy at the address of one that was watched is another one now.
            watch.listeners.erase(proxy);
            if (watch.unpairedSurface == proxy)
                watch.unpairedSurface = nullptr;
            return next(proxy, implementation, data);
        }
        Listener& listener = watch.listeners[proxy];
        listener = Listener{};
        listener.theirs = implementation;
        listener.toplevel = toplevel;
        if (toplevel) {
            // Qt's table has the events of the version it bound.
            for (int i = 0; i < *events; ++i)
                listener.ours[i] = implementation[i];
            listener.ours[xdg::kConfigure] = reinterpret_cast<WaylandEvent>(&OnToplevelConfigure);
            listener.surface = watch.unpairedSurface;
            watch.unpairedSurface = nullptr;
        } else {
            listener.ours[xdg::kSurfaceConfigure] =
                reinterpret_cast<WaylandEvent>(&OnSurfaceConfigure);
            watch.unpairedSurface = proxy;
        }
        ours = listener.ours;
    }
    return next(proxy, ours, data);
}

}  // namespace platform
