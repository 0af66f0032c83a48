// Where a window's content lies: its place and size as the tool counts them (the content area,
// below the menu bar and without the frame), and the controls that follow its edges.

#include "platform/pictures/picture.h"
#include "platform/widgets/fixed_size.h"
#include "platform/widgets/window.h"

#include <QImage>
#include <QMenuBar>
#include <QPalette>

#include <algorithm>

namespace platform {

int Window::Left() const {
    return geometry().x();
}

int Window::Top() const {
    return geometry().y() + BarHeight();
}

int Window::Width() const {
    return LaidOutSize().width();
}

int Window::Height() const {
    return LaidOutSize().height() - BarHeight();
}

void Window::SetLeft(int left) {
    SetContentGeometry(QRect(left, Top(), Width(), Height()));
}

void Window::SetTop(int top) {
    SetContentGeometry(QRect(Left(), top, Width(), Height()));
}

void Window::SetWidth(int width) {
    SetContentGeometry(QRect(Left(), Top(), width, Height()));
}

void Window::SetHeight(int height) {
    SetContentGeometry(QRect(Left(), Top(), Width(), height));
}

void Window::SetContentGeometry(const QRect& content) {
    // QWidget::move places the frame; setGeometry places the area inside it, which holds
    // the menu bar above the content.
    const QRect inside(content.x(), content.y() - BarHeight(), content.width(),
                       content.height() + BarHeight());
    // While a refused maximise is undone the window keeps the desktop's size; the size asked
    // for here comes with the normal state.
    if (!m_resizeable && !FixWindowSize(*this, inside.size())) {
        move(inside.topLeft());
        ArrangeChrome();
        return;
    }
    setGeometry(inside);
    // A hidden window gets its resize event only when shown: arrange now, so that the
    // content and the locked controls are right before that.
    ArrangeChrome();
    FollowLockedEdges();
}

QSize Window::LaidOutSize() const {
    // A window of fixed size that the desktop holds larger for a moment keeps its content at
    // its own size; the window's background fills the rest.
    const QSize fixed = m_resizeable ? QSize() : FixedSizeOf(*this);
    return fixed.isValid() ? fixed : size();
}

void Window::ArrangeChrome() {
    const QSize laid = LaidOutSize();
    // A window of fixed size that the desktop holds larger (a kiosk desktop shows a window
    // without an owner full screen) has its content in the middle, where the user looks, not in
    // a corner.
    const QPoint at(std::max(0, (width() - laid.width()) / 2),
                    std::max(0, (height() - laid.height()) / 2));
    if (!m_content && !at.isNull())
        MoveControlsIntoContentArea();
    if (m_menuBar)
        m_menuBar->setGeometry(at.x(), at.y(), laid.width(), BarHeight());
    if (m_content)
        m_content->setGeometry(at.x(), at.y() + BarHeight(), laid.width(),
                               std::max(0, laid.height() - BarHeight()));
}

QColor Window::AroundColour() const {
    if (m_hasBackColor)
        return QColor(m_backColor.r, m_backColor.g, m_backColor.b);
    // The backdrop runs on in the colour it has where the content ends.
    if (m_backdrop && !m_backdrop->Image().isNull()) {
        const QImage& image = m_backdrop->Image();
        const QSize laid = LaidOutSize();
        return image.pixelColor(std::clamp(laid.width() - 1, 0, image.width() - 1),
                                std::clamp(laid.height() - 1, 0, image.height() - 1));
    }
    return palette().color(QPalette::Window);
}

void Window::FollowLockedEdges() {
    const QSize now(Width(), Height());
    if (!m_built || !m_lockedSize.isValid() || now == m_lockedSize) {
        if (m_built)
            m_lockedSize = now;
        return;
    }
    const int dw = now.width() - m_lockedSize.width();
    const int dh = now.height() - m_lockedSize.height();
    m_lockedSize = now;
    QWidget* content = Content();
    for (const auto& widget : m_controls) {
        auto* control = widget ? dynamic_cast<Control*>(widget.data()) : nullptr;
        // Controls inside a container keep their place in it.
        if (!control || widget->parentWidget() != content)
            continue;
        QRect r = widget->geometry();
        if (control->LockRight && control->LockLeft)
            r.setWidth(std::max(0, r.width() + dw));
        else if (control->LockRight)
            r.translate(dw, 0);
        if (control->LockBottom && control->LockTop)
            r.setHeight(std::max(0, r.height() + dh));
        else if (control->LockBottom)
            r.translate(0, dh);
        widget->setGeometry(r);
    }
}

}  // namespace platform
