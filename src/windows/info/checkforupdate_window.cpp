#include "windows/info/checkforupdate_window.h"

#include "app/app.h"
#include "app/ini_read_write.h"
#include "app/language.h"
#include "kit/base/lite_progress_wheel.h"
#include "kit/buttons/ui_button.h"
#include "messages/line_terminator.h"
#include "messages/messages.h"
#include "platform/base/clock.h"
#include "platform/base/text.h"
#include "platform/network/http_socket.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/keys.h"
#include "platform/ui/launcher.h"
#include "platform/widgets/label.h"
#include "windows/layout/stored_layout.h"

#include <QPointer>

#include <optional>

namespace {

// The words of a failed check follow one rule (updatecheck::NoDescription): no answer to the
// request came, or an empty one.
constexpr const char* kNoReply = "Unable to contact the webserver.";
// An answer came, from the server or from a proxy in its place, over http or https, but not
// one to compare: a status other than 200 (an error page, a proxy's refusal), an answer cut
// short or longer than a description holds, or a version field too short to compare.
constexpr const char* kUnreadable = "Unable to read the webserver's answer.";

}  // namespace

CheckForUpdate_Window::CheckForUpdate_Window(const updatecheck::LocalVersion& local)
    : platform::Window(Frame::Sheet)
    , m_local(local)
    , m_socket(std::make_unique<platform::HTTPSocket>()) {
}

CheckForUpdate_Window::~CheckForUpdate_Window() = default;

bool CheckForUpdate_Window::Checking() const noexcept {
    return m_socket->Pending();
}

CheckForUpdate_Window& CheckForUpdate_Window::ShowNew() {
    auto* window = new CheckForUpdate_Window;
    window->ShowOverMain();
    return *window;
}

void CheckForUpdate_Window::Layout() {
    setObjectName("CheckForUpdate_Window");
    SetTitle("Check for Update");
    SetHasBackColor(true);
    SetBackColor({0x33, 0x35, 0x38});
    SetWidth(260);
    SetHeight(66);
    SetResizeable(false);

    m_pushButton1 = &AddControl<UI_Button>(
        this,
        [](UI_Button& b) {
            layout::Place(b, "PushButton1", {75, 17, 110, 29}, 0);
            b.SetCaption("Check");
        },
        [this](UI_Button& b) {
            b.Open = [&b] {
                b.MyStyle.WidthMode = 0;
                b.SetCaption(Language::Lng("Check"));
            };
            b.Action = [this] { PushButton1_Action(); };
        });
    m_progressWheel1 = &AddControl<LiteProgressWheel>(this, [](LiteProgressWheel& w) {
        layout::Place(w, "ProgressWheel1", {224, 24, 16, 16}, 0);
        w.LockLeft = false;
        w.LockRight = true;
        w.SetVisible(false);
    });
    m_textMessage = &AddControl<platform::Label>(this, [](platform::Label& l) {
        layout::Place(l, "TextMessage", {20, 55, 220, 25}, 0);
        l.LockRight = true;
        l.LockTop = false;
        l.SetText("Untitled");
        l.SetTextAlign(1);
        l.SetTextColor({0xFF, 0xFF, 0xFF});
        l.SetTransparent(true);
        l.SetMultiline(true);
        l.SetTextFont("System");
        l.SetSelectable(false);
        l.SetVisible(false);
    });
}

void CheckForUpdate_Window::Event_Open() {
    // Lower-case "update", in every language: the stored title is replaced.
    SetTitle(Language::Lng("Check for update"));
    platform::Window::Event_Open();
}

bool CheckForUpdate_Window::Event_KeyDown(const std::string& key) {
    if (key.size() == 1 && key[0] == platform::keycode::kEscape) {
        Close();
        return true;
    }
    return platform::Window::Event_KeyDown(key);
}

void CheckForUpdate_Window::Event_Close() {
    // The connection ends with the window, not when the window object goes later.
    m_socket->Cancel();
    platform::Window::Event_Close();
}

