#pragma once
// Driving the real program on an X server with xdotool, as a user would: finding its windows,
// clicking, typing, and screenshots of the whole screen for a person to look at; and the steps
// through the program's own windows that every such test takes.
#include <QProcess>
#include <QStringList>

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace xdriver {

/// Runs xdotool with `args`; its standard output, empty when it did not finish in time.
std::string Xdo(const QStringList& args);

/// A window on the X server: its id, its title and its content's place on the screen (inside
/// a window manager's frame, when one drew one).
struct XWindow {
    std::string id;
    std::string name;
    int x = 0, y = 0, width = 0, height = 0;
};

/// Every visible window of a program's (one with a class); none of the pieces of a window
/// manager's frames.
std::vector<XWindow> VisibleWindows();
/// The first visible window so named (any name when empty; and that wide, when `width` is
/// given) that is not in `known`, waiting for it at most the bound of a busy machine
/// (testsupport::kBusyMachineWait).
std::optional<XWindow> WaitForWindow(const std::string& name, int width = 0,
                                     const std::set<std::string>& known = {});
/// The first visible window for which `wanted` holds, waiting for it at most that bound.
std::optional<XWindow> WaitForWindowWhere(const std::function<bool(const XWindow&)>& wanted);
/// Waits until the window `id` is no longer shown; false after the bound of a busy machine.
bool WaitUntilGone(const std::string& id);
/// Waits until the window `id` has the keyboard's focus; false after that bound.
bool WaitForFocus(const std::string& id);
/// Waits until the file at `path` holds `text`; false after that bound.
bool WaitForText(const std::filesystem::path& path, const std::string& text);
/// The ids of the visible windows.
std::set<std::string> Ids();
/// The whole screen once it stands still (at most two seconds on), saved for inspection as
/// `prefix` + `name`, with "_openbox" after it under a window manager. For a person to look at:
/// no check reads it.
void Shot(const std::string& prefix, const std::string& name);

/// Clicks at `x`, `y` of the window's frame.
void ClickIn(const XWindow& w, int x, int y);

/// A rectangle of the screen.
struct ScreenBox {
    int x = 0, y = 0, width = 0, height = 0;
};
/// The monitor the program opens on, as the test's environment tells it: the first of
/// MALVOREN_SCREENS ("WxH+X+Y,…") when set, else the 1280 × 800 screen that Program gives.
ScreenBox PrimaryMonitor();
/// The monitors of MALVOREN_SCREENS, the primary first; PrimaryMonitor() alone without it.
std::vector<ScreenBox> Monitors();
/// The window's frame: its content with what a window manager drew around it
/// (_NET_FRAME_EXTENTS); the content itself with no window manager.
ScreenBox FrameOf(const XWindow& w);
/// The minimise button that a window manager drew on the window's title bar, on the screen: under
/// openbox's title layout ("NLIMC": icon, label, then minimise, maximise and close at the right
/// end, as many as the window offers), the first square on the right half of the title bar. None
/// with no frame around the window or no such square in it.
std::optional<ScreenBox> MinimiseButtonOf(const XWindow& w);
/// Moves the pointer to `x`, `y` of the screen and presses its first button there.
void PressAtScreen(int x, int y);
/// Lets go of the pointer's first button where the pointer is; the pointer stays.
void ReleaseButton();
/// Whether a window manager manages the screen (it named itself on the root window).
bool UnderWindowManager();
/// The window `id` is transient for (WM_TRANSIENT_FOR), as xdotool names it; empty for none.
std::string TransientFor(const std::string& id);
/// The program's windows as they are stacked, the lowest first: a window manager's list of its
/// clients (_NET_CLIENT_LIST_STACKING), else the X server's order of the root's children.
std::vector<std::string> StackingBottomToTop();
/// Whether the window `upper` lies above the window `lower` (both on the screen).
bool IsAbove(const std::string& upper, const std::string& lower);
/// Records a failure unless `sheet`'s frame is centred over `owner`'s (a few pixels given for
/// the frames' rounding) and lies wholly on the monitor that holds the owner's centre.
void ExpectCentredOver(const XWindow& sheet, const XWindow& owner, const std::string& what);
/// Moves the pointer to the screen's lower right corner, where no window of the program opens:
/// with no window manager, the X server gives the keys to the window under the pointer while
/// no window has been given the keyboard, so a check of the focus there shows only what the
/// program did.
void PointerAway();

/// The program's main window: content coordinates are below its menu bar, whose height is
/// what the window has beyond its 376 rows of content.
struct MainWindowAt {
    XWindow w;
    int Bar() const;
    void Click(int x, int y) const;
};

/// Whether the window `id` is minimised, as the window manager says it (WM_STATE Iconic).
bool IsMinimised(const std::string& id);
/// Waits until the window `id` is minimised; false after the bound of a busy machine.
bool WaitForMinimised(const std::string& id);
/// Waits until the program that shows the window `id` has answered everything the X server sent
/// it before, and the window manager everything the program asked of it until then: the
/// program answers two pings of a window manager's (_NET_WM_PING), the second sent once the
/// first is answered, so that what the program posted itself while answering the first has
/// run; then the window manager marks the window as asking for attention (_NET_WM_STATE), in
/// turn with the program's requests. False when an answer did not come within the bound of a
/// busy machine. Needs xcb (the test built with MALVOREN_HAVE_XCB); false without.
bool WaitForAnswers(const std::string& id);

/// Asks the window `id` to close as a window manager's close box does. False when the window
/// never took such a request. Needs xcb (the test built with MALVOREN_HAVE_XCB); false without.
bool CloseBox(const std::string& id);
/// The text of the message box `box` as a user copies it: a click into its text, Ctrl+A and
/// Ctrl+C, read back from the clipboard; empty when nothing came within the bound.
std::string BoxText(const XWindow& box);
/// What the focused text field holds, copied as a user copies it (Ctrl+A, Ctrl+C) and read back
/// from the clipboard: once it is in, the program has taken every key sent before. Empty when
/// nothing came within the bound.
std::string CopyFocusedField();
/// Types `text` into the focused control.
void Type(const std::string& text);
/// Presses the keys, as xdotool names them ("Return", "ctrl+a").
void Keys(const QStringList& keys);

/// The real program (MALVOREN_EXE) on this X server, as on its first start: its settings
/// ("cfg"), data, runtime and own ("app") folders are new ones in `home`, it stays offline, and
/// it sees a screen of 1280 × 800 whatever the caller's environment says, unless the test is
/// run on monitors of its own (MALVOREN_SCREENS, which the program then sees). `env` adds or
/// replaces variables of its environment (PATH, to give it other programs); `args` are its
/// arguments (a batch job's command line), none by default. Its standard streams are this
/// process's, unless `errorFile` names a file for its standard error. `inChild`, when given, runs
/// in the started process just before the program replaces it (another user, a limit): it may
/// only make system calls, and ends the process with _exit(125) when one fails. `program` runs
/// another copy of the program than MALVOREN_EXE (one that another user can reach).
class Program {
public:
    explicit Program(const std::filesystem::path& home,
                     const std::map<std::string, std::string>& env = {},
                     const QStringList& args = {}, const std::filesystem::path& errorFile = {},
                     const std::function<void()>& inChild = {},
                     const std::filesystem::path& program = {});
    /// Kills the program when it still runs.
    ~Program();
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    bool WaitForStarted() { return m_process.waitForStarted(); }
    QProcess& Process() { return m_process; }

private:
    QProcess m_process;
};

/// Passes the first start: answers the language box with Return, then closes the start-up
/// notice, centred over the main window, with its "Ok", and waits until the main window has the
/// keyboard back with the pointer away from it. Unless `shotPrefix` is empty, each is shot while
/// it is shown ("1_press_f8_box", "2_first_start_with_notice"). The main window; none, with the
/// failure recorded, when a window did not come or did not go, or the keyboard did not come
/// back.
std::optional<XWindow> PassFirstStart(const std::string& shotPrefix = "");

/// Chooses `skin` as the input with "..." and the real file dialog, shot once the path is typed
/// ("3_file_dialog") unless `shotPrefix` is empty: the path is typed once the dialog has the
/// keyboard, checked in its name field, and Return pressed until the dialog goes. False, with
/// the failure recorded, when the dialog did not come or did not go.
bool ChooseInput(const MainWindowAt& w, const std::filesystem::path& skin,
                 const std::string& shotPrefix = "");

/// Types the output file and the width on the Files page.
void FillFilesPage(const MainWindowAt& w, const std::filesystem::path& output,
                   const std::string& width);

enum class Resize { Simple, Smart };
/// Chooses the resize on the Resizing page and goes on to the recap on "Generating".
void ChooseResize(const MainWindowAt& w, Resize resize);

/// Presses "Do the Job" on the Generating page.
void DoTheJob(const MainWindowAt& w);

}  // namespace xdriver
