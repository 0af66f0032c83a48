#include "platform/widgets/waiting.h"

#include "platform/desktop/desktop.h"
#include "platform/desktop/qt_measured.h"
#include "platform/desktop/wayland_configures.h"
#include "platform/desktop/window_answers.h"
#include "platform/widgets/fixed_size.h"
#include "platform/widgets/modal_hint.h"
#include "platform/widgets/placement.h"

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

// A window or box that blocks: every window but its own (application-modal), or its owner's
// window alone (modal within it).
struct Block {
    QPointer<QWidget> blocker;
    Qt::WindowModality modality = Qt::ApplicationModal;
    QPointer<QWidget> owner;  // modal within its window; none for an application-modal box
    bool running = false;     // RunBox's loop runs it: it blocks while hidden as well
};

// The blocks made, the latest last.
std::vector<Block>& Blocks() {
    static std::vector<Block> blocks;
    return blocks;
}

// Drops the blocks whose window is gone, and those of `blocker`.
void Forget(const QWidget* blocker) {
    auto& blocks = Blocks();
    blocks.erase(std::remove_if(blocks.begin(), blocks.end(),
                                [blocker](const Block& b) {
                                    return !b.blocker || b.blocker.data() == blocker;
                                }),
                 blocks.end());
}

// The window that BringBack takes off the screen and shows again, meanwhile.
QPointer<QWidget>& Remapping() {
    static QPointer<QWidget> remapping;
    return remapping;
}

