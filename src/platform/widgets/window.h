#pragma once

#include "platform/base/color.h"
#include "platform/base/event.h"
#include "platform/base/exceptions.h"
#include "platform/widgets/control.h"
#include "platform/widgets/placement.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class QEventLoop;
class QMenuBar;

namespace platform {

/// What the title bar of a window or box without a title of its own shows: the tool's name, as
/// its main window is titled. Left empty, the desktop would show the binary's name there.
inline constexpr const char* kUntitledWindowTitle = "Malvoren Tool";

class Graphics;
class MenuBarView;
class MenuItem;
class Picture;

/// Thrown by ShowModalWithin when the test hook leaves the modal window open.
class ModalHookLeftOpen : public RuntimeException {
public:
    using RuntimeException::RuntimeException;
    const char* KindName() const noexcept override { return "ModalHookLeftOpen"; }
};

/// A window of the tool, after the framework's Window.
///
/// Building is one fixed order (Build): the subclass's Layout sets the window's properties,
/// then adds each control in layout order, which constructs it, applies its stored values
/// through the real setters and only then attaches the window's handlers, so that stored
/// values raise no window handler; then every control's Open runs in creation order (those
/// on hidden pages too), then the window's Open, then the window is shown.
///
/// Left, Top, Width and Height are those of the content area in screen coordinates, without
/// the frame and below the menu bar, so that stored positions do not drift and a window with a
/// menu bar has the whole stored size for its controls.
class Window : public QWidget {
public:
    enum class Frame { Document, Sheet, Modal, MovableModal, Floating, PlainBox, Borderless };

    explicit Window(Frame frame = Frame::Document);
    ~Window() override;

    Frame FrameKind() const noexcept { return m_frame; }

    /// The title as set, empty included; the title bar shows kUntitledWindowTitle for an empty
    /// one.
    std::string Title() const;
    void SetTitle(const std::string& title);
    int Left() const;
    int Top() const;
    int Width() const;
    int Height() const;
    void SetLeft(int left);
    void SetTop(int top);
    void SetWidth(int width);
    void SetHeight(int height);

    /// Gives the window a menu bar mirroring `tree` (which must outlive the window) above its
    /// content area; the window becomes the main window, whose menu handlers take the commands
    /// that the front window leaves. Call it in Layout before adding controls: the controls
    /// then stand in the area under the bar. The content keeps its size; the frame grows.
    MenuBarView& SetMenuBar(MenuItem& tree);
    QMenuBar* MenuBar() const noexcept { return m_menuBar; }
    MenuBarView* MenuBarViewOf() const noexcept { return m_menuBarView; }
    /// The widget the controls stand in: the window itself, or the area under its menu bar.
    QWidget* Content() noexcept;
    /// True for a widget whose top left is a window's content origin (0, 0).
    static bool IsContentRoot(const QWidget& widget);

    /// Whether the frame offers a close box (set before the first show).
    bool CloseBox() const;
    void SetCloseBox(bool has);
    /// A window that is not resizeable keeps the content size its setters give it, and never
    /// maximises: its title bar offers no maximise (where the desktop draws it: Qt's own
    /// Wayland title bar draws one on every window), and a maximise that comes anyway is
    /// undone (KeepFixedSize). Only a document window offers minimise; only a resizeable one
    /// maximise.
    bool Resizeable() const noexcept { return m_resizeable; }
    void SetResizeable(bool resizeable);
    /// The close box quits the application (the main window) instead of closing the window.
    void SetCloseBoxQuits(bool quits) noexcept { m_closeBoxQuits = quits; }

    /// The pointer shape over the window's content (controls with their own shape excepted).
    SystemCursor MouseCursor() const noexcept { return m_cursor; }
    void SetMouseCursor(SystemCursor cursor);

    /// Hands the drag that the pressed button started to the desktop, which moves the window
    /// (Wayland, where a program cannot place its windows, and X with a window manager).
    /// False where the desktop does not: the window then follows the pointer by SetLeft and
    /// SetTop.
    bool StartSystemMove();
    using SystemMove = std::function<bool(Window&)>;
    /// Replaces the desktop's move that StartSystemMove asks for (tests); returns the previous.
    static SystemMove SetSystemMove(SystemMove move);

    /// Asks for a repaint of the content (its Paint event runs again).
    void Refresh();

    /// The height of the menu bar drawn inside the window above the content, 0 without one:
    /// what the window shows above Top.
    int BarHeight() const noexcept { return m_barHeight; }

