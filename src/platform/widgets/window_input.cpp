// What a window of the tool makes of the user's input and of a paint: each goes through Dispatch
// to the window's events, in the content area's coordinates.

#include "platform/base/dispatch.h"
#include "platform/pictures/graphics.h"
#include "platform/pictures/picture.h"
#include "platform/ui/keys.h"
#include "platform/ui/menu.h"
#include "platform/widgets/paint_backing.h"
#include "platform/widgets/quit_request.h"
#include "platform/widgets/screen_ratio.h"
#include "platform/widgets/window.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPalette>
#include <QRegion>
#include <QWheelEvent>

namespace platform {

void Window::keyPressEvent(QKeyEvent* event) {
    SetEventModifiers(event->modifiers());
    const auto key = KeyText(*event);
    if (key && Dispatch([&] { return Event_KeyDown(*key); })) {
        event->accept();
        return;
    }
    event->ignore();
}

void Window::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    Dispatch([this] {
        ArrangeChrome();
        FollowLockedEdges();
    });
    if (m_built)
        Dispatch([this] { Event_Resized(); });
}

void Window::paintEvent(QPaintEvent* event) {
    // Under a menu bar the content area paints itself.
    if (!m_content) {
        PaintContent(*this);
        return;
    }
    // Around it, while the desktop holds a window of fixed size larger, the content's own
    // colour or its backdrop's rather than the style's grey, else the window's grey: the whole
    // area the desktop gives is painted.
    QRegion around = event->region() - QRegion(m_content->geometry());
    if (m_menuBar)
        around -= QRegion(m_menuBar->geometry());
    if (around.isEmpty())
        return;
    QPainter painter(this);
    const QColor fill = AroundColour();
    for (const QRect& r : around)
        painter.fillRect(r, fill);
}

void Window::PaintContent(QWidget& target) {
    // Everything inside the door, the backing picture included: no failure of a paint may
    // unwind through Qt's paint event.
    Dispatch([&] {
        const double ratio = target.devicePixelRatioF();
        KeepBacking(m_paintBacking, target.width(), target.height(), ratio);
        Graphics g(*m_paintBacking);
        const QColor fill = m_hasBackColor ? QColor(m_backColor.r, m_backColor.g, m_backColor.b)
                                           : palette().color(QPalette::Window);
        g.ForeColor = RGB(fill.red(), fill.green(), fill.blue());
        g.FillRect(0, 0, m_paintBacking->Width(), m_paintBacking->Height());
        if (m_backdrop)
            g.DrawPicture(*m_backdrop, 0, 0);
        // The paint handler's own failure is reported, and what it drew so far is shown.
        Dispatch([&] { Event_Paint(g); });
        QPainter painter(&target);
        DrawOnScreen(painter, QPoint(0, 0), *m_paintBacking);
    });
}

void Window::mousePressEvent(QMouseEvent* event) {
    const QPoint at = Content()->mapFrom(this, PixelAt(event->position()));
    SetEventModifiers(event->modifiers());
    const bool contextual =
        event->button() == Qt::RightButton || (event->modifiers() & Qt::ControlModifier);
    SetContextualClick(contextual);
    m_pressTaken = Dispatch([&] { return Event_MouseDown(at.x(), at.y()); });
    SetContextualClick(false);
    event->accept();
    if (contextual && !m_pressTaken)
        ShowContextualMenu(at, event->globalPosition().toPoint());
}

void Window::mouseMoveEvent(QMouseEvent* event) {
    if (!m_pressTaken || event->buttons() == Qt::NoButton)
        return;
    const QPoint at = Content()->mapFrom(this, PixelAt(event->position()));
    SetEventModifiers(event->modifiers());
    Dispatch([&] { Event_MouseDrag(at.x(), at.y()); });
}

void Window::mouseReleaseEvent(QMouseEvent* event) {
    if (!m_pressTaken)
        return;
    m_pressTaken = false;
    const QPoint at = Content()->mapFrom(this, PixelAt(event->position()));
    SetEventModifiers(event->modifiers());
    Dispatch([&] { Event_MouseUp(at.x(), at.y()); });
}

void Window::wheelEvent(QWheelEvent* event) {
    // One notch is 120 eighths of a degree; a touchpad's small turns add up to steps.
    constexpr int kStep = 120;
    m_wheelRest += event->angleDelta();
    const int dx = -m_wheelRest.x() / kStep;
    const int dy = -m_wheelRest.y() / kStep;
    m_wheelRest += QPoint(dx * kStep, dy * kStep);
    const QPoint at = Content()->mapFrom(this, PixelAt(event->position()));
    SetEventModifiers(event->modifiers());
    if ((dx != 0 || dy != 0) &&
        Dispatch([&] { return Event_MouseWheel(at.x(), at.y(), dx, dy); })) {
        event->accept();
        return;
    }
    event->ignore();
}

void Window::contextMenuEvent(QContextMenuEvent* event) {
    event->accept();
    // A right press has shown the menu already; the keyboard's menu key has not.
    if (event->reason() == QContextMenuEvent::Mouse)
        return;
    ShowContextualMenu(Content()->mapFrom(this, event->pos()), event->globalPos());
}

void Window::ShowContextualMenu(QPoint at, QPoint global) {
    Dispatch([&] {
        MenuItem base;
        if (!Event_ConstructContextualMenu(base, at.x(), at.y()) || base.Count() == 0)
            return;
        MenuItem* chosen = base.PopUp(global.x(), global.y());
        if (chosen && !Event_ContextualMenuAction(*chosen))
            RunMenuCommand(*chosen);
    });
}

bool RunMenuCommand(MenuItem& item) {
    Window* front = Window::Frontmost();
    if (front && front->HandleMenuCommand(item.Name))
        return true;
    // The menu bar's commands work while another window of ours is in front.
    Window* main = Window::Main();
    if (main && main != front && main->HandleMenuCommand(item.Name))
        return true;
    if (item.Action.Raise())
        return true;
    if (item.IsQuitItem) {
        RequestQuit();
        return true;
    }
    return false;
}

}  // namespace platform