// Whether `block` is in force: its window on the screen (or being brought back), or run by
// RunBox's loop.
bool InForce(const Block& block) {
    return block.blocker &&
           (block.running || block.blocker->isVisible() || block.blocker == Remapping().data());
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

// The block that keeps `window`'s input (BlockOf over what each block is to it); nullptr when
// none does.
const Block* BlockOnWindow(const QWindow* window) {
    if (!window)
        return nullptr;
    const auto& blocks = Blocks();
    std::vector<BlockSeen> seen;
    seen.reserve(blocks.size());
    for (const Block& block : blocks) {
        BlockSeen s;
        const QWindow* box = block.blocker ? block.blocker->windowHandle() : nullptr;
        // A window without its native window yet blocks nothing.
        s.inForce = box && InForce(block);
        s.overAll = block.modality == Qt::ApplicationModal;
        s.itsOwn = box && (window == box || box->isAncestorOf(window, QWindow::IncludeTransients));
        const QWidget* ownerWindow = block.owner ? block.owner->window() : nullptr;
        const QWindow* owner = ownerWindow ? ownerWindow->windowHandle() : nullptr;
        s.itsOwners =
            owner && (window == owner || owner->isAncestorOf(window, QWindow::ExcludeTransients));
        seen.push_back(s);
    }
    const std::optional<std::size_t> index = BlockOf(seen);
    return index ? &blocks[*index] : nullptr;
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
        const Block* block = BlockOnWindow(WindowOf(receiver, event->type()));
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

// Installs the block on the application, once, going with it.
void InstallInputBlock() {
    static QPointer<InputBlock> block;
    if (block || !qApp)
        return;
    block = new InputBlock;
    block->setParent(QCoreApplication::instance());
    QCoreApplication::instance()->installEventFilter(block);
}

// Marks a window that the program takes off the screen only to show it again.
const char* const kShowingAgain = "malvorenShowingAgain";

// The box or modal window that blocks `window`, or nullptr: the latest block that keeps it,
// else the window of Qt's modality that does.
QWidget* BlockerOf(const QWindow* window) {
    if (!window)
        return nullptr;
    if (const Block* block = BlockOnWindow(window))
        return block->blocker;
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
            if (QWidget* blocker = BlockerOf(focus))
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
        if (!handle || !handle->transientParent() || BlockingModality(*widget) == Qt::NonModal ||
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
    if (!HandsTheKeyboardToTheBlocker(TheDesktop()))
        return;
    static QPointer<KeyboardToBlocker> watch;
    if (watch || !qApp)
        return;
    watch = new KeyboardToBlocker;
    watch->setParent(QCoreApplication::instance());
}

void BringBackBlockingWindows() {
    if (!ShowsBlockersAnew())
        return;
    static QPointer<BringBackWatch> watch;
    if (watch || !qApp)
        return;
    watch = new BringBackWatch;
    watch->setParent(QCoreApplication::instance());
    QCoreApplication::instance()->installEventFilter(watch);
}

WaitBlock WaitBlockOf(bool withinOwner, AppModalBlock answer) noexcept {
    if (withinOwner)
        return WaitBlock::WithinItsOwner;
    return answer == AppModalBlock::OwnBlock ? WaitBlock::OwnBlockOverAll
                                             : WaitBlock::QtModalityOverAll;
}

WaitBlock WaitBlockFor(const QWidget* owner) {
    return WaitBlockOf(owner != nullptr, AppModalBlockOf(TheDesktop()));
}

std::optional<std::size_t> BlockOf(const std::vector<BlockSeen>& blocks) noexcept {
    for (std::size_t i = blocks.size(); i-- > 0;) {
        const BlockSeen& block = blocks[i];
        if (!block.inForce)
            continue;
        if (block.itsOwn)
            return std::nullopt;
        // Modal within: the owner's window and its children, never a window transient for it
        // (the owner's other dialogs and notices), which stays usable.
        if (block.overAll || block.itsOwners)
            return i;
    }
    return std::nullopt;
}

WaitBlock ShowWaiting(QWidget& window, QWidget* owner, const std::function<void()>& show) {
    BringBackBlockingWindows();
    const WaitBlock row = WaitBlockFor(owner);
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
        InstallInputBlock();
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

Qt::WindowModality BlockingModality(const QWidget& widget) {
    for (const Block& block : Blocks()) {
        if (block.blocker == &widget && InForce(block))
            return block.modality;
    }
    if (!widget.isModal())
        return Qt::NonModal;
    return widget.windowModality() == Qt::NonModal ? Qt::ApplicationModal : widget.windowModality();
}

bool BlockedByABox(const QWindow* window) {
    return BlockOnWindow(window) != nullptr;
}

bool BlockedByABox(const QWidget& widget) {
    return BlockedByABox(widget.window()->windowHandle());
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

KeyboardHeir KeyboardHeirAtClose(KeyboardAt at, bool ownerOpen, bool mainOpen) {
    if (at == KeyboardAt::OtherWindow)
        return KeyboardHeir::Nobody;
    if (ownerOpen)
        return KeyboardHeir::Owner;
    return mainOpen ? KeyboardHeir::MainWindow : KeyboardHeir::Nobody;
}

KeyboardBack::KeyboardBack(QWidget& box)
    : QObject(&box)
    , m_box(&box)
    , m_before(QGuiApplication::focusWindow()) {
    // Which window has the keyboard is asked of the windows themselves: a dialog shares its
    // owner's activation in Qt's widgets, so it hears no activation of its own.
    connect(qApp, &QGuiApplication::focusWindowChanged, this,
            [this](QWindow* now) { MovedTo(now); });
}

void KeyboardBack::MovedTo(const QWindow* now) {
    const QWindow* mine = m_box ? m_box->windowHandle() : nullptr;
    // A move as it hides, or as the desktop takes it off the screen, is not the user's: what it
    // had before stays known.
    if (!mine || !m_box->isVisible() || m_box->isMinimized())
        return;
    // A pop-up (the name field's completion list, a menu) belongs to no window Qt knows of as
    // its owner, and takes the keyboard only while it is up: the keyboard is still the box's.
    if (now && now->type() == Qt::Popup)
        return;
    if (!now)
        m_at = KeyboardAt::NoWindow;
    else if (now == mine || mine->isAncestorOf(now, QWindow::IncludeTransients))
        m_at = KeyboardAt::ClosingWindow;
    else
        m_at = KeyboardAt::OtherWindow;
}

void KeyboardBack::Give(QWidget* main) {
    if (!m_box)
        return;
    const QWindow* mine = m_box->windowHandle();
    const auto ours = [mine](const QWindow* w) {
        return mine && (w == mine || mine->isAncestorOf(w, QWindow::IncludeTransients));
    };
    // The window it was shown over: the one that had the keyboard then (another window over its
    // owner, the start-up notice), while it is on the screen; else the one it belongs to.
    QWindow* owner =
        m_before && !ours(m_before) && m_before->isVisible() ? m_before.data() : nullptr;
    QWidget* belongsTo = m_box->parentWidget() ? m_box->parentWidget()->window() : nullptr;
    if (!owner && belongsTo && belongsTo->isVisible())
        owner = belongsTo->windowHandle();
    GiveTheKeyboardBack(*m_box, m_at, owner, main);
}

KeyboardAt KeyboardAtClose(const QWidget& closing) {
    const QWidget* active = QApplication::activeWindow();
    if (const std::optional<unsigned long> focus = KeyboardWindowOnX()) {
        active = nullptr;
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (*focus != 0 && top->internalWinId() == *focus)
                active = top;
        }
    } else if (QGuiApplication::focusWindow() == nullptr) {
        active = nullptr;
    }
    if (active == nullptr)
        return KeyboardAt::NoWindow;
    if (active == &closing)
        return KeyboardAt::ClosingWindow;
    const auto* dialog = qobject_cast<const QDialog*>(active);
    if (dialog && dialog->parentWidget() && dialog->parentWidget()->window() == &closing)
        return KeyboardAt::ClosingWindow;
    return KeyboardAt::OtherWindow;
}

void GiveTheKeyboardBack(const QWidget& closing, KeyboardAt at, QWindow* owner, QWidget* main) {
    const bool mainOpen = main && main != &closing && main->isVisible();
    switch (KeyboardHeirAtClose(at, owner != nullptr, mainOpen)) {
        case KeyboardHeir::Owner:
            owner->requestActivate();
            break;
        case KeyboardHeir::MainWindow:
            main->activateWindow();
            break;
        case KeyboardHeir::Nobody:
            break;
    }
}

}  // namespace platform
