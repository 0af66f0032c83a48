#include "platform/desktop/minimise_requests.h"

#include "platform/desktop/desktop.h"

#include <xcb/xcb.h>

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>

#include <cstdlib>
#include <cstring>
#include <map>

namespace platform {
namespace {

std::optional<std::uint32_t>& Latest() {
    static std::optional<std::uint32_t> latest;
    return latest;
}

// ICCCM's WM_CHANGE_STATE to IconicState; EWMH's _NET_WM_STATE with _NET_WM_STATE_ADD.
constexpr std::uint32_t kIconicState = 3;
constexpr std::uint32_t kNetWmStateAdd = 1;

xcb_atom_t Atom(xcb_connection_t* connection, const char* name) {
    const xcb_intern_atom_cookie_t cookie =
        xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name);
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
    if (!reply)
        return XCB_ATOM_NONE;
    const xcb_atom_t atom = reply->atom;
    std::free(reply);
    return atom;
}

// The events of a window's children that the root now sends the program: their own window
// (`window`) differs from the one they are reported on (`event`, the root).
struct ChildEvent {
    std::uint8_t responseType;
    std::uint8_t pad;
    std::uint16_t sequence;
    std::uint32_t event;
    std::uint32_t window;
};

class MinimiseRequestFilter : public QAbstractNativeEventFilter {
public:
    MinimiseRequestFilter(xcb_window_t root, xcb_atom_t changeState, xcb_atom_t netWmState,
                          xcb_atom_t hidden, xcb_atom_t kdeChangeState)
        : m_root(root)
        , m_changeState(changeState)
        , m_netWmState(netWmState)
        , m_hidden(hidden)
        , m_kdeChangeState(kdeChangeState) {}

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (type != "xcb_generic_event_t")
            return false;
        auto* event = static_cast<xcb_generic_event_t*>(message);
        switch (event->response_type & 0x7f) {
            case XCB_CLIENT_MESSAGE:
                return HeardRequest(*reinterpret_cast<xcb_client_message_event_t*>(event));
            case XCB_CREATE_NOTIFY:
            case XCB_DESTROY_NOTIFY:
            case XCB_UNMAP_NOTIFY:
            case XCB_MAP_NOTIFY:
            case XCB_REPARENT_NOTIFY:
            case XCB_CONFIGURE_NOTIFY:
            case XCB_GRAVITY_NOTIFY:
            case XCB_CIRCULATE_NOTIFY: {
                // Listening on the root for the requests brings every change of the screen's
                // windows too; Qt has them for its own windows, reported on each, and would
                // read one reported on the root as a change of the root (its screens).
                const auto* child = reinterpret_cast<const ChildEvent*>(event);
                return child->event == m_root && child->window != m_root;
            }
            default:
                return false;
        }
    }

private:
    // These messages are meant for the window manager, or come from it, alone: Qt, which hears
    // them now, has no handler for them and would say so for each.
    bool HeardRequest(const xcb_client_message_event_t& message) {
        if (message.format != 32)
            return false;
        // Openbox's word to KDE's tools of each window it minimises, the dialogs it takes
        // along included: no request.
        if (message.type == m_kdeChangeState && m_kdeChangeState != XCB_ATOM_NONE)
            return true;
        const std::uint32_t* data = message.data.data32;
        if (message.type == m_changeState && m_changeState != XCB_ATOM_NONE) {
            if (data[0] == kIconicState)
                Latest() = message.window;
            return true;
        }
        if (message.type == m_netWmState && m_netWmState != XCB_ATOM_NONE) {
            if (data[0] == kNetWmStateAdd && m_hidden != XCB_ATOM_NONE &&
                (data[1] == m_hidden || data[2] == m_hidden))
                Latest() = message.window;
            return true;
        }
        return false;
    }

    xcb_window_t m_root;
    xcb_atom_t m_changeState;
    xcb_atom_t m_netWmState;
    xcb_atom_t m_hidden;
    xcb_atom_t m_kdeChangeState;
};

// The connection Qt's X platform opened; none on any other desktop.
xcb_connection_t* QtConnection() {
    if (TheDesktop().kind != DesktopKind::X)
        return nullptr;
    auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    auto* x11 = gui ? gui->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

// The root's child that holds `window`: the frame a window manager put it in, or the window
// itself where none did; none when the server knows no such window.
xcb_window_t FrameAround(xcb_connection_t* connection, xcb_window_t window) {
    for (xcb_window_t at = window;;) {
        xcb_query_tree_reply_t* tree =
            xcb_query_tree_reply(connection, xcb_query_tree(connection, at), nullptr);
        if (!tree)
            return XCB_WINDOW_NONE;
        const xcb_window_t parent = tree->parent;
        const bool atRoot = parent == tree->root;
        std::free(tree);
        if (parent == XCB_WINDOW_NONE)
            return XCB_WINDOW_NONE;
        if (atRoot)
            return at;
        at = parent;
    }
}

}  // namespace