    bool HasBackColor() const noexcept { return m_hasBackColor; }
    void SetHasBackColor(bool has);
    Color BackColor() const noexcept { return m_backColor; }
    void SetBackColor(Color color);
    const std::shared_ptr<Picture>& Backdrop() const noexcept { return m_backdrop; }
    void SetBackdrop(std::shared_ptr<Picture> picture);

    /// The control that holds the keyboard focus, or nullptr.
    Control* Focus() const;
    /// The window's controls in creation order, those inside containers included.
    std::size_t ControlCount() const noexcept { return m_controls.size(); }
    Control& ControlAt(std::size_t index) const;
    /// The first control named `name`, or nullptr.
    Control* FindControl(const std::string& name) const;

    /// Builds the window (once) and shows it.
    void Show();
    /// Where a window shown over its owner opens.
    enum class Placing {
        CentredOverOwner,  // centred over the owner on the owner's monitor
        OwnPlace,          // where the window's Open put it (its Left and Top)
    };
    /// Builds and shows the window over `owner`, not modal: it opens centred over the owner on
    /// the owner's monitor (or at its own place, as `placing` says), and the desktop keeps it
    /// above the owner and minimises it with the owner (a kiosk desktop, which shows one window
    /// at a time, full screen, shows it over the owner rather than behind it). An owner not yet
    /// on the screen (still being built) is waited for until the loop's next turn; the window
    /// then shows, over the owner if it is shown by then, plainly if not. Returns at once.
    void ShowOver(Window& owner, Placing placing = Placing::CentredOverOwner);
    /// ShowOver the main window when one is open (and is not this one), else Show.
    void ShowOverMain(Placing placing = Placing::CentredOverOwner);
    /// The window this one was last shown over or within, while it is open; else nullptr.
    Window* Owner() const noexcept {
        return m_owner && !m_owner->IsClosed() ? m_owner.data() : nullptr;
    }
    /// Builds and shows the window modal within `parent`, centred over it as ShowOver opens a
    /// window, returning at once: `parent` takes no input while it is up (a click on `parent`
    /// brings this window back on top, with the keyboard), and every other window, `parent`'s
    /// other windows included, stays usable (ShowWaiting). Closing the window gives `parent` the
    /// keyboard back.
    void ShowWithin(Window& parent);
    /// As ShowWithin, then runs a nested loop until this window closes; with no `parent`, modal
    /// to every window, as ShowWaiting's rule has it. A test hook
    /// installed with SetModalHook acts on the window instead of a user; when the hook (and the
    /// events it posted) leave the window open, the window is hidden and deleted and
    /// ModalHookLeftOpen is thrown, so that a test fails instead of waiting for ever. After a
    /// stop signal (signals.h) no loop runs: the window is closed as its close box would close
    /// it, and the call returns.
    void ShowModalWithin(Window* parent);
    /// A stop signal's quit: closes every window that runs its modal loop, as with its close
    /// box; one that refuses is left open, but its loop ends all the same.
    static void EndModalLoops();
    using ModalHook = std::function<void(Window&)>;
    /// Installs what ShowModalWithin runs once the window is shown, before its loop (tests).
    static ModalHook SetModalHook(ModalHook hook);

    /// Builds the window without showing it: Layout, every control's Open, the window's Open.
    /// Nothing happens the second time.
    void Build();
    bool IsBuilt() const noexcept { return m_built; }

    /// Closes the window: CancelClose (true refuses), each control's Close in creation order,
    /// the window's Close, then it is hidden and deleted later. Returns false when refused or
    /// postponed. A window that owns the job closes by the rule for a close during a job
    /// (close_rule.h): while the job runs, the job ends at its next step and the close runs
    /// again once it has ended. After a stop signal a window that refused is not asked again:
    /// its refusal stands, so that its question (which goes to standard error then) is put once
    /// however many steps of the quit close it.
    bool Close(bool appQuitting = false);
    bool IsClosed() const noexcept { return m_closed; }
    /// Marks the window whose close must end the running job first (the main window), and
    /// makes it the rule's job window (close_rule.h): a close during the job hides it at once
    /// while the job ends, unless something could still refuse the close (a CancelClose
    /// handler, another open window of ours that a quit asks first).
    void SetOwnsJob(bool owns);
    /// The close box of this window pressed while a box or dialog blocks it (Qt drops such a
    /// close), by the rule for a close during a job (close_rule.h): when the window owns the
    /// running job, the job ends at its next step, every box and dialog open is answered as its
    /// close box would answer it so that the job gets to that step, and the window closes once
    /// the job has ended. Otherwise nothing happens, as Qt has it for a window under a box.
    void CloseOverABox();

