#include "platform/widgets/box_block.h"

#include "platform/base/desktop.h"
#include "platform/base/qt_measured.h"

#include <QCoreApplication>
#include <QDialog>
#include <QEvent>
#include <QEventLoop>
#include <QGuiApplication>
#include <QPointer>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <optional>
#include <vector>

namespace platform {
namespace {

struct RunningBox {
    QPointer<QDialog> box;
    Qt::WindowModality modality = Qt::ApplicationModal;
};

// The boxes RunBox runs on its own, the latest last.
std::vector<RunningBox>& Running() {
    static std::vector<RunningBox> boxes;
    return boxes;
}

std::optional<bool>& Forced() {
    static std::optional<bool> forced;
    return forced;
}

// The window that `window` is a child of, else the one it is transient for.
const QWindow* Above(const QWindow* window) {
    return window->parent() ? window->parent() : window->transientParent();
}

// The window an event goes to: a shortcut's is the focus window (it goes to an action).
const QWindow* WindowOf(QObject* receiver, QEvent::Type type) {
    if (type == QEvent::Shortcut)
        return QGuiApplication::focusWindow();
    if (auto* window = qobject_cast<QWindow*>(receiver))
        return window;
    if (auto* widget = qobject_cast<QWidget*>(receiver))
        return widget->window()->windowHandle();
    return nullptr;
}

// Installed on the application once: while a box runs, drops the user's input to the windows
// that the box blocks, as Qt does under its modality.
class InputBlock : public QObject {
public:
    bool eventFilter(QObject* receiver, QEvent* event) override {
        if (Running().empty() || !IsBlockedInput(*event))
            return false;
        // A press on a blocked window does nothing at all, as under Qt's modality on Wayland,
        // where a client cannot raise or activate a window of its own.
        return BlockedByABox(WindowOf(receiver, event->type()));
    }
};

// Ends a box's loop when the box is hidden other than by its answer, as exec's loop ends.
class EndOnHide : public QObject {
public:
    explicit EndOnHide(QEventLoop& loop)
        : m_loop(loop) {}
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Hide)
            m_loop.quit();
        return false;
    }

private:
    QEventLoop& m_loop;
};

}  // namespace

bool BoxesBlockOnTheirOwn() {
    if (Forced())
        return *Forced();
    return TheDesktop().kind == DesktopKind::Wayland;
}

void ForceOwnBoxBlocking(bool own) {
    Forced() = own;
}

void ResetBoxBlocking() {
    Forced().reset();
}

bool BlockedByABox(const QWindow* window) {
    if (!window)
        return false;
    for (auto it = Running().rbegin(); it != Running().rend(); ++it) {
        const QWindow* box = it->box ? it->box->windowHandle() : nullptr;
        if (!box)
            continue;
        // The box's own windows (a pop-up list, a help tag, a box it opens) are never blocked
        // by it, nor by a box that it runs over.
        if (window == box || box->isAncestorOf(window, QWindow::IncludeTransients))
            return false;
        if (it->modality == Qt::ApplicationModal || WindowModalBoxBlocks(window, box, Above))
            return true;
    }
    return false;
}

bool BlockedByABox(const QWidget& widget) {
    return BlockedByABox(widget.window()->windowHandle());
}

int RunBox(QDialog& box) {
    if (!BoxesBlockOnTheirOwn())
        return box.exec();
    // One block for the application, going with it.
    static QPointer<InputBlock> block;
    if (!block) {
        block = new InputBlock;
        block->setParent(QCoreApplication::instance());
        QCoreApplication::instance()->installEventFilter(block);
    }
    // What exec makes of a box that names no modality.
    const Qt::WindowModality modality =
        box.windowModality() == Qt::NonModal ? Qt::ApplicationModal : box.windowModality();
    box.setAttribute(Qt::WA_ShowModal, false);
    box.setWindowModality(Qt::NonModal);
    const QPointer<QDialog> alive(&box);
    Running().push_back({alive, modality});
    // However the loop ends, the box no longer blocks anything.
    struct Done {
        QPointer<QDialog> box;
        ~Done() {
            auto& running = Running();
            running.erase(
                std::remove_if(running.begin(), running.end(),
                               [this](const RunningBox& r) { return !r.box || r.box == box; }),
                running.end());
        }
    };
    const Done done{alive};
    QEventLoop loop;
    EndOnHide endOnHide(loop);
    box.installEventFilter(&endOnHide);
    QObject::connect(&box, &QDialog::finished, &loop, &QEventLoop::quit);
    QObject::connect(&box, &QObject::destroyed, &loop, &QEventLoop::quit);
    box.setResult(0);
    box.show();
    if (alive && alive->isVisible())
        loop.exec(QEventLoop::DialogExec);
    if (!alive)
        return 0;
    box.removeEventFilter(&endOnHide);
    return box.result();
}

}  // namespace platform
