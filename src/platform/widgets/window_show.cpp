// How a window of the tool comes on the screen: plainly, over the window it belongs to, within it
// (blocking it alone), or modally with a loop of its own until it closes.

#include "platform/base/dispatch.h"
#include "platform/job/signals.h"
#include "platform/widgets/placement.h"
#include "platform/widgets/waiting/wait.h"
#include "platform/widgets/window.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QPointer>
#include <QTimer>
#include <QWindow>

#include <string>

namespace platform {
namespace {

Window::ModalHook& TheModalHook() {
    static Window::ModalHook hook;
    return hook;
}

}  // namespace

void Window::Show() {
    Build();
    if (m_closed)
        return;
    // Shown plainly, it waits no more: it no longer blocks a window it was within.
    EndTheWait(*this);
    PutOnScreen();
}

void Window::PutOnScreen() {
    WidenForTitle();
    show();
    raise();
    activateWindow();
}

void Window::OpenOver(Window& owner, Placing placing) {
    Build();
    if (m_closed)
        return;
    m_owner = &owner;
    if (isVisible())
        return;
    // Known to the desktop as the owner's from its first show: placed over it, kept above it.
    if (const Qt::WindowFlags owned = OwnedWindowFlags(windowFlags()); owned != windowFlags())
        setWindowFlags(owned);
    // The width the title asks for first: the window is centred at the size it opens with.
    WidenForTitle();
    if (placing == Placing::CentredOverOwner && owner.isVisible())
        PlaceUnshown(*this, CentredOverOwner(*this, owner));
}

void Window::ShowWithin(Window& parent) {
    OpenOver(parent);
    if (m_closed)
        return;
    if (windowHandle() == nullptr)
        create();
    if (parent.windowHandle() == nullptr)
        parent.create();
    windowHandle()->setTransientParent(parent.windowHandle());
    // Not Qt's window modality, which would block every window transient for `parent` (its
    // other dialogs and notices) as well: the window blocks `parent` alone.
    ShowWaiting(*this, &parent, [this] { PutOnScreen(); });
}

void Window::ShowOver(Window& owner, Placing placing) {
    Build();
    if (m_closed)
        return;
    if (!owner.isVisible()) {
        // The owner is still being built (the main window, whose settings ask for the start-up
        // notice before it is first shown): the window waits for the loop's next turn, when
        // the owner is on the screen, so that the desktop knows it as the owner's child from
        // the start. An owner still hidden then is none.
        if (m_waitingForOwner)
            return;
        m_waitingForOwner = true;
        QTimer::singleShot(0, this, [this, over = QPointer<Window>(&owner), placing] {
            Dispatch([&] {
                m_waitingForOwner = false;
                if (over && over->isVisible() && !over->IsClosed())
                    ShowOver(*over, placing);
                else
                    Show();
            });
        });
        return;
    }
    OpenOver(owner, placing);
    if (m_closed)
        return;
    if (windowHandle() == nullptr)
        create();
    windowHandle()->setTransientParent(owner.windowHandle());
    Show();
}

void Window::ShowOverMain(Placing placing) {
    if (Window* main = Main(); main && main != this)
        ShowOver(*main, placing);
    else
        Show();
}

void Window::ShowModalWithin(Window* parent) {
    if (parent) {
        ShowWithin(*parent);
    } else {
        Build();
        if (m_closed)
            return;
        ShowWaiting(*this, nullptr, [this] { PutOnScreen(); });
    }
    QPointer<Window> self(this);
    if (TheModalHook()) {
        TheModalHook()(*this);
        // What the hook posted (a close from the loop, as a user's) runs now.
        if (self && !m_closed)
            QCoreApplication::processEvents();
        if (self && !m_closed) {
            // No user will come: waiting would hang the test.
            const std::string title = Title();
            m_closed = true;
            LeaveTheOpenWindows();
            hide();
            deleteLater();
            throw ModalHookLeftOpen("the modal window \"" + title +
                                    "\" was left open by the test hook");
        }
    }
    if (!self || m_closed)
        return;
    if (StopSignal() != 0) {
        Close(true);
        return;
    }
    QEventLoop loop;
    m_modalLoop = &loop;
    // However the loop ends (a failure that Qt lets through its exec included), this window
    // must not hold on to it: a later Close would quit a loop that is gone.
    struct ResetModalLoop {
        QPointer<Window> window;
        QEventLoop* loop;
        ~ResetModalLoop() {
            if (window && window->m_modalLoop == loop)
                window->m_modalLoop = nullptr;
        }
    };
    const ResetModalLoop reset{self, &loop};
    // Its close quits the loop; a hide or deletion ends it by the rule every wait ends by.
    const EndOfTheWait end(*this, loop);
    loop.exec();
}

Window::ModalHook Window::SetModalHook(ModalHook hook) {
    auto previous = std::move(TheModalHook());
    TheModalHook() = std::move(hook);
    return previous;
}

}  // namespace platform
