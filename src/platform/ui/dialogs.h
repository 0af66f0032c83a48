#pragma once

#include "platform/base/color.h"

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QWidget;

namespace platform {

enum class DialogButton { Action, Alternate, Cancel };
enum class DialogIcon { Note, Caution, Stop, Question };

/// A title whose title bar shows nothing. An empty title shows the tool's name, as every window
/// without a title of its own does (Qt would put the binary's name there); a blank one is shown
/// as it is.
inline constexpr const char* kBlankTitle = " ";

/// A message dialog with up to three buttons, after the framework's MessageDialog.
struct MessageDialogSpec {
    /// The window title; empty: the tool's name; kBlankTitle: nothing.
    std::string title;
    std::string message;
    std::string explanation;
    std::string actionCaption = "OK";
    std::string alternateCaption;  // empty: no alternate button
    std::string cancelCaption;     // empty: no cancel button
    DialogIcon icon = DialogIcon::Note;
    /// The button that Return presses and that a run with no one to ask takes. A button the
    /// dialog lacks means the action button.
    DialogButton defaultButton = DialogButton::Action;
    /// The window whose work asks (a check's window, the main window for the start-up and the
    /// job): the dialog is its child, stands over it and goes with it. nullptr: the main window
    /// when one is open, else none. Never whichever window happens to be active, which may be
    /// another piece of work's window that closes, and deletes its children, while this
    /// dialog waits.
    QWidget* owner = nullptr;
    /// False for a dialog the user did not ask for (the start-up update offer): it appears
    /// without taking the keyboard or blocking its window, and has no default button until the
    /// user turns to it (a press in it, or its window given the keyboard), so that keys meant
    /// for the window never answer it; then Escape gives its "no" and Return its default.
    bool takesKeyboard = true;
};

/// An open or save file dialog.
struct FileDialogSpec {
    std::string title;
    /// The folder the dialog starts in. A folder that does not exist (a missing Desktop) starts
    /// it in the home folder; empty leaves the choice to the toolkit.
    std::string initialFolder;
    std::string suggestedName;  // save dialogs
    /// Extensions without dots, separated by ";" ("bmp;jpg;png"); empty: any file.
    std::string filter;
    /// The name of the file type the filter stands for ("XML Files"); empty: "Files".
    std::string filterName;
    /// True adds a second choice, "All Files", that shows every file.
    bool offerAllFiles = false;
    /// Captions of the accept and cancel buttons; empty: the toolkit's own.
    std::string actionCaption;
    std::string cancelCaption;
    /// The window whose work asks: the dialog is its child and modal within it. nullptr: a
    /// dialog of its own, modal over every window, that belongs to the main window when one is
    /// open (else to none). Never whichever window happens to be active, which may close, and
    /// delete its children, while the dialog waits.
    QWidget* parent = nullptr;
};

/// Every dialog the tool shows goes through one provider, so that a headless run never
/// blocks and tests can answer them.
class Dialogs {
public:
    virtual ~Dialogs() = default;
    /// A plain modal message box with an OK button.
    virtual void MsgBox(const std::string& text) = 0;
    /// As MsgBox, the box belonging to `owner` (see MessageDialogSpec::owner).
    virtual void MsgBoxFor(QWidget* owner, const std::string& text);
    /// Shows the dialog and waits for its answer.
    virtual DialogButton ShowMessageDialog(const MessageDialogSpec& spec) = 0;
    using Answered = std::function<void(DialogButton pressed)>;
    /// Shows the dialog and returns at once; `answered` runs later from the main loop with the
    /// answer (NoAnswer for Escape, the close box or a stop signal), never inside another
    /// dialog's wait, so that several such dialogs can be answered in any order. It does not
    /// run when the dialog's owner went first. Providers that cannot wait answer at once
    /// (the default: ShowMessageDialog, then `answered`).
    virtual void OpenMessageDialog(const MessageDialogSpec& spec, Answered answered);
    /// The chosen file's path, or nothing when cancelled.
    virtual std::optional<std::string> GetOpenFile(const FileDialogSpec& spec) = 0;
    virtual std::optional<std::string> GetSaveFile(const FileDialogSpec& spec) = 0;
    /// The chosen colour, or nothing when cancelled. The chooser belongs to `owner`'s window
    /// (nullptr: the main window when one is open, else none), as a message dialog does.
    virtual std::optional<Color> SelectColor(const std::string& prompt, Color initial,
                                             QWidget* owner) = 0;
    /// True when no one can answer: the provider then takes every default by itself.
    virtual bool IsHeadless() const { return false; }
    /// A stop signal's quit: answers every box and dialog that waits as its close box would
    /// (message dialogs their `NoAnswer`, file dialogs and colour choosers cancelled), and ends
    /// the loops of the modal windows of ours. A provider whose boxes never wait does nothing.
    virtual void EndAll() {}
};

/// What a message dialog answers when it is closed without a button (Escape, the close box,
/// a stop signal): its cancel button, else its alternate button, else its action button.
DialogButton NoAnswer(const MessageDialogSpec& spec) noexcept;

/// The button a message dialog's Return presses: its default button when it has that button,
/// else its action button.
DialogButton DefaultOf(const MessageDialogSpec& spec) noexcept;

/// The provider in force. Until one is installed this is the headless provider.
Dialogs& CurrentDialogs();
/// Installs `provider` (nullptr restores the headless one) and returns the previous one.
std::unique_ptr<Dialogs> SetDialogs(std::unique_ptr<Dialogs> provider);

/// True when the installed provider cannot ask anyone (the headless one). Tests that install
/// the scripted provider therefore see the interactive paths, whatever the Qt platform.
bool IsHeadless();
/// True when the run has no one to show dialogs to: the Qt platform is "offscreen" or
/// "minimal", or MALVOREN_HEADLESS=1. Start-up uses it to choose the provider.
bool PlatformIsHeadless();

/// Shorthand for CurrentDialogs().MsgBox(text).
void MsgBox(const std::string& text);
/// Shorthand for CurrentDialogs().MsgBoxFor(owner, text).
void MsgBox(const std::string& text, QWidget* owner);

/// Which answer of a Yes/No question Return gives.
enum class DefaultAnswer { Yes, No };

/// A question with "Yes" (the action button) and "No" (the cancel button) through the
/// installed provider: true for "Yes". The default answer, "Yes" unless told, is what Return
/// gives and what a headless run takes; a question whose "Yes" throws work away defaults to
/// "No". The box belongs to `owner` when given (see MessageDialogSpec::owner).
bool YesNoBox(const std::string& question, const std::string& title = {},
              DefaultAnswer defaultAnswer = DefaultAnswer::Yes, QWidget* owner = nullptr);

/// Lets the event loop run for `milliseconds` (the framework's DoEvents): a nested loop that
/// a single-shot timer on the timer driver ends, so timers, network replies and user input
/// are served meanwhile. Under the manual timer driver, whose clock only tests move, it
/// processes the pending events once and returns. Without an application object it returns.
void DoEvents(int milliseconds);

/// No one to ask: texts go to standard error (a message dialog's as "title: message", or the
/// message alone when its title shows nothing: empty or blank), message dialogs take their
/// default button, file dialogs and colour choosers are cancelled.
class HeadlessDialogs : public Dialogs {
public:
    void MsgBox(const std::string& text) override;
    DialogButton ShowMessageDialog(const MessageDialogSpec& spec) override;
    std::optional<std::string> GetOpenFile(const FileDialogSpec& spec) override;
    std::optional<std::string> GetSaveFile(const FileDialogSpec& spec) override;
    std::optional<Color> SelectColor(const std::string& prompt, Color initial,
                                     QWidget* owner) override;
    bool IsHeadless() const override { return true; }
};

/// For tests: answers come from queues, and every text and request is recorded. An empty
/// queue answers as the headless provider does (default button, cancel), silently.
class ScriptedDialogs : public Dialogs {
public:
    void MsgBox(const std::string& text) override;
    void MsgBoxFor(QWidget* owner, const std::string& text) override;
    DialogButton ShowMessageDialog(const MessageDialogSpec& spec) override;
    std::optional<std::string> GetOpenFile(const FileDialogSpec& spec) override;
    std::optional<std::string> GetSaveFile(const FileDialogSpec& spec) override;
    std::optional<Color> SelectColor(const std::string& prompt, Color initial,
                                     QWidget* owner) override;

