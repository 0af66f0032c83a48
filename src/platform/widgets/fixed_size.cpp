#include "platform/widgets/fixed_size.h"

#include "platform/desktop/desktop.h"
#include "platform/desktop/wayland_configures.h"
#include "platform/desktop/window_answers.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string_view>

namespace platform {
namespace {

constexpr const char* kGuardName = "malvorenFixedSizeGuard";
constexpr Qt::WindowStates kLarge = Qt::WindowMaximized | Qt::WindowFullScreen;

// How long a desktop may take to answer a request to maximise, in milliseconds: a desktop that
// ignores it never answers, while a Wayland compositor on a busy machine may answer after
// seconds, and its maximised configure must still find the limits lifted.
constexpr int kAnswerWait = 10000;

// How often the test's stand-in for a person (MALVOREN_ASK_MAXIMISE) asks again for the
// normal state, in milliseconds. A request that reaches the compositor before the surface
// committed at the large size may find the state not yet current and go unanswered.
constexpr int kAskAgain = 250;

// How often a window whose state report was not the compositor's answer (ReadStateReport)
// looks again, in milliseconds: the answer's own report may have come while another window's
// request to leave was still unanswered, and no other report of this window's may follow.
constexpr int kLookAgain = 100;

// MALVOREN_ASK_MAXIMISE=1 (tests under a real desktop, where nothing can click the title
// bar's button): each window of fixed size, once it is on the screen, asks the desktop to
// maximise it as that button does, and says on stdout when its size is back. On Wayland it
// then asks for the normal state as a person pressing the button again would, until it has it:
// the window itself never asks (WaylandStateReported).
bool AskMaximise() {
    const char* ask = std::getenv("MALVOREN_ASK_MAXIMISE");
    return ask && *ask && std::string_view(ask) != "0";
}

// MALVOREN_SAY_KEPT_SIZE=1 (tests that send the desktop's requests themselves): the same line
// on stdout whenever a window of fixed size has its size back.
bool SayKeptSize() {
    const char* say = std::getenv("MALVOREN_SAY_KEPT_SIZE");
    return say && *say && std::string_view(say) != "0";
}

// Read by Qt as it makes each platform window: set before the first of ours is made, for all.
// The programs the tool opens get the user's own environment, without it.
void LetFrameCallbacksComeLate() {
    static const bool set = [] {
        bool known = false;
        const int limit = qEnvironmentVariableIntValue("QT_WAYLAND_FRAME_CALLBACK_TIMEOUT", &known);
        const std::optional<int> wanted = QtFrameCallbackLimitToSet(
            TheDesktop(), known ? std::optional<int>(limit) : std::nullopt);
        if (wanted)
            qputenv("QT_WAYLAND_FRAME_CALLBACK_TIMEOUT", QByteArray::number(*wanted));
        return true;
    }();
    static_cast<void>(set);
}

class FixedSizeGuard : public QObject {
public:
    explicit FixedSizeGuard(QWidget& window)
        : QObject(&window)
        , m_window(window)
        , m_takesTheGivenSize(FixedSizeWayOf(TheDesktop()) == FixedSizeWay::TakeTheGivenSize) {
        setObjectName(kGuardName);
        m_unanswered.setSingleShot(true);
        m_unanswered.setInterval(kAnswerWait);
        connect(&m_unanswered, &QTimer::timeout, this, [this] {
            if (m_relaxed)
                Refix();
        });
        m_askAgain.setInterval(kAskAgain);
        connect(&m_askAgain, &QTimer::timeout, this, [this] { AskForNormal(); });
        m_lookAgain.setInterval(kLookAgain);
        connect(&m_lookAgain, &QTimer::timeout, this, [this] { LookAgain(); });
        if (m_takesTheGivenSize)
            LetFrameCallbacksComeLate();
        window.installEventFilter(this);
        Attach();
    }

    bool Undoing() const noexcept { return m_relaxed || m_large; }
    QSize Fixed() const noexcept { return m_fixed; }

    bool Fix(QSize size) {
        m_fixed = size;
        if (m_takesTheGivenSize) {
            // No limits for Qt to clamp a configured size to: the window goes back to its size
            // by itself once the compositor has it in the normal state.
            if (m_large)
                return false;
            m_window.resize(size);
            return true;
        }
        if (m_relaxed)
            return false;
        m_window.setFixedSize(size);
        return true;
    }

