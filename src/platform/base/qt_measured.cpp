/*
 * Picks between two sets of Qt-related constants (split sizes, Wayland title-bar room, which
 * events count as blocked input) by one process-wide flag that starts as kBuiltOnMeasuredQt.
 * ScopedPlainQtPath clears the flag for its lifetime and puts back the value it found.
 */
#include "platform/base/qt_measured.h"

#include <algorithm>
#include <atomic>
#include <iterator>

namespace platform {
namespace {

// Read with relaxed order: the flag orders no other memory.
std::atomic<bool> g_usesMeasured{kBuiltOnMeasuredQt};

}  // namespace

bool UsesQtMeasured() noexcept {
    return g_usesMeasured.load(std::memory_order_relaxed);
}

// exchange clears the flag and keeps what it held, so nested scopes restore in reverse order.
ScopedPlainQtPath::ScopedPlainQtPath() noexcept
    : m_before(g_usesMeasured.exchange(false)) {
}

ScopedPlainQtPath::~ScopedPlainQtPath() {
    g_usesMeasured.store(m_before);
}

QtSplit QtSplitSizes() noexcept {
    return UsesQtMeasured() ? kQtSplitMeasured : kQtSplitPlain;
}

std::optional<QtTitleBar> QtWaylandTitleBarRoom() noexcept {
    if (!UsesQtMeasured())
        return std::nullopt;
    return kQtWaylandTitleBar;
}

bool IsBlockedInput(const QEvent& event) noexcept {
    const QEvent::Type type = event.type();
    // On the measured path only membership in kQtBlockedInput counts; otherwise HoverLeave is
    // never blocked, the listed types always are, and everything else follows isInputEvent.
    if (UsesQtMeasured())
        return std::find(std::begin(kQtBlockedInput), std::end(kQtBlockedInput), type) !=
               std::end(kQtBlockedInput);
    switch (type) {
        case QEvent::HoverLeave:
            return false;
        case QEvent::Shortcut:
        case QEvent::InputMethod:
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop:
        case QEvent::ToolTip:
        case QEvent::WhatsThis:
            return true;
        default:
            return event.isInputEvent();
    }
}

}  // namespace platform
