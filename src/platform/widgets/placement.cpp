#include "platform/widgets/placement.h"

#include "platform/desktop/desktop.h"
#include "platform/desktop/window_answers.h"
#include "platform/desktop/x_requests.h"
#include "platform/ui/screen.h"

#include <QDialog>
#include <QGuiApplication>
#include <QRect>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace platform {

QPoint CentredOverOwner(const QWidget& window, const QWidget& owner) {
    const QRect frame = owner.frameGeometry();
    const QRect content = owner.geometry();
    // The desktop draws the same frame around every window of ours that has a title bar.
    const FrameRoom room{content.left() - frame.left(), content.top() - frame.top(),
                         frame.right() - content.right(), frame.bottom() - content.bottom()};
    const ScreenPoint at =
        CentredOver(ScreenRect{frame.x(), frame.y(), frame.width(), frame.height()}, window.width(),
                    window.height(), room, Monitors());
    return QPoint(at.x, at.y);
}

bool PlaceUnshownOnX(QWidget& window, QPoint at) {
    if (!PlacesUnshownWindowsOnTheServer(TheDesktop()) || !XConnectionOpen())
        return false;
    // Qt's X platform writes a user-specified position (USPosition) into WM_NORMAL_HINTS for
    // every window whose position the program set through Qt, and a window manager keeps a
    // window so marked where it is, over the owner or not. So Qt never hears of this position:
    // the widget forgets its move before its native window is made (which then takes the size
    // alone), and the server moves the window before it is mapped; Qt learns the place from
    // the server, as it learns a window manager's.
    // With a scale per monitor (QT_SCREEN_SCALE_FACTORS) a window Qt makes without a position
    // is made at the origin, at the ratio of the monitor there, and a window manager takes it
    // at that size: where the window's own monitor has another ratio, Qt is told the place, and
    // makes the window on its screen at its ratio (a window manager then keeps it where it is
    // put here, centred over its owner).
    const ScreenRect logical{at.x(), at.y(), window.width(), window.height()};
    QScreen* screen = ScreenOf(logical);
    const QScreen* origin = ScreenOf(ScreenRect{0, 0, window.width(), window.height()});
    const bool originsRatio =
        !screen || !origin ||
        std::abs(screen->devicePixelRatio() - origin->devicePixelRatio()) < 1e-6;
    if (!window.testAttribute(Qt::WA_WState_Created)) {
        window.setGeometry(QRect(at, window.size()));
        if (originsRatio)
            window.setAttribute(Qt::WA_Moved, false);
    }
    // The server counts in the display's own pixels, Qt in its own: they differ from monitor to
    // monitor when each has its scale.
    const ScreenRect device = screen ? DeviceRect(logical, Scaled(*screen)) : logical;
    XMoveWindow(window.winId(), device.left, device.top);
    return true;
}

std::optional<unsigned long> KeyboardWindowOnX() {
    if (!AsksTheServerForTheKeyboard(TheDesktop()))
        return std::nullopt;
    return XKeyboardWindow();
}

std::optional<bool> LeftButtonHeldOnX() {
    if (!AsksTheServerForTheButtons(TheDesktop()))
        return std::nullopt;
    return XLeftButtonHeld();
}

void PlaceUnshown(QWidget& window, QPoint at) {
    // setGeometry, not move: a move before the first show places the frame, not the content.
    if (!PlaceUnshownOnX(window, at))
        window.setGeometry(QRect(at, window.size()));
}

QPoint PlaceFor(const QWidget& dialog, const ScreenRect& area, int width, int height) {
    const QWidget* over = dialog.parentWidget() ? dialog.parentWidget()->window() : nullptr;
    ScreenRect room = area;
    QPoint at = QRect(area.left, area.top, area.width, area.height).center() -
                QPoint(width / 2, height / 2);
    if (over && over->isVisible()) {
        at = CentredOverOwner(dialog, *over);
        const QRect frame = over->frameGeometry();
        room =
            MonitorOf(ScreenRect{frame.x(), frame.y(), frame.width(), frame.height()}, Monitors())
                .available;
    }
    const int right = room.left + room.width - width - kFrameWidth;
    const int bottom = room.top + room.height - height - kFrameHeight;
    return QPoint(std::max(room.left, std::min(at.x(), right)),
                  std::max(room.top, std::min(at.y(), bottom)));
}

void PlaceQtDialog(QDialog& dialog, QPoint at) {
    if (!PlaceUnshownOnX(dialog, at)) {
        dialog.move(at);
        return;
    }
    dialog.setAttribute(Qt::WA_Moved, true);
}

Qt::WindowFlags OwnedWindowFlags(Qt::WindowFlags flags) {
    if ((flags & Qt::WindowType_Mask) != Qt::Window)
        return flags;
    return (flags & ~Qt::WindowFlags(Qt::WindowType_Mask)) | Qt::Dialog;
}

}  // namespace platform
