#include "platform/widgets/keyboard_back.h"

#include "platform/widgets/window.h"

#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

namespace platform {

KeyboardBack::KeyboardBack(QWidget& box)
    : QObject(&box)
    , m_box(&box)
    , m_before(QGuiApplication::focusWindow()) {
    // Which window has the keyboard is asked of the windows themselves: a dialog shares its
    // owner's activation in Qt's widgets, so it hears no activation of its own.
    connect(qApp, &QGuiApplication::focusWindowChanged, this,
            [this](QWindow* now) { MovedTo(now); });
}

void KeyboardBack::MovedTo(const QWindow* now) {
    const QWindow* mine = m_box ? m_box->windowHandle() : nullptr;
    // A move as it hides, or as the desktop takes it off the screen, is not the user's: what it
    // had before stays known.
    if (!mine || !m_box->isVisible() || m_box->isMinimized())
        return;
    // A pop-up (the name field's completion list, a menu) belongs to no window Qt knows of as
    // its owner, and takes the keyboard only while it is up: the keyboard is still the box's.
    if (now && now->type() == Qt::Popup)
        return;
    if (!now)
        m_at = KeyboardAt::NoWindow;
    else if (now == mine || mine->isAncestorOf(now, QWindow::IncludeTransients))
        m_at = KeyboardAt::ClosingWindow;
    else
        m_at = KeyboardAt::OtherWindow;
}

void KeyboardBack::Give() {
    if (!m_box)
        return;
    const QWindow* mine = m_box->windowHandle();
    const auto ours = [mine](const QWindow* w) {
        return mine && (w == mine || mine->isAncestorOf(w, QWindow::IncludeTransients));
    };
    // The window it was shown over: the one that had the keyboard then (another window over its
    // owner, the start-up notice), while it is on the screen; else the one it belongs to.
    QWindow* before =
        m_before && !ours(m_before) && m_before->isVisible() ? m_before.data() : nullptr;
    QWidget* owner = m_box->parentWidget() ? m_box->parentWidget()->window() : nullptr;
    const bool ownerOpen = before || (owner && owner->isVisible());
    Window* main = Window::Main();
    const bool mainOpen = main && main != m_box && main->isVisible();
    switch (KeyboardHeirAtClose(m_at, ownerOpen, mainOpen)) {
        case KeyboardHeir::Owner:
            if (before)
                before->requestActivate();
            else
                owner->activateWindow();
            break;
        case KeyboardHeir::MainWindow:
            main->activateWindow();
            break;
        case KeyboardHeir::Nobody:
            break;
    }
}

}  // namespace platform
