#pragma once

#include <cstdint>
#include <optional>
#include <vector>

/// What a window manager is asked to minimise. Openbox minimises a window together with the
/// window it belongs to and that window's other windows, whichever of them it was asked for:
/// each window of the group hears only that it was minimised, and a dialog cannot tell its own
/// minimise from its owner's by its state. A request that another client (a taskbar, a pager,
/// xdotool) or the program itself sends through the root window names the window it is for, and
/// every client that listens on the root hears it before the window manager answers it.
namespace platform {

/// On X, from the first call on: the program hears the requests to minimise a window that are
/// sent to the window manager through the root window (WM_CHANGE_STATE to the iconic state,
/// _NET_WM_STATE adding hidden), on the connection Qt's X platform opened, so that each is
/// heard before the window manager's answer to it. Nothing elsewhere, and nothing on a later
/// call.
void WatchMinimiseRequests();

/// The X window that the latest request to minimise named, since the last
/// ForgetMinimiseRequests; none when none was heard (any desktop but X, or a minimise that the
/// window manager made by itself: its own title bar's button, a key of its own).
std::optional<std::uint32_t> LatestMinimiseRequest() noexcept;

/// On X, the window of `windows` (the program's own X windows) whose title bar holds the pointer
/// now: the part of the window manager's frame above the window, in the uppermost frame of ours
/// under the pointer. A window manager minimises a window by a click on a button of its title
/// bar without a request (openbox), and the pointer is still on that button as the program
/// hears of the minimise. None elsewhere, with no frame around the window (no window manager),
/// or with the pointer on no title bar of ours (a key of the window manager's, a taskbar).
std::optional<std::uint32_t> TitleBarUnderPointer(const std::vector<std::uint32_t>& windows);

/// Forgets the request heard: a window of the program is back on the screen, and the group it
/// minimised with it is too.
void ForgetMinimiseRequests() noexcept;

}  // namespace platform
