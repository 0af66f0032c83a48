// The program's own definitions of libwayland's wl_proxy_add_listener and of its two functions
// that destroy a proxy, the functions of a system library that the program defines: exported
// (CMakeLists.txt beside this), they come first for Qt's Wayland plugin, which finds
// libwayland's through the dynamic linker. The first hands every listener to the configure
// filter (wayland_configures.h) with libwayland's own behind it; the others tell the filter of a
// proxy that goes before libwayland's own destroy it, and of every request sent (a configure
// acknowledged, a state left). libwayland 1.21's wl_proxy_marshal_flags, which Qt's generated
// code calls for every request, reaches wl_proxy_marshal_array_flags through the dynamic linker
// too; a libwayland that does not leaves the filter's entries as they were (a later proxy at the
// address starts its entry anew) and its count of acknowledged configures at 0. May go with the
// filter.
#include "platform/desktop/wayland_configures.h"

#include <dlfcn.h>
#include <wayland-client-core.h>

#include <cstdint>

extern "C" int wl_proxy_add_listener(wl_proxy* proxy, platform::WaylandEvent* implementation,
                                     void* data) {
    static const auto next =
        reinterpret_cast<platform::AddListener>(dlsym(RTLD_NEXT, "wl_proxy_add_listener"));
    return platform::AddFilteredListener(proxy, implementation, data, next);
}

extern "C" wl_proxy* wl_proxy_marshal_array_flags(wl_proxy* proxy, std::uint32_t opcode,
                                                  const wl_interface* interface,
                                                  std::uint32_t version, std::uint32_t flags,
                                                  wl_argument* args) {
    using Next = wl_proxy* (*)(wl_proxy*, std::uint32_t, const wl_interface*, std::uint32_t,
                               std::uint32_t, wl_argument*);
    static const auto next = reinterpret_cast<Next>(dlsym(RTLD_NEXT, __func__));
    platform::NoteRequest(proxy, opcode);
    if (flags & WL_MARSHAL_FLAG_DESTROY)
        platform::ForgetProxy(proxy);
    return next(proxy, opcode, interface, version, flags, args);
}

extern "C" void wl_proxy_destroy(wl_proxy* proxy) {
    using Next = void (*)(wl_proxy*);
    static const auto next = reinterpret_cast<Next>(dlsym(RTLD_NEXT, __func__));
    platform::ForgetProxy(proxy);
    next(proxy);
}