    /// Binds a menu command to the window by the item's name; the handler returns true when
    /// it handled the command.
    void SetMenuHandler(const std::string& itemName, std::function<bool()> handler);
    /// Runs the window's handler of the item named `itemName`; false when it has none or the
    /// handler did not handle it.
    bool HandleMenuCommand(const std::string& itemName);

    /// Windows that are open, the most recently active first.
    static std::vector<Window*> FrontToBack();
    /// The most recently active open window that is visible, or nullptr.
    static Window* Frontmost();
    /// The open window that holds the menu bar, or nullptr.
    static Window* Main();

    /// The window's handlers.
    Event<void()> Open;
    Event<void()> CloseEvent;
    Event<bool(bool appQuitting)> CancelClose;
    Event<void()> EnableMenuItems;
    Event<void()> Activate;
    Event<void()> Deactivate;
    Event<void()> Resized;
    Event<bool(const std::string& key)> KeyDown;
    /// Paints the content after the back colour and the backdrop, in content coordinates.
    Event<void(Graphics& g)> Paint;
    /// A press on the content outside every control: true takes the press, so that its
    /// MouseDrag and MouseUp reach the window. A contextual click that is not taken raises
    /// ConstructContextualMenu, then ContextualMenuAction with the chosen item.
    Event<bool(int x, int y)> MouseDown;
    Event<void(int x, int y)> MouseDrag;
    Event<void(int x, int y)> MouseUp;
    /// The wheel turned over the content, by whole steps: positive down and right. True takes
    /// it; else it goes on to the desktop.
    Event<bool(int x, int y, int deltaX, int deltaY)> MouseWheel;
    /// Fills `base` with the contextual menu's items; true shows it.
    Event<bool(MenuItem& base, int x, int y)> ConstructContextualMenu;
    /// Runs the chosen item; false leaves it to the menu handlers (RunMenuCommand).
    Event<bool(MenuItem& hitItem)> ContextualMenuAction;

    /// The enabling event, which the menu bar runs before it shows a menu or matches a
    /// shortcut.
    virtual void Event_EnableMenuItems() { EnableMenuItems.Raise(); }

protected:
    /// The stored layout: the window's properties, then AddControl for each control.
    virtual void Layout() {}
    virtual void Event_Open() { Open.Raise(); }
    virtual bool Event_CancelClose(bool appQuitting) { return CancelClose.Raise(appQuitting); }
    virtual void Event_Close() { CloseEvent.Raise(); }
    virtual void Event_Activate() { Activate.Raise(); }
    virtual void Event_Deactivate() { Deactivate.Raise(); }
    virtual void Event_Resized() { Resized.Raise(); }
    virtual bool Event_KeyDown(const std::string& key) { return KeyDown.Raise(key); }
    virtual void Event_Paint(Graphics& g) { Paint.Raise(g); }
    virtual bool Event_MouseDown(int x, int y) { return MouseDown.Raise(x, y); }
    virtual void Event_MouseDrag(int x, int y) { MouseDrag.Raise(x, y); }
    virtual void Event_MouseUp(int x, int y) { MouseUp.Raise(x, y); }
    virtual bool Event_MouseWheel(int x, int y, int deltaX, int deltaY) {
        return MouseWheel.Raise(x, y, deltaX, deltaY);
    }
    virtual bool Event_ConstructContextualMenu(MenuItem& base, int x, int y) {
        return ConstructContextualMenu.Raise(base, x, y);
    }
    virtual bool Event_ContextualMenuAction(MenuItem& hitItem) {
        return ContextualMenuAction.Raise(hitItem);
    }

    /// Adds a control of type T inside `container` (the window itself or a container
    /// widget), in the fixed order: construct, stored values, then the window's handlers.
    /// A container of nullptr or the window itself means the content area.
    template <typename T>
    T& AddControl(QWidget* container, const std::function<void(T&)>& storedValues = {},
                  const std::function<void(T&)>& handlers = {}) {
        auto* control = new T(container && container != this ? container : Content());
        Register(*control);
        if (storedValues)
            storedValues(*control);
        if (handlers)
            handlers(*control);
        return *control;
    }
    /// Registers a control made otherwise (in creation order).
    void Register(Control& control);

    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    /// Paints the content into `target` (the window, or its content area): the back colour or
    /// the window's grey, the backdrop, then Event_Paint, at `target`'s size.
    virtual void PaintContent(QWidget& target);
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    friend class ContentArea;