    /// The owner given with every message box, in order (nullptr for a box without one).
    std::vector<QWidget*> boxOwners;

    /// True makes the provider stand for a run that no one can answer (batch mode without a
    /// display): IsHeadless() then says so, while answers still come from the queues.
    bool headless = false;
    bool IsHeadless() const override { return headless; }

    /// Counts the calls of EndAll.
    void EndAll() override { ++endAllCalls; }
    int endAllCalls = 0;

    void QueueButton(DialogButton b) { m_buttons.push_back(b); }
    void QueueOpenFile(std::optional<std::string> path) { m_openFiles.push_back(std::move(path)); }
    void QueueSaveFile(std::optional<std::string> path) { m_saveFiles.push_back(std::move(path)); }
    void QueueColor(std::optional<Color> c) { m_colors.push_back(c); }

    /// Texts of every message box, and the message of every message dialog, in order.
    std::vector<std::string> shown;
    /// Every message dialog (Yes/No boxes included) with its title, captions and icon.
    std::vector<MessageDialogSpec> dialogs;
    std::vector<FileDialogSpec> openRequests;
    std::vector<FileDialogSpec> saveRequests;
    /// The prompt of every colour chooser, and the owner it was given.
    std::vector<std::string> colorPrompts;
    std::vector<QWidget*> colorOwners;

private:
    std::deque<DialogButton> m_buttons;
    std::deque<std::optional<std::string>> m_openFiles;
    std::deque<std::optional<std::string>> m_saveFiles;
    std::deque<std::optional<Color>> m_colors;
};

/// Installs a ScriptedDialogs for the lifetime of this object (tests), restoring the
/// previous provider afterwards.
class ScopedScriptedDialogs {
public:
    ScopedScriptedDialogs();
    ~ScopedScriptedDialogs();
    ScopedScriptedDialogs(const ScopedScriptedDialogs&) = delete;
    ScopedScriptedDialogs& operator=(const ScopedScriptedDialogs&) = delete;
    ScriptedDialogs* operator->() noexcept { return m_dialogs; }
    ScriptedDialogs& operator*() noexcept { return *m_dialogs; }

private:
    ScriptedDialogs* m_dialogs;
    std::unique_ptr<Dialogs> m_previous;
};

}  // namespace platform
