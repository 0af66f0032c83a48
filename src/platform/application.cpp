/*
 * Answers platform questions on Linux: where the program's executable, resources, preferences and
 * data live, whether DISPLAY and WAYLAND_DISPLAY name a display that accepts a connection, and
 * whether Qt's log messages reach standard error. Folder lookups read an environment variable
 * first and otherwise derive paths from HOME or /proc/self/exe. The display probe opens and at
 * once closes a socket to each named display, waiting up to three seconds on a remote X server.
 * QuietQtMessages keeps the handler it replaces in a function-local slot that PassOnlyFailures
 * forwards to.
 */
#include "platform/application.h"

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QStandardPaths>
#include <QString>
#include <QtGlobal>

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

namespace fs = std::filesystem;

namespace platform {
namespace {

std::string Env(const char* name) {
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

fs::path Home() {
    const std::string home = Env("HOME");
    // An unset or empty HOME falls back to /tmp, so every path built on it stays absolute.
    return home.empty() ? fs::path("/tmp") : fs::path(home);
}

QtMessageHandler& PreviousHandler() {
    // Written by QuietQtMessages. It stays nullptr when no handler was installed before, and
    // failures are then printed in Qt's own format.
    static QtMessageHandler previous = nullptr;
    return previous;
}

void PassOnlyFailures(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    // Debug, info and warning messages are dropped; only critical and fatal ones go on.
    if (type != QtCriticalMsg && type != QtFatalMsg)
        return;
    if (QtMessageHandler previous = PreviousHandler())
        previous(type, context, text);
    else
        std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, text)));
}

// A display on another host that does not answer is given this long, as an X client would wait
// a while; one on this machine answers at once or refuses.
constexpr int kConnectTimeoutMs = 3000;

/// Connects a socket of `family` to `address` and closes it again; true when the other end
/// accepted within kConnectTimeoutMs.
bool Accepts(int family, const sockaddr* address, socklen_t length) {
    const int fd = ::socket(family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return false;
    // The socket is non-blocking, so connect may report EINPROGRESS. Poll then waits for
    // writability, and SO_ERROR says whether the connection was made; a timeout or a poll error
    // counts as refused.
    bool accepted = ::connect(fd, address, length) == 0;
    if (!accepted && errno == EINPROGRESS) {
        pollfd waiting{fd, POLLOUT, 0};
        int error = 0;
        socklen_t size = sizeof error;
        accepted = ::poll(&waiting, 1, kConnectTimeoutMs) == 1 &&
                   ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0;
    }
    ::close(fd);
    return accepted;
}

/// A local socket at `path`; an abstract one (Linux) when `abstract`.
bool LocalAccepts(const std::string& path, bool abstract) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // An abstract name begins with a zero byte, which the zero-initialised address already holds,
    // so the name is copied one byte further in.
    const std::size_t offset = abstract ? 1 : 0;
    if (path.empty() || path.size() + offset >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path + offset, path.data(), path.size());
    // A filesystem path's length includes its terminating zero. An abstract name's does not,
    // because every byte of it is part of the name.
    const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + offset +
                                               path.size() + (abstract ? 0 : 1));
    return Accepts(AF_UNIX, reinterpret_cast<const sockaddr*>(&address), length);
}

bool TcpAccepts(const std::string& host, int port) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0)
        return false;
    bool accepted = false;
    // Tries each address getaddrinfo returns, IPv6 and IPv4 alike, until one accepts.
    for (const addrinfo* a = found; a && !accepted; a = a->ai_next)
        accepted = Accepts(a->ai_family, a->ai_addr, a->ai_addrlen);
    ::freeaddrinfo(found);
    return accepted;
}

}  // namespace

std::string DisplayProbe::Tried() const {
    std::string tried;
    if (!x11.empty())
        tried = "DISPLAY=" + x11;
    if (!wayland.empty())
        tried += (tried.empty() ? "" : " and ") + std::string("WAYLAND_DISPLAY=") + wayland;
    return tried;
}

bool XDisplayReachable(const std::string& display) {
    // [protocol/][host]:number[.screen]
    const std::size_t colon = display.rfind(':');
    if (colon == std::string::npos)
        return false;
    std::string host = display.substr(0, colon);
    const std::string rest = display.substr(colon + 1);
    const std::size_t digits = rest.find_first_not_of("0123456789");
    const std::string number = rest.substr(0, digits);
    // At most six digits keeps the later std::stoi within int. A suffix must start with '.', so
    // ":0.1" passes and ":0x" fails.
    if (number.empty() || number.size() > 6 || (digits != std::string::npos && rest[digits] != '.'))
        return false;
    // A socket path of its own, as some X servers give it.
    if (!host.empty() && host.front() == '/')
        return LocalAccepts(display, false) || LocalAccepts(host, false);
    std::string protocol;
    if (const std::size_t slash = host.find('/'); slash != std::string::npos) {
        protocol = host.substr(0, slash);
        host = host.substr(slash + 1);
    }
    if (host.empty() || host == "unix" || protocol == "unix") {
        // For ":1" this is /tmp/.X11-unix/X1, tried as a file and then as an abstract name with
        // the same path.
        const std::string socket = "/tmp/.X11-unix/X" + number;
        return LocalAccepts(socket, false) || LocalAccepts(socket, true);
    }
    return TcpAccepts(host, 6000 + std::stoi(number));
}

