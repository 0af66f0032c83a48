#pragma once

#include "platform/ui/dialogs.h"

#include <QDialog>
#include <QPointer>
#include <QString>

#include <string>

class QEvent;
class QHBoxLayout;
class QPushButton;
class QTextEdit;
class QWindow;

namespace platform {

/// The interactive provider: our own message window (below), Qt's own (non-native) file
/// dialogs and colour chooser, each run modally. A file dialog is sized and placed within the
/// available screen area (MALVOREN_SCREEN included), its long captions cut with "…" and whole
/// in their help tags. After a stop signal nothing waits any more:
/// a box's text goes to standard error and it answers as its close box would, a file dialog or
/// colour chooser is cancelled.
class QtDialogs : public Dialogs {
public:
    void EndAll() override;
    void MsgBox(const std::string& text) override;
    void MsgBoxFor(QWidget* owner, const std::string& text) override;
    DialogButton ShowMessageDialog(const MessageDialogSpec& spec) override;
    void OpenMessageDialog(const MessageDialogSpec& spec, Answered answered) override;
    std::optional<std::string> GetOpenFile(const FileDialogSpec& spec) override;
    std::optional<std::string> GetSaveFile(const FileDialogSpec& spec) override;
    std::optional<Color> SelectColor(const std::string& prompt, Color initial,
                                     QWidget* owner) override;
};

/// The window of a message box or message dialog. It never outgrows the available screen
/// area (MALVOREN_SCREEN included): the message and the explanation share one read-only text
/// view that scrolls when they are too long, and the buttons stay below it. Escape and the
/// close box give the dialog's "no" answer: the cancel button, else the alternate button,
/// else the action button (the only answer a box with one button has).
class MessageDialogWindow : public QDialog {
public:
    /// `plain`: a message box, whose text is shown without the message's bold type.
    MessageDialogWindow(const MessageDialogSpec& spec, bool plain, QWidget* parent);

    /// Shows the window modally and returns the answer.
    DialogButton Run();
    /// Shows the window and returns at once: modal within its owner's window, which alone it
    /// blocks (ShowWaiting; over every window without an owner), or, for a dialog that does not
    /// take the keyboard, neither modal nor activated. `answered` runs from the main loop once the
    /// window has ended; the window is deleted then.
    void Open(Dialogs::Answered answered);
    /// True once the user turned to a dialog that does not take the keyboard (a press in it, or
    /// its window given the keyboard); from then on it answers its keys, its default button
    /// with the focus. A dialog that takes the keyboard always has.
    bool TurnedTo() const noexcept { return m_turnedTo; }

    const MessageDialogSpec& Spec() const noexcept { return m_spec; }
    /// The button for `which`, or nullptr when the dialog does not show it.
    QPushButton* Button(DialogButton which) const noexcept;
    QTextEdit& TextView() const noexcept { return *m_text; }
    /// The answer that Escape and the close box give.
    DialogButton NoAnswer() const noexcept;

    /// Lays the text out and sizes and places the window within the available area, as Run
    /// does before it shows the window (measurements call it alone).
    void FitIntoScreen();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void TurnTo();
    /// The keyboard went to `now` (a window of the application, or none).
    void KeyboardMovedTo(const QWindow* now);
    /// Gives the buttons their whole captions, or, when together they are wider than `room`
    /// pixels, cuts the longer ones' captions with "…" (whole in their help tags) so that the
    /// row fits. Returns the row's width.
    int FitButtons(int room);
    DialogButton AnswerFor(int code) const noexcept;

    MessageDialogSpec m_spec;
    QTextEdit* m_text = nullptr;
    QHBoxLayout* m_buttonRow = nullptr;
    QPushButton* m_action = nullptr;
    QPushButton* m_alternate = nullptr;
    QPushButton* m_cancel = nullptr;
    /// The button Return presses: the default one the dialog's description names.
    QPushButton* m_default = nullptr;
    bool m_turnedTo = true;
    /// Until turned to: painted once; and whether its window getting the keyboard now is the
    /// user's turn to it (it showed without the keyboard, or lost it since).
    bool m_painted = false;
    bool m_keyboardMeansTurn = false;
};

/// Where the toolkit keeps its own settings (the file dialog's history of folders and its
/// sidebar): "QtProject.conf" in `folder` instead of the user's configuration folder, so that
/// everything the tool writes stays in its own folder. Takes effect for settings opened
/// afterwards.
void KeepToolkitSettingsIn(const std::string& folder);

}  // namespace platform