void CheckForUpdate_Window::PushButton1_Action() {
    if (platform::TextEquals(m_pushButton1->Caption(), Language::Lng("Close"))) {
        Close();
        return;
    }
    if (platform::IsConnected()) {
        m_progressWheel1->SetVisible(true);
        m_progressWheel1->Refresh(true);
        Check();
    } else {
        platform::MsgBox(Language::Message(51), this);
    }
}

void CheckForUpdate_Window::ShowMessage(const std::string& text) {
    m_textMessage->SetText(text);
    m_textMessage->SetVisible(true);
    SetHeight(54 + m_textMessage->Height() + 20);
    m_pushButton1->SetCaption(Language::Lng("Close"));
    m_pushButton1->Refresh(false);
}

void CheckForUpdate_Window::Check() {
    using namespace updatecheck;
    if (!platform::IsConnected()) {
        ShowMessage(Language::Message(51));
        return;
    }
    if (Checking())
        return;  // a second press while the first waits asks nothing more
    FetchDescription(*m_socket, [this](platform::HttpReply reply) { Answered(reply); });
}

void CheckForUpdate_Window::Answered(const platform::HttpReply& reply) {
    using namespace updatecheck;
    if (const std::optional<NoDescription> why = WhyNoDescription(reply)) {
        App::DebugLog(FailedCheckLogLine(reply));
        ShowMessage(*why == NoDescription::NoContact ? kNoReply : kUnreadable);
        return;
    }
    const Description description =
        ReadDescription(reply.body, INI_Read_Write::Lang, Variables::RC);
    const bool marker = HasDowngradeMarker(description.notes);
    const Verdict verdict = Judge(description, m_local);
    const Settings before = CurrentSettings();
    if (verdict == Verdict::Failed) {
        // Said in the window, which stays usable, rather than reported as a failure of the
        // program: the fault is the server's. The debug log says what came.
        App::DebugLog(FailedCheckLogLine(reply));
        StoreSettings(AfterWindowCheck(before, verdict, marker, Answer::None, platform::Now()));
        ShowMessage(kUnreadable);
        return;
    }
    if (verdict == Verdict::NotNewer) {
        StoreSettings(AfterWindowCheck(before, verdict, marker, Answer::None, platform::Now()));
        ShowMessage(Language::Message(41));
        return;
    }
    // Recorded before the dialog, as the comparison's time is.
    StoreSettings(AfterWindowCheck(before, verdict, marker, Answer::None, platform::Now()));
    // The dialog is this window's: another check's window, closing after its own dialog, never
    // takes it along. It waits without holding the loop, so that two checks' dialogs can be
    // answered in any order.
    platform::MessageDialogSpec spec = UpdateDialog(description, "NewVersion");
    spec.owner = this;
    const QPointer<CheckForUpdate_Window> self(this);
    platform::CurrentDialogs().OpenMessageDialog(
        spec, [self, description, before, verdict, marker](platform::DialogButton pressed) {
            if (!self || self->IsClosed())
                return;  // closed while the dialog was up (the program quits): nothing left
            self->AnsweredOffer(description, before, verdict, marker, pressed);
        });
}

void CheckForUpdate_Window::AnsweredOffer(const updatecheck::Description& description,
                                          const updatecheck::Settings& before,
                                          updatecheck::Verdict verdict, bool marker,
                                          platform::DialogButton pressed) {
    using namespace updatecheck;
    if (pressed == platform::DialogButton::Action) {
        StoreSettings(AfterWindowCheck(before, verdict, marker, Answer::Download, platform::Now()));
        platform::ShowURL(description.address);
        if (const auto problem = DownloadAddressProblem(description.address))
            platform::MsgBox(*problem, this);
        const QPointer<CheckForUpdate_Window> self(this);
        platform::DoEvents(100);
        if (self)
            Close();
    } else if (pressed == platform::DialogButton::Alternate) {
        StoreSettings(AfterWindowCheck(before, verdict, marker, Answer::Later, platform::Now()));
        Close();
    } else {
        Close();  // the dialog closed without an answer: nothing more to do here
    }
}
