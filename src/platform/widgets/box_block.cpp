#include "platform/widgets/box_block.h"

#include "platform/desktop/desktop.h"
#include "platform/desktop/qt_measured.h"
#include "platform/desktop/wayland_configures.h"
#include "platform/widgets/fixed_size.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QEvent>
#include <QEventLoop>
#include <QGuiApplication>
#include <QPointer>
#include <QResizeEvent>
#include <QTimer>
#include <QVariant>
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

// The window that BringBack takes off the screen and shows again, meanwhile.
QPointer<QWidget>& Remapping() {
    static QPointer<QWidget> remapping;
    return remapping;
}

// Ends a box's loop when the box is hidden other than by its answer, as exec's loop ends; not
// while the box is being brought back.
class EndOnHide : public QObject {
public:
    explicit EndOnHide(QEventLoop& loop)
        : m_loop(loop) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Hide && watched != Remapping().data())
            m_loop.quit();
        return false;
    }

private:
    QEventLoop& m_loop;
};

// The box or modal window that blocks `window`, or nullptr: the latest box that RunBox runs
// which blocks it, else the window of Qt's modality that does.
QWidget* BlockerOf(const QWindow* window) {
    if (!window)
        return nullptr;
    for (auto it = Running().rbegin(); it != Running().rend(); ++it) {
        if (it->box && it->box->isVisible() && BlockedByABox(window))
            return it->box;
    }
    QWindow* modal = QGuiApplication::modalWindow();
    if (!modal || modal == window || modal->isAncestorOf(window, QWindow::IncludeTransients))
        return nullptr;
    bool blocks = modal->modality() == Qt::ApplicationModal;
    for (const QWindow* w = Above(modal); w && !blocks; w = Above(w))
        blocks = w == window;
    if (!blocks)
        return nullptr;
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top->windowHandle() == modal)
            return top;
    }
    return nullptr;
}

// A person resizing a window now: as the compositor says, where its word is heard (the state it
// gives a window that it sizes at a person's drag); else as Qt has the buttons, which a drag
// holds down. Qt's buttons alone would take the compositor's own growth for a person's drag
// whenever they still hold a press whose release no window had (a menu that opened at the press
// and closed before it, on a busy machine).
bool APersonResizes() {
    if (const std::optional<bool> said = PersonResizesAWindow())
        return *said;
    return QGuiApplication::mouseButtons() != Qt::NoButton;
}

// Takes `window` off the screen and shows it again, as a new window to the compositor: a
// compositor that stacks and places the windows itself shows a new window on top, with the
// keyboard, and placed anew for its size.
void BringBack(QWidget& window) {
    const QPointer<QWidget> alive(&window);
    Remapping() = &window;
    window.hide();
    if (alive)
        window.show();
    Remapping() = nullptr;
    if (alive) {
        window.raise();
        window.activateWindow();
    }
}

// On Wayland, where a program can neither raise nor place its own windows: a click on a window
// that a box or modal window blocks gives the blocked window the keyboard and the top (a kiosk
// shell does), and would leave the user with a window that answers nothing over one that
// no one sees; the blocking window is brought back over it. And a compositor that gives a
// window shown over its owner a larger size once it is on the screen (the kiosk shell gives it
// the output's) leaves it where it placed it for its first size, partly off the output: such a
// window is brought back at its new size, once for each larger size (not while a person resizes
// it).
class BringBackWatch : public QObject {
public:
    BringBackWatch() {
        connect(qApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow* focus) {
            if (QWidget* blocker = BlockerOf(focus))
                Later(*blocker);
        });
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Resize)
            return false;
        auto* widget = qobject_cast<QWidget*>(watched);
        if (!widget || !widget->isWindow() || !widget->isVisible() || widget == Remapping() ||
            widget->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen))
            return false;
        // Not while a person resizes it; a window of fixed size goes back to its size by itself
        // (KeepFixedSize), where it was placed.
        const QWindow* handle = widget->windowHandle();
        if (!handle || !handle->transientParent() || !IsBlocking(*widget) || APersonResizes() ||
            FixedSizeOf(*widget).isValid())
            return false;
        // The size the compositor placed the window for: its first, then each it was brought
        // back at.
        const auto* resize = static_cast<QResizeEvent*>(event);
        const char* const placedAt = "malvorenPlacedAt";
        QSize placed = widget->property(placedAt).toSize();
        if (!placed.isValid()) {
            placed = resize->oldSize().isValid() ? resize->oldSize() : resize->size();
            widget->setProperty(placedAt, placed);
        }
        // Only a growth: a window that shrinks stays whole where it is. Nor a pixel more each
        // way, which Qt adds itself as it shows a window again at a scale where its title bar's
        // margins round (twice the scale): brought back for it, the window would grow a pixel
        // each time, again and again.
        const QSize now = resize->size();
        if (now.width() <= placed.width() + 1 && now.height() <= placed.height() + 1)
            return false;
        widget->setProperty(placedAt, now);
        Later(*widget);
        return false;
    }

private:
    // A box that RunBox runs, or a modal window of Qt's.
    static bool IsBlocking(const QWidget& widget) {
        for (const RunningBox& running : Running()) {
            if (running.box == &widget)
                return true;
        }
        return widget.isModal();
    }

    void Later(QWidget& window) {
        QTimer::singleShot(0, this, [window = QPointer<QWidget>(&window)] {
            if (window && window->isVisible())
                BringBack(*window);
        });
    }
};

// On X: the keyboard that lands on a window a box or modal window blocks goes on to the window
// that blocks it. Qt itself hands it there when a blocked window loses it, but takes a window
// transient for the blocked one (the start-up notice over the main window, which an update offer
// modal within the main window blocks) for blocked by that window rather than by the offer, and
// so hands the keyboard to the blocked main window: every key is then dropped until the user
// clicks the offer.
class KeyboardToBlocker : public QObject {
public:
    KeyboardToBlocker() {
        connect(qApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow* focus) {
            QWidget* blocker = BlockerOf(focus);
            if (!blocker)
                return;
            QTimer::singleShot(0, this, [blocker = QPointer<QWidget>(blocker)] {
                if (blocker && blocker->isVisible() && !blocker->isActiveWindow())
                    blocker->activateWindow();
            });
        });
    }
};

}  // namespace

void KeepTheKeyboardOffBlockedWindows() {
    if (TheDesktop().kind != DesktopKind::X)
        return;
    static QPointer<KeyboardToBlocker> watch;
    if (watch || !qApp)
        return;
    watch = new KeyboardToBlocker;
    watch->setParent(QCoreApplication::instance());
}

void BringBackBlockingWindows() {
    if (TheDesktop().kind != DesktopKind::Wayland)
        return;
    static QPointer<BringBackWatch> watch;
    if (watch || !qApp)
        return;
    watch = new BringBackWatch;
    watch->setParent(QCoreApplication::instance());
    QCoreApplication::instance()->installEventFilter(watch);
}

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
    BringBackBlockingWindows();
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
