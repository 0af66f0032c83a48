/*
 * Implements the stepper: a left press picks the arrow by which half of the widget it falls in,
 * steps once and starts m_repeat, whose action steps again while the pointer stays on that arrow.
 * m_pressed and m_over are the state shared by the timer action, the move handler and painting.
 * Stop clears both and turns the timer off on release, disable or hide, since each of these ends
 * the hold. Painting draws each half as a bevelled button with its arrow.
 */
#include "platform/widgets/updownarrows.h"

#include "platform/base/dispatch.h"
#include "platform/ui/keys.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyleOption>

namespace platform {

UpDownArrows::UpDownArrows(QWidget* parent)
    : QWidget(parent)
    , Control(static_cast<QWidget&>(*this)) {
    setFocusPolicy(Qt::NoFocus);
    // Runs on each timer fire; the hold may already have ended.
    m_repeat.Action = [this] {
        if (m_pressed == Arrow::None)
            return;
        // The first fire comes after the 500 ms delay and switches the timer to the 100 ms period
        // for the fires after it.
        if (m_repeat.Period() != kRepeatPeriodMs)
            m_repeat.SetPeriod(kRepeatPeriodMs);
        // Off the arrow, the timer keeps running but steps nothing, so sliding back onto the arrow
        // resumes the repeat without a new press.
        if (m_over)
            Step(m_pressed);
    };
}

UpDownArrows::~UpDownArrows() = default;

UpDownArrows::Arrow UpDownArrows::ArrowAt(QPoint at) const {
    if (!rect().contains(at))
        return Arrow::None;
    // With a height of 21, half is 10: y from 0 to 9 is Up, y from 10 to 20 is Down, matching the
    // halves that paintEvent draws.
    return at.y() < height() / 2 ? Arrow::Up : Arrow::Down;
}

void UpDownArrows::Step(Arrow arrow) {
    // Called from Qt's mouse events and from the timer, whose Fire already dispatches.
    if (arrow == Arrow::Up)
        Event_Up();
    else if (arrow == Arrow::Down)
        Event_Down();
}

void UpDownArrows::Stop() {
    m_pressed = Arrow::None;
    m_over = false;
    m_repeat.SetMode(Timer::kModeOff);
    update();
}

void UpDownArrows::mousePressEvent(QMouseEvent* event) {
    // Ignored, the press goes on to the parent.
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    SetEventModifiers(event->modifiers());
    m_pressed = ArrowAt(event->position().toPoint());
    m_over = m_pressed != Arrow::None;
    if (m_pressed == Arrow::None)
        return;
    update();
    // The press gives the first step itself; the timer gives the later ones.
    m_repeat.SetPeriod(kRepeatDelayMs);
    m_repeat.SetMode(Timer::kModeMultiple);
    const Arrow pressed = m_pressed;
    Dispatch([&] { Step(pressed); });
}

void UpDownArrows::mouseMoveEvent(QMouseEvent* event) {
    if (m_pressed == Arrow::None)
        return;
    // Moving onto the other arrow counts as off, and the widget is repainted only when that
    // changes.
    const bool over = ArrowAt(event->position().toPoint()) == m_pressed;
    if (over != m_over) {
        m_over = over;
        update();
    }
}

void UpDownArrows::mouseReleaseEvent(QMouseEvent*) {
    if (m_pressed != Arrow::None)
        Stop();
}

void UpDownArrows::changeEvent(QEvent* event) {
    // Disabled while held: a disabled widget gets no release, so the repeat ends here.
    if (event->type() == QEvent::EnabledChange && !isEnabled() && m_pressed != Arrow::None)
        Stop();
    QWidget::changeEvent(event);
}

void UpDownArrows::hideEvent(QHideEvent* event) {
    // A hidden widget gets no release.
    if (m_pressed != Arrow::None)
        Stop();
    QWidget::hideEvent(event);
}

void UpDownArrows::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const int half = height() / 2;
    const struct {
        QRect area;
        QStyle::PrimitiveElement arrow;
        Arrow which;
    } parts[] = {
        {QRect(0, 0, width(), half), QStyle::PE_IndicatorArrowUp, Arrow::Up},
        {QRect(0, half, width(), height() - half), QStyle::PE_IndicatorArrowDown, Arrow::Down},
    };
    for (const auto& part : parts) {
        QStyleOption option;
        option.initFrom(this);
        option.rect = part.area;
        // The pressed arrow shows sunken only while the pointer is on it, as its repeat does.
        if (m_pressed == part.which && m_over)
            option.state |= QStyle::State_Sunken;
        else
            option.state |= QStyle::State_Raised;
        style()->drawPrimitive(QStyle::PE_PanelButtonBevel, &option, &painter, this);
        style()->drawPrimitive(part.arrow, &option, &painter, this);
    }
}

}  // namespace platform
