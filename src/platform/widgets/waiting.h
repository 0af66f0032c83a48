#pragma once

#include "platform/desktop/window_answers.h"

#include <QObject>
#include <QPointer>
#include <Qt>

#include <cstddef>
#include <functional>
#include <optional>
#include <vector>

class QDialog;
class QEventLoop;
class QWidget;
class QWindow;

/// How a window of ours waits, and who gets the keyboard after it: every window that waits for
/// the user (a box or Qt's dialog that RunBox runs, a window shown within its owner or modally,
/// a message dialog opened) goes through ShowWaiting, which takes its row of one rule
/// (WaitBlockOf); BlockOf says whom the waiting windows block; the wait ends by EndTheWait or
/// the window's going; GiveTheKeyboardBack hands the keyboard on after it.
///
/// A window modal within another window (a window of ours shown within its owner, a box or Qt's
/// dialog that belongs to a window) blocks that window alone: its input goes nowhere while the
/// modal window is up, and every other window of the program, the owner's other windows
/// included, stays usable. Qt's own window modality would block the owner's other windows too
/// (every window transient for it), so such a window is shown without Qt's modality, transient
/// for its owner, and the owner's input is kept from it here. A window that waits over every
/// window blocks every window but its own; Qt's modality does that, but it also drops the close
/// request of a blocked window before anything of ours hears it, so that a close of the main
/// window over one of the job's boxes would be lost. Where a native filter hears the window
/// manager's request first (blocked_close.h) Qt's modality serves; where nothing public comes
/// before Qt's drop, the desktop's answer (AppModalBlockOf) says so, and such a window too is
/// shown without Qt's modality and blocks the other windows' input here, except their close
/// requests: these reach the window's closeEvent, as the close request of a window blocked
/// within does everywhere.
namespace platform {

/// How a window that waits blocks the others: one row of the rule for each kind of wait.
enum class WaitBlock {
    WithinItsOwner,     ///< its owner's window alone, by the program's own block
    OwnBlockOverAll,    ///< every other window, by the program's own block, which lets their
                        ///< close requests through
    QtModalityOverAll,  ///< every other window, by Qt's application modality
};

/// The rule: a window that waits within a window of ours (`withinOwner`) blocks that window
/// alone, by the program's block, whatever the desktop; one that waits over every window blocks
/// them by the means the desktop's answer (`answer`) names.
WaitBlock WaitBlockOf(bool withinOwner, AppModalBlock answer) noexcept;

/// This run's row for a window that waits within `owner`'s window (nullptr: over every window):
/// WaitBlockOf with the desktop's answer (AppModalBlockOf over TheDesktop()), the one place that
/// reads it.
WaitBlock WaitBlockFor(const QWidget* owner);

/// The one entry for a window of ours that waits: makes `window` modal as its row says
/// (WaitBlockFor `owner`), within `owner`'s window when given, else over every window, then puts
/// it on the screen with `show`. Under the program's block, `window`, once on the screen, keeps
/// the windows it blocks from input until EndTheWait or its deletion; a hidden window blocks
/// nothing meanwhile. Returns the row taken.
WaitBlock ShowWaiting(QWidget& window, QWidget* owner, const std::function<void()>& show);

/// What has come to a window that waits, as its loop hears it.
struct WaitHeard {
    bool answered = false;      ///< its answer is given: a box's finish, a window's close
    bool deleted = false;       ///< the window is gone
    bool hidden = false;        ///< it left the screen
    bool byTheProgram = false;  ///< the hide was the program's own, not the desktop's (a
                                ///< minimise of the window or of its owner)
    bool showingAgain = false;  ///< the program takes it off the screen only to show it again
                                ///< (new title buttons, brought back on top): see ShowingAgain
};

/// The end rule of every loop that waits (RunBox's, a modal window's): it ends at the answer,
/// the window's deletion or a hide of the program's that is not part of showing it again; never
/// at the desktop's own hide (a minimise): the user comes back to a window that still waits.
bool WaitEndsAt(const WaitHeard& heard) noexcept;

/// While it lives, the program's hides of `window` are part of showing it again (new flags hide
/// a shown window; a window is shown anew to come on top), and end no wait (WaitEndsAt).
class ShowingAgain {
public:
    explicit ShowingAgain(QWidget& window);
    ~ShowingAgain();
    ShowingAgain(const ShowingAgain&) = delete;
    ShowingAgain& operator=(const ShowingAgain&) = delete;

private:
    QPointer<QWidget> m_window;
    bool m_before = false;
};

/// Quits `loop` as `window` is deleted or hidden, by WaitEndsAt; the answer the loop's owner
/// hears itself. Made beside the loop, and goes before the window may.
class EndOfTheWait : public QObject {
public:
    EndOfTheWait(QWidget& window, QEventLoop& loop);
    ~EndOfTheWait() override;
    EndOfTheWait(const EndOfTheWait&) = delete;
    EndOfTheWait& operator=(const EndOfTheWait&) = delete;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QWidget> m_window;
    QEventLoop& m_loop;
};

/// Shows `box` and runs until it ends (or is deleted), as QDialog::exec does; returns its
/// result (0 when it was deleted). It ends by the end rule (WaitEndsAt): at its answer, its
/// deletion or a hide of the program's; never at the desktop's own hide (a minimise): a box
/// waits until its user answers it. The box's modality says how it waits: window-modal, within the
/// window it belongs to (its parent's window), else over every window (ShowWaiting's rule; the row
/// of Qt's modality runs Qt's own exec). At its end the keyboard goes back as KeyboardBack says,
/// `main` being the main window (nullptr when there is none).
int RunBox(QDialog& box, QWidget* main);

/// `window` waits no more and blocks no window: it closes, or it is shown plainly now.
void EndTheWait(const QWidget& window);

/// One waiting window of the program's block, as seen from a window whose input is asked about.
struct BlockSeen {
    bool inForce = false;    ///< on the screen (or being brought back), or run by RunBox's loop
    bool overAll = false;    ///< it blocks every other window, else its owner's window alone
    bool itsOwn = false;     ///< the window asked about is the waiting window or one of its own
                             ///< (a child or a window transient for it: a pop-up list, a box)
    bool itsOwners = false;  ///< the window asked about is the owner's window or a child of it
                             ///< (never a window transient for the owner)
};

/// Which of `blocks` (made in that order, the latest last) keeps the input of the window they
/// are seen from: the latest in force that blocks it, unless a later one or that one is the
/// window's own (a window of a block's own is never blocked by it, nor by a block made before
/// it); nullopt when none does.
std::optional<std::size_t> BlockOf(const std::vector<BlockSeen>& blocks) noexcept;

/// What `widget` blocks now: Qt::WindowModal when it is modal within its owner,
/// Qt::ApplicationModal when it blocks every other window (through Qt's modality or the
/// program's block), Qt::NonModal when it blocks nothing.
Qt::WindowModality BlockingModality(const QWidget& widget);

/// True when a window that waits under the program's block (ShowWaiting, RunBox) blocks
/// `window`'s input. Qt's own modality is Qt's to say.
bool BlockedByABox(const QWindow* window);
bool BlockedByABox(const QWidget& widget);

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
