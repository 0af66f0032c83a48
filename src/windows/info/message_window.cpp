#include "windows/info/message_window.h"

#include "app/app.h"
#include "app/ini_read_write.h"
#include "app/language.h"
#include "kit/buttons/ui_button.h"
#include "kit/text/sarvelin.h"
#include "kit/toggles/ui_checkbox.h"
#include "messages/run_once.h"
#include "platform/base/text.h"
#include "platform/pictures/graphics.h"
#include "platform/pictures/picture.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/screen.h"
#include "platform/widgets/canvas.h"
#include "windows/info/message_layout.h"
#include "windows/layout/stored_layout.h"

#include <algorithm>

namespace {

int MeasureInDefaultFont(const std::string& text, int wrapWidth) {
    // The text area's surface in its default font: any picture's Graphics measures alike.
    const platform::PicturePtr surface = platform::Picture::New(1, 1);
    return surface->Graphics().StringHeight(text, wrapWidth);
}

// One line of the notice's font, the step of the wheel and of the scroll bar's keys.
constexpr int kLineStep = 14;
constexpr int kWheelLines = 3;
// The scroll bar stands right of the wrapped text (which ends at x 50 + 240 of the text area),
// inside the area, from its top to its bottom.
constexpr int kScrollBarLeft = 333;
constexpr int kScrollBarWidth = 12;

Message_Window::TextMeasure& TheMeasure() {
    static Message_Window::TextMeasure measure;
    return measure;
}

}  // namespace

Message_Window::Message_Window()
    : platform::Window(Frame::Sheet) {
}

Message_Window& Message_Window::Instance() {
    return platform::Instance<Message_Window>(platform::WhenMade::Shown);
}

Message_Window::TextMeasure Message_Window::SetTextMeasure(TextMeasure measure) {
    TextMeasure previous = std::move(TheMeasure());
    TheMeasure() = std::move(measure);
    return previous;
}

void Message_Window::Layout() {
    SetTitle("");
    setObjectName("Message_Window");
    SetHasBackColor(true);
    SetBackColor({0x33, 0x35, 0x38});
    SetWidth(367);
    SetHeight(messagelayout::kBaseHeight);
    SetResizeable(false);

    m_pushButton1 = &AddControl<UI_Button>(
        this,
        [](UI_Button& b) {
            layout::Place(b, "PushButton1", {267, 81, 80, 29}, 0);
            b.SetCaption("Ok");
            b.LockLeft = false;
            b.LockTop = false;
            b.LockRight = true;
            b.LockBottom = true;
        },
        [this](UI_Button& b) { b.Action = [this] { Close(); }; });
    m_runOnceCheckBox = &AddControl<UI_Checkbox>(this, [](UI_Checkbox& c) {
        layout::Place(c, "RunOnce_CheckBox", {20, 81, 235, 29}, 1);
        c.Caption = "Do not show this message again";
        c.LockTop = false;
        c.LockBottom = true;
    });
    m_messageCanvas = &AddControl<platform::Canvas>(
        this,
        [](platform::Canvas& c) {
            layout::Place(c, "Message_Canvas", {20, 14, 327, 53}, 2);
            c.LockRight = true;
            c.LockBottom = true;
        },
        [this](platform::Canvas& c) {
            c.Paint = [this](platform::Graphics& g) {
                g.DrawNoteIcon(0, -m_scroll);
                g.ForeColor = {0xFF, 0xFF, 0xFF};
                g.DrawString(Message, 50, 10 - m_scroll, messagelayout::kWrapWidth);
            };
            c.MouseWheel = [this](int, int, int, int deltaY) {
                if (m_overflow == 0 || deltaY == 0)
                    return false;
                ScrollTextTo(m_scroll + deltaY * kWheelLines * kLineStep);
                return true;
            };
        });
    m_scrollBar = &AddControl<Sarvelin>(
        this,
        [](Sarvelin& b) {
            layout::Place(b, "TextScrollBar", {kScrollBarLeft, 14, kScrollBarWidth, 53}, 3);
            b.LockLeft = false;
            b.LockRight = true;
            b.LockBottom = true;
            b.LineStep = kLineStep;
            b.PageStep = kLineStep;
            b.LiveScroll = true;
            b.EraseBackground = false;
            b.SetMinimum(0);
            b.SetMaximum(0);
            b.SetValue(0);
            b.SetVisible(false);
        },
        [this](Sarvelin& b) {
            // The bar's own open step gives it arrows; the bare track is the recap bar's look.
            b.Open = [&b] { b.SetArrows(false); };
            b.ValueChanged = [this, &b] {
                if (!m_movingBar)
                    ScrollTextTo(b.Value());
            };
        });
}

