/*
 * Works out, for this run's desktop and Qt, the figures and rules taken from Qt 6.4's behaviour,
 * and the plain fallbacks used on any other Qt. Two answers decide the path. g_runsMeasured
 * combines the Qt the program was built against with the version string of the running library,
 * read once during static initialisation. UsesQtMeasured asks TheDesktop() instead. Thread counts,
 * address-space estimates, split sizes and blocked input branch on that answer. Theme, decoration
 * and platform choices read environment variables and Qt's plugin folders, then hand plain strings
 * to pure functions that tests can call directly.
 */
#include "platform/desktop/qt_measured.h"

#include "platform/base/memory_limits.h"
#include "platform/desktop/desktop.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDir>
#include <QString>
#include <QtGlobal>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <iterator>
#include <string>

namespace platform {
namespace {

constexpr const char* kQtOwnDecoration = "bradient";

// Read once: the Qt a process runs on does not change under it.
bool RunsOnMeasuredQt() noexcept {
    // As a function-local static, qVersion is parsed on the first call only, and the language
    // makes that first initialisation thread-safe.
    static const bool measured = IsMeasuredQtVersion(qVersion());
    return measured;
}

// Read once, before any thread asks.
const bool g_runsMeasured = kBuiltOnMeasuredQt && RunsOnMeasuredQt();

// The leading number of `text` and what follows it, or none when it starts with no digit.
std::optional<int> LeadingNumber(std::string_view& text) noexcept {
    int value = 0;
    // A leading space or '+' fails here. A number too large for int fails too
    // (result_out_of_range).
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc())
        return std::nullopt;
    // Only a successful read consumes the digits; on failure `text` is left as it was.
    text.remove_prefix(static_cast<std::size_t>(end - text.data()));
    return value;
}

// Whether two names are the same in any case, as Qt compares the names of themes and desktops.
bool SameName(std::string_view a, std::string_view b) noexcept {
    // Comparing sizes first keeps std::equal from reading past the end of b.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

}  // namespace

bool IsMeasuredQtVersion(std::string_view version) noexcept {
    const std::optional<int> major = LeadingNumber(version);
    // Traces: "6" alone fails here because nothing follows the major. "6.4.2" reads major 6, minor
    // 4, then ".2", which passes. "6.40" reads minor 40 and fails below. "6.4rc" fails on the 'r'.
    if (!major || version.empty() || version.front() != '.')
        return false;
    version.remove_prefix(1);
    const std::optional<int> minor = LeadingNumber(version);
    // "6.4" alone, or "6.4." and a patch number.
    if (!minor || (!version.empty() && version.front() != '.'))
        return false;
    return *major == 6 && *minor == 4;
}

QtServiceThreads QtServiceThreadsOf(const Desktop& desktop) noexcept {
    // Plain path: with no display, one reader and the bus are counted; any display is counted as
    // Wayland, {2, 1}.
    if (desktop.qt != QtRelease::Measured)
        return desktop.kind == DesktopKind::NoDisplay ? QtServiceThreads{1, 1}
                                                      : QtServiceThreads{2, 1};
    switch (desktop.kind) {
        case DesktopKind::NoDisplay:
            return {0, 0};
        case DesktopKind::X:
            return {1, 1};
        case DesktopKind::Wayland:
        case DesktopKind::Other:
            break;
    }
    // Wayland and Other both fall out of the switch to here.
    return {2, 1};
}

bool StartQtBusThread() {
    if (!UsesQtMeasured())
        return true;
    const int before = ProcessThreads();
    // A connection by a name no connection has: it finds none, and makes Qt's manager of them,
    // which starts its thread, without asking any bus.
    { const QDBusConnection none(QStringLiteral("malvoren-no-connection")); }
    const int after = ProcessThreads();
    // A negative count before the object was made is taken as a thread that runs.
    return before < 0 || after > before;
}

QtTheme QtThemeOf(std::string_view asked, std::string_view desktops, bool gtkPlugin) noexcept {
    if (!gtkPlugin)
        return QtTheme::Plain;
    // "gtk3:dialogs=xdg" compares as "gtk3". With no ':', find gives npos and substr keeps the
    // whole name.
    if (SameName(asked.substr(0, asked.find(':')), "gtk3"))
        return QtTheme::Gtk;
    constexpr std::string_view kOnGtk[] = {"GNOME", "X-Cinnamon", "Unity", "MATE", "XFCE", "LXDE"};
    while (!desktops.empty()) {
        const std::size_t colon = desktops.find(':');
        const std::string_view name = desktops.substr(0, colon);
        if (std::any_of(std::begin(kOnGtk), std::end(kOnGtk),
                        [name](std::string_view gtk) { return SameName(name, gtk); }))
            return QtTheme::Gtk;
        // Trace "ubuntu:GNOME": "ubuntu" matches nothing, so 7 characters are dropped; then
        // "GNOME" matches. The last name has no colon, so everything is dropped and the loop ends.
        desktops.remove_prefix(colon == std::string_view::npos ? desktops.size() : colon + 1);
    }
    return QtTheme::Plain;
}

QtTheme TheQtTheme() {
    QString desktops = qEnvironmentVariable("XDG_CURRENT_DESKTOP");
    if (desktops.isEmpty() && !qEnvironmentVariableIsEmpty("GNOME_DESKTOP_SESSION_ID"))
        desktops = QStringLiteral("GNOME");
    if (desktops.isEmpty())
        desktops = qEnvironmentVariable("DESKTOP_SESSION").section(QLatin1Char('/'), -1);
    bool plugin = false;
    for (const QString& folder : QCoreApplication::libraryPaths()) {
        // Any file in any such folder counts, whatever plugin it is.
        if (!QDir(folder + QStringLiteral("/platformthemes")).entryList(QDir::Files).isEmpty())
            plugin = true;
    }
    return QtThemeOf(qEnvironmentVariable("QT_QPA_PLATFORMTHEME").toStdString(),
                     desktops.toStdString(), plugin);
}

std::uint64_t QtWindowStartBytes(const Desktop& desktop, QtTheme theme) noexcept {
    constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;
    if (desktop.kind == DesktopKind::NoDisplay)
        return 0;
    const bool gtk = theme == QtTheme::Gtk;
    if (desktop.qt == QtRelease::Measured)
        return 2 * (gtk ? 33 : 15) * kMiB;
    return (gtk ? 64 + 36 : 64) * kMiB;
}

bool RunsTheMeasuredQt() noexcept {
    return g_runsMeasured;
}

bool UsesQtMeasured() noexcept {
    return TheDesktop().qt == QtRelease::Measured;
}

QtSplit QtSplitSizes() noexcept {
    return UsesQtMeasured() ? kQtSplitMeasured : kQtSplitPlain;
}

bool QtDrawsItsOwnDecoration(const QStringList& pluginFolders) {
    const QString chosen = qEnvironmentVariable("QT_WAYLAND_DECORATION");
    // Naming any other decoration rules out Qt's own without looking at the folders.
    if (!chosen.isEmpty() && chosen != QLatin1String(kQtOwnDecoration))
        return false;
    // Named or not, Qt takes a plugin by its key, which no file name promises: any plugin file
    // but Qt's own may be another decoration.
    for (const QString& folder : pluginFolders) {
        const QDir decorations(folder + QStringLiteral("/wayland-decoration-client"));
        for (const QString& file : decorations.entryList(QDir::Files)) {
            // A file whose name contains "bradient" is taken as Qt's own. Any other file ends the
            // search with false, even one that is no decoration.
            if (!file.contains(QLatin1String(kQtOwnDecoration)))
                return false;
        }
    }
    return true;
}

bool QtTriesWaylandFirst(std::string_view sessionType, std::string_view desktops) {
    // The session type is compared case-sensitively; only the desktop list is lowercased.
    if (sessionType != "wayland")
        return false;
    std::string lower(desktops);
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // Any substring counts, so "ubuntu:GNOME" and "gnome-xorg" both give false.
    return lower.find("gnome") == std::string::npos;
}

bool IsScreenChange(const QEvent& event) noexcept {
    return event.type() == kQtScreenChange;
}

bool IsBlockedInput(const QEvent& event) noexcept {
    const QEvent::Type type = event.type();
    if (UsesQtMeasured())
        return std::find(std::begin(kQtBlockedInput), std::end(kQtBlockedInput), type) !=
               std::end(kQtBlockedInput);
    switch (type) {
        // Listed ahead of the default so that a hover's end is never blocked, whatever
        // isInputEvent says of it.
        case QEvent::HoverLeave:
            return false;
        case QEvent::Shortcut:
        case QEvent::InputMethod:
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop:
        case QEvent::ToolTip:
        case QEvent::WhatsThis:
            return true;
        default:
            return event.isInputEvent();
    }
}

}  // namespace platform
