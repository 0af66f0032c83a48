#include "windows/options/skin_preview_window.h"

#include "engine/picture/pictures.h"
#include "engine/xml/variables.h"
#include "platform/base/dispatch.h"
#include "platform/desktop/desktop.h"
#include "platform/desktop/qt_measured.h"
#include "platform/desktop/window_answers.h"
#include "platform/pictures/graphics.h"
#include "platform/pictures/picture.h"
#include "platform/ui/keys.h"
#include "platform/ui/menu.h"
#include "platform/ui/screen.h"
#include "platform/widgets/paint_backing.h"
#include "platform/widgets/placement.h"
#include "platform/widgets/screen_ratio.h"
#include "windows/options/option_rules.h"

#include <QEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

// How far one arrow key or one step of the wheel scrolls the picture, in pixels.
constexpr int kScrollStep = 40;

// Rows that a desktop which never tells a window its place may keep for its panels above or
// below it: the scroll range counts them, so that the skin's last row can be brought
// into view below a panel the program cannot see (the usual panels are 32 to 44 rows).
constexpr int kUnreportedPanelRows = 64;

bool PlaceIsReported() {
    return platform::ReportsWindowPlaces(platform::TheDesktop());
}

}  // namespace

Skin_Preview_Window::Skin_Preview_Window()
    : platform::Window(Frame::Borderless) {
    // Its size follows the screen's ratio by its own rule (FollowScreen): the skin's pixels.
    platform::KeepDevicePixels(*this);
}

Skin_Preview_Window& Skin_Preview_Window::OpenNew() {
    auto* window = new Skin_Preview_Window;
    // The main window's, as every window of ours belongs to one: the desktop keeps it above the
    // main window and minimises it along. It still opens at the screen's top left, where its
    // Open put it, not centred over the main window.
    window->ShowOverMain(Placing::OwnPlace);
    return *window;
}

void Skin_Preview_Window::Layout() {
    SetTitle("Skin Preview");
    setObjectName("Skin_Preview_Window");
    SetHasBackColor(false);
    SetWidth(300);
    SetHeight(300);
}

void Skin_Preview_Window::Event_Open() {
    // The main screen's top left, wherever it lies on the desktop (a primary right of another
    // monitor starts at x = 1280, not 0).
    const platform::ScreenRect area = platform::AvailableArea();
    SetLeft(area.left);
    SetTop(area.top);
    // A preview larger than the screen opens all the same; the user drags it to see the rest.
    // On a scaled screen the window is the skin's size in the screen's own pixels, so the
    // user sees the skin as the DJ program will draw it there.
    m_opened = true;
    FollowScreen(devicePixelRatioF());
    SetResizeable(false);
    const auto areas = optionrules::ScanPreviewAreas(Variables::Str_Line);
    for (std::size_t i = 0; i < 4; ++i) {
        Logo[i + 1] = areas.logo[i];
        Close_Area[i + 1] = areas.close[i];
    }
    platform::Window::Event_Open();
}

void Skin_Preview_Window::FollowScreen(double ratio) {
    m_ratio = std::max(1.0, ratio);
    const optionrules::PreviewSize size =
        optionrules::PreviewWindowSize(Variables::outWidth, Variables::outHeight, m_ratio, Area(),
                                       PlaceIsReported(), kUnreportedPanelRows);
    if (size.width != Width())
        SetWidth(size.width);
    if (size.height != Height())
        SetHeight(size.height);
    ScrollTo(m_scrollX, m_scrollY);
    Refresh();
}

bool Skin_Preview_Window::event(QEvent* event) {
    // A move to a monitor of another ratio (Qt keeps the window's size in its own pixels,
    // which would halve or double the skin there).
    if (platform::IsScreenChange(*event) && m_opened)
        platform::Dispatch([this] { FollowScreen(devicePixelRatioF()); });
    return platform::Window::event(event);
}

int Skin_Preview_Window::SkinPixels(int windowPixels) const noexcept {
    return optionrules::DeviceSide(windowPixels, m_ratio);
}