void Message_Window::ScrollTextTo(int pixels) {
    const int scroll = std::clamp(pixels, 0, m_overflow);
    if (!m_movingBar && m_scrollBar->Value() != scroll) {
        m_movingBar = true;
        m_scrollBar->SetValue(scroll);
        m_movingBar = false;
    }
    if (scroll == m_scroll)
        return;
    m_scroll = scroll;
    m_messageCanvas->Refresh();
}

void Message_Window::Event_Open() {
    if (!platform::TextEquals(INI_Read_Write::Lang, "English"))
        m_runOnceCheckBox->Caption = Language::Lng("Do not show this message again");
    platform::Window::Event_Open();
}

void Message_Window::Event_Close() {
    if (m_runOnceCheckBox->Value())
        INI_Read_Write::RunOnce.push_back(Number);
    platform::Window::Event_Close();
}

void Message_Window::Disp(const std::string& text, std::int32_t id, platform::Window* parent) {
    Message = text;
    Number = id;
    const TextMeasure& measure = TheMeasure();
    const int textHeight = measure ? measure(text, messagelayout::kWrapWidth)
                                   : MeasureInDefaultFont(text, messagelayout::kWrapWidth);
    const platform::ScreenRect area = platform::AvailableArea();
    SetHeight(
        messagelayout::WindowHeight(Height(), textHeight, messagelayout::MaxHeight(area.height)));
    // Wholly inside the available area, room left for the frame: up when the bottom would
    // leave it, down when the top lies above it.
    const int bottom = area.top + area.height - messagelayout::kFrameRoom;
    if (Top() + Height() > bottom)
        SetTop(bottom - Height());
    if (Top() < area.top)
        SetTop(area.top);
    // The new text starts at its top; the bar is there only while there is more to see.
    m_overflow = messagelayout::TextOverflow(Height(), textHeight);
    m_scroll = 0;
    m_scrollBar->SetMaximum(m_overflow);
    m_scrollBar->PageStep = std::max(kLineStep, m_messageCanvas->Height() - kLineStep);
    m_scrollBar->SetValue(0);
    m_scrollBar->SetVisible(m_overflow > 0);
    m_messageCanvas->Refresh();
    if (parent) {
        ShowModalWithin(parent);
        return;
    }
    // It belongs to the window in front, whose work gave it (a box ticked in More Options),
    // and stands over that one; else to the main window (the start-up notice, a job's). On
    // the screen already, it stays with the window it belongs to.
    platform::Window* owner = isVisible() ? Owner() : nullptr;
    if (owner == nullptr)
        owner = platform::Window::Frontmost();
    if (owner == this || owner == nullptr)
        owner = platform::Window::Main();
    if (owner && owner != this)
        ShowOver(*owner);
    else
        Show();
}

void InstallMessageWindow() {
    App::SetMessageWindowPresenter([](const std::string& text, std::int32_t id) {
        // With no one to see a window, the notice goes where every headless message goes.
        if (platform::IsHeadless()) {
            platform::MsgBox(text);
            return;
        }
        // Built, not shown yet: its first show is Disp's, over the main window.
        platform::Instance<Message_Window>(platform::WhenMade::Built).Disp(text, id, nullptr);
    });
}
