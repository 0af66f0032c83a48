#include "platform/widgets/window.h"

#include "platform/base/dispatch.h"
#include "platform/base/exceptions.h"
#include "platform/job/signals.h"
#include "platform/pictures/graphics.h"
#include "platform/pictures/picture.h"
#include "platform/ui/keys.h"
#include "platform/ui/menu.h"
#include "platform/widgets/box_block.h"
#include "platform/widgets/canvas.h"
#include "platform/widgets/fixed_size.h"
#include "platform/widgets/menubar_view.h"
#include "platform/widgets/paint_backing.h"
#include "platform/widgets/placement.h"
#include "platform/widgets/quit_request.h"
#include "platform/widgets/screen_ratio.h"
#include "platform/widgets/title_room.h"
#include "platform/widgets/waiting_minimise.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QDialog>
#include <QEventLoop>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPalette>
#include <QRegion>
#include <QTimer>
#include <QWheelEvent>
#include <QWindow>

#include <algorithm>
#include <optional>
#include <vector>

namespace platform {
namespace {

std::vector<Window*>& OpenWindows() {
    static std::vector<Window*> windows;  // most recently active first
    return windows;
}

Window::ModalHook& TheModalHook() {
    static Window::ModalHook hook;
    return hook;
}

Window::SystemMove& TheSystemMove() {
    static Window::SystemMove move;
    return move;
}

Window*& TheMainWindow() {
    static Window* main = nullptr;
    return main;
}

constexpr const char* kContentRootProperty = "malvorenContentRoot";

Qt::WindowFlags FlagsFor(Window::Frame frame) {
    switch (frame) {
        case Window::Frame::Document:
            return Qt::Window;
        // Dialog kinds are plain top-level widgets with dialog decoration, never QDialog:
        // Escape and Return mean nothing by themselves.
        case Window::Frame::Sheet:
        case Window::Frame::Modal:
        case Window::Frame::MovableModal:
            return Qt::Dialog;
        case Window::Frame::Floating:
            return Qt::Tool;
        case Window::Frame::PlainBox:
            return Qt::Dialog | Qt::FramelessWindowHint;
        case Window::Frame::Borderless:
            return Qt::Window | Qt::FramelessWindowHint;
    }
    return Qt::Window;
}

}  // namespace

/// The area under a window's menu bar, where the controls stand. It paints the window's
/// content; mouse events that it does not take reach the window.
class ContentArea : public QWidget {
public:
    explicit ContentArea(Window& window)
        : QWidget(&window)
        , m_window(window) {
        setObjectName("contentArea");
        setProperty(kContentRootProperty, true);
    }

protected:
    void paintEvent(QPaintEvent*) override { m_window.PaintContent(*this); }

private:
    Window& m_window;
};

Window::Window(Frame frame)
    : QWidget(nullptr, FlagsFor(frame))
    , m_frame(frame) {
    FollowScreenRatios();
    OpenWindows().push_back(this);
    SetTitle({});
    ApplyTitleButtons();
    KeepFixedSize(*this);
    // The style's own window grey differs by a few levels from the one the kit paints around
    // its controls; the palette passes this one to every child that fills with the window's.
    QPalette plain = palette();
    plain.setColor(QPalette::Window,
                   QColor(kPlainWindowColor.r, kPlainWindowColor.g, kPlainWindowColor.b));
    setPalette(plain);
}

Window::~Window() {
    // The handle reports focus moves while the controls are taken down, of objects that are
    // half destroyed or gone.
    QObject::disconnect(m_focusWatch);
    if (TheMainWindow() == this)
        TheMainWindow() = nullptr;
    auto& windows = OpenWindows();
    windows.erase(std::remove(windows.begin(), windows.end(), this), windows.end());
    if (m_modalLoop)
        m_modalLoop->quit();
}

std::string Window::Title() const {
    return m_title;
}

void Window::SetTitle(const std::string& title) {
    m_title = title;
    setWindowTitle(
        QString::fromStdString(title.empty() ? std::string(kUntitledWindowTitle) : title));
    if (isVisible())
        WidenForTitle();
}

void Window::WidenForTitle() {
    if (m_resizeable || windowFlags().testFlag(Qt::FramelessWindowHint))
        return;
    const int room = ContentWidthForTitle(windowTitle());
    if (Width() < room)
        SetWidth(room);
}

int Window::Left() const {
    return geometry().x();
}

int Window::Top() const {
    return geometry().y() + BarHeight();
}

int Window::Width() const {
    return LaidOutSize().width();
}

int Window::Height() const {
    return LaidOutSize().height() - BarHeight();
}

void Window::SetLeft(int left) {
    SetContentGeometry(QRect(left, Top(), Width(), Height()));
}

void Window::SetTop(int top) {
    SetContentGeometry(QRect(Left(), top, Width(), Height()));
}

void Window::SetWidth(int width) {
    SetContentGeometry(QRect(Left(), Top(), width, Height()));
}

void Window::SetHeight(int height) {
    SetContentGeometry(QRect(Left(), Top(), Width(), height));
}

void Window::SetContentGeometry(const QRect& content) {
    // QWidget::move places the frame; setGeometry places the area inside it, which holds
    // the menu bar above the content.
    const QRect inside(content.x(), content.y() - BarHeight(), content.width(),
                       content.height() + BarHeight());
    // While a refused maximise is undone the window keeps the desktop's size; the size asked
    // for here comes with the normal state.
    if (!m_resizeable && !FixWindowSize(*this, inside.size())) {
        move(inside.topLeft());
        ArrangeChrome();
        return;
    }
    setGeometry(inside);
    // A hidden window gets its resize event only when shown: arrange now, so that the
    // content and the locked controls are right before that.
    ArrangeChrome();
    FollowLockedEdges();
}

QSize Window::LaidOutSize() const {
    // A window of fixed size that the desktop holds larger for a moment keeps its content at
    // its own size; the window's background fills the rest.
    const QSize fixed = m_resizeable ? QSize() : FixedSizeOf(*this);
    return fixed.isValid() ? fixed : size();
}

void Window::ArrangeChrome() {
    const QSize laid = LaidOutSize();
    // A window of fixed size that the desktop holds larger (a kiosk desktop shows a window
    // without an owner full screen) has its content in the middle, where the user looks, not in
    // a corner.
    const QPoint at(std::max(0, (width() - laid.width()) / 2),
                    std::max(0, (height() - laid.height()) / 2));
    if (!m_content && !at.isNull())
        MoveControlsIntoContentArea();
    if (m_menuBar)
        m_menuBar->setGeometry(at.x(), at.y(), laid.width(), BarHeight());
    if (m_content)
        m_content->setGeometry(at.x(), at.y() + BarHeight(), laid.width(),
                               std::max(0, laid.height() - BarHeight()));
}

void Window::MoveControlsIntoContentArea() {
    // Controls keep their places in the area; the focus and the tab order stay theirs.
    QPointer<QWidget> focused = focusWidget();
    auto* area = new ContentArea(*this);
    const QObjectList children = this->children();
    for (QObject* child : children) {
        auto* widget = qobject_cast<QWidget*>(child);
        // Windows that the window owns (its boxes) stay its own.
        if (widget == nullptr || widget == area || widget->isWindow())
            continue;
        // A new parent hides a widget; only those shown before are shown again.
        const bool hidden = widget->isHidden();
        widget->setParent(area);
        if (!hidden)
            widget->show();
    }
    m_content = area;
    area->lower();
    area->show();
    if (m_built)
        ApplyTabOrder();
    if (focused)
        focused->setFocus();
}

QColor Window::AroundColour() const {
    if (m_hasBackColor)
        return QColor(m_backColor.r, m_backColor.g, m_backColor.b);
    // The backdrop runs on in the colour it has where the content ends.
    if (m_backdrop && !m_backdrop->Image().isNull()) {
        const QImage& image = m_backdrop->Image();
        const QSize laid = LaidOutSize();
        return image.pixelColor(std::clamp(laid.width() - 1, 0, image.width() - 1),
                                std::clamp(laid.height() - 1, 0, image.height() - 1));
    }
    return palette().color(QPalette::Window);
}

void Window::FollowLockedEdges() {
    const QSize now(Width(), Height());
    if (!m_built || !m_lockedSize.isValid() || now == m_lockedSize) {
        if (m_built)
            m_lockedSize = now;
        return;
    }
    const int dw = now.width() - m_lockedSize.width();
    const int dh = now.height() - m_lockedSize.height();
    m_lockedSize = now;
    QWidget* content = Content();
    for (const auto& widget : m_controls) {
        auto* control = widget ? dynamic_cast<Control*>(widget.data()) : nullptr;
        // Controls inside a container keep their place in it.
        if (!control || widget->parentWidget() != content)
            continue;
        QRect r = widget->geometry();
        if (control->LockRight && control->LockLeft)
            r.setWidth(std::max(0, r.width() + dw));
        else if (control->LockRight)
            r.translate(dw, 0);
        if (control->LockBottom && control->LockTop)
            r.setHeight(std::max(0, r.height() + dh));
        else if (control->LockBottom)
            r.translate(0, dh);
        widget->setGeometry(r);
    }
}

MenuBarView& Window::SetMenuBar(MenuItem& tree) {
    if (m_menuBarView)
        return *m_menuBarView;
    const QRect content(Left(), Top(), Width(), Height());
    m_menuBar = new QMenuBar(this);
    m_menuBar->setObjectName("menuBar");
    m_menuBar->setNativeMenuBar(false);
    m_menuBarView = new MenuBarView(tree, *m_menuBar, this);
    m_content = new ContentArea(*this);
    m_content->lower();
    m_barHeight = m_menuBar->sizeHint().height();
    TheMainWindow() = this;
    SetContentGeometry(content);
    return *m_menuBarView;
}

QWidget* Window::Content() noexcept {
    return m_content ? m_content : static_cast<QWidget*>(this);
}

bool Window::IsContentRoot(const QWidget& widget) {
    return widget.isWindow() || widget.property(kContentRootProperty).toBool();
}

bool Window::CloseBox() const {
    return windowFlags().testFlag(Qt::WindowCloseButtonHint);
}

void Window::SetCloseBox(bool has) {
    m_closeBox = has;
    ApplyTitleButtons();
}

void Window::SetResizeable(bool resizeable) {
    m_resizeable = resizeable;
    ApplyTitleButtons();
    if (resizeable)
        UnfixWindowSize(*this);
    else if (!UndoingMaximise(*this))
        FixWindowSize(*this, size());
}

void Window::ApplyTitleButtons() {
    // A frameless window has no title bar to offer anything.
    if (windowFlags().testFlag(Qt::FramelessWindowHint))
        return;
    // Only a document window minimises, and only a window that resizes maximises: a window
    // of fixed size that maximised would show its controls in a corner of an empty screen.
    const Qt::WindowFlags flags =
        WithTitleButtons(windowFlags(), TitleButtons{m_closeBox, m_frame == Frame::Document,
                                                     m_frame == Frame::Document && m_resizeable});
    if (flags == windowFlags())
        return;
    // New flags hide a shown window.
    const bool shown = isVisible();
    setWindowFlags(flags);
    if (shown)
        show();
}

void Window::SetMouseCursor(SystemCursor cursor) {
    m_cursor = cursor;
    ApplySystemCursor(*this, cursor);
}

bool Window::StartSystemMove() {
    if (TheSystemMove())
        return TheSystemMove()(*this);
    QWindow* handle = windowHandle();
    return handle && handle->startSystemMove();
}

Window::SystemMove Window::SetSystemMove(SystemMove move) {
    auto previous = std::move(TheSystemMove());
    TheSystemMove() = std::move(move);
    return previous;
}

void Window::Refresh() {
    Content()->update();
}

void Window::SetHasBackColor(bool has) {
    m_hasBackColor = has;
    Refresh();
}

void Window::SetBackColor(Color color) {
    m_backColor = color;
    Refresh();
}

void Window::SetBackdrop(std::shared_ptr<Picture> picture) {
    m_backdrop = std::move(picture);
    Refresh();
}

Control* Window::Focus() const {
    return ControlOf(focusWidget());
}

Control& Window::ControlAt(std::size_t index) const {
    if (index >= m_controls.size() || !m_controls[index])
        throw OutOfBoundsException("control " + std::to_string(index));
    return *dynamic_cast<Control*>(m_controls[index].data());
}

Control* Window::FindControl(const std::string& name) const {
    for (const auto& widget : m_controls) {
        auto* control = widget ? dynamic_cast<Control*>(widget.data()) : nullptr;
        if (control && control->Name() == name)
            return control;
    }
    return nullptr;
}

void Window::Register(Control& control) {
    m_controls.emplace_back(&control.Widget());
}

void Window::Build() {
    if (m_built)
        return;
    m_built = true;
    Layout();
    ApplyTabOrder();
    // Every control opens, those on hidden pages included, before the window itself; a
    // failing Open is reported and the others still open.
    for (const auto& widget : m_controls) {
        if (auto* control = widget ? dynamic_cast<Control*>(widget.data()) : nullptr)
            Dispatch([control] { control->Event_Open(); });
    }
    // The stored layout places the controls for the stored size: locking starts from here.
    m_lockedSize = QSize(Width(), Height());
    Dispatch([this] { Event_Open(); });
}

void Window::ApplyTabOrder() {
    // Each control's place: the TabIndex and creation order of each container around it,
    // outermost first, then its own. Sorted, a container comes right before what it holds,
    // and each container's controls follow their TabIndex (creation order among equals).
    std::map<const Control*, std::size_t> created;
    for (const auto& widget : m_controls) {
        if (auto* control = widget ? dynamic_cast<Control*>(widget.data()) : nullptr)
            created.emplace(control, created.size());
    }
    using Place = std::vector<std::pair<int, std::size_t>>;
    std::vector<std::pair<Place, Control*>> chain;
    for (const auto& [control, index] : created) {
        Place place{{control->TabIndex, index}};
        for (const Control* up = control->Parent(); up; up = up->Parent()) {
            const auto found = created.find(up);
            place.emplace_back(up->TabIndex, found != created.end() ? found->second : 0);
        }
        std::reverse(place.begin(), place.end());
        chain.emplace_back(std::move(place), const_cast<Control*>(control));
    }
    std::sort(chain.begin(), chain.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    // Qt leaves a widget that takes no focus where it is in the chain, and the controls take
    // their focus settings only when they open, after this: every control is chained while
    // it briefly accepts the focus.
    std::vector<Qt::FocusPolicy> policies;
    for (const auto& [place, control] : chain) {
        policies.push_back(control->Widget().focusPolicy());
        control->Widget().setFocusPolicy(Qt::StrongFocus);
    }
    for (std::size_t i = 1; i < chain.size(); ++i)
        QWidget::setTabOrder(&chain[i - 1].second->Widget(), &chain[i].second->Widget());
    for (std::size_t i = 0; i < chain.size(); ++i)
        chain[i].second->Widget().setFocusPolicy(policies[i]);
}

void Window::Show() {
    Build();
    if (m_closed)
        return;
    // Shown plainly (or modal to every window), it no longer blocks a window it was within.
    EndBlockingWithin(*this);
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
    setWindowModality(Qt::NonModal);
    BringBackBlockingWindows();
    Show();
    if (!m_closed && isVisible())
        BlockWithin(*this, parent);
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
        setWindowModality(Qt::ApplicationModal);
        BringBackBlockingWindows();
        Show();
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
            auto& windows = OpenWindows();
            windows.erase(std::remove(windows.begin(), windows.end(), this), windows.end());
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
    loop.exec();
}

Window::ModalHook Window::SetModalHook(ModalHook hook) {
    auto previous = std::move(TheModalHook());
    TheModalHook() = std::move(hook);
    return previous;
}

void Window::LeaveTheOpenWindows() noexcept {
    if (TheMainWindow() == this)
        TheMainWindow() = nullptr;
    auto& windows = OpenWindows();
    windows.erase(std::remove(windows.begin(), windows.end(), this), windows.end());
}

KeyboardAt Window::WhereTheKeyboardIs() const {
    // On X as the server has it (KeyboardWindowOnX): a press on the button that closes this
    // window gave it the keyboard, which Qt may not know yet.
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
    if (active == this)
        return KeyboardAt::ClosingWindow;
    // A box or dialog of this window's own (a Qt dialog, its child) goes with it.
    const auto* dialog = qobject_cast<const QDialog*>(active);
    if (dialog && dialog->parentWidget() && dialog->parentWidget()->window() == this)
        return KeyboardAt::ClosingWindow;
    return KeyboardAt::OtherWindow;
}

void Window::GiveTheKeyboardBack(KeyboardAt keys) {
    // With no window manager the keyboard goes to the screen's root when the window that has it
    // goes, and the keys reach no window of ours until the pointer is over one; a desktop may
    // leave it to no window either (a kiosk). The window this one was shown over or within, else
    // the main window, takes it back, as a window manager gives it (the main window itself has
    // neither, and hands it to no one): only the keyboard. Raised, it
    // would come over its other open windows (another Settings, a dialog it opened), which a
    // window manager keeps above it anyway and which without one would lie hidden under it.
    const bool ownerOpen =
        m_owner && m_owner != this && !m_owner->IsClosed() && m_owner->isVisible();
    Window* main = Main();
    const bool mainOpen = main && main != this && main->isVisible();
    switch (KeyboardHeirAtClose(keys, ownerOpen, mainOpen)) {
        case KeyboardHeir::Owner:
            m_owner->activateWindow();
            break;
        case KeyboardHeir::MainWindow:
            main->activateWindow();
            break;
        case KeyboardHeir::Nobody:
            break;
    }
}

void Window::SetMenuHandler(const std::string& itemName, std::function<bool()> handler) {
    m_menuHandlers[itemName] = std::move(handler);
}

bool Window::HandleMenuCommand(const std::string& itemName) {
    auto it = m_menuHandlers.find(itemName);
    return it != m_menuHandlers.end() && it->second && it->second();
}

std::vector<Window*> Window::FrontToBack() {
    return OpenWindows();
}

Window* Window::Main() {
    Window* main = TheMainWindow();
    return main && !main->IsClosed() ? main : nullptr;
}

Window* Window::Frontmost() {
    for (Window* w : OpenWindows()) {
        if (w->isVisible())
            return w;
    }
    return nullptr;
}

void Window::WatchFocus() {
    QWindow* handle = windowHandle();
    if (m_watchingFocus || !handle)
        return;
    m_watchingFocus = true;
    m_lastFocus = focusWidget();
    // In a window that is not active Qt moves the focus (a click into it, SetFocus) without a
    // focus-out for the control that had it, whose look, drawn from the window's focus, would
    // go on showing the focus. Only the window's handle hears of the move.
    m_focusWatch = connect(handle, &QWindow::focusObjectChanged, this, [this](QObject* now) {
        QPointer<QWidget> before = m_lastFocus;
        m_lastFocus = qobject_cast<QWidget*>(now);
        if (!before || before == m_lastFocus || isActiveWindow())
            return;
        // Only the kit's canvases draw the focus from the window's focus; a framework
        // control's look follows Qt's own focus, which an inactive window has not.
        if (auto* canvas = dynamic_cast<Canvas*>(before.data()))
            Dispatch([canvas] { canvas->FocusMovedOn(); });
    });
}

bool Window::event(QEvent* event) {
    switch (event->type()) {
        case QEvent::WindowActivate: {
            auto& windows = OpenWindows();
            auto it = std::find(windows.begin(), windows.end(), this);
            if (it != windows.end())
                std::rotate(windows.begin(), it, it + 1);
            Dispatch([this] { Event_Activate(); });
            break;
        }
        case QEvent::WindowDeactivate:
            Dispatch([this] { Event_Deactivate(); });
            break;
        case QEvent::Show:
            Dispatch([this] {
                WatchFocus();
                WatchMinimises();
            });
            break;
        default:
            break;
    }
    return QWidget::event(event);
}

void Window::keyPressEvent(QKeyEvent* event) {
    SetEventModifiers(event->modifiers());
    const auto key = KeyText(*event);
    if (key && Dispatch([&] { return Event_KeyDown(*key); })) {
        event->accept();
        return;
    }
    event->ignore();
}

void Window::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    Dispatch([this] {
        ArrangeChrome();
        FollowLockedEdges();
    });
    if (m_built)
        Dispatch([this] { Event_Resized(); });
}

void Window::paintEvent(QPaintEvent* event) {
    // Under a menu bar the content area paints itself.
    if (!m_content) {
        PaintContent(*this);
        return;
    }
    // Around it, while the desktop holds a window of fixed size larger, the content's own
    // colour or its backdrop's rather than the style's grey, else the window's grey: the whole
    // area the desktop gives is painted.
    QRegion around = event->region() - QRegion(m_content->geometry());
    if (m_menuBar)
        around -= QRegion(m_menuBar->geometry());
    if (around.isEmpty())
        return;
    QPainter painter(this);
    const QColor fill = AroundColour();
    for (const QRect& r : around)
        painter.fillRect(r, fill);
}

void Window::PaintContent(QWidget& target) {
    // Everything inside the door, the backing picture included: no failure of a paint may
    // unwind through Qt's paint event.
    Dispatch([&] {
        const double ratio = target.devicePixelRatioF();
        KeepBacking(m_paintBacking, target.width(), target.height(), ratio);
        Graphics g(*m_paintBacking);
        const QColor fill = m_hasBackColor ? QColor(m_backColor.r, m_backColor.g, m_backColor.b)
                                           : palette().color(QPalette::Window);
        g.ForeColor = RGB(fill.red(), fill.green(), fill.blue());
        g.FillRect(0, 0, m_paintBacking->Width(), m_paintBacking->Height());
        if (m_backdrop)
            g.DrawPicture(*m_backdrop, 0, 0);
        // The paint handler's own failure is reported, and what it drew so far is shown.
        Dispatch([&] { Event_Paint(g); });
        QPainter painter(&target);
        DrawOnScreen(painter, QPoint(0, 0), *m_paintBacking);
    });
}

void Window::mousePressEvent(QMouseEvent* event) {
    const QPoint at = Content()->mapFrom(this, PixelAt(event->position()));
    SetEventModifiers(event->modifiers());
    const bool contextual =
        event->button() == Qt::RightButton || (event->modifiers() & Qt::ControlModifier);
    SetContextualClick(contextual);
    m_pressTaken = Dispatch([&] { return Event_MouseDown(at.x(), at.y()); });
    SetContextualClick(false);
    event->accept();
    if (contextual && !m_pressTaken)
        ShowContextualMenu(at, event->globalPosition().toPoint());
}

void Window::mouseMoveEvent(QMouseEvent* event) {
    if (!m_pressTaken || event->buttons() == Qt::NoButton)
        return;
    const QPoint at = Content()->mapFrom(this, PixelAt(event->position()));
    SetEventModifiers(event->modifiers());
    Dispatch([&] { Event_MouseDrag(at.x(), at.y()); });
}

void Window::mouseReleaseEvent(QMouseEvent* event) {
    if (!m_pressTaken)
        return;
    m_pressTaken = false;
    const QPoint at = Content()->mapFrom(this, PixelAt(event->position()));
    SetEventModifiers(event->modifiers());
    Dispatch([&] { Event_MouseUp(at.x(), at.y()); });
}

void Window::wheelEvent(QWheelEvent* event) {
    // One notch is 120 eighths of a degree; a touchpad's small turns add up to steps.
    constexpr int kStep = 120;
    m_wheelRest += event->angleDelta();
    const int dx = -m_wheelRest.x() / kStep;
    const int dy = -m_wheelRest.y() / kStep;
    m_wheelRest += QPoint(dx * kStep, dy * kStep);
    const QPoint at = Content()->mapFrom(this, PixelAt(event->position()));
    SetEventModifiers(event->modifiers());
    if ((dx != 0 || dy != 0) &&
        Dispatch([&] { return Event_MouseWheel(at.x(), at.y(), dx, dy); })) {
        event->accept();
        return;
    }
    event->ignore();
}

void Window::contextMenuEvent(QContextMenuEvent* event) {
    event->accept();
    // A right press has shown the menu already; the keyboard's menu key has not.
    if (event->reason() == QContextMenuEvent::Mouse)
        return;
    ShowContextualMenu(Content()->mapFrom(this, event->pos()), event->globalPos());
}

void Window::ShowContextualMenu(QPoint at, QPoint global) {
    Dispatch([&] {
        MenuItem base;
        if (!Event_ConstructContextualMenu(base, at.x(), at.y()) || base.Count() == 0)
            return;
        MenuItem* chosen = base.PopUp(global.x(), global.y());
        if (chosen && !Event_ContextualMenuAction(*chosen))
            RunMenuCommand(*chosen);
    });
}

bool RunMenuCommand(MenuItem& item) {
    Window* front = Window::Frontmost();
    if (front && front->HandleMenuCommand(item.Name))
        return true;
    // The menu bar's commands work while another window of ours is in front.
    Window* main = Window::Main();
    if (main && main != front && main->HandleMenuCommand(item.Name))
        return true;
    if (item.Action.Raise())
        return true;
    if (item.IsQuitItem) {
        RequestQuit();
        return true;
    }
    return false;
}

}  // namespace platform
