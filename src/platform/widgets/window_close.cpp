// How a window of the tool closes, by whichever route the close comes (its close box, over a
// box that blocks it, a quit, a stop signal). The rule for a close during a job (close_rule.h)
// decides each close and records it: the windows begin it and then read the record (a refusal
// that stops nothing), never deciding again.

#include "platform/base/dispatch.h"
#include "platform/job/close_rule.h"
#include "platform/job/signals.h"
#include "platform/ui/dialogs.h"
#include "platform/widgets/quit_request.h"
#include "platform/widgets/waiting/blocks.h"
#include "platform/widgets/waiting/keyboard.h"
#include "platform/widgets/waiting/wait.h"
#include "platform/widgets/window.h"

#include <QCloseEvent>
#include <QEventLoop>
#include <QPointer>

#include <vector>

namespace platform {

bool Window::Close(bool appQuitting) {
    if (m_closed)
        return true;
    // The window that owns the job closes by the rule for a close during a job: never under
    // the job's feet. Its close box quits, so what closes it during a job is a quit's closing
    // of the windows, reached by a job that started while the quit asked another window.
    if (m_ownsJob) {
        const QPointer<Window> self(this);
        if (BeginClose(CloseRoute::Quit, [self, appQuitting] {
                if (self)
                    self->Close(appQuitting);
            }).afterJob)
            return false;
    }
    // A close that overrides refusals (a stop signal's quit) ends the modal loops, closing their
    // windows, then closes every window: a window that refused the first time would put its
    // question again.
    const int signal = CurrentClose().steps.overrideRefusals ? StopSignal() : 0;
    if (signal != 0 && m_refusedAtSignal == signal)
        return false;
    if (Dispatch([&] { return Event_CancelClose(appQuitting); })) {
        m_refusedAtSignal = signal;
        return false;
    }
    for (const auto& widget : m_controls) {
        if (auto* control = widget ? dynamic_cast<Control*>(widget.data()) : nullptr)
            Dispatch([control] { control->Event_Close(); });
    }
    Dispatch([this] { Event_Close(); });
    m_closed = true;
    LeaveTheOpenWindows();
    // The window it was modal within takes input again, the keyboard handed back below included.
    EndTheWait(*this);
    // The keyboard goes back before the window leaves the screen: a window manager that saw
    // the window with the keyboard go would hand it to a window of its own choosing first.
    // It goes back to the window this one was shown over or within, else to the main window.
    if (isVisible()) {
        const bool ownerOpen =
            m_owner && m_owner != this && !m_owner->IsClosed() && m_owner->isVisible();
        GiveTheKeyboardBack(*this, KeyboardAtClose(*this),
                            ownerOpen ? m_owner->windowHandle() : nullptr, Main());
    }
    hide();
    if (m_modalLoop) {
        m_modalLoop->quit();
        m_modalLoop = nullptr;
    }
    deleteLater();
    return true;
}

void Window::closeEvent(QCloseEvent* event) {
    // The close box: our own protocol decides, Qt's close never runs.
    event->ignore();
    // The desktop's close of a window under a box that blocks it by itself (Qt drops such a
    // close under its own modality, and a native filter hears it on X): as Qt has it, nothing
    // happens, unless the window owns the job that waits for the box. (Qt gives a desktop's
    // close as a close of its own, not spontaneous; the program never closes its windows
    // through Qt, so every close that comes here is the desktop's.)
    if (KeptByOurBlock(*this)) {
        Dispatch([this] { CloseOverABox(); });
        return;
    }
    if (m_closeBoxQuits)
        Dispatch([] { RequestQuit(); });
    else
        Dispatch([this] { Close(false); });
}

void Window::SetOwnsJob(bool owns) {
    m_ownsJob = owns;
    if (!owns)
        return;
    const QPointer<Window> self(this);
    // Sure only where nothing can refuse the close: no handler that may say no, no other window
    // of ours whose refusal would stop a quit and leave this one hidden for good.
    const auto closesSurely = [self] {
        if (!self || !self->m_ownsJob || self->m_closed || self->CancelClose)
            return false;
        for (Window* other : FrontToBack())
            if (other != self && !other->IsClosed() && other->isVisible())
                return false;
        return true;
    };
    SetJobWindow({closesSurely, [self] {
                      if (self)
                          self->hide();
                  }});
}

void Window::CloseOverABox() {
    if (m_closed || !m_ownsJob)
        return;
    const QPointer<Window> self(this);
    const CloseSteps steps = BeginClose(CloseRoute::CloseOverABox, [self] {
        if (self)
            self->Close(false);
    });
    if (steps.answerBoxes)
        CurrentDialogs().EndAll();
}

bool CloseAllWindows(Window* last) {
    const bool overridden = CurrentClose().steps.overrideRefusals;
    bool closed = true;
    for (Window* w : Window::FrontToBack()) {
        if (w != last && !w->IsClosed() && !w->Close(true)) {
            if (!overridden)
                return false;
            closed = false;
        }
    }
    return (!last || last->IsClosed() || last->Close(true)) && closed;
}

void Window::EndModalLoops() {
    // A copy: closing takes windows off the list.
    const std::vector<Window*> windows = FrontToBack();
    for (Window* w : windows) {
        QPointer<Window> alive(w);
        if (!w->m_modalLoop)
            continue;
        w->Close(true);
        if (alive && w->m_modalLoop) {
            w->m_modalLoop->quit();
            w->m_modalLoop = nullptr;
        }
    }
}

}  // namespace platform
