#include "platform/widgets/waiting/watches.h"

#include "platform/desktop/desktop.h"
#include "platform/desktop/wayland_configures.h"
#include "platform/desktop/window_answers.h"
#include "platform/widgets/blocked_close.h"
#include "platform/widgets/fixed_size.h"
#include "platform/widgets/waiting/blocks.h"
#include "platform/widgets/waiting/wait.h"
#include "platform/widgets/waiting/waiting_internal.h"

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QResizeEvent>
#include <QTimer>
#include <QVariant>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <functional>
#include <optional>

namespace platform {
namespace {

// The watches, one slot each for InstallOnce.
enum class Watch { InputBlock, BringBack, Minimises, KeyboardToBlocker, ClosesOverBoxes, Count };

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

// Raises `blocker` and gives it the keyboard, from the loop: never inside the delivery of the
// event that asked for it.
void RaiseLater(QWidget& blocker) {
    QTimer::singleShot(0, &blocker, [blocker = QPointer<QWidget>(&blocker)] {
        if (!blocker || !blocker->isVisible())
            return;
        blocker->raise();
        blocker->activateWindow();
    });
}

// Installed on the application once: drops the user's input to the windows that a block keeps,
// as Qt does under its modality.
class InputBlock : public QObject {
public:
    bool eventFilter(QObject* receiver, QEvent* event) override {
        if (Blocks().empty() || !IsBlockedInput(*event))
            return false;
        const Block* block = OurBlockOn(WindowOf(receiver, event->type()));
        if (!block)
            return false;
        // A press on a window that a modal window blocks brings the modal window back on top,
        // with the keyboard, where the program may raise its windows. Where only the compositor
        // may, the press does nothing at all, as under Qt's modality; the keyboard the
        // compositor then gives the blocked window brings the blocker back (BringBackWatch).
        if (event->type() == QEvent::MouseButtonPress && qobject_cast<QWindow*>(receiver) &&
            BlockedWindowWayOf(TheDesktop()) == BlockedWindowWay::RaiseTheBlocker)
            RaiseLater(*block->blocker);
        return true;
    }
};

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

// Whether Qt's own exec runs `window`: a dialog that Qt shows modally and no block of ours runs
// (on Wayland RunBox shows its boxes without Qt's modality), such as the box in which Qt's file
// dialog says that a folder typed does not exist. Taken off the screen, such a dialog ends its exec
// with its "no": the dialog would close unseen before the user could answer it.
bool RunByQtsExec(const QWidget& window) {
    const auto* dialog = qobject_cast<const QDialog*>(&window);
    if (!dialog || !dialog->testAttribute(Qt::WA_ShowModal))
        return false;
    const auto& blocks = Blocks();
    return std::none_of(blocks.begin(), blocks.end(),
                        [&window](const Block& b) { return b.blocker == &window; });
}

// Takes `window` off the screen and shows it again, as a new window to the compositor: a
// compositor that stacks and places the windows itself shows a new window on top, with the
// keyboard, and placed anew for its size. A dialog under Qt's own exec stays on the screen and
// is only asked to the top: its wait outweighs its place.
void BringBack(QWidget& window) {
    if (RunByQtsExec(window)) {
        window.raise();
        window.activateWindow();
        return;
    }
    const QPointer<QWidget> alive(&window);
    Remapping() = &window;
    {
        const ShowingAgain again(window);
        window.hide();
        if (alive)
            window.show();
    }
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
// Asked as each event comes, not only as the watch is made: the desktop stays the run's, but a
// test's scoped desktop ends before the watch it made does.
bool ShowsBlockersAnew() {
    return BlockedWindowWayOf(TheDesktop()) == BlockedWindowWay::ShowTheBlockerAnew;
}

class BringBackWatch : public QObject {
public:
    BringBackWatch() {
        connect(qApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow* focus) {
            if (!ShowsBlockersAnew())
                return;
            if (QWidget* blocker = WindowThatBlocks(focus))
                Later(*blocker);
        });
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Resize || !ShowsBlockersAnew())
            return false;
        auto* widget = qobject_cast<QWidget*>(watched);
        if (!widget || !widget->isWindow() || !widget->isVisible() || widget == Remapping() ||
            widget->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen))
            return false;
        // Not while a person resizes it; a window of fixed size goes back to its size by itself
        // (KeepFixedSize), where it was placed.
        const QWindow* handle = widget->windowHandle();
        if (!handle || !handle->transientParent() || WhatItBlocks(*widget) == Qt::NonModal ||
            APersonResizes() || FixedSizeOf(*widget).isValid())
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
    void Later(QWidget& window) {
        QTimer::singleShot(0, this, [window = QPointer<QWidget>(&window)] {
            if (window && window->isVisible())
                BringBack(*window);
        });
    }
};

// On X: the keyboard that lands on a window a box or modal window blocks goes on to the window
// that blocks it. A window manager gives the keyboard to the window the user clicks, blocked or
// not, and Qt, when a window that its own modality blocks loses the keyboard, hands it on to
// a window of its choosing, which may be another blocked one: every key would then be dropped
// until the user clicks the blocking window.
class KeyboardToBlocker : public QObject {
public:
    KeyboardToBlocker() {
        connect(qApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow* focus) {
            // Asked at each change, as the bring-back asks: a test's scoped desktop ends before
            // the watch it made does.
            if (!HandsTheKeyboardToTheBlocker(TheDesktop()))
                return;
            QWidget* blocker = WindowThatBlocks(focus);
            if (!blocker)
                return;
            QTimer::singleShot(0, this, [blocker = QPointer<QWidget>(blocker)] {
                // A minimised blocker is left alone: Qt still counts it visible, and an
                // activation would bring it back, and with it the owner the desktop minimised.
                if (blocker && blocker->isVisible() && !blocker->isMinimized() &&
                    !blocker->isActiveWindow())
                    blocker->activateWindow();
            });
        });
    }
};

