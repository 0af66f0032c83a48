#include "platform/widgets/window.h"

#include "platform/base/dispatch.h"
#include "platform/base/exceptions.h"
#include "platform/pictures/picture.h"
#include "platform/ui/menu.h"
#include "platform/widgets/canvas.h"
#include "platform/widgets/fixed_size.h"
#include "platform/widgets/menubar_view.h"
#include "platform/widgets/placement.h"
#include "platform/widgets/screen_ratio.h"
#include "platform/widgets/title_room.h"
#include "platform/widgets/waiting/wait.h"
#include "platform/widgets/waiting/watches.h"

#include <QApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QMenuBar>
#include <QPaintEvent>
#include <QPalette>
#include <QTimer>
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
    // New flags hide a shown window, which is shown again at once: a hide that ends no wait.
    const bool shown = isVisible();
    const ShowingAgain again(*this);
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

void Window::LeaveTheOpenWindows() noexcept {
    if (TheMainWindow() == this)
        TheMainWindow() = nullptr;
    auto& windows = OpenWindows();
    windows.erase(std::remove(windows.begin(), windows.end(), this), windows.end());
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
                WatchAsAWindowShows();
            });
            break;
        default:
            break;
    }
    return QWidget::event(event);
}

}  // namespace platform
