#include "platform/widgets/waiting/keyboard.h"

#include "platform/widgets/placement.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

#include <optional>

namespace platform {

KeyboardHeir KeyboardHeirAtClose(KeyboardAt at, bool ownerOpen, bool mainOpen) {
    if (at == KeyboardAt::OtherWindow)
        return KeyboardHeir::Nobody;
    if (ownerOpen)
        return KeyboardHeir::Owner;
    return mainOpen ? KeyboardHeir::MainWindow : KeyboardHeir::Nobody;
}

KeyboardBack::KeyboardBack(QWidget& box)
    : QObject(&box)
    , m_box(&box)
    , m_before(QGuiApplication::focusWindow()) {
    // Which window has the keyboard is asked of the windows themselves: a dialog shares its
    // owner's activation in Qt's widgets, so it hears no activation of its own.
    connect(qApp, &QGuiApplication::focusWindowChanged, this,
            [this](QWindow* now) { MovedTo(now); });
    // Its native window is made as it shows: its presses are heard from then on.
    box.installEventFilter(this);
}

bool KeyboardBack::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (watched == m_box.data() && type == QEvent::Show && !m_heard && m_box->windowHandle()) {
        m_heard = m_box->windowHandle();
        m_heard->installEventFilter(this);
    } else if (watched == m_heard.data() &&
               (type == QEvent::MouseButtonPress || type == QEvent::KeyPress)) {
        m_at = KeyboardAt::ClosingWindow;
    }
    return false;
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

void KeyboardBack::Give(QWidget* main) {
    if (!m_box)
        return;
    const QWindow* mine = m_box->windowHandle();
    const auto ours = [mine](const QWindow* w) {
        return mine && (w == mine || mine->isAncestorOf(w, QWindow::IncludeTransients));
    };
    // The window it was shown over: the one that had the keyboard then (another window over its
    // owner, the start-up notice), while it is on the screen; else the one it belongs to.
    QWindow* owner =
        m_before && !ours(m_before) && m_before->isVisible() ? m_before.data() : nullptr;
    QWidget* belongsTo = m_box->parentWidget() ? m_box->parentWidget()->window() : nullptr;
    if (!owner && belongsTo && belongsTo->isVisible())
        owner = belongsTo->windowHandle();
    GiveTheKeyboardBack(*m_box, m_at, owner, main);
}

KeyboardAt KeyboardAtClose(const QWidget& closing) {
    const QWidget* active = QApplication::activeWindow();
    if (const std::optional<unsigned long> focus = KeyboardWindowOnX()) {
        active = nullptr;
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (*focus != 0 && top->internalWinId() == *focus)
                active = top;
        }
    } else if (QGuiApplication::focusWindow() == nullptr) {
        active = nullptr;
    }
    if (active == nullptr)
        return KeyboardAt::NoWindow;
    if (active == &closing)
        return KeyboardAt::ClosingWindow;
    const auto* dialog = qobject_cast<const QDialog*>(active);
    if (dialog && dialog->parentWidget() && dialog->parentWidget()->window() == &closing)
        return KeyboardAt::ClosingWindow;
    return KeyboardAt::OtherWindow;
}

void GiveTheKeyboardBack(const QWidget& closing, KeyboardAt at, QWindow* owner, QWidget* main) {
    const bool mainOpen = main && main != &closing && main->isVisible();
    switch (KeyboardHeirAtClose(at, owner != nullptr, mainOpen)) {
        case KeyboardHeir::Owner:
            owner->requestActivate();
            break;
        case KeyboardHeir::MainWindow:
            main->activateWindow();
            break;
        case KeyboardHeir::Nobody:
            break;
    }
}

}  // namespace platform
