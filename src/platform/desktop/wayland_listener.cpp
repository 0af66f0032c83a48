// The program's own definition of libwayland's wl_proxy_add_listener, the one function of a
// system library that the program defines: exported (CMakeLists.txt beside this), it comes first
// for Qt's Wayland plugin, which finds libwayland's through the dynamic linker, and hands every
// listener to the configure filter (wayland_configures.h) with libwayland's own behind it.
// May go with the filter.
#include "platform/desktop/wayland_configures.h"

#include <dlfcn.h>

extern "C" int wl_proxy_add_listener(wl_proxy* proxy, platform::WaylandEvent* implementation,
                                     void* data) {
    static const auto next =
        reinterpret_cast<platform::AddListener>(dlsym(RTLD_NEXT, "wl_proxy_add_listener"));
    return platform::AddFilteredListener(proxy, implementation, data, next);
}