    void ApplyTabOrder();
    /// Sets the title bar's buttons from the frame kind, the close box and resizeability.
    void ApplyTitleButtons();
    /// Makes a window of fixed size wide enough to show its whole title beside the title
    /// bar's buttons where Qt draws the title bar (ContentWidthForTitle); never narrower.
    void WidenForTitle();
    /// Places the frame so that the content area is `content` (screen coordinates).
    void SetContentGeometry(const QRect& content);
    /// The size the bar and the content are laid out in: the window's, or its fixed size while
    /// the desktop holds a window of fixed size larger.
    QSize LaidOutSize() const;
    /// Places the bar and the content area inside the frame, in the middle of a frame that the
    /// desktop holds larger than a fixed size.
    void ArrangeChrome();
    /// Puts the controls, until now the window's own children, into a content area of their
    /// own, which can then stand anywhere in the window.
    void MoveControlsIntoContentArea();
    /// What fills the window around the content area: the back colour, else the backdrop's
    /// colour at the content's far corner, else the window's grey.
    QColor AroundColour() const;
    /// Moves and sizes the controls locked to the right or bottom edge after a size change.
    void FollowLockedEdges();
    void ShowContextualMenu(QPoint at, QPoint global);
    /// Starts following the focus through the window's handle (made when first shown).
    void WatchFocus();
    /// Builds the window and puts it centred over `owner` (or leaves it at its own place, as
    /// `placing` says), unless it is on the screen already; `owner` then has the keyboard back
    /// when this window closes.
    void OpenOver(Window& owner, Placing placing = Placing::CentredOverOwner);
    /// Puts the built window on the screen with the keyboard, as wide as its title asks.
    void PutOnScreen();
    /// Takes the window off the open windows (and off the main window's place) as it closes.
    void LeaveTheOpenWindows() noexcept;

    Frame m_frame;
    std::string m_title;
    bool m_hasBackColor = false;
    Color m_backColor{255, 255, 255};
    std::shared_ptr<Picture> m_backdrop;
    std::shared_ptr<Picture> m_paintBacking;
    std::vector<QPointer<QWidget>> m_controls;  // creation order; children of the window
    std::map<std::string, std::function<bool()>> m_menuHandlers;
    QMenuBar* m_menuBar = nullptr;
    MenuBarView* m_menuBarView = nullptr;
    QWidget* m_content = nullptr;  // the area under the menu bar; nullptr without one
    int m_barHeight = 0;
    QSize m_lockedSize;  // the content size the locked controls were placed for
    bool m_resizeable = true;
    bool m_closeBox = true;
    bool m_closeBoxQuits = false;
    SystemCursor m_cursor = SystemCursor::StandardPointer;
    bool m_pressTaken = false;
    QPoint m_wheelRest;  // the wheel's turn not yet a whole step, in eighths of a degree
    bool m_built = false;
    bool m_closed = false;
    int m_refusedAtSignal = 0;  // the stop signal under which CancelClose refused, else 0
    bool m_ownsJob = false;
    bool m_waitingForOwner = false;  // ShowOver waits for the owner's first show
    QPointer<Window> m_owner;        // the window this one was shown over or within
    QEventLoop* m_modalLoop = nullptr;
    /// The focus widget as the window's handle last told it, once the window has been shown.
    QPointer<QWidget> m_lastFocus;
    bool m_watchingFocus = false;
    QMetaObject::Connection m_focusWatch;
};

/// Closes every open window front to back with appQuitting true, `last` (the main window)
/// last; stops at the first refusal and returns false then. Under a close that overrides
/// refusals (a stop signal's, close_rule.h) a refusal stops nothing: the program is on its way
/// out, and the main window's close still writes the settings.
bool CloseAllWindows(Window* last);

/// The open window of class W, or nullptr when none is open (a closed window counts as gone).
template <typename W>
W* Existing() {
    for (Window* open : Window::FrontToBack()) {
        if (auto* found = dynamic_cast<W*>(open); found && !found->IsClosed())
            return found;
    }
    return nullptr;
}

/// What Instance does with a window it has to make: build it only, or build and show it (a
/// window whose stored layout makes it visible).
enum class WhenMade { Built, Shown };

/// The window's single instance, as the framework's implicit instance of a window class: the
/// open window of class W, or a new one, built (and shown with WhenMade::Shown), when none is
/// open (a closed window is gone, so the next call makes another).
template <typename W>
W& Instance(WhenMade whenMade = WhenMade::Built) {
    if (W* open = Existing<W>())
        return *open;
    auto* made = new W();
    if (whenMade == WhenMade::Shown)
        made->Show();
    else
        made->Build();
    return *made;
}

/// Runs a menu command by the chosen item's name, as a click on a menu bar item does: the
/// front window's handler, then the main window's, then the item's own Action, then, for the
/// quit item, the quit request. Returns whether something handled it.
bool RunMenuCommand(MenuItem& item);

}  // namespace platform