void WatchMinimiseRequests() {
    static bool watching = false;
    if (watching)
        return;
    xcb_connection_t* connection = QtConnection();
    if (!connection)
        return;
    watching = true;
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    if (!screen)
        return;
    const xcb_window_t root = screen->root;
    // The program's filter sees each event before Qt does, in the order the server sent it.
    static MinimiseRequestFilter filter(
        root, Atom(connection, "WM_CHANGE_STATE"), Atom(connection, "_NET_WM_STATE"),
        Atom(connection, "_NET_WM_STATE_HIDDEN"), Atom(connection, "_KDE_WM_CHANGE_STATE"));
    QCoreApplication::instance()->installNativeEventFilter(&filter);
    // The root's mask as Qt chose it, with its children's changes: a client message sent to
    // the root for the window manager reaches every client that listens for those.
    xcb_get_window_attributes_reply_t* attributes = xcb_get_window_attributes_reply(
        connection, xcb_get_window_attributes(connection, root), nullptr);
    const std::uint32_t mask =
        (attributes ? attributes->your_event_mask : 0) | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    std::free(attributes);
    xcb_change_window_attributes(connection, root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(connection);
}

std::optional<std::uint32_t> LatestMinimiseRequest() noexcept {
    return Latest();
}

std::optional<std::uint32_t> TitleBarUnderPointer(const std::vector<std::uint32_t>& windows) {
    xcb_connection_t* connection = QtConnection();
    if (!connection || windows.empty())
        return std::nullopt;
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    if (!screen)
        return std::nullopt;
    const xcb_window_t root = screen->root;
    xcb_query_pointer_reply_t* pointer =
        xcb_query_pointer_reply(connection, xcb_query_pointer(connection, root), nullptr);
    if (!pointer)
        return std::nullopt;
    const bool onThisScreen = pointer->same_screen;
    const int pointerX = pointer->root_x;
    const int pointerY = pointer->root_y;
    std::free(pointer);
    if (!onThisScreen)
        return std::nullopt;

    std::map<xcb_window_t, xcb_window_t> windowIn;
    for (const std::uint32_t window : windows) {
        const xcb_window_t frame = FrameAround(connection, window);
        if (frame != XCB_WINDOW_NONE)
            windowIn[frame] = window;
    }
    xcb_query_tree_reply_t* tree =
        xcb_query_tree_reply(connection, xcb_query_tree(connection, root), nullptr);
    if (!tree)
        return std::nullopt;
    // The root's children as they are stacked, the lowest first. The frames that the window
    // manager took off the screen with the minimise keep their place and their size: the frame
    // clicked is the uppermost of ours under the pointer, minimised or not.
    std::vector<xcb_window_t> stacked(
        xcb_query_tree_children(tree),
        xcb_query_tree_children(tree) + xcb_query_tree_children_length(tree));
    std::free(tree);
    for (auto it = stacked.rbegin(); it != stacked.rend(); ++it) {
        const auto ours = windowIn.find(*it);
        if (ours == windowIn.end())
            continue;
        xcb_get_geometry_reply_t* frame =
            xcb_get_geometry_reply(connection, xcb_get_geometry(connection, *it), nullptr);
        if (!frame)
            continue;
        const int border = frame->border_width;
        const bool under = pointerX >= frame->x && pointerY >= frame->y &&
                           pointerX < frame->x + frame->width + 2 * border &&
                           pointerY < frame->y + frame->height + 2 * border;
        std::free(frame);
        if (!under)
            continue;
        // The title bar is what the frame has above the window; a window nobody framed has
        // none.
        xcb_translate_coordinates_reply_t* top = xcb_translate_coordinates_reply(
            connection, xcb_translate_coordinates(connection, ours->second, root, 0, 0), nullptr);
        if (!top)
            return std::nullopt;
        const int windowTop = top->dst_y;
        std::free(top);
        if (pointerY < windowTop)
            return ours->second;
        return std::nullopt;
    }
    return std::nullopt;
}

void ForgetMinimiseRequests() noexcept {
    Latest().reset();
}

}  // namespace platform
