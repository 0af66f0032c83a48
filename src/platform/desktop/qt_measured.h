#pragma once

#include "platform/desktop/desktop.h"

#include <QEvent>
#include <QStringList>
#include <QtGlobal>

#include <cstdint>
#include <optional>
#include <string_view>

/// What the program copies or measures from Qt's behaviour where no interface of Qt promises
/// it, each with where it comes from. It holds for the Qt it was read from, Debian 12's 6.4.2,
/// and its patch releases. A program built against another Qt, or run on another (Qt's
/// libraries may be newer than the headers the program was built with), takes a plain path that
/// uses none of it (each entry says which), and tests/platform/desktop/qt_measured_test.cpp fails
/// there, naming what must be measured again; the program itself builds and runs.
namespace platform {

/// True when the program is built against the Qt these were measured on.
inline constexpr bool kBuiltOnMeasuredQt =
    QT_VERSION >= QT_VERSION_CHECK(6, 4, 0) && QT_VERSION < QT_VERSION_CHECK(6, 5, 0);

/// True when `version` (as qVersion() gives it: "6.4.2") is a release of the Qt these were
/// measured on, 6.4 and its patch releases; false for anything else, an unreadable text
/// included.
bool IsMeasuredQtVersion(std::string_view version) noexcept;

/// True when the program runs the Qt that was measured: built against it (kBuiltOnMeasuredQt)
/// and running on it (qVersion()). The Qt half of the run's desktop (TheDesktop()).
bool RunsTheMeasuredQt() noexcept;

/// True when the program uses what was measured: the run's desktop (TheDesktop()) runs the
/// measured Qt. Tests of the plain paths stand in a desktop of another Qt (ScopedDesktop).
bool UsesQtMeasured() noexcept;

/// Where Qt 6.4 splits a picture's work over its global pool and waits for every part.
struct QtSplit {
    /// A fill or a blend of this many rows or more: qdrawhelper.cpp's QT_THREAD_PARALLEL_FILLS
    /// makes (rows + 32) / 64 parts of one, two or more from 96 rows.
    std::int64_t rows;
    /// A conversion or a smooth scaling of this many pixels or more: qimage_conversions.cpp and
    /// qimagescale.cpp make pixels >> 16 parts of one, two or more from 2 × 65536 pixels.
    std::int64_t pixels;
};
inline constexpr QtSplit kQtSplitMeasured{96, 2 * 65536};
/// The plain path: a sixth of the rows and an eighth of the pixels, so that another Qt that
/// splits somewhat smaller work still does each band whole; the bands are more, and each costs
/// a little more to set up.
inline constexpr QtSplit kQtSplitPlain{16, 16384};
/// kQtSplitMeasured, or kQtSplitPlain on the plain path. May go once the pictures' work no longer
/// runs in Qt's image code from the job's own threads.
QtSplit QtSplitSizes() noexcept;

/// The threads that Qt's own services start beside its pool, each waited for as it starts.
struct QtServiceThreads {
    /// The display connection's readers: X's reader of events; Wayland's reader of events and
    /// that of the windows' frame callbacks.
    int display = 0;
    /// The session bus's connection, which every bus connection of Qt shares: Qt's
    /// accessibility bridge asks for the bus as the first widget is shown, on X and on Wayland,
    /// and Qt 6.4 has no switch that keeps it from asking.
    int bus = 0;

