#include "platform/process/application.h"

#include <pwd.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QString>
#include <QtGlobal>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace platform {
namespace {

std::string Env(const char* name) {
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

// The user's home: HOME, else the password database's entry for the user (HOME is unset under
// `env -i` and some service managers). Never a shared folder such as /tmp: one user's settings
// and log there would be read, appended to and removed by the next user. Without either, the
// folder that Debian gives accounts without a home, where nothing can be written.
fs::path Home() {
    const std::string home = Env("HOME");
    if (!home.empty() && home.front() == '/')
        return fs::path(home);
    const long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
        found->pw_dir && found->pw_dir[0] == '/')
        return fs::path(found->pw_dir);
    return fs::path("/nonexistent");
}

// An XDG base folder: the variable when it holds an absolute path; a relative one is ignored,
// as the XDG rules say, and the folder under the home is taken instead.
fs::path XdgFolder(const char* variable, const fs::path& underHome) {
    const std::string value = Env(variable);
    if (!value.empty() && value.front() == '/')
        return fs::path(value);
    return Home() / underHome;
}

// Qt's own lookup takes "/" for a home when HOME is unset or relative.
bool HomeFromEnvironment() {
    const std::string home = Env("HOME");
    return !home.empty() && home.front() == '/';
}

// A folder that Qt's lookup found, as a path. Qt holds it as text, and a home whose name is
// not UTF-8 comes back from it with U+FFFD in place of those bytes, a folder that is not
// there: the part under the home is Qt's, the home itself keeps its own bytes.
fs::path FromQtLookup(const QString& found) {
    const QString home = QDir::homePath();
    if (found == home)
        return Home();
    if (home != QLatin1String("/") && found.startsWith(home + QLatin1Char('/')))
        return Home() / QFile::encodeName(found.mid(home.size() + 1)).toStdString();
    return fs::path(QFile::encodeName(found).toStdString());
}

QtMessageHandler& PreviousHandler() {
    static QtMessageHandler previous = nullptr;
    return previous;
}

// Qt gives notes on the environment as critical messages too: its errno warnings, such as a
// runtime folder it could not make (TMPDIR not a folder, XDG_RUNTIME_DIR unset), are critical.
void PassOnlyFatal(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (type != QtFatalMsg)
        return;
    if (QtMessageHandler previous = PreviousHandler())
        previous(type, context, text);
    else
        std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, text)));
}

}  // namespace

void QuietQtMessages() {
    if (Env("MALVOREN_QT_MESSAGES") == "1")
        return;
    // Installed once: a second call would chain the filter to itself.
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    PreviousHandler() = qInstallMessageHandler(PassOnlyFatal);
}

FolderItem AppExecutable() {
    std::error_code ec;
    const auto exe = fs::read_symlink("/proc/self/exe", ec);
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
    return FolderItem(exeDir.Path().parent_path() / "share" / "malvoren");
}

FolderItem PreferencesFolder() {
    return FolderItem(XdgFolder("XDG_CONFIG_HOME", ".config"));
}

FolderItem UserDataFolder() {
    return FolderItem(XdgFolder("XDG_DATA_HOME", fs::path(".local") / "share") / "Malvoren Tool");
}

FolderItem UserLanguagesFolder() {
    return UserDataFolder().Child("Languages");
}

bool RunsInstalled() {
    const fs::path exeDir = AppExecutable().Parent().Path();
    std::error_code ec;
    if (fs::exists(exeDir / "resources", ec))
        return false;
    return fs::is_directory(exeDir.parent_path() / "share" / "malvoren", ec);
}

bool CanWriteIn(const FolderItem& folder) noexcept {
    std::error_code ec;
    return fs::is_directory(folder.Path(), ec) && ::access(folder.Path().c_str(), W_OK | X_OK) == 0;
}

bool RunsAsPortableCopy() {
    if (!Env("MALVOREN_APP_DIR").empty())
        return true;
    std::error_code ec;
    return fs::is_directory(AppExecutable().Parent().Path() / "resources", ec);
}

FolderItem ChooseOwnFilesFolder(bool portable, bool appWriteable, const FolderItem& app,
                                const FolderItem& data) {
    return portable && appWriteable ? app : data;
}

FolderItem OwnFilesFolder() {
    const FolderItem app = AppFolder();
    const bool portable = RunsAsPortableCopy();
    // Another copy's folder (on PATH, perhaps the system's) is never asked.
    return ChooseOwnFilesFolder(portable, portable && CanWriteIn(app), app, UserDataFolder());
}

FolderItem DocumentsFolder() {
    const QString p = HomeFromEnvironment()
                          ? QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)
                          : QString();
    return FolderItem(p.isEmpty() ? Home() / "Documents" : FromQtLookup(p));
}

FolderItem DesktopFolder() {
    const QString p = HomeFromEnvironment()
                          ? QStandardPaths::writableLocation(QStandardPaths::DesktopLocation)
                          : QString();
    return FolderItem(p.isEmpty() ? Home() / "Desktop" : FromQtLookup(p));
}

}  // namespace platform
