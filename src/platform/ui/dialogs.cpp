/*
 * Routes message, file and colour dialogs through one replaceable provider, held in a
 * function-local static that starts as the headless one. The headless provider prints to standard
 * error and answers with each dialog's default. SetDialogs swaps providers and hands back the
 * previous one, so ScopedScriptedDialogs can install a recording provider for a test and restore
 * the old one when it is destroyed. The scripted provider records each request and answers from
 * queues it was primed with, falling back to the default button or to no answer once a queue is
 * empty. MsgBox and YesNoBox only build the request and pass it to whichever provider is current.
 */
#include "platform/ui/dialogs.h"

#include "platform/base/timer.h"
#include "platform/desktop/desktop.h"
#include "platform/desktop/window_answers.h"

#include <QCoreApplication>
#include <QEventLoop>

#include <cstdlib>
#include <cstring>
#include <iostream>

namespace platform {
namespace {

// Made on first call, so a provider exists before any setter runs; SetDialogs never leaves it
// empty.
std::unique_ptr<Dialogs>& Provider() {
    static std::unique_ptr<Dialogs> provider = std::make_unique<HeadlessDialogs>();
    return provider;
}

// Hands out the next scripted answer by moving it out of the queue; an empty queue yields
// `fallback` and stays untouched.
template <typename T>
T PopOr(std::deque<T>& queue, T fallback) {
    if (queue.empty())
        return fallback;
    T front = std::move(queue.front());
    queue.pop_front();
    return front;
}

}  // namespace

// The button for a dialog dismissed without a choice: Cancel when it has a caption, else Alternate
// when captioned, else Action. With only action and alternate captions the result is Alternate.
DialogButton NoAnswer(const MessageDialogSpec& spec) noexcept {
    if (!spec.cancelCaption.empty())
        return DialogButton::Cancel;
    if (!spec.alternateCaption.empty())
        return DialogButton::Alternate;
    return DialogButton::Action;
}

// A requested default whose button has no caption falls back to Action: defaultButton Cancel with
// an empty cancelCaption gives Action.
DialogButton DefaultOf(const MessageDialogSpec& spec) noexcept {
    switch (spec.defaultButton) {
        case DialogButton::Alternate:
            return spec.alternateCaption.empty() ? DialogButton::Action : DialogButton::Alternate;
        case DialogButton::Cancel:
            return spec.cancelCaption.empty() ? DialogButton::Action : DialogButton::Cancel;
        case DialogButton::Action:
            break;
    }
    return DialogButton::Action;
}

Dialogs& CurrentDialogs() {
    return *Provider();
}

std::unique_ptr<Dialogs> SetDialogs(std::unique_ptr<Dialogs> provider) {
    auto previous = std::move(Provider());
    // A null provider puts a headless one back, since CurrentDialogs dereferences Provider()
    // without checking.
    Provider() = provider ? std::move(provider) : std::make_unique<HeadlessDialogs>();
    return previous;
}

bool IsHeadless() {
    return CurrentDialogs().IsHeadless();
}

bool PlatformIsHeadless() {
    const char* flag = std::getenv("MALVOREN_HEADLESS");
    if (flag && std::strcmp(flag, "1") == 0)
        return true;
    return ReachesNoScreen(TheDesktop());
}

void Dialogs::MsgBoxFor(QWidget*, const std::string& text) {
    MsgBox(text);
}

void Dialogs::OpenMessageDialog(const MessageDialogSpec& spec, Answered answered) {
    const DialogButton pressed = ShowMessageDialog(spec);
    if (answered)
        answered(pressed);
}

void MsgBox(const std::string& text) {
    CurrentDialogs().MsgBox(text);
}

void MsgBox(const std::string& text, QWidget* owner) {
    CurrentDialogs().MsgBoxFor(owner, text);
}

bool YesNoBox(const std::string& question, const std::string& title, DefaultAnswer defaultAnswer,
              QWidget* owner) {
    MessageDialogSpec spec;
    spec.owner = owner;
    spec.title = title;
    spec.message = question;
    spec.actionCaption = "Yes";
    spec.cancelCaption = "No";
    spec.icon = DialogIcon::Question;
    spec.defaultButton =
        defaultAnswer == DefaultAnswer::No ? DialogButton::Cancel : DialogButton::Action;
    // Yes is Action and No is Cancel, so with DefaultAnswer::No the headless provider, which
    // returns DefaultOf, answers false.
    return CurrentDialogs().ShowMessageDialog(spec) == DialogButton::Action;
}

void DoEvents(int milliseconds) {
    if (!QCoreApplication::instance())
        return;
    // Zero or negative time, or manual timers, process pending events once and return; otherwise a
    // single-shot Timer quits a local loop after the given milliseconds.
    if (ManualTimersInstalled() || milliseconds <= 0) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        return;
    }
    QEventLoop loop;
    Timer end;
    end.SetPeriod(milliseconds);
    end.Action = [&loop] { loop.quit(); };
    end.SetMode(Timer::kModeSingle);
    loop.exec(QEventLoop::AllEvents);
}

