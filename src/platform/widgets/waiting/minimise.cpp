#include "platform/widgets/waiting/minimise.h"

#include "platform/base/dispatch.h"
#include "platform/widgets/waiting/blocks.h"
#include "platform/widgets/waiting/waiting_internal.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace platform {

bool BringsBackFromMinimise(const MinimisedWindow& window) noexcept {
    return window.owner == OwnerNow::OnScreen && (window.waits || !window.offersMinimise);
}

namespace {

// The top-level window `window` belongs to: the one it is transient for (shown over or within
// it, a dialog of Qt's with a parent), else its parent's window.
const QWidget* OwnerOf(const QWidget& window) {
    const QWindow* handle = window.windowHandle();
    if (const QWindow* above = handle ? handle->transientParent() : nullptr) {
        for (const QWidget* top : QApplication::topLevelWidgets()) {
            if (top->windowHandle() == above)
                return top;
        }
        return nullptr;
    }
    return window.parentWidget() ? window.parentWidget()->window() : nullptr;
}

OwnerNow WhereIs(const QWidget* owner) {
    if (!owner || !owner->isVisible())
        return OwnerNow::None;
    return owner->windowState() & Qt::WindowMinimized ? OwnerNow::Minimised : OwnerNow::OnScreen;
}

// Installed on the application once (WatchAsAWindowShows): hears the states the desktop reports for
// any window of ours, and looks at all of them once the reports queued with it have been handled. A
// desktop reports each window of a group's minimise on its own, in an order of its own: the first
// report alone would not say whether the owner goes too.
class MinimiseWatch : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::WindowStateChange && event->spontaneous() &&
            watched->isWidgetType() && static_cast<QWidget*>(watched)->isWindow())
            Later();
        return false;
    }

private:
    void Later() {
        if (m_posted)
            return;
        m_posted = true;
        QTimer::singleShot(0, this, [this] {
            m_posted = false;
            Dispatch([] { Settled(); });
        });
    }

    static void Settled() {
        std::vector<QPointer<QWidget>> back;
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (!window->isVisible() || !(window->windowState() & Qt::WindowMinimized))
                continue;
            const MinimisedWindow seen{WhatItBlocks(*window) != Qt::NonModal,
                                       window->windowFlags().testFlag(Qt::WindowMinimizeButtonHint),
                                       WhereIs(OwnerOf(*window))};
            if (BringsBackFromMinimise(seen))
                back.emplace_back(window);
        }
        // Asked back to the normal state, a window is mapped again; a window manager that
        // minimised it alone shows it over its owner, with the keyboard it needs to be answered.
        for (const QPointer<QWidget>& window : back) {
            if (!window)
                continue;
            window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
            window->activateWindow();
        }
    }

    bool m_posted = false;
};

}  // namespace

QObject* NewMinimiseWatch() {
    return new MinimiseWatch;
}

}  // namespace platform
