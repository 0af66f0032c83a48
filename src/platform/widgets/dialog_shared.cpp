/*
 * Picks the window a dialog belongs to, reads whether the close under way forbids waiting, and
 * runs unseen reports only after a stop signal.
 */
#include "platform/widgets/dialog_shared.h"

#include "platform/job/close_rule.h"
#include "platform/job/signals.h"
#include "platform/widgets/window.h"

#include <QWidget>

namespace platform {

QWidget* OwnerWindow(QWidget* owner) {
    if (owner)
        return owner->window();
    return Window::Main();
}

bool Stopping() {
    return CurrentClose().steps.answerLaterBoxes;
}

void SayUnseen(const std::function<void()>& say) {
    // Any nonzero stop signal runs `say`; without one, nothing is reported.
    if (StopSignal() != 0)
        say();
}

}  // namespace platform
