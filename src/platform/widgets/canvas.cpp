/*
 * Turns Qt's paint, pointer, wheel, key and focus events into the canvas's Event_ handlers, each
 * entered through Dispatch. Painting goes through PaintBacking: KeepBacking keeps or remakes the
 * picture, which is erased when m_eraseNext asks, then the Backdrop and Event_Paint draw on it,
 * and paintEvent copies it to the screen. A press that Event_MouseDown takes sets m_pressTaken,
 * which gates MouseDrag and MouseUp and starts m_dragRepeat. The repeat sends the last pointer
 * position as a drag while the button rests, and the release stops it.
 */
#include "platform/widgets/canvas.h"

#include "platform/base/dispatch.h"
#include "platform/desktop/qt_measured.h"
#include "platform/pictures/graphics.h"
#include "platform/ui/keys.h"
#include "platform/widgets/paint_backing.h"
#include "platform/widgets/window.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>

namespace platform {
namespace {

/// Wheel steps in the framework's sign: positive scrolls down (or right). Qt's angle is
/// positive away from the user; a partial notch (a touchpad) still counts as one step.
int WheelSteps(int angle) {
    // No movement gives no step, rather than the one step that a partial notch is rounded up to.
    if (angle == 0)
        return 0;
    // For example, angle 120 gives -1, a touchpad's 30 still gives -1, and -240 gives 2.
    const int steps = std::max(1, std::abs(angle) / 120);
    return angle > 0 ? -steps : steps;
}

}  // namespace

Canvas::Canvas(QWidget* parent)
    : QWidget(parent)
    , Control(static_cast<QWidget&>(*this)) {
    // Needed so that moves without a button reach MouseMove.
    setMouseTracking(true);
    // Takes no focus until SetAcceptFocus turns it on.
    setFocusPolicy(Qt::NoFocus);
    // The canvas paints every pixel from its own picture.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // The repeat re-sends m_lastPointer, which every press and move updates, and does nothing once
    // the press is no longer taken.
    m_dragRepeat.SetPeriod(kDragRepeatMs);
    m_dragRepeat.Action = [this] {
        if (m_pressTaken)
            Event_MouseDrag(m_lastPointer.x(), m_lastPointer.y());
    };
}

Canvas::~Canvas() = default;

bool Canvas::AcceptFocus() const {
    return focusPolicy() != Qt::NoFocus;
}

void Canvas::SetAcceptFocus(bool accept) {
    setFocusPolicy(accept ? Qt::StrongFocus : Qt::NoFocus);
}

void Canvas::SetFocusByClick() {
    if (AcceptFocus())
        SetFocus();
}

void Canvas::Refresh(bool eraseBackground) {
    // Erasing is marked only when it is both asked for and allowed by EraseBackground; otherwise
    // the next paint finds the last one's pixels.
    if (eraseBackground && EraseBackground)
        m_eraseNext = true;
    RepaintWidget(*this, eraseBackground);
}

const Picture& Canvas::Render() {
    PaintBacking();
    // A paint that failed before any picture was made leaves m_backing empty.
    if (!m_backing)
        throw NilObjectException("the canvas " + Name() + " has no picture: its paint failed");
    return *m_backing;
}

void Canvas::EraseBacking() {
    // Runs only inside PaintBacking, after KeepBacking has made the picture.
    Graphics g(*m_backing);
    const platform::Window* owner = TrueWindow();
    if (owner && owner->HasBackColor()) {
        g.ForeColor = owner->BackColor();
    } else {
        const QColor c = palette().color(QPalette::Window);
        g.ForeColor = RGB(c.red(), c.green(), c.blue());
    }
    g.FillRect(0, 0, m_backing->Width(), m_backing->Height());
    // Draws the part of the window's backdrop that lies under the canvas, taken from the canvas's
    // own position, so the window's backdrop shows through the canvas.
    if (owner && owner->Backdrop())
        g.DrawPicture(*owner->Backdrop(), 0, 0, Width(), Height(), Left(), Top(), Width(),
                      Height());
}

double Canvas::PaintRatio() const {
    // A ratio of 0 (or less) follows the screen.
    return m_paintRatio > 0 ? m_paintRatio : devicePixelRatioF();
}

void Canvas::SetPaintRatio(double ratio) {
    m_paintRatio = ratio;
}

void Canvas::PaintBacking() {
    // The picture is made inside the door too: a size no picture can have, or memory that
    // cannot be had, is reported like any other failure of the paint.
    Dispatch([this] {
        // A picture that was made anew, such as after a change of size or ratio, must be erased
        // before anything is drawn on it.
        if (KeepBacking(m_backing, width(), height(), PaintRatio()))
            m_eraseNext = true;
        if (m_eraseNext)
            EraseBacking();
        // Cleared so that a later repaint without erasing keeps the pixels.
        m_eraseNext = false;
        Graphics g(*m_backing);
        if (Backdrop)
            g.DrawPicture(*Backdrop, 0, 0);
        Event_Paint(g);
    });
}

void Canvas::paintEvent(QPaintEvent*) {
    Dispatch([this] {
        PaintBacking();
        // After a failed paint there is nothing to show.
        if (!m_backing)
            return;
        QPainter painter(this);
        DrawOnScreen(painter, QPoint(0, 0), *m_backing);
    });
}

bool Canvas::event(QEvent* event) {
    if (IsScreenChange(*event)) {
        // Another screen may have another ratio: the next paint makes the picture anew.
        update();
        return QWidget::event(event);
    }
    // Handled here rather than in keyPressEvent so the control is offered Tab before
    // QWidget::event moves the focus.
    if (event->type() == QEvent::KeyPress) {
        auto* keyEvent = static_cast<QKeyEvent*>(event);
        SetEventModifiers(keyEvent->modifiers());
        const auto key = KeyText(*keyEvent);
        if (key && Dispatch([&] { return Event_KeyDown(*key); })) {
            event->accept();
            return true;
        }
        // Not taken: Tab moves the focus (Qt's own handling), other keys go to the window.
        const bool tab = keyEvent->key() == Qt::Key_Tab || keyEvent->key() == Qt::Key_Backtab;
        if (tab)
            return QWidget::event(event);
        // Ignored so that the key travels on to the parent widgets.
        event->ignore();
        return false;
    }
    return QWidget::event(event);
}

void Canvas::Press(QMouseEvent& event) {
    SetEventModifiers(event.modifiers());
    // A right button or a Control press counts as a contextual click, only while MouseDown runs.
    SetContextualClick(event.button() == Qt::RightButton ||
                       (event.modifiers() & Qt::ControlModifier));
    m_lastPointer = PixelAt(event.position());
    m_pressTaken = Dispatch([&] { return Event_MouseDown(m_lastPointer.x(), m_lastPointer.y()); });
    // Only a taken press starts the repeat.
    if (m_pressTaken)
        m_dragRepeat.SetMode(Timer::kModeMultiple);
    SetContextualClick(false);
}

void Canvas::mousePressEvent(QMouseEvent* event) {
    Press(*event);
}

void Canvas::mouseDoubleClickEvent(QMouseEvent* event) {
    // The second press of a double click is a press like the first, then the double click.
    Press(*event);
    // Qt sends this in place of the second press, so it is handled as a press first.
    const QPoint at = PixelAt(event->position());
    Dispatch([&] { Event_DoubleClick(at.x(), at.y()); });
}

void Canvas::mouseMoveEvent(QMouseEvent* event) {
    SetEventModifiers(event->modifiers());
    m_lastPointer = PixelAt(event->position());
    const int x = m_lastPointer.x();
    const int y = m_lastPointer.y();
    // While any button is down, a move is a drag of a taken press or nothing, never a MouseMove.
    if (event->buttons() != Qt::NoButton) {
        if (m_pressTaken) {
            m_dragRepeat.Reset();
            Dispatch([&] { Event_MouseDrag(x, y); });
        }
        return;
    }
    Dispatch([&] { Event_MouseMove(x, y); });
}

void Canvas::mouseReleaseEvent(QMouseEvent* event) {
    SetEventModifiers(event->modifiers());
    // The release of a press that MouseDown did not take raises nothing.
    if (!m_pressTaken)
        return;
    m_pressTaken = false;
    m_dragRepeat.SetMode(Timer::kModeOff);
    const QPoint at = PixelAt(event->position());
    Dispatch([&] { Event_MouseUp(at.x(), at.y()); });
}

void Canvas::enterEvent(QEnterEvent* event) {
    QWidget::enterEvent(event);
    Dispatch([this] { Event_MouseEnter(); });
}

void Canvas::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    Dispatch([this] { Event_MouseExit(); });
}

void Canvas::wheelEvent(QWheelEvent* event) {
    SetEventModifiers(event->modifiers());
    const QPoint at = PixelAt(event->position());
    const int dx = WheelSteps(event->angleDelta().x());
    const int dy = WheelSteps(event->angleDelta().y());
    // Left unaccepted when not taken, so that a parent (a scrolling area) can scroll.
    if (Dispatch([&] { return Event_MouseWheel(at.x(), at.y(), dx, dy); }))
        event->accept();
    else
        event->ignore();
}

void Canvas::keyReleaseEvent(QKeyEvent* event) {
    SetEventModifiers(event->modifiers());
    if (const auto key = KeyText(*event))
        Dispatch([&] { Event_KeyUp(*key); });
    // Always ignored, so that the release also goes on to the parents.
    event->ignore();
}

void Canvas::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    Dispatch([this] { Event_GotFocus(); });
}

void Canvas::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    Dispatch([this] { Event_LostFocus(); });
}

}  // namespace platform