    int Total() const noexcept { return display + bus; }
};

/// The threads of Qt's services on `desktop` (the run's: TheDesktop()), as the real program
/// showed them under Qt 6.4 (/proc/<pid>/task/*/comm): X one reader ("QXcbEventQueue") and the
/// bus ("QDBusConnection"); none without a display (no accessibility bridge either); Wayland,
/// and any other platform as Wayland (the most a platform of Qt's starts here), two readers
/// ("WaylandEventThr") and the bus. A desktop of another Qt takes the plain path: every desktop
/// with a display counts as Wayland, and one without as one reader and the bus: another Qt may
/// start a thread where 6.4 starts none, and a thread counted too many only leaves the pool one
/// thread fewer where the threads are short. May go once the thread budget no longer counts the
/// threads of the process.
QtServiceThreads QtServiceThreadsOf(const Desktop& desktop) noexcept;

/// Starts the thread of Qt's bus connections now and says whether it runs. Qt 6.4 starts that
/// thread ("QDBusConnection") as the first connection object is made, and the first ask for the
/// session bus (the accessibility bridge's as the first widget shows, the platform theme's as a
/// menu bar is made) waits for it for ever: a thread that could not start is never heard of
/// again. So the object is made here, before the window's start, where a failure is seen: true
/// when the process has one thread more after it, false when not. On the plain path nothing is
/// made and it is true: another Qt may start its thread elsewhere, and its place is kept as
/// before (QtServiceThreadsOf). Counts the threads of the process: call it while no other
/// thread starts or ends. May go once the window's start no longer shares the threads the
/// process can have with threads started ahead of it.
bool StartQtBusThread();

/// The platform theme Qt loads as the application object is made, as far as the room the
/// window's start takes goes.
enum class QtTheme {
    /// Qt's own themes (the generic one, GNOME's, KDE's): nothing beside Qt's libraries.
    Plain,
    /// Qt's GTK 3 theme ("gtk3"), which loads GTK 3 and the libraries it needs, and GTK's theme.
    Gtk,
};

/// The theme Qt 6.4 may load on a display (qguiapplication.cpp, init_platform;
/// qgenericunixthemes.cpp, themeNames; the Wayland plugin's list alike): the one `asked` names
/// (QT_QPA_PLATFORMTHEME, options after ':' aside, in any case) first, then those of the
/// desktop, where one built on GTK (`desktops`, ':' between them, in any case: GNOME,
/// X-Cinnamon, Unity, MATE, XFCE, LXDE) names "gtk3" first. Gtk when either names it and
/// `gtkPlugin` (a theme plugin that may be GTK's lies where Qt looks for them); a desktop on
/// GTK with another theme asked counts as Gtk too, since Qt takes the desktop's where the
/// asked one is not installed. Plain otherwise. The plain path takes the same answer.
QtTheme QtThemeOf(std::string_view asked, std::string_view desktops, bool gtkPlugin) noexcept;

/// QtThemeOf this run: QT_QPA_PLATFORMTHEME; the desktop as Qt 6.4 reads it
/// (qgenericunixservices.cpp): XDG_CURRENT_DESKTOP, else GNOME where GNOME_DESKTOP_SESSION_ID is
/// set, else DESKTOP_SESSION's last part; and any file in a "platformthemes" folder of Qt's
/// library paths (QCoreApplication::libraryPaths, which Qt works out anew as the application
/// object is made; Qt loads a plugin by its key, which no file name promises). For the window's
/// start, before the application object is made.
QtTheme TheQtTheme();

/// The address space the window's start takes on `desktop` (the run's: TheDesktop()) with Qt's
/// `theme` (TheQtTheme()) beside the threads of Qt's pool and of its services
/// (QtServiceThreadsOf), whose stacks are counted apart: Qt's platform plugin and the libraries
/// it loads, its theme, its connection, the fonts, the main window and its first paint, in
/// bytes. Measured under Qt 6.4 on X (xvfb-run, a screen of 1280 x 800, one heap as under a
/// limit): the program's address space grew by 15 MiB beside those stacks from before the
/// application object to the main window shown, and by 33 MiB with the GTK theme (its plugin,
/// GTK 3 and the libraries they load: 32 more); twice that is kept, for a larger screen, more
/// fonts and a larger GTK theme, and Wayland's plugin is counted alike. None without a display. A
/// desktop of another Qt takes the plain path: 64 MiB for any with a display, and 36 MiB more with
/// the GTK theme (twice what that theme added under 6.4). May go once the window's start no longer
/// shares the address space with threads started ahead of it.
std::uint64_t QtWindowStartBytes(const Desktop& desktop, QtTheme theme) noexcept;

/// Qt 6.4's own Wayland title bar (its "bradient" decoration), as screenshots under Weston's
/// desktop shell show it, in the compositor's pixels.
struct QtTitleBar {
    /// From the title's cut to the frame's right edge: an 8 px margin, the minimise, maximise
    /// and close buttons of 18 px, 5 px apart, and 5 px before the first:
    /// 8 + 3 × 18 + 2 × 5 + 5 = 77.
    int rightOfTheTitle;
    /// From the frame's left edge to the title's cut: the border, 5 px, the window icon of
    /// 22 px and 5 px: 3 + 5 + 22 + 5 = 35.
    int leftOfTheTitle;
    /// The frame's border left and right of the content (and below it), as Qt's frame margins
    /// say.
    int border;
    /// The title bar's height, as Qt's top frame margin says.
    int height;
    /// The title is drawn in the application's font at this pixel size, but placed as if
    /// centred in that font at its own size ("Check for update" in a 266 px frame: 96 px wide
    /// at 12 px, 112 px at 14, from x 85 to 197, cut at 266 - 77 = 189: "Check for updat").
    int titlePixelSize;
};
inline constexpr QtTitleBar kQtWaylandTitleBar{77, 35, 3, 30, 14};
/// True when Qt's Wayland platform will draw its own title bar, the "bradient" decoration that
/// kQtWaylandTitleBar measures: QT_WAYLAND_DECORATION names none or that one, and no other
/// decoration plugin lies in the folders Qt loads plugins from (`pluginFolders`, Qt's library
/// paths, a qt.conf's included), where Qt could take another. A desktop's own decoration
/// (GNOME's "adwaita", say) draws other buttons at other places. May go with TitleBarOf
/// (window_answers.h).
bool QtDrawsItsOwnDecoration(const QStringList& pluginFolders);

/// Qt's own choice of platform where none is asked for (qguiapplication.cpp,
/// QGuiApplicationPrivate::createPlatformIntegration): a Wayland session (`sessionType`, as
/// XDG_SESSION_TYPE says it) tries Wayland first, unless its desktop (`desktops`, as
/// XDG_CURRENT_DESKTOP and XDG_SESSION_DESKTOP say it, in any case) is GNOME's, where Qt 6.4
/// takes X first. The program makes the choice itself and gives it to Qt, so the rule holds on
/// any Qt: the plain path takes it as well. May go once the program leaves the choice to Qt.
bool QtTriesWaylandFirst(std::string_view sessionType, std::string_view desktops);

/// The user's input that Qt 6.4's modality keeps from a blocked window: its event handlers
/// (qguiapplication.cpp, qapplication.cpp) end each of these at a window or widget under a modal
/// box. A leave goes through, so that nothing under the pointer stays lit, and so does a close
/// request.
inline constexpr QEvent::Type kQtBlockedInput[] = {
    QEvent::MouseButtonPress,
    QEvent::MouseButtonRelease,
    QEvent::MouseButtonDblClick,
    QEvent::MouseMove,
    QEvent::Wheel,
    QEvent::KeyPress,
    QEvent::KeyRelease,
    QEvent::ShortcutOverride,
    QEvent::Shortcut,
    QEvent::InputMethod,
    QEvent::TouchBegin,
    QEvent::TouchUpdate,
    QEvent::TouchEnd,
    QEvent::TouchCancel,
    QEvent::TabletPress,
    QEvent::TabletMove,
    QEvent::TabletRelease,
    QEvent::NativeGesture,
    QEvent::Enter,
    QEvent::HoverEnter,
    QEvent::HoverMove,
    QEvent::ContextMenu,
    QEvent::DragEnter,
    QEvent::DragMove,
    QEvent::Drop,
    QEvent::ToolTip,
    QEvent::WhatsThis,
};

/// Whether a box that blocks by itself keeps `event` from a window it blocks: one of
/// kQtBlockedInput. On the plain path: every event that Qt classes as the user's input
/// (QEvent::isInputEvent, which Qt's documentation promises and a new kind of input joins) but
/// the end of a hover, and the requests of the user that Qt does not class so: a shortcut, the
/// input method's, a drag's and drop's, a tool tip's and What's This's. May go once no box or
/// window blocks by itself: Qt's modality blocking a window-modal box's owner alone, and letting
/// a blocked window's close request through to the program.
bool IsBlockedInput(const QEvent& event) noexcept;

/// The event Qt sends a window's widgets, the window and each of its children, once the window
/// stands on another screen (qwidget.cpp, qwidgetwindow.cpp): QEvent::ScreenChangeInternal, a
/// type that Qt's documentation calls internal, sent so by Qt 6 from its first release. Its
/// public counterpart, QWindow::screenChanged, reaches the window's handle alone. The same on
/// the plain path: the type stands in Qt's public header, and a Qt that stopped sending it
/// would leave a window at the ratio of the screen it opened on. For tests, which send it as
/// Qt does.
inline constexpr QEvent::Type kQtScreenChange = QEvent::ScreenChangeInternal;

/// Whether `event` is Qt's word that a window stands on another screen (kQtScreenChange), whose
/// ratio of device pixels may differ.
bool IsScreenChange(const QEvent& event) noexcept;

}  // namespace platform