    void Unfix() {
        m_fixed = QSize();
        m_relaxed = false;
        m_answered = false;
        m_unanswered.stop();
        m_window.setMinimumSize(0, 0);
        m_window.setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == &m_window) {
            if (event->type() == QEvent::Show || event->type() == QEvent::WinIdChange)
                Attach();
            if (event->type() == QEvent::Resize && m_takesTheGivenSize)
                Resized();
            return false;
        }
        // Only the platform's report says what the desktop did: the state Qt records at once
        // for our own request runs ahead of the desktop.
        if (event->type() == QEvent::WindowStateChange && event->spontaneous() && m_handle) {
            if (m_takesTheGivenSize)
                WaylandStateReported(m_handle->windowStates());
            else if (m_relaxed)
                StateReported(m_handle->windowStates());
        }
        if (event->type() == QEvent::Expose && m_recommit && m_handle && m_handle->isExposed())
            QTimer::singleShot(0, this, [this] { Recommit(); });
        if (event->type() == QEvent::Expose && !m_asked && AskMaximise() && m_handle &&
            m_handle->isExposed() && m_fixed.isValid()) {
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
    // X: the limits are lifted while the desktop has the window maximised.
    void StateReported(Qt::WindowStates states) {
        if (states & kLarge) {
            m_unanswered.stop();
            m_answered = true;
        } else if (m_answered) {
            Refix();
        }
        // A normal state reported before the desktop answered the maximise is one it sent
        // earlier: the maximised state is still on its way and must find the limits lifted.
    }

    void Refix() {
        m_unanswered.stop();
        m_relaxed = false;
        m_answered = false;
        if (m_fixed.isValid())
            m_window.setFixedSize(m_fixed);
        SayKept();
    }

    void SayKept() {
        if (!m_asked && !SayKeptSize())
            return;
        std::printf("malvoren: \"%s\" kept its size, %d x %d\n",
                    m_window.windowTitle().toUtf8().constData(), m_fixed.width(), m_fixed.height());
        std::fflush(stdout);
    }

    // Wayland: the compositor's configure has been applied by the time its state is reported,
    // at the size it asked for, and the surface must be committed at that size while the
    // state lasts. So the window takes it, its content keeps the fixed size inside, and it
    // waits for the compositor to give it the normal state: it never asks for it. A desktop
    // shell may size a state left at a client's request from the state it has applied,
    // not from the one it has just configured for its own key or button, so a request that
    // crosses a person's presses ends in a maximised or full-screen configure of 0 x 0 that no
    // window geometry matches, and the connection with a protocol error. No wait for a quiet
    // moment rules out a press that comes while the request is on its way.
    //
    // A report that is not the compositor's answer yet (Qt's own minimise, a request to leave
    // still on its way) leaves the window at the large state's size: the compositor holds its
    // commits to that size until it has configured the normal state.
    void WaylandStateReported(Qt::WindowStates states) {
        if (!m_fixed.isValid())
            return;
        const StateReport report = ReadStateReport(
            (states & kLarge) != 0, states.testFlag(Qt::WindowMinimized), LeavingALargeState());
        if (report == StateReport::NotAnswered) {
            if (m_large)
                m_lookAgain.start();
            return;
        }
        m_lookAgain.stop();
        if (report == StateReport::Large) {
            m_large = true;
            if (m_asked && !m_askAgain.isActive()) {
                m_asks = 0;
                QTimer::singleShot(0, this, [this] { AskForNormal(); });
                m_askAgain.start();
            }
            return;
        }
        if (!m_large)
            return;
        m_large = false;
        m_askAgain.stop();
        m_recommit = true;
        QTimer::singleShot(0, this, [this] {
            if (StaysOrGone())
                return;
            if (m_fixed.isValid() && m_window.size() != m_fixed)
                m_window.resize(m_fixed);
            Recommit();
            SayKept();
        });
    }

    // Wayland, before the window commits a size of its own: Qt acknowledges a configure at once
    // but reports its state as an event delivered later, so a maximised or full-screen
    // configure acknowledged since the normal one may not be known yet, and a commit at the
    // fixed size then may end the connection. Qt acknowledges one at the end of a paint too,
    // which the delivery itself may hold, so events are delivered until a pass acknowledged
    // nothing (DeliverUntilSettled). True when the window is large after all, or was closed
    // meanwhile: nothing of the guard may be touched then.
    bool StaysOrGone() {
        QPointer<FixedSizeGuard> self(this);
        DeliverUntilSettled(&ConfiguresAcknowledged, [&self] {
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            return !self.isNull();
        });
        return !self || m_large;
    }

    // Wayland, in the normal state: the compositor keeps the window at the size of the last
    // window geometry committed, which need not be the size the widget or Qt's platform window
    // has (Qt sends none for a window it takes for hidden). So the platform window is given
    // the fixed size anew, whatever it has, which Qt sends as the window geometry, and the
    // window repaints, which commits it. A window Qt takes for hidden has it at its next
    // expose.
    void Recommit() {
        if (!m_recommit || m_large || !m_fixed.isValid() || !m_handle)
            return;
        if (StaysOrGone())
            return;
        if (!m_handle->isExposed())
            return;
        m_recommit = false;
        // QWindow::resize passes even the size the window has to the platform window.
        m_handle->resize(m_fixed);
        m_window.update();
    }

    // The window's state as it stands now, read again while no answer had come.
    void LookAgain() {
        if (!m_large || !m_handle) {
            m_lookAgain.stop();
            return;
        }
        const Qt::WindowStates states = m_handle->windowStates();
        if (ReadStateReport((states & kLarge) != 0, states.testFlag(Qt::WindowMinimized),
                            LeavingALargeState()) != StateReport::NotAnswered)
            WaylandStateReported(states);
    }

    // MALVOREN_ASK_MAXIMISE only: a person pressing the title bar's button again.
    void AskForNormal() {
        // A compositor that keeps the window large (a tiling one, a kiosk) is asked for a
        // while as long as any answer takes, then left alone: the content stays at its size.
        if (!m_large || !m_handle || ++m_asks > kAnswerWait / kAskAgain) {
            m_askAgain.stop();
            return;
        }
        // Asked again while the compositor holds the large state: Qt sends what differs from
        // the state the compositor configured last, whatever the window's own record says.
        m_handle->setWindowStates(m_handle->windowStates() & ~kLarge);
    }

    // A configure in the normal state at another size (a compositor's resize): in that state
    // the surface may be committed at any size, so the window takes its own size back.
    void Resized() {
        if (!m_fixed.isValid() || m_large || m_window.size() == m_fixed || m_resizeBack)
            return;
        m_resizeBack = true;
        QTimer::singleShot(0, this, [this] {
            m_resizeBack = false;
            if (StaysOrGone())
                return;
            if (m_fixed.isValid() && m_window.size() != m_fixed)
                m_window.resize(m_fixed);
        });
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
        if (!m_takesTheGivenSize)
            m_stateWatch = connect(handle, &QWindow::windowStateChanged, this,
                                   [this](Qt::WindowState state) { StateChanged(state); });
    }

    // X: any maximised state, ours or the desktop's.
    void StateChanged(Qt::WindowState state) {
        if (!(state & kLarge))
            return;
        if (!m_relaxed) {
            if (!m_fixed.isValid())
                return;
            // The desktop's answer comes with a size that must be taken as it is; the window
            // cannot refuse the state, only ask to leave it.
            m_relaxed = true;
            m_window.setMinimumSize(0, 0);
            m_window.setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
            // A desktop that knows the window cannot resize may ignore the request and
            // never report a state: the size is fixed again after a while longer than any
            // answer takes.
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
    // The desktop's way (FixedSizeWay::TakeTheGivenSize): the window takes the size it is given
    // and takes its own back itself, where no size limits can be set.
    const bool m_takesTheGivenSize;
    QPointer<QWindow> m_handle;
    QMetaObject::Connection m_stateWatch;
    // The size the window keeps; invalid while it resizes.
    QSize m_fixed;
    QTimer m_unanswered;
    QTimer m_askAgain;
    QTimer m_lookAgain;
    // X: the limits are lifted until the desktop reports the normal state.
    bool m_relaxed = false;
    // X: the desktop has reported the maximised state since the limits were lifted.
    bool m_answered = false;
    // Wayland: the compositor has reported a maximised or full-screen state and no normal
    // state since.
    bool m_large = false;
    int m_asks = 0;
    // Wayland: the normal state is back, and the window geometry is still to be sent anew.
    bool m_recommit = false;
    bool m_resizeBack = false;
    bool m_asked = false;
};

}  // namespace

int DeliverUntilSettled(const std::function<std::uint64_t()>& acknowledged,
                        const std::function<bool()>& deliver) {
    int passes = 0;
    std::uint64_t before = 0;
    do {
        before = acknowledged();
        ++passes;
        if (!deliver())
            break;
    } while (acknowledged() != before && passes < kMostSettlingPasses);
    return passes;
}

namespace {

FixedSizeGuard* GuardOf(const QWidget& window) {
    // The guard has no meta-object of its own: found by its name.
    return static_cast<FixedSizeGuard*>(
        window.findChild<QObject*>(kGuardName, Qt::FindDirectChildrenOnly));
}

FixedSizeGuard& GuardFor(QWidget& window) {
    FixedSizeGuard* guard = GuardOf(window);
    return guard ? *guard : *new FixedSizeGuard(window);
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
    GuardFor(window);
}

bool FixWindowSize(QWidget& window, QSize size) {
    return GuardFor(window).Fix(size);
}

void UnfixWindowSize(QWidget& window) {
    GuardFor(window).Unfix();
}

QSize FixedSizeOf(const QWidget& window) {
    const FixedSizeGuard* guard = GuardOf(window);
    return guard ? guard->Fixed() : QSize();
}

bool UndoingMaximise(const QWidget& window) {
    const FixedSizeGuard* guard = GuardOf(window);
    return guard && guard->Undoing();
}

}  // namespace platform
