/*
 * Sets up and restores the global state that window tests share, closes leftover windows and sends
 * synthetic mouse clicks. WindowState swaps in an empty quit handler and window closer, keeping
 * the old ones to put back in its destructor, and runs the same resets at both ends. WindowFixture
 * builds on it and closes every remaining window at teardown.
 */
#include "windows/support/window_fixture.h"

#include "app/app.h"
#include "app/ini_read_write.h"
#include "app/job_run.h"
#include "app/language.h"
#include "app/resources.h"
#include "kit/base/ui_module.h"
#include "messages/line_terminator.h"
#include "messages/messages.h"
#include "platform/job/thread.h"
#include "platform/widgets/menubar_view.h"
#include "platform/widgets/quit_request.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

namespace testsupport {

WindowState::WindowState()
    : m_previousQuitHandler(platform::SetQuitHandler({}))
    , m_previousWindowCloser(App::SetWindowCloser({})) {
    Reset();
    // A handler that writes a running job's inputs reaches past the user's choices: a fault
    // that nothing on the screen shows, so every window test looks for it.
    jobrun::SetInputsWrittenHook([](const char* name) {
        ADD_FAILURE() << "The job state's " << name << " was written while a job ran.";
    });
}

WindowState::~WindowState() {
    // The destructor undoes the constructor in reverse: the hook first, then the resets, the
    // clock, the window closer and the quit handler.
    jobrun::SetInputsWrittenHook({});
    Reset();
    // Only a SetToday call fills m_previousClock, so without one the current clock stays.
    if (m_clockSet)
        platform::SetClock(std::move(m_previousClock));
    App::SetWindowCloser(std::move(m_previousWindowCloser));
    platform::SetQuitHandler(std::move(m_previousQuitHandler));
}

void WindowState::Reset() {
    JobState::Reset();
    // Assigned from a character: GCC 12 reports a false overlap for the literal when inlined here.
    Variables::RC.assign(1, '\n');
    INI_Read_Write::ResetSettings();
    INI_Read_Write::ResetWriteFailureReport();
    Language::ResetLanguage();
    Language::SetMessages();
    resources::ResetResources();
    UI_Module::ResetDefaults();
    App::SetMessageWindowPresenter({});
    platform::ClearKill();
}

// On a second call, `previous` is the earlier FixedClock and is discarded, so the clock from
// before the first call is kept.
void WindowState::SetToday(platform::DateTime now) {
    auto previous = platform::SetClock(std::make_unique<FixedClock>(now));
    // The clock from before the first one is what comes back.
    if (!m_clockSet)
        m_previousClock = std::move(previous);
    m_clockSet = true;
}

void UseLanguage(const std::string& name,
                 std::initializer_list<std::pair<std::string, std::string>> entries) {
    INI_Read_Write::Lang = name;
    // emplace replaces any table already loaded, so keys from an earlier language do not remain.
    Language::LangList.emplace();
    for (const auto& [key, value] : entries)
        (*Language::LangList)[key] = value;
}

void WindowFixture::TearDown() {
    platform::Window::SetModalHook({});
    CloseWindows();
}

void WindowFixture::CloseWindows(const platform::Window* keep) {
    for (platform::Window* open : platform::Window::FrontToBack()) {
        // Close(true) returning false means the window refused, so it is deleted directly.
        if (open != keep && !open->Close(true))
            delete open;
    }
    // Closed windows may only be queued for deletion; this flushes that queue so they are gone
    // before the next test.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void WindowFixture::RecordNotices() {
    m_recordsNotices = true;
    App::SetMessageWindowPresenter([this](const std::string& text, std::int32_t id) {
        notices.push_back({text, id});
    });
}

void WindowFixture::ResetState() {
    WindowState::Reset();
    // Reset empties the message window presenter, so recording has to be installed again.
    if (m_recordsNotices)
        RecordNotices();
}

void Click(QWidget& widget, QPoint at, Qt::MouseButton button) {
    const QPointF local(at);
    const QPointF global = widget.mapToGlobal(local);
    QMouseEvent press(QEvent::MouseButtonPress, local, global, button, button, Qt::NoModifier);
    QApplication::sendEvent(&widget, &press);
    // The press reports `button` as held and the release reports no button held, as a real click
    // does.
    QMouseEvent release(QEvent::MouseButtonRelease, local, global, button, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(&widget, &release);
}

void ClickCentre(QWidget& widget) {
    // Integer division, so a 101 × 41 widget is clicked at (50, 20).
    Click(widget, QPoint(widget.width() / 2, widget.height() / 2));
}

}  // namespace testsupport
