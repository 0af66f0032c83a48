#include "platform/widgets/fixed_size.h"

#include <QEvent>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace platform {
namespace {

constexpr const char* kGuardName = "malvorenFixedSizeGuard";
constexpr Qt::WindowStates kLarge = Qt::WindowMaximized | Qt::WindowFullScreen;

// How long a desktop may take to answer a request to maximise, in milliseconds: a desktop that
// ignores it never answers, while a Wayland compositor on a busy machine may answer after
// seconds, and its maximised configure must still find the limits lifted.
constexpr int kAnswerWait = 10000;

// MALVOREN_ASK_MAXIMISE=1 (tests under a real desktop, where nothing can click the title
// bar's button): each window of fixed size, once it is on the screen, asks the desktop to
// maximise it as that button does, and says on stdout when its size is back.
bool AskMaximise() {
    const char* ask = std::getenv("MALVOREN_ASK_MAXIMISE");
    return ask && *ask && std::string_view(ask) != "0";
}

class FixedSizeGuard : public QObject {
public:
    explicit FixedSizeGuard(QWidget& window)
        : QObject(&window)
        , m_window(window) {
        setObjectName(kGuardName);
        m_unanswered.setSingleShot(true);
        m_unanswered.setInterval(kAnswerWait);
        connect(&m_unanswered, &QTimer::timeout, this, [this] {
            if (m_relaxed)
                Refix();
        });
        window.installEventFilter(this);
        Attach();
    }

    bool Undoing() const noexcept { return m_relaxed; }
    bool KeepForLater(QSize size) {
        if (!m_relaxed)
            return false;
        m_fixed = size;
        return true;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == &m_window) {
            if (event->type() == QEvent::Show || event->type() == QEvent::WinIdChange)
                Attach();
            return false;
        }
        // Only the platform's report says what the desktop did: the state Qt records at once
        // for our own request runs ahead of the desktop.
        if (event->type() == QEvent::WindowStateChange && event->spontaneous() && m_handle &&
            m_relaxed) {
            if (m_handle->windowStates() & kLarge) {
                m_unanswered.stop();
                m_answered = true;
            } else if (m_answered) {
                Refix();
            }
            // A normal state reported before the compositor answered the maximise is one it
            // sent earlier (the activation that follows another window's close): the
            // maximised configure is still on its way and must find the limits lifted.
        }
        if (event->type() == QEvent::Expose && !m_asked && AskMaximise() && m_handle &&
            m_handle->isExposed() && m_window.minimumSize() == m_window.maximumSize()) {
            m_asked = true;
            QPointer<QWindow> handle(m_handle);
            QTimer::singleShot(0, this, [handle] {
                if (handle)
                    handle->setWindowStates(handle->windowStates() | Qt::WindowMaximized);
            });
        }
        return false;
    }

private:
    void Refix() {
        m_unanswered.stop();
        m_relaxed = false;
        m_answered = false;
        m_window.setFixedSize(m_fixed);
        if (m_asked) {
            std::printf("malvoren: \"%s\" kept its size, %d x %d\n",
                        m_window.windowTitle().toUtf8().constData(), m_fixed.width(),
                        m_fixed.height());
            std::fflush(stdout);
        }
    }

    void Attach() {
        QWindow* handle = m_window.windowHandle();
        if (!handle || handle == m_handle)
            return;
        if (m_handle)
            m_handle->removeEventFilter(this);
        QObject::disconnect(m_stateWatch);
        m_handle = handle;
        handle->installEventFilter(this);
        m_stateWatch = connect(handle, &QWindow::windowStateChanged, this,
                               [this](Qt::WindowState state) { StateChanged(state); });
    }

    void StateChanged(Qt::WindowState state) {
        if (!(state & kLarge))
            return;
        if (!m_relaxed) {
            if (m_window.minimumSize() != m_window.maximumSize())
                return;
            // The desktop's answer comes with a size that must be taken as it is; the window
            // cannot refuse the state, only ask to leave it.
            m_fixed = m_window.minimumSize();
            m_relaxed = true;
            m_window.setMinimumSize(0, 0);
            m_window.setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
            // A desktop that knows the window cannot resize (GNOME, KDE Plasma) ignores the
            // request and never reports a state: the size is fixed again after a while
            // longer than any answer takes.
            m_unanswered.start();
        }
        // Later, not inside Qt's handling of the state: from the desktop's report on, the
        // platform sends the request to leave it.
        QPointer<QWindow> handle(m_handle);
        QTimer::singleShot(0, this, [handle] {
            if (handle && (handle->windowStates() & kLarge))
                handle->setWindowStates(handle->windowStates() & ~kLarge);
        });
    }

    QWidget& m_window;
    QPointer<QWindow> m_handle;
    QMetaObject::Connection m_stateWatch;
    QSize m_fixed;
    QTimer m_unanswered;
    bool m_relaxed = false;
    // The compositor has reported the maximised state since the limits were lifted.
    bool m_answered = false;
    bool m_asked = false;
};

FixedSizeGuard* GuardOf(const QWidget& window) {
    // The guard has no meta-object of its own: found by its name.
    return static_cast<FixedSizeGuard*>(
        window.findChild<QObject*>(kGuardName, Qt::FindDirectChildrenOnly));
}

}  // namespace

Qt::WindowFlags WithTitleButtons(Qt::WindowFlags flags, TitleButtons buttons) {
    flags |= Qt::CustomizeWindowHint;
    flags.setFlag(Qt::WindowTitleHint, !flags.testFlag(Qt::FramelessWindowHint));
    flags.setFlag(Qt::WindowCloseButtonHint, buttons.close);
    flags.setFlag(Qt::WindowMinimizeButtonHint, buttons.minimise);
    flags.setFlag(Qt::WindowMaximizeButtonHint, buttons.maximise);
    return flags;
}

void KeepFixedSize(QWidget& window) {
    if (!GuardOf(window))
        new FixedSizeGuard(window);
}

bool KeepSizeForLater(QWidget& window, QSize size) {
    FixedSizeGuard* guard = GuardOf(window);
    return guard && guard->KeepForLater(size);
}

bool UndoingMaximise(const QWidget& window) {
    const FixedSizeGuard* guard = GuardOf(window);
    return guard && guard->Undoing();
}

}  // namespace platform
