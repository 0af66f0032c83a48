#pragma once

#include "platform/desktop/window_answers.h"

#include <QObject>
#include <QPointer>

#include <functional>

class QDialog;
class QEventLoop;
class QWidget;

/// How a window of ours waits: every window that waits for the user (a box or Qt's dialog that
/// RunBox runs, a window shown within its owner or modally, a message dialog opened) goes
/// through ShowWaiting, which takes its row of one rule (WaitBlockOf); whom the waiting windows
/// block is blocks.h's to say; the wait ends by EndTheWait or the window's going; who gets the
/// keyboard after it is keyboard.h's; the watches over every window that keep these rules are
/// watches.h's.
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

}  // namespace platform
