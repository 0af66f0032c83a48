#pragma once

#include "platform/ui/dialogs.h"
#include "platform/widgets/window.h"
#include "windows/info/update_check.h"

#include <memory>
#include <string>

class LiteProgressWheel;
class UI_Button;
namespace platform {
class HTTPSocket;
struct HttpReply;
class Label;
}  // namespace platform

/// The window in which the user checks for an update on demand: a "Check" button, a progress
/// wheel and a message that tells the outcome when there is nothing to offer, the server
/// cannot be reached or its answer cannot be read; a release on offer goes to the update
/// dialog, after which the window closes by itself. The window stays live while the request
/// runs: closing it (its close box, Escape, or "Close") ends a pending check at once.
class CheckForUpdate_Window : public platform::Window {
public:
    /// Checks against `local` (the running tool's version unless a test gives another).
    explicit CheckForUpdate_Window(
        const updatecheck::LocalVersion& local = updatecheck::CurrentVersion());
    ~CheckForUpdate_Window() override;

    /// A new window, built and shown (one per menu choice).
    static CheckForUpdate_Window& ShowNew();

    UI_Button& PushButton1() const { return *m_pushButton1; }
    LiteProgressWheel& ProgressWheel1() const { return *m_progressWheel1; }
    platform::Label& TextMessage() const { return *m_textMessage; }

    /// Shows `text` under the button, grows the window to hold it and makes the button
    /// "Close".
    void ShowMessage(const std::string& text);
    /// The update check of this window: starts the request and returns; the outcome shows when
    /// the answer comes. Does nothing while a check is pending.
    void Check();
    /// True while the request runs.
    bool Checking() const noexcept;

protected:
    void Layout() override;
    void Event_Open() override;
    bool Event_KeyDown(const std::string& key) override;
    void Event_Close() override;

private:
    void PushButton1_Action();
    void Answered(const platform::HttpReply& reply);
    /// What the update dialog's answer does: records it, opens the download address for
    /// "Download", and closes the window.
    void AnsweredOffer(const updatecheck::Description& description,
                       const updatecheck::Settings& before, updatecheck::Verdict verdict,
                       bool marker, platform::DialogButton pressed);

    updatecheck::LocalVersion m_local;
    std::unique_ptr<platform::HTTPSocket> m_socket;
    UI_Button* m_pushButton1 = nullptr;
    LiteProgressWheel* m_progressWheel1 = nullptr;
    platform::Label* m_textMessage = nullptr;
};