// How a watch hears the program.
enum class Hears {
    Signals,       // what it connected itself to as it was made
    Events,        // every event of every object, as the application's event filter
    NativeEvents,  // the display server's events, before Qt reads them
};

// Installs the watch `which` once, made by `make` and kept by the application, going with it.
// A watch `make` declines (nullptr: it has nothing to watch on this display) is asked again at
// the next install.
void InstallOnce(Watch which, Hears hears, const std::function<QObject*()>& make) {
    static QPointer<QObject> installed[static_cast<int>(Watch::Count)];
    QPointer<QObject>& watch = installed[static_cast<int>(which)];
    if (watch || !qApp)
        return;
    watch = make();
    if (!watch)
        return;
    watch->setParent(QCoreApplication::instance());
    if (hears == Hears::Events)
        QCoreApplication::instance()->installEventFilter(watch);
    if (hears == Hears::NativeEvents)
        QCoreApplication::instance()->installNativeEventFilter(
            dynamic_cast<QAbstractNativeEventFilter*>(watch.data()));
}

}  // namespace

// Every watch over the whole program is installed here, once, through InstallOnce:
//
// | watch               | installed              | decided by                                  |
// |---------------------|------------------------|---------------------------------------------|
// | the input block     | a window waits by the  | WaitBlockFor (AppModalBlockOf): every wait  |
// |                     | program's own block    | within an owner, and over all where Qt's    |
// |                     |                        | modality would drop a close                 |
// | the bring-back      | a window waits         | BlockedWindowWayOf: ShowTheBlockerAnew      |
// | the minimise watch  | a window shows         | none: every desktop                         |
// | the keyboard pass-on| window mode starts     | HandsTheKeyboardToTheBlocker                |
// | the close over a box| window mode starts     | a display server whose events are read      |
// |                     |                        | before Qt's (NewCloseOverBoxWatch)          |

void WatchAsAWindowWaits(WaitBlock row) {
    if (row != WaitBlock::QtModalityOverAll)
        InstallOnce(Watch::InputBlock, Hears::Events, [] { return new InputBlock; });
    if (ShowsBlockersAnew())
        InstallOnce(Watch::BringBack, Hears::Events, [] { return new BringBackWatch; });
}

void WatchAsAWindowShows() {
    InstallOnce(Watch::Minimises, Hears::Events, [] { return NewMinimiseWatch(); });
}

void WatchFromWindowModeOn() {
    KeepTheKeyboardOffBlockedWindows();
    InstallOnce(Watch::ClosesOverBoxes, Hears::NativeEvents, [] { return NewCloseOverBoxWatch(); });
}

void KeepTheKeyboardOffBlockedWindows() {
    if (HandsTheKeyboardToTheBlocker(TheDesktop()))
        InstallOnce(Watch::KeyboardToBlocker, Hears::Signals, [] { return new KeyboardToBlocker; });
}

}  // namespace platform
