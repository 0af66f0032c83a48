#pragma once

#include <cstdint>

/// xdg-shell's numbers for an xdg_toplevel, as xdg-shell.xml orders its requests, events and
/// states, for the code that speaks to a compositor past Qt (the configure filter, and the tests
/// that play a compositor's or a person's part). Qt's xdg-shell headers are private, and the
/// program generates none of its own: the numbers are fixed by the protocol, so they stand here
/// once, named. Header only, so that a preloaded test library can take them without linking the
/// desktop's room.
namespace platform::xdg {

/// The requests of an xdg_toplevel (opcodes), those the program or its tests send.
enum ToplevelRequest : std::uint32_t {
    kDestroy = 0,
    kSetParent = 1,
    kSetMaximized = 9,
    kUnsetMaximized = 10,
    /// Takes one argument, the wl_output (none: the compositor's choice).
    kSetFullscreen = 11,
    kUnsetFullscreen = 12,
    kSetMinimized = 13,
};

/// The events of an xdg_toplevel, as places in the listener table a proxy is given.
enum ToplevelEvent : int {
    kConfigure = 0,
    kClose = 1,
    /// Since version 4.
    kConfigureBounds = 2,
    /// Since version 5.
    kWmCapabilities = 3,
};

/// The states a toplevel configure lists.
enum ToplevelState : std::uint32_t {
    kMaximized = 1,
    kFullscreen = 2,
    kResizing = 3,
    kActivated = 4,
};

/// An xdg_surface's one event, as its place in the listener table.
inline constexpr int kSurfaceConfigure = 0;

/// Requests of the other two: xdg_wm_base's that makes a window's xdg_surface, and the
/// xdg_surface's that make its toplevel, give its window geometry and acknowledge a configure.
inline constexpr std::uint32_t kWmBaseGetXdgSurface = 2;
inline constexpr std::uint32_t kSurfaceGetToplevel = 1;
inline constexpr std::uint32_t kSurfaceSetWindowGeometry = 3;
inline constexpr std::uint32_t kSurfaceAckConfigure = 4;

}  // namespace platform::xdg
