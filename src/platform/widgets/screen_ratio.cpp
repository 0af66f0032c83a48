#include "platform/widgets/screen_ratio.h"

#include "platform/desktop/qt_measured.h"
#include "platform/ui/screen.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QSize>
#include <QVariant>
#include <QWidget>

#include <cmath>

namespace platform {
namespace {

// On each window: the ratio it was last seen at, and, while its size waits to be given back,
// that size and the ratio it had then.
constexpr const char* kRatioProperty = "malvorenScreenRatio";
constexpr const char* kSizeBeforeProperty = "malvorenSizeBeforeRatio";
constexpr const char* kRatioBeforeProperty = "malvorenRatioBeforeMove";
constexpr const char* kDevicePixelsProperty = "malvorenKeepsDevicePixels";

ScreenSize SizeOf(const QSize& size) {
    return ScreenSize{size.width(), size.height()};
}

void GiveSizeBack(QWidget& window) {
    const QSize before = window.property(kSizeBeforeProperty).toSize();
    const double ratio = window.property(kRatioBeforeProperty).toDouble();
    window.setProperty(kSizeBeforeProperty, QVariant());
    window.setProperty(kRatioBeforeProperty, QVariant());
    const Qt::WindowStates large = Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized;
    if (!before.isValid() || (window.windowState() & large))
        return;
    if (OnlyConverted(SizeOf(before), ratio, window.devicePixelRatioF(), SizeOf(window.size())))
        window.resize(before);
}

class RatioWatch : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* object, QEvent* event) override {
        const bool screenChange = IsScreenChange(*event);
        if ((event->type() != QEvent::Show && !screenChange) || !object->isWidgetType())
            return false;
        auto* window = static_cast<QWidget*>(object);
        if (!window->isWindow() || window->property(kDevicePixelsProperty).toBool())
            return false;
        const double ratio = window->devicePixelRatioF();
        const QVariant seen = window->property(kRatioProperty);
        window->setProperty(kRatioProperty, ratio);
        if (!screenChange || !seen.isValid() || std::abs(seen.toDouble() - ratio) < 1e-6)
            return false;
        // Qt changes the window's size in its own pixels right after it tells of the new
        // screen: the size before, and its ratio, are kept until then. Moves in between (across
        // a third monitor) leave them as they were first kept: the device pixels stayed.
        if (window->property(kSizeBeforeProperty).isValid())
            return false;
        window->setProperty(kSizeBeforeProperty, window->size());
        window->setProperty(kRatioBeforeProperty, seen.toDouble());
        QPointer<QWidget> guard(window);
        QMetaObject::invokeMethod(
            window,
            [guard] {
                if (guard)
                    GiveSizeBack(*guard);
            },
            Qt::QueuedConnection);
        return false;
    }
};

}  // namespace

void FollowScreenRatios() {
    static RatioWatch* watch = nullptr;
    if (watch || !QCoreApplication::instance())
        return;
    // Qt's default makes every control of a window native as soon as one window that belongs
    // to it is given a native window by winId() (the placement on X does so): Qt sizes such a
    // child at the ratio of the screen where it was made and never again, so a window that
    // moved to a monitor of another ratio showed its menu bar and content cut, at the first
    // ratio, over the rest drawn at the second.
    QCoreApplication::setAttribute(Qt::AA_DontCreateNativeWidgetSiblings);
    watch = new RatioWatch(QCoreApplication::instance());
    QCoreApplication::instance()->installEventFilter(watch);
}

void KeepDevicePixels(QWidget& window) {
    window.setProperty(kDevicePixelsProperty, true);
}

}  // namespace platform