void HeadlessDialogs::MsgBox(const std::string& text) {
    std::cerr << text << std::endl;
}

DialogButton HeadlessDialogs::ShowMessageDialog(const MessageDialogSpec& spec) {
    // A title that shows nothing (none, or kBlankTitle) leaves no separator before the
    // message either.
    if (spec.title.find_first_not_of(' ') != std::string::npos)
        std::cerr << spec.title << ": ";
    std::cerr << spec.message;
    if (!spec.explanation.empty())
        std::cerr << '\n' << spec.explanation;
    std::cerr << std::endl;
    return DefaultOf(spec);
}

std::optional<std::string> HeadlessDialogs::GetOpenFile(const FileDialogSpec& spec) {
    std::cerr << (spec.title.empty() ? std::string("Open file") : spec.title)
              << ": no one can answer a file dialog in this run; cancelled." << std::endl;
    return std::nullopt;
}

std::optional<std::string> HeadlessDialogs::GetSaveFile(const FileDialogSpec& spec) {
    std::cerr << (spec.title.empty() ? std::string("Save file") : spec.title)
              << ": no one can answer a file dialog in this run; cancelled." << std::endl;
    return std::nullopt;
}

std::optional<Color> HeadlessDialogs::SelectColor(const std::string&, Color, QWidget*) {
    return std::nullopt;
}

void ScriptedDialogs::MsgBox(const std::string& text) {
    shown.push_back(text);
    boxOwners.push_back(nullptr);
}

void ScriptedDialogs::MsgBoxFor(QWidget* owner, const std::string& text) {
    shown.push_back(text);
    boxOwners.push_back(owner);
}

DialogButton ScriptedDialogs::ShowMessageDialog(const MessageDialogSpec& spec) {
    shown.push_back(spec.message);
    dialogs.push_back(spec);
    // Scripted buttons are used in call order; once they run out, the spec's default is returned,
    // as the headless provider would.
    return PopOr(m_buttons, DefaultOf(spec));
}

std::optional<std::string> ScriptedDialogs::GetOpenFile(const FileDialogSpec& spec) {
    openRequests.push_back(spec);
    return PopOr<std::optional<std::string>>(m_openFiles, std::nullopt);
}

std::optional<std::string> ScriptedDialogs::GetSaveFile(const FileDialogSpec& spec) {
    saveRequests.push_back(spec);
    return PopOr<std::optional<std::string>>(m_saveFiles, std::nullopt);
}

std::optional<Color> ScriptedDialogs::SelectColor(const std::string& prompt, Color,
                                                  QWidget* owner) {
    colorPrompts.push_back(prompt);
    colorOwners.push_back(owner);
    return PopOr<std::optional<Color>>(m_colors, std::nullopt);
}

ScopedScriptedDialogs::ScopedScriptedDialogs() {
    auto scripted = std::make_unique<ScriptedDialogs>();
    m_dialogs = scripted.get();
    // The raw pointer stays valid while the scripted provider is current; the destructor
    // reinstalls whatever was there before.
    m_previous = SetDialogs(std::move(scripted));
}

ScopedScriptedDialogs::~ScopedScriptedDialogs() {
    SetDialogs(std::move(m_previous));
}

}  // namespace platform