void Skin_Preview_Window::Event_Paint(platform::Graphics& g) {
    // The paint and the scrolling are both in the skin's pixels.
    const int x = -m_scrollX;
    const int y = -m_scrollY;
    // Without an output picture (no job made one) there is nothing to show, which is no fault.
    if (const platform::PicturePtr picture = Variables::New_picture) {
        // A bitmap narrower or lower than the output ("Browser" keeps the input's width) leaves
        // the rest of the skin white, as the DJ program shows it.
        if (picture->Width() < Variables::outWidth || picture->Height() < Variables::outHeight) {
            g.ForeColor = platform::RGB(0xFF, 0xFF, 0xFF);
            g.FillRect(x, y, Variables::outWidth, Variables::outHeight);
        }
        g.DrawPicture(*picture, x, y);
    }
    if (!Show_Logo)
        return;
    g.ForeColor = platform::RGB(0xFF, 0, 0);
    g.FillRect(Logo[1] + x, Logo[2] + y, Logo[3], Logo[4]);
    g.ForeColor = platform::RGB(0, 0, 0);
    g.DrawRect(Logo[1] + x, Logo[2] + y, Logo[3], Logo[4]);
    g.DrawString("VDJ Logo", Logo[1] + x + 10, Logo[2] + y + 12);
}

bool Skin_Preview_Window::Event_MouseDown(int x, int y) {
    SetMouseCursor(platform::SystemCursor::ArrowAllDirections);
    if (platform::IsContextualClick())
        return false;
    X_pos = x;
    Y_pos = y;
    // The close area is the skin's, in its own pixels: it scrolls with the picture.
    if (optionrules::InCloseArea({Close_Area[1], Close_Area[2], Close_Area[3], Close_Area[4]},
                                 static_cast<int>(x * m_ratio) + m_scrollX,
                                 static_cast<int>(y * m_ratio) + m_scrollY)) {
        platform::Window::Close();
        return false;
    }
    // The desktop's move waits for a drag: begun at the press, a press and release too quick for
    // it (a tap on a touchpad) would leave a window manager's move running with no button held,
    // the window following the pointer until a click, which would then only end the move.
    m_drag = Drag::Waiting;
    return true;
}

void Skin_Preview_Window::Event_MouseDrag(int x, int y) {
    if (m_drag == Drag::Waiting) {
        if (x == X_pos && y == Y_pos)
            return;
        // The release may have come already, waiting behind this motion: the press is over.
        if (!platform::LeftButtonHeldOnX().value_or(true)) {
            m_drag = Drag::Over;
            return;
        }
        // Where the desktop moves the window, it takes the drag and its release.
        if (StartSystemMove()) {
            m_drag = Drag::ByTheDesktop;
            SetMouseCursor(platform::SystemCursor::StandardPointer);
            return;
        }
        m_drag = Drag::ByTheWindow;
    }
    if (m_drag != Drag::ByTheWindow)
        return;
    SetLeft(Left() + x - X_pos);
    SetTop(Top() + y - Y_pos);
    // The range follows the window's place: a window dragged left has less beyond the
    // screen's right edge to scroll through.
    ScrollTo(m_scrollX, m_scrollY);
}

void Skin_Preview_Window::moveEvent(QMoveEvent* event) {
    platform::Window::moveEvent(event);
    // The desktop moved the window (a drag it took over): the range follows as well.
    platform::Dispatch([this] { ScrollTo(m_scrollX, m_scrollY); });
}

platform::ScreenRect Skin_Preview_Window::Place() const {
    platform::ScreenRect place{Left(), Top(), Width(), Height()};
    if (!PlaceIsReported())
        place.top += kUnreportedPanelRows;
    return place;
}

platform::ScreenRect Skin_Preview_Window::Area() const {
    if (!PlaceIsReported())
        return platform::AvailableArea();
    return optionrules::AreaUnder({Left(), Top(), Width(), Height()}, platform::Monitors(),
                                  platform::AvailableArea());
}

void Skin_Preview_Window::Event_MouseUp(int, int) {
    m_drag = Drag::Over;
    SetMouseCursor(platform::SystemCursor::StandardPointer);
}

