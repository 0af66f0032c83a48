#pragma once

#include "platform/desktop/desktop.h"
#include "platform/desktop/qt_measured.h"

#include <QString>

#include <optional>

/// How a window answers the desktop it is shown on and the Qt that shows it, each answer a
/// function of the one value (Desktop: the desktop × the Qt that runs), so that a table says
/// what each desktop and each Qt gets. The widgets carry them out; they do not ask which
/// desktop it is themselves.
namespace platform {

/// How a window of fixed size keeps its size when the desktop maximises it or makes it full
/// screen anyway (a title bar's button, a desktop's shortcut).
enum class FixedSizeWay {
    /// Its minimum and maximum sizes are its size; a maximise that comes anyway lifts them, the
    /// window asks for the normal state at once, and the limits come back once the desktop
    /// reports it. A window manager sizes a window within its limits, and grants the request.
    Limits,
    /// No size limits at all: the window takes whatever size a configure gives, its content at
    /// the fixed size inside, and never asks to leave the large state; it goes back to its size
    /// once the compositor gives it the normal state. A Wayland compositor disconnects a client
    /// whose maximised or full-screen surface has another size than it configured, Qt clamps a
    /// configured size to the limits before the program hears of the state, and a client's
    /// request that crosses a person's key may be configured at a size no window matches.
    TakeTheGivenSize,
};

/// TakeTheGivenSize on Wayland, Limits everywhere else (on any Qt). May go: never while windows
/// of fixed size show on Wayland (xdg-shell holds a large surface to the configured size).
FixedSizeWay FixedSizeWayOf(const Desktop& desktop) noexcept;

/// How a window that a modal window blocks hands the user on to the modal window, once the user
/// clicks it or the desktop gives it the keyboard.
enum class BlockedWindowWay {
    /// The program raises the modal window and gives it the keyboard itself: a client may
    /// restack and focus its own windows (X), and with no window manager nothing else would.
    RaiseTheBlocker,
    /// The compositor alone stacks the windows and gives the keyboard: the modal window is taken
    /// off the screen and shown anew, as a new window the compositor shows on top, with the
    /// keyboard. A press on the blocked window itself does nothing.
    ShowTheBlockerAnew,
};

/// ShowTheBlockerAnew on Wayland, RaiseTheBlocker everywhere else (on any Qt). May go: never
/// while a Wayland compositor keeps a client from raising or activating its own windows.
BlockedWindowWay BlockedWindowWayOf(const Desktop& desktop) noexcept;

/// How a box that blocks every window but its own (application-modal) blocks them.
enum class AppModalBlock {
    /// Through Qt's modality. Qt drops a blocked window's close request before the program
    /// hears it; a native filter hears the window manager's request first (blocked_close.h).
    QtModality,
    /// By the program's own block (waiting.h), which lets the blocked windows' close requests
    /// through to them: nothing public comes before Qt's drop.
    OwnBlock,
};

/// OwnBlock on Wayland, QtModality everywhere else (on any Qt). May go once Qt lets a program
/// hear the close request of a window its modality blocks.
AppModalBlock AppModalBlockOf(const Desktop& desktop) noexcept;

/// Whether the program hands the keyboard that lands on a window a box blocks on to the box
/// itself: where a window manager gives the keyboard to the window clicked, blocked or not, and
/// Qt hands it on at its own choosing when its modality blocks the window (X). Not where the
/// compositor alone gives the keyboard (BlockedWindowWay), nor with no display. May go once Qt
/// hands the keyboard to the window that blocks.
bool HandsTheKeyboardToTheBlocker(const Desktop& desktop) noexcept;

/// Whether nothing the program shows reaches a screen (offscreen, minimal): no one sees a window
/// there, so messages go to standard error, and a platform the user asked for that shows
/// nothing is never swapped for one that needs a display. May go: never while a run may have
/// no screen (batch mode over SSH, scripts, the tests).
bool ReachesNoScreen(const Desktop& desktop) noexcept;

/// Whether a window learns where it stands on the screen: its place, and so the monitor and
/// the panels around it. Not on Wayland, whose compositor places the windows and never tells a
/// client where; everywhere else (on any Qt, with no display too, where Qt keeps the place it
/// was given). May go: never while xdg-shell keeps a surface's place from its client.
bool ReportsWindowPlaces(const Desktop& desktop) noexcept;

/// Whether a window-modal child may end up under its owner where no one sees it, the owner
/// blocked by it, and the program unable to raise it again: where the compositor alone stacks
/// the windows (a kiosk shell may put it below a full-screen owner clicked), on Wayland, on any
/// Qt. May go: never while a Wayland compositor keeps a client from raising its own windows.
bool ModalChildMayHideUnderItsOwner(const Desktop& desktop) noexcept;

/// Whether the program places a window not yet shown on the display server itself, its size
/// hints naming no position (PlaceUnshown): where Qt marks every position the program sets as
/// the user's (USPosition), which a window manager keeps, over the owner or not (X, on any
/// Qt). Elsewhere Qt is given the place. May go once Qt lets a program set a window's place
/// without making it the user's.
bool PlacesUnshownWindowsOnTheServer(const Desktop& desktop) noexcept;

/// Whether the program asks the display server which window has the keyboard, not Qt: where
/// Qt hears of the keyboard's move later than the server makes it, and the server answers a
/// client's question (X, on any Qt). May go once Qt knows the keyboard's window as soon as the
/// server moves it.
bool AsksTheServerForTheKeyboard(const Desktop& desktop) noexcept;

/// Whether the program asks the display server whether the pointer's button is still held: where
/// Qt hears of a release later than the server has it, and the server answers a client's
/// question (X, on any Qt). A window manager's move that begins after the release follows the
/// pointer with no button held until the next click. May go once Qt refuses a system move
/// whose button is up.
bool AsksTheServerForTheButtons(const Desktop& desktop) noexcept;

/// Whether a window modal within its owner is said modal to the window manager itself: where
/// one reads the window's state for it, keeps such a window above its owner and hands it the
/// keyboard as the owner is pressed or restored, so that the program need not ask for the
/// keyboard after the manager has begun a minimise (X, on any Qt; Qt says it only for its own
/// modality, which the program does not use for these windows). May go once Qt says the state
/// of a window that blocks its owner without Qt's modality.
bool TellsTheWindowManagerOfModality(const Desktop& desktop) noexcept;

/// How late, in milliseconds, a compositor's frame callback may come before Qt's Wayland
/// platform takes the window for hidden (its QT_WAYLAND_FRAME_CALLBACK_TIMEOUT): a day. Qt's own
/// limit is 0.1 s, and a window it takes for hidden gets no window geometry from it: the
/// geometry of a maximised configure that Qt acknowledges then, or of the normal configure after
/// it, never reaches the compositor, which keeps the window at the large size (as one does after
/// a large commit on a busy machine), or ends the program when the next commit does not match
/// the maximised size. A frame callback is never a day late from a compositor that shows the
/// window, and the windows paint without OpenGL, so nothing ever waits for one.
inline constexpr int kQtFrameCallbackLimitMs = 24 * 60 * 60 * 1000;

/// The limit to give Qt before the first window of fixed size is made, where the one it has
/// (`current`, none when unset or unreadable) is shorter than kQtFrameCallbackLimitMs; none to
/// leave it. Only on Wayland, on any Qt (the variable is read by every Qt that has the limit).
/// May go once Qt sends the window geometry of a window it takes for hidden.
std::optional<int> QtFrameCallbackLimitToSet(const Desktop& desktop,
                                             std::optional<int> current) noexcept;

/// The title bar that Qt draws for a window on `desktop`, whose room a window of fixed size
/// keeps for its title: kQtWaylandTitleBar where Qt's Wayland platform draws its own title bars
/// (Desktop::qtDrawsTitleBars), on the Qt it was measured on, with its own decoration
/// (`ownDecoration`, QtDrawsItsOwnDecoration); none elsewhere (X, where the window manager draws
/// it; another Qt; another decoration), and a window then gets no room beyond its content.
/// May go once Qt tells a window where its decoration draws the title.
std::optional<QtTitleBar> TitleBarOf(const Desktop& desktop, bool ownDecoration) noexcept;

/// The narrowest frame width, in the compositor's pixels, at which `bar` shows a title whole
/// that measures `placed` pixels in the font it is centred by and `drawn` in the font it is
/// drawn in: its left edge lies at (frame - placed) / 2 and it runs on for `drawn`, which must
/// end `rightOfTheTitle` before the frame's right edge and start `leftOfTheTitle` after its left.
double TitleFrameWidth(const QtTitleBar& bar, double placed, double drawn) noexcept;

/// The narrowest content width at which a window of fixed size shows `title` whole in the title
/// bar Qt draws on this run's desktop (TitleBarOf over TheDesktop()), beside the buttons it draws
/// there; 0 where it draws none that was measured. At most `availableWidth` (the available
/// screen's) less the frame's borders: a longer title is cut.
int ContentWidthForTitle(const QString& title, int availableWidth);

}  // namespace platform
