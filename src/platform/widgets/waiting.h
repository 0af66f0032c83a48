#pragma once

#include <QObject>
#include <QPointer>
#include <Qt>

class QDialog;
class QWidget;
class QWindow;

/// What a modal window or box blocks. A window modal within another window (a window of ours
/// shown within its owner, a box or Qt's dialog that belongs to a window) blocks that window
/// alone: its input goes nowhere while the modal window is up, and every other window of the
/// program, the owner's other windows included, stays usable. Qt's own window modality would
/// block the owner's other windows too (every window transient for it), so such a window is
/// shown without Qt's modality, transient for its owner, and the owner's input is kept from it
/// here. An application-modal box blocks every window but its own; Qt's modality does that,
/// but it also drops the close request of a blocked window before anything of ours hears it, so
/// that a close of the main window over one of the job's boxes would be lost. On X a native
/// filter hears the window manager's request first (blocked_close.h); on Wayland nothing public
/// comes before Qt's drop, so there such a box too is shown without Qt's modality and blocks the
/// other windows' input here, except their close requests: these reach the window's closeEvent,
/// as the close request of a window blocked within does everywhere.
namespace platform {

/// Shows `box` and runs until it ends (or is deleted), as QDialog::exec does; returns its
/// result (0 when it was deleted). It ends at its answer, its deletion or a hide of the
/// program's; never at the desktop's own hide (a minimise): a box waits until its user answers
/// it. The box's modality says what it blocks: window-modal, the
/// window it belongs to (its parent's window) alone, else every window but its own. At its end
/// the keyboard goes back as KeyboardBack says, `main` being the main window (nullptr when
/// there is none).
int RunBox(QDialog& box, QWidget* main);

/// Makes `blocker`, shown (or about to be shown) transient for `owner`'s window, modal within
/// that window: while `blocker` is on the screen, `owner`'s window takes no input (nor do the
/// windows that are its children, not the windows transient for it). Lasts until `blocker` is
/// deleted or EndBlockingWithin; a hidden blocker blocks nothing meanwhile.
void BlockWithin(QWidget& blocker, QWidget& owner);
/// `blocker` blocks no window any more (it is shown plainly now, or closes).
void EndBlockingWithin(const QWidget& blocker);

/// What `widget` blocks now: Qt::WindowModal when it is modal within its owner,
/// Qt::ApplicationModal when it blocks every other window (through Qt's modality or RunBox's
/// own), Qt::NonModal when it blocks nothing.
Qt::WindowModality BlockingModality(const QWidget& widget);

/// True when a modal window or box that blocks by the means here (BlockWithin, RunBox) blocks
/// `window`'s input. Qt's own modality is Qt's to say.
bool BlockedByABox(const QWindow* window);
bool BlockedByABox(const QWidget& widget);

/// Whether RunBox blocks by itself rather than through Qt's modality for a box that blocks
/// every window: on Wayland. Tests choose either way with ForceOwnBoxBlocking (true or false),
/// and give the choice back to the platform with ResetBoxBlocking. A box modal within its
/// window blocks by itself everywhere.
bool BoxesBlockOnTheirOwn();
void ForceOwnBoxBlocking(bool own);
void ResetBoxBlocking();
/// On Wayland, from now on: a window that a box or modal window blocks, once the compositor
/// gives it the keyboard (a click on it), brings the blocking window back on top; and a box or
/// modal window shown over its owner that the compositor makes larger than it first placed it
/// is shown anew at that size, so that the compositor places it whole on the output. Nothing
/// elsewhere; safe to call more than once.
void BringBackBlockingWindows();
/// On X, from now on: the keyboard that lands on a window a box or modal window blocks goes on
/// to the window that blocks it, so that keys never go to a window that drops them. Nothing
/// elsewhere; safe to call more than once.
void KeepTheKeyboardOffBlockedWindows();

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
/// be lost, Ctrl+Q included. Made before the box shows, and goes with the box.
class KeyboardBack : public QObject {
public:
    explicit KeyboardBack(QWidget& box);

    /// Once the box has ended (hidden), through GiveTheKeyboardBack; `main` is the main window
    /// (nullptr when there is none).
    void Give(QWidget* main);

private:
    void MovedTo(const QWindow* now);

    QPointer<QWidget> m_box;
    QPointer<QWindow> m_before;
    // Where the keyboard last went while the box was up: a move to no window (a pop-up's grab,
    // the screen's root) leaves it to the box's heirs as a window's close does.
    KeyboardAt m_at = KeyboardAt::NoWindow;
};

}  // namespace platform
