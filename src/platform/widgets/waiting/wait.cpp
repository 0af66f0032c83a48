#include "platform/widgets/waiting/wait.h"

#include "platform/desktop/desktop.h"
#include "platform/desktop/window_answers.h"
#include "platform/widgets/modal_hint.h"
#include "platform/widgets/waiting/keyboard.h"
#include "platform/widgets/waiting/waiting_internal.h"
#include "platform/widgets/waiting/watches.h"

#include <QDialog>
#include <QEvent>
#include <QEventLoop>
#include <QPointer>
#include <QVariant>
#include <QWidget>

namespace platform {
namespace {

// Marks a window that the program takes off the screen only to show it again.
const char* const kShowingAgain = "malvorenShowingAgain";

}  // namespace

WaitBlock WaitBlockOf(bool withinOwner, AppModalBlock answer) noexcept {
    if (withinOwner)
        return WaitBlock::WithinItsOwner;
    return answer == AppModalBlock::OwnBlock ? WaitBlock::OwnBlockOverAll
                                             : WaitBlock::QtModalityOverAll;
}

WaitBlock WaitBlockFor(const QWidget* owner) {
    return WaitBlockOf(owner != nullptr, AppModalBlockOf(TheDesktop()));
}

WaitBlock ShowWaiting(QWidget& window, QWidget* owner, const std::function<void()>& show) {
    const WaitBlock row = WaitBlockFor(owner);
    WatchAsAWindowWaits(row);
    Forget(&window);
    if (row == WaitBlock::QtModalityOverAll) {
        window.setWindowModality(Qt::ApplicationModal);
        show();
        return row;
    }
    window.setAttribute(Qt::WA_ShowModal, false);
    window.setWindowModality(Qt::NonModal);
    const QPointer<QWidget> alive(&window);
    show();
    if (alive && alive->isVisible()) {
        Blocks().push_back(
            {&window, row == WaitBlock::WithinItsOwner ? Qt::WindowModal : Qt::ApplicationModal,
             row == WaitBlock::WithinItsOwner ? owner : nullptr, false});
        if (row == WaitBlock::WithinItsOwner)
            SayModalToTheWindowManager(window);
    }
    return row;
}

void EndTheWait(const QWidget& window) {
    Forget(&window);
    SayNoLongerModal(window);
}

bool WaitEndsAt(const WaitHeard& heard) noexcept {
    if (heard.answered || heard.deleted)
        return true;
    return heard.hidden && heard.byTheProgram && !heard.showingAgain;
}

ShowingAgain::ShowingAgain(QWidget& window)
    : m_window(&window)
    , m_before(window.property(kShowingAgain).toBool()) {
    window.setProperty(kShowingAgain, true);
}

ShowingAgain::~ShowingAgain() {
    if (m_window)
        m_window->setProperty(kShowingAgain, m_before);
}

EndOfTheWait::EndOfTheWait(QWidget& window, QEventLoop& loop)
    : m_window(&window)
    , m_loop(loop) {
    window.installEventFilter(this);
    connect(&window, &QObject::destroyed, this, [this] {
        WaitHeard heard;
        heard.deleted = true;
        if (WaitEndsAt(heard))
            m_loop.quit();
    });
}

EndOfTheWait::~EndOfTheWait() {
    if (m_window)
        m_window->removeEventFilter(this);
}

bool EndOfTheWait::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::Hide || watched != m_window.data())
        return false;
    WaitHeard heard;
    heard.hidden = true;
    // Qt gives the desktop's own hide (a minimise, or the owner's, which a window manager may
    // make of either) as spontaneous; the program's never is.
    heard.byTheProgram = !event->spontaneous();
    heard.showingAgain = m_window->property(kShowingAgain).toBool();
    if (WaitEndsAt(heard))
        m_loop.quit();
    return false;
}

int RunBox(QDialog& box, QWidget* main) {
    // What exec makes of a box that names no modality.
    const Qt::WindowModality modality =
        box.windowModality() == Qt::NonModal ? Qt::ApplicationModal : box.windowModality();
    QWidget* const owner = modality == Qt::WindowModal ? box.parentWidget() : nullptr;
    // On the heap, a child of the box: it goes with a box deleted while it waits.
    const QPointer<KeyboardBack> keyboard = new KeyboardBack(box);
    // The main window may close while the box waits.
    const QPointer<QWidget> mainWindow(main);
    if (WaitBlockFor(owner) == WaitBlock::QtModalityOverAll) {
        int code = 0;
        ShowWaiting(box, owner, [&] { code = box.exec(); });
        if (keyboard)
            keyboard->Give(mainWindow);
        delete keyboard;
        return code;
    }
    const QPointer<QDialog> alive(&box);
    // However the loop ends, the box no longer blocks anything.
    struct Done {
        QPointer<QDialog> box;
        ~Done() { Forget(box.data()); }
    };
    const Done done{alive};
    QEventLoop loop;
    EndOfTheWait end(box, loop);
    QObject::connect(&box, &QDialog::finished, &loop, [&loop] {
        WaitHeard heard;
        heard.answered = true;
        if (WaitEndsAt(heard))
            loop.quit();
    });
    ShowWaiting(box, owner, [&] {
        box.setResult(0);
        box.show();
        // Modal within its window, it has that window's keys: Qt hands the keyboard to a box
        // that its own modality shows, and with no window manager nothing else would.
        if (owner && alive && alive->isVisible()) {
            box.raise();
            box.activateWindow();
        }
    });
    // RunBox's loop runs it: it blocks while hidden by the desktop (a minimise) as well.
    for (Block& block : Blocks()) {
        if (alive && block.blocker == alive.data())
            block.running = true;
    }
    if (alive && alive->isVisible())
        loop.exec(QEventLoop::DialogExec);
    if (!alive)
        return 0;
    keyboard->Give(mainWindow);
    delete keyboard;
    return box.result();
}

}  // namespace platform
