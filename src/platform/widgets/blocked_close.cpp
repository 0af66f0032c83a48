#include "platform/widgets/blocked_close.h"

#include "platform/desktop/x_requests.h"
#include "platform/widgets/window.h"

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QGuiApplication>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWindow>

#include <optional>

namespace platform {
namespace {

class CloseOverBoxFilter : public QObject, public QAbstractNativeEventFilter {
public:
    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        const std::optional<unsigned long> closing = XCloseRequestOf(type, message);
        if (!closing)
            return false;
        QWindow* modal = QGuiApplication::modalWindow();
        if (!modal)
            return false;  // not blocked: Qt delivers the close itself
        for (Window* window : Window::FrontToBack()) {
            QWindow* handle = window->windowHandle();
            if (!handle || handle == modal || handle->winId() != *closing)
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
};

}  // namespace

QObject* NewCloseOverBoxWatch() {
    return XConnectionOpen() ? new CloseOverBoxFilter : nullptr;
}

}  // namespace platform
