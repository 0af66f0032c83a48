#include "platform/widgets/modal_hint.h"

#include "platform/desktop/desktop.h"
#include "platform/desktop/window_answers.h"

#include <xcb/xcb.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QWidget>
#include <QtGui/qguiapplication_platform.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace platform {
namespace {

// EWMH's _NET_WM_STATE actions, and the source that names an application's own request.
constexpr std::uint32_t kRemove = 0;
constexpr std::uint32_t kAdd = 1;
constexpr std::uint32_t kFromAnApplication = 1;

struct Atoms {
    xcb_atom_t state = XCB_ATOM_NONE;
    xcb_atom_t modal = XCB_ATOM_NONE;
};

xcb_atom_t Intern(xcb_connection_t* connection, const char* name) {
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection,
        xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name),
        nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(reply);
    return atom;
}

// The connection Qt's X platform opened; none on any other desktop.
xcb_connection_t* QtConnection() {
    if (!TellsTheWindowManagerOfModality(TheDesktop()))
        return nullptr;
    auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    auto* x11 = gui ? gui->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

// Asked once, on the first window said modal.
const Atoms& TheAtoms(xcb_connection_t* connection) {
    static const Atoms atoms{Intern(connection, "_NET_WM_STATE"),
                             Intern(connection, "_NET_WM_STATE_MODAL")};
    return atoms;
}

// The windows said modal and not yet unsaid.
std::vector<QPointer<QWidget>>& SaidModal() {
    static std::vector<QPointer<QWidget>> said;
    return said;
}

void Say(const QWidget& window, bool modal) {
    xcb_connection_t* connection = QtConnection();
    if (!connection || !window.isWindow() || !window.testAttribute(Qt::WA_WState_Created))
        return;
    const Atoms& atoms = TheAtoms(connection);
    if (atoms.state == XCB_ATOM_NONE || atoms.modal == XCB_ATOM_NONE)
        return;
    const auto id = static_cast<xcb_window_t>(window.internalWinId());
    if (!window.isVisible()) {
        // Not yet mapped: the state that the window manager reads as it first maps the window,
        // which Qt keeps as it writes its own atoms there. A window hidden again has none left.
        if (modal)
            xcb_change_property(connection, XCB_PROP_MODE_APPEND, id, atoms.state, XCB_ATOM_ATOM,
                                32, 1, &atoms.modal);
        xcb_flush(connection);
        return;
    }
    // On the screen, or asked to be: the request reaches the window manager after the request
    // to show the window, which it has answered by then.
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = id;
    event.type = atoms.state;
    event.data.data32[0] = modal ? kAdd : kRemove;
    event.data.data32[1] = atoms.modal;
    event.data.data32[2] = 0;
    event.data.data32[3] = kFromAnApplication;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    xcb_send_event(connection, 0, root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&event));
    xcb_flush(connection);
}

}  // namespace

void SayModalToTheWindowManager(QWidget& blocker) {
    auto& said = SaidModal();
    said.erase(std::remove(said.begin(), said.end(), nullptr), said.end());
    if (std::find(said.begin(), said.end(), &blocker) == said.end())
        said.emplace_back(&blocker);
    Say(blocker, true);
}

void SayNoLongerModal(const QWidget& blocker) {
    auto& said = SaidModal();
    const auto it = std::find_if(said.begin(), said.end(),
                                 [&blocker](const QPointer<QWidget>& w) { return w == &blocker; });
    if (it == said.end())
        return;
    said.erase(it);
    Say(blocker, false);
}

}  // namespace platform
