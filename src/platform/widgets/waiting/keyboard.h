#pragma once

#include <QObject>
#include <QPointer>

class QEvent;
class QWidget;
class QWindow;

// clang-format off
/// Who gets the keyboard after a window, box or dialog of ours closes. Where the keyboard is as
/// it closes is known two ways, for one reason: a press on a window gives it the keyboard before
/// Qt hears of it, so a press counts as the keyboard being there, whatever Qt believes.
///
/// | what closes     | where the keyboard is, asked       | the case it serves                  |
/// |-----------------|------------------------------------|-------------------------------------|
/// | a window        | at its close, before the hide: the | its close button pressed: the press |
/// | (Window::Close) | X server's word on X, else Qt's    | gave it the keyboard, which Qt may  |
/// |                 | (KeyboardAtClose)                  | not know yet                        |
/// | a box or dialog | while it is up: Qt's moves and its | its button pressed after the user   |
/// | (KeyboardBack)  | own presses (once it has ended the | went elsewhere: the press ends the  |
/// |                 | server has moved on already)       | box before Qt hears of it           |
// clang-format on
namespace platform {

/// Where the keyboard is as a window of ours closes.
enum class KeyboardAt {
    ClosingWindow,  // with the window that closes, or with a box or dialog of its own
    NoWindow,       // with none of our windows (a desktop left it to the screen)
    OtherWindow,    // with another window of ours, which the user turned to
};

/// Who takes the keyboard when a window closes.
enum class KeyboardHeir { Owner, MainWindow, Nobody };

/// The rule for the keyboard at a close: it goes back to the window the closing one belongs
/// to (the one it was shown over or within), else to the main window, when the closing window
/// or nothing of ours has it; where the user went to another window, it stays there. `ownerOpen`
/// and `mainOpen` say whether each is on the screen and is not the closing window.
KeyboardHeir KeyboardHeirAtClose(KeyboardAt at, bool ownerOpen, bool mainOpen);

/// Where the keyboard is as `closing`, a window of ours, closes, before it hides: on X as the
/// server has it (KeyboardWindowOnX), since a press on the button that closes the window gave
/// it the keyboard, which Qt may not know yet; elsewhere as Qt has it. A box or dialog of the
/// window's own (a Qt dialog, its child) counts as the window.
KeyboardAt KeyboardAtClose(const QWidget& closing);

/// The one hand that gives the keyboard back as a window, box or dialog of ours closes, by
/// KeyboardHeirAtClose: `at` says where the keyboard is; `owner` is the window the closing one
/// goes back to (nullptr when none is on the screen), `main` the main window (nullptr when there
/// is none; never `closing` itself). Only the keyboard, never a raise: raised, the heir would
/// come over its other open windows (another Settings, a dialog it opened), which a window
/// manager keeps above it anyway and which without one would lie hidden under it. With no
/// window manager the keyboard goes to the screen's root when the window that has it goes, and
/// every key typed away from a window would be lost, Ctrl+Q included.
void GiveTheKeyboardBack(const QWidget& closing, KeyboardAt at, QWindow* owner, QWidget* main);

/// Hands the keyboard back as a box or dialog ends, ours or Qt's (a file dialog, the colour
/// chooser), by the rule a window's close follows (KeyboardHeirAtClose): when the box, or a box
/// of its own (Qt's "replace?"), had the keyboard, it goes back to the window the box was shown
/// over (the window that had the keyboard as it opened, else the window it belongs to), else to
/// the main window; where the user went to another window meanwhile, it stays there. Only the
/// keyboard: raised, the owner would come over its other open windows. With no window manager
/// the keyboard would stay with the screen's root, and every key typed away from a window would
/// be lost, Ctrl+Q included. A press (a click or a key) on the box's window counts as the
/// keyboard with the box, as a window's close counts it (the table above). Made before the box
/// shows, and goes with the box.
class KeyboardBack : public QObject {
public:
    explicit KeyboardBack(QWidget& box);
    bool eventFilter(QObject* watched, QEvent* event) override;

    /// Once the box has ended (hidden), through GiveTheKeyboardBack; `main` is the main window
    /// (nullptr when there is none).
    void Give(QWidget* main);

private:
    void MovedTo(const QWindow* now);

    QPointer<QWidget> m_box;
    QPointer<QWindow> m_before;
    // The box's window, once it has one, whose presses it hears.
    QPointer<QWindow> m_heard;
    // Where the keyboard last went while the box was up: a move to no window (a pop-up's grab,
    // the screen's root) leaves it to the box's heirs as a window's close does.
    KeyboardAt m_at = KeyboardAt::NoWindow;
};

}  // namespace platform