bool Skin_Preview_Window::Event_KeyDown(const std::string& key) {
    namespace keycode = platform::keycode;
    // A page is what the screen shows of the window, less one step kept in sight.
    const int page = SkinPixels(optionrules::PreviewPageStep(Place(), Area(), kScrollStep));
    const int step = SkinPixels(kScrollStep);
    const auto is = [&key](char code) { return key.size() == 1 && key[0] == code; };
    if (is(keycode::kLeft))
        ScrollTo(m_scrollX - step, m_scrollY);
    else if (is(keycode::kRight))
        ScrollTo(m_scrollX + step, m_scrollY);
    else if (is(keycode::kUp))
        ScrollTo(m_scrollX, m_scrollY - step);
    else if (is(keycode::kDown))
        ScrollTo(m_scrollX, m_scrollY + step);
    else if (is(keycode::kPageUp))
        ScrollTo(m_scrollX, m_scrollY - page);
    else if (is(keycode::kPageDown))
        ScrollTo(m_scrollX, m_scrollY + page);
    else if (is(keycode::kHome))
        ScrollTo(0, 0);
    else if (is(keycode::kEnd)) {
        // The far corner: the last rows, and the last columns of a skin wider than the screen.
        const optionrules::ScrollRange range = optionrules::PreviewSkinScrollRange(
            Place(), Area(), m_ratio, Variables::outWidth, Variables::outHeight);
        ScrollTo(range.x, range.y);
    } else
        return platform::Window::Event_KeyDown(key);
    return true;
}

bool Skin_Preview_Window::Event_MouseWheel(int, int, int deltaX, int deltaY) {
    const int step = SkinPixels(kScrollStep);
    ScrollTo(m_scrollX + deltaX * step, m_scrollY + deltaY * step);
    return true;
}

void Skin_Preview_Window::ScrollTo(int x, int y) {
    const optionrules::ScrollRange range = optionrules::PreviewSkinScrollRange(
        Place(), Area(), m_ratio, Variables::outWidth, Variables::outHeight);
    const int scrollX = std::clamp(x, 0, range.x);
    const int scrollY = std::clamp(y, 0, range.y);
    if (scrollX == m_scrollX && scrollY == m_scrollY)
        return;
    m_scrollX = scrollX;
    m_scrollY = scrollY;
    Refresh();
}

bool Skin_Preview_Window::Event_ConstructContextualMenu(platform::MenuItem& base, int, int) {
    const char* const texts[] = {"Close", "-", "Show Logo", "Initial Position"};
    for (const char* text : texts) {
        auto& item = base.Append(std::make_unique<platform::MenuItem>(text));
        item.Tag = static_cast<std::int32_t>(base.Count() - 1);
        if (item.Text == "Show Logo")
            item.Checked = Show_Logo;
    }
    return true;
}

bool Skin_Preview_Window::Event_ContextualMenuAction(platform::MenuItem& item) {
    switch (item.Tag) {
        case 0:
            platform::Window::Close();
            break;
        case 2:
            Show_Logo = !Show_Logo;
            Refresh();
            break;
        case 3:
            // A desktop that places the windows itself (Wayland) leaves the window where it
            // is; the picture goes back to its top left all the same.
            SetLeft(platform::AvailableArea().left);
            SetTop(platform::AvailableArea().top);
            ScrollTo(0, 0);
            break;
        default:
            break;
    }
    return true;
}

void Skin_Preview_Window::PaintContent(QWidget& target) {
    // The content, wherever it stands: the whole window, or the area in its middle while the
    // desktop holds the window larger (maximised), the window's grey around it.
    if (m_ratio == 1.0) {
        platform::Window::PaintContent(target);
        return;
    }
    // Inside the door, the picture included: no failure of the paint unwinds through Qt.
    platform::Dispatch([&] {
        // The paint is made in the skin's pixels and laid on the screen's pixels one to one.
        const int w = std::max(1, SkinPixels(target.width()));
        const int h = std::max(1, SkinPixels(target.height()));
        platform::KeepBacking(m_skinPixels, w, h, 1.0);
        const int madeW = m_skinPixels->Width();
        const int madeH = m_skinPixels->Height();
        platform::Graphics& g = m_skinPixels->Graphics();
        const QColor fill = palette().color(QPalette::Window);
        g.ForeColor = platform::RGB(fill.red(), fill.green(), fill.blue());
        g.FillRect(0, 0, madeW, madeH);
        // The handler's own failure is reported, and what it drew so far is shown.
        platform::Dispatch([&] { Event_Paint(g); });
        QPainter painter(&target);
        painter.drawImage(QRectF(0, 0, madeW / m_ratio, madeH / m_ratio), m_skinPixels->Image());
    });
}
