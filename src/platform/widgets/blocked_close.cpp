#include "platform/widgets/blocked_close.h"

#include "platform/widgets/window.h"

#include <xcb/xcb.h>

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QGuiApplication>
#include <QPointer>
#include <QTimer>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>

namespace platform {
namespace {

xcb_atom_t AtomNamed(xcb_connection_t* connection, const char* name) {
    const xcb_intern_atom_cookie_t cookie =
        xcb_intern_atom(connection, 1, static_cast<std::uint16_t>(std::strlen(name)), name);
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
    const xcb_atom_t atom = reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}

class CloseOverBoxFilter : public QAbstractNativeEventFilter {
public:
    explicit CloseOverBoxFilter(xcb_connection_t* connection)
        : m_protocols(AtomNamed(connection, "WM_PROTOCOLS"))
        , m_deleteWindow(AtomNamed(connection, "WM_DELETE_WINDOW")) {}

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (type != "xcb_generic_event_t" || m_protocols == XCB_ATOM_NONE)
            return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if ((event->response_type & 0x7F) != XCB_CLIENT_MESSAGE)
            return false;
        const auto* request = reinterpret_cast<const xcb_client_message_event_t*>(event);
        if (request->format != 32 || request->type != m_protocols ||
            request->data.data32[0] != m_deleteWindow)
            return false;
        QWindow* modal = QGuiApplication::modalWindow();
        if (!modal)
            return false;  // not blocked: Qt delivers the close itself
        for (Window* window : Window::FrontToBack()) {
            QWindow* handle = window->windowHandle();
            if (!handle || handle == modal || handle->winId() != request->window)
                continue;
            // From the loop, never from inside the reading of the display's events.
            QTimer::singleShot(0, window, [target = QPointer<Window>(window)] {
                if (target)
                    target->CloseOverABox();
            });
            break;
        }
        // Qt goes on as before, and drops it.
        return false;
    }

private:
    xcb_atom_t m_protocols;
    xcb_atom_t m_deleteWindow;
};

}  // namespace

void WatchClosesOverBoxes() {
    static std::optional<CloseOverBoxFilter> filter;
    if (filter)
        return;
    auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    auto* x11 = gui ? gui->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection())
        return;
    filter.emplace(x11->connection());
    QCoreApplication::instance()->installNativeEventFilter(&*filter);
}

}  // namespace platform
