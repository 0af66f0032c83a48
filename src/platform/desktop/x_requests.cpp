/*
 * Carries out the program's own X requests over the libxcb connection that Qt's X platform opened,
 * looked up afresh through Qt's native interface on each call, so every function first checks for
 * it and does or answers nothing without it. The atoms are interned once, on the first request
 * that needs them, and kept for the process. Requests that change the server's state are flushed
 * before returning, so they reach the server without waiting on Qt's loop.
 */
#include "platform/desktop/x_requests.h"

#include <xcb/shape.h>
#include <xcb/xcb.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace platform {
namespace {

// The connection Qt's X platform opened; none on any other desktop.
xcb_connection_t* QtConnection() {
    // A plain QCoreApplication has no GUI side, and nativeInterface gives null on a platform other
    // than X; either way there is no connection.
    auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    auto* x11 = gui ? gui->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

xcb_atom_t Intern(xcb_connection_t* connection, const char* name) {
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection,
        xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name),
        nullptr);
    // A failed request gives no reply; XCB_ATOM_NONE then stands in, and each user of the atoms
    // checks for it before sending anything.
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(reply);
    return atom;
}

// The atoms the program names, asked of the server once, at the first request that needs them.
struct Atoms {
    xcb_atom_t protocols = XCB_ATOM_NONE;
    xcb_atom_t deleteWindow = XCB_ATOM_NONE;
    xcb_atom_t state = XCB_ATOM_NONE;
    xcb_atom_t modal = XCB_ATOM_NONE;
};

const Atoms& TheAtoms(xcb_connection_t* connection) {
    // A function-local static is made on the first call only, with that call's connection; an atom
    // that failed to intern stays XCB_ATOM_NONE for the rest of the run.
    static const Atoms atoms{
        Intern(connection, "WM_PROTOCOLS"), Intern(connection, "WM_DELETE_WINDOW"),
        Intern(connection, "_NET_WM_STATE"), Intern(connection, "_NET_WM_STATE_MODAL")};
    return atoms;
}

// EWMH's _NET_WM_STATE actions, and the source that names an application's own request.
constexpr std::uint32_t kRemove = 0;
constexpr std::uint32_t kAdd = 1;
constexpr std::uint32_t kFromAnApplication = 1;

}  // namespace

bool XConnectionOpen() {
    return QtConnection() != nullptr;
}

void XFlush() {
    if (xcb_connection_t* connection = QtConnection())
        xcb_flush(connection);
}

std::optional<unsigned long> XKeyboardWindow() {
    xcb_connection_t* connection = QtConnection();
    if (!connection)
        return std::nullopt;
    xcb_get_input_focus_reply_t* reply =
        xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr);
    // A missing reply reads as 0, the same as no window having the keyboard; only a missing
    // connection gives nullopt.
    if (!reply)
        return 0UL;
    const unsigned long focus = reply->focus;
    std::free(reply);
    return focus;
}

std::optional<bool> XLeftButtonHeld() {
    xcb_connection_t* connection = QtConnection();
    if (!connection)
        return std::nullopt;
    // The first screen's root is just the window the query is made on; the button mask in the
    // reply is the pointer's state wherever it is.
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    if (!screen)
        return std::nullopt;
    xcb_query_pointer_reply_t* reply =
        xcb_query_pointer_reply(connection, xcb_query_pointer(connection, screen->root), nullptr);
    if (!reply)
        return std::nullopt;
    const bool held = (reply->mask & XCB_BUTTON_MASK_1) != 0;
    std::free(reply);
    return held;
}

void XMoveWindow(unsigned long id, int x, int y) {
    xcb_connection_t* connection = QtConnection();
    if (!connection)
        return;
    // The values follow the order of the mask bits, x before y; X carries coordinates as signed
    // 32-bit slots, so a negative x such as -10 keeps its bit pattern through the cast.
    const std::int32_t values[] = {x, y};
    xcb_configure_window(connection, static_cast<xcb_window_t>(id),
                         XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y,
                         reinterpret_cast<const std::uint32_t*>(values));
    xcb_flush(connection);
}

bool XShapesWindows() {
    xcb_connection_t* connection = QtConnection();
    if (!connection)
        return false;
    const xcb_query_extension_reply_t* shape = xcb_get_extension_data(connection, &xcb_shape_id);
    return shape && shape->present;
}

void XShapeWindow(unsigned long id, const std::vector<XShapeRect>& rects) {
    if (!XShapesWindows())
        return;
    std::vector<xcb_rectangle_t> shape;
    shape.reserve(rects.size());
    for (const XShapeRect& r : rects) {
        // X rectangles hold 16-bit fields, signed for the position and unsigned for the size.
        shape.push_back(xcb_rectangle_t{
            static_cast<std::int16_t>(r.x), static_cast<std::int16_t>(r.y),
            static_cast<std::uint16_t>(r.width), static_cast<std::uint16_t>(r.height)});
    }
    xcb_connection_t* connection = QtConnection();
    // SO_SET replaces the whole bounding shape, at offset (0, 0); YX_BANDED tells the server the
    // rectangles come sorted in bands, by y and then by x.
    xcb_shape_rectangles(connection, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_BOUNDING,
                         XCB_CLIP_ORDERING_YX_BANDED, static_cast<xcb_window_t>(id), 0, 0,
                         static_cast<std::uint32_t>(shape.size()), shape.data());
    xcb_flush(connection);
}

void XSayModal(unsigned long id, bool mapped, bool modal) {
    xcb_connection_t* connection = QtConnection();
    if (!connection)
        return;
    const Atoms& atoms = TheAtoms(connection);
    // Without both atoms nothing is said at all.
    if (atoms.state == XCB_ATOM_NONE || atoms.modal == XCB_ATOM_NONE)
        return;
    const auto window = static_cast<xcb_window_t>(id);
    if (!mapped) {
        // Qt keeps what stands in the property as it writes its own atoms there.
        if (modal)
            xcb_change_property(connection, XCB_PROP_MODE_APPEND, window, atoms.state,
                                XCB_ATOM_ATOM, 32, 1, &atoms.modal);
        xcb_flush(connection);
        return;
    }
    // The request reaches the window manager after the request to show the window, which it
    // has answered by then.
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = atoms.state;
    event.data.data32[0] = modal ? kAdd : kRemove;
    event.data.data32[1] = atoms.modal;
    event.data.data32[2] = 0;
    event.data.data32[3] = kFromAnApplication;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    // A window manager selects substructure redirect on the root, so a message sent there with
    // these masks reaches it; propagate is 0.
    xcb_send_event(connection, 0, root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&event));
    xcb_flush(connection);
}

std::optional<unsigned long> XCloseRequestOf(const QByteArray& type, const void* message) {
    if (type != "xcb_generic_event_t")
        return std::nullopt;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    // The top bit marks an event that another client sent, as a window manager's close request is;
    // masking it keeps those.
    if ((event->response_type & 0x7F) != XCB_CLIENT_MESSAGE)
        return std::nullopt;
    xcb_connection_t* connection = QtConnection();
    if (!connection)
        return std::nullopt;
    const Atoms& atoms = TheAtoms(connection);
    const auto* request = reinterpret_cast<const xcb_client_message_event_t*>(event);
    // A WM_PROTOCOLS message names its protocol in data32[0]; only WM_DELETE_WINDOW is a close
    // request.
    if (atoms.protocols == XCB_ATOM_NONE || request->format != 32 ||
        request->type != atoms.protocols || request->data.data32[0] != atoms.deleteWindow)
        return std::nullopt;
    return request->window;
}

}  // namespace platform