bool WaylandDisplayReachable(const std::string& display, const std::string& runtimeDir) {
    if (display.empty())
        return false;
    if (display.front() == '/')
        return LocalAccepts(display, false);
    if (runtimeDir.empty())
        return false;
    // A relative name such as "wayland-0" is looked up in XDG_RUNTIME_DIR; without that directory
    // the display counts as unreachable.
    return LocalAccepts(runtimeDir + "/" + display, false);
}

DisplayProbe ProbeDisplays() {
    DisplayProbe probe;
    probe.x11 = Env("DISPLAY");
    probe.wayland = Env("WAYLAND_DISPLAY");
    probe.x11Reachable = !probe.x11.empty() && XDisplayReachable(probe.x11);
    probe.waylandReachable =
        !probe.wayland.empty() && WaylandDisplayReachable(probe.wayland, Env("XDG_RUNTIME_DIR"));
    return probe;
}

void QuietQtMessages() {
    // Setting MALVOREN_QT_MESSAGES to 1 keeps every Qt message on standard error.
    if (Env("MALVOREN_QT_MESSAGES") == "1")
        return;
    // Installed once: a second call would chain the filter to itself.
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    PreviousHandler() = qInstallMessageHandler(PassOnlyFailures);
}

FolderItem AppExecutable() {
    std::error_code ec;
    const auto exe = fs::read_symlink("/proc/self/exe", ec);
    // When /proc/self/exe cannot be read, the result is "malvoren" in the working directory, whose
    // parent is then that directory.
    return FolderItem(ec ? fs::current_path() / "malvoren" : exe);
}

FolderItem AppFolder() {
    const std::string dir = Env("MALVOREN_APP_DIR");
    if (!dir.empty())
        return FolderItem(fs::path(dir));
    return AppExecutable().Parent();
}

FolderItem ResourcesFolder() {
    const std::string dir = Env("MALVOREN_RESOURCES_DIR");
    if (!dir.empty())
        return FolderItem(fs::path(dir));
    const FolderItem exeDir = AppExecutable().Parent();
    const FolderItem beside = exeDir.Child("resources");
    if (beside.Exists())
        return beside;
    // With neither an override nor resources beside the executable, the installed layout applies:
    // /usr/bin/malvoren gives /usr/share/malvoren.
    return FolderItem(exeDir.Path().parent_path() / "share" / "malvoren");
}

FolderItem PreferencesFolder() {
    const std::string xdg = Env("XDG_CONFIG_HOME");
    return FolderItem(xdg.empty() ? Home() / ".config" : fs::path(xdg));
}

FolderItem UserDataFolder() {
    const std::string xdg = Env("XDG_DATA_HOME");
    const fs::path base = xdg.empty() ? Home() / ".local" / "share" : fs::path(xdg);
    return FolderItem(base / "Malvoren Tool");
}

FolderItem UserLanguagesFolder() {
    return UserDataFolder().Child("Languages");
}

bool RunsInstalled() {
    const fs::path exeDir = AppExecutable().Parent().Path();
    std::error_code ec;
    // A resources folder beside the executable marks a run from its own folder, even when a share
    // folder exists as well.
    if (fs::exists(exeDir / "resources", ec))
        return false;
    return fs::is_directory(exeDir.parent_path() / "share" / "malvoren", ec);
}

bool CanWriteIn(const FolderItem& folder) noexcept {
    std::error_code ec;
    // Creating files in a folder needs both write and search permission on it.
    return fs::is_directory(folder.Path(), ec) && ::access(folder.Path().c_str(), W_OK | X_OK) == 0;
}

FolderItem ChooseOwnFilesFolder(bool runsInstalled, bool appWriteable, const FolderItem& app,
                                const FolderItem& data) {
    // Only a copy that is not installed and whose folder is writable keeps its files beside it;
    // every other case uses the user's data folder.
    return !runsInstalled && appWriteable ? app : data;
}

FolderItem OwnFilesFolder() {
    const FolderItem app = AppFolder();
    const bool installed = RunsInstalled();
    // An installed copy's folder (on PATH, perhaps the system's) is never asked.
    return ChooseOwnFilesFolder(installed, !installed && CanWriteIn(app), app, UserDataFolder());
}

FolderItem DocumentsFolder() {
    const QString p = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // Qt returns an empty string when it finds no such location, and the folder under HOME is used
    // instead.
    return FolderItem(p.isEmpty() ? Home() / "Documents" : fs::path(p.toStdString()));
}

FolderItem DesktopFolder() {
    const QString p = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    return FolderItem(p.isEmpty() ? Home() / "Desktop" : fs::path(p.toStdString()));
}

}  // namespace platform
