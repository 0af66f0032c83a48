/*
 * Keeps a list of windows said modal, held by QPointer so a deleted one reads null; saying adds a
 * window once and tells X, and unsaying tells X only for a listed window and drops it.
 */
#include "platform/widgets/modal_hint.h"

#include "platform/desktop/desktop.h"
#include "platform/desktop/window_answers.h"
#include "platform/desktop/x_requests.h"

#include <QPointer>
#include <QWidget>

#include <algorithm>
#include <vector>

namespace platform {
namespace {

// The windows said modal and not yet unsaid.
std::vector<QPointer<QWidget>>& SaidModal() {
    static std::vector<QPointer<QWidget>> said;
    return said;
}

void Say(const QWidget& window, bool modal) {
    // Nothing is sent unless the desktop tells modality and the widget is a top-level window whose
    // native window is already made.
    if (!TellsTheWindowManagerOfModality(TheDesktop()) || !window.isWindow() ||
        !window.testAttribute(Qt::WA_WState_Created))
        return;
    XSayModal(window.internalWinId(), window.isVisible(), modal);
}

}  // namespace

void SayModalToTheWindowManager(QWidget& blocker) {
    auto& said = SaidModal();
    // Entries of deleted windows are dropped first, so the list does not grow with them.
    said.erase(std::remove(said.begin(), said.end(), nullptr), said.end());
    if (std::find(said.begin(), said.end(), &blocker) == said.end())
        said.emplace_back(&blocker);
    Say(blocker, true);
}

void SayNoLongerModal(const QWidget& blocker) {
    auto& said = SaidModal();
    const auto it = std::find_if(said.begin(), said.end(),
                                 [&blocker](const QPointer<QWidget>& w) { return w == &blocker; });
    if (it == said.end())
        return;
    said.erase(it);
    Say(blocker, false);
}

}  // namespace platform
