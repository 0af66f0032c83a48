#include "platform/ui/launcher.h"

#include "platform/base/child_environment.h"
#include "platform/base/dispatch.h"
#include "platform/base/memory_limits.h"
#include "platform/ui/dialogs.h"

#include <QObject>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <filesystem>
#include <memory>
#include <set>
#include <system_error>
#include <utility>

namespace fs = std::filesystem;

namespace platform {
namespace {

std::unique_ptr<Launcher>& Installed() {
    static std::unique_ptr<Launcher> launcher = std::make_unique<SystemLauncher>();
    return launcher;
}

// What the user reads when an opening failed: the system itself says nothing a user sees
// (the opener's complaint goes to a standard error that a desktop launch hides).
OpenOutcome TellWhenNotOpened(const char* noProgram, const std::string& what) {
    return [message = std::string(noProgram) + "\n" + what](bool opened) {
        if (!opened)
            MsgBox(message);
    };
}

// Openers still running. They are never destroyed while they run, not even when the program
// ends: destroying a QProcess kills its child, and the opener of a desktop without its own
// launcher waits for the browser or file manager it started. Held by a pointer that is never
// freed, so that nothing is destroyed at exit.
std::set<QProcess*>& RunningOpeners() {
    static auto* running = new std::set<QProcess*>;
    return *running;
}

void RunOpener(const QString& target, OpenOutcome outcome) {
    auto* process = new QProcess;
    RunningOpeners().insert(process);
    // Called from whichever signal comes first; a crash raises both errorOccurred and finished.
    auto ended = std::make_shared<bool>(false);
    auto finish = [process, ended, outcome = std::move(outcome)](bool opened) {
        if (*ended)
            return;
        *ended = true;
        RunningOpeners().erase(process);
        process->deleteLater();
        if (outcome)
            Dispatch([&] { outcome(opened); });
    };
    QObject::connect(process, &QProcess::finished, process,
                     [finish](int code, QProcess::ExitStatus status) {
                         finish(status == QProcess::NormalExit && code == 0);
                     });
    QObject::connect(process, &QProcess::errorOccurred, process,
                     [finish](QProcess::ProcessError error) {
                         if (error == QProcess::FailedToStart)
                             finish(false);
                     });
    process->setProgram(QString::fromLatin1(kDesktopOpener));
    process->setArguments(QStringList{target});
    process->setStandardInputFile(QProcess::nullDevice());
    // The opener's own words stay on the tool's standard error, where a terminal shows them.
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    // The address limit that stands for the tool's memory limit is the tool's, not the opener's;
    // so are the variables the tool set for itself.
    process->setChildProcessModifier([] { RestoreAddressLimitForChild(); });
    process->setProcessEnvironment(UserEnvironment());
    process->start();
}

}  // namespace

std::size_t RunningOpenerCount() noexcept {
    return RunningOpeners().size();
}

Launcher& CurrentLauncher() {
    return *Installed();
}

std::unique_ptr<Launcher> SetLauncher(std::unique_ptr<Launcher> launcher) {
    auto previous = std::move(Installed());
    Installed() = launcher ? std::move(launcher) : std::make_unique<SystemLauncher>();
    return previous;
}

std::string FileAddress(const std::string& path) {
    // Built from the bytes, never through QUrl::fromLocalFile: that takes the path as UTF-8
    // text, and a byte that is not UTF-8 becomes U+FFFD, a name that is not there.
    std::string absolute = path;
    if (absolute.empty() || absolute.front() != '/') {
        std::error_code ec;
        absolute = fs::absolute(fs::path(path), ec).string();
        if (ec)
            absolute = path;
    }
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string address = "file://";
    for (const char c : absolute) {
        const auto byte = static_cast<unsigned char>(c);
        const bool kept = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
                          (byte >= '0' && byte <= '9') || byte == '-' || byte == '.' ||
                          byte == '_' || byte == '~' || byte == '/';
        if (kept) {
            address += c;
        } else {
            address += '%';
            address += kHex[byte >> 4];
            address += kHex[byte & 0x0F];
        }
    }
    return address;
}

bool IsWebAddress(const std::string& url) {
    const QUrl parsed(QString::fromStdString(url), QUrl::StrictMode);
    const QString scheme = parsed.scheme().toLower();
    return parsed.isValid() && !parsed.host().isEmpty() &&
           (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

bool ShowURL(const std::string& url) {
    if (!IsWebAddress(url)) {
        CurrentLauncher().Refused(url);
        return false;
    }
    // Without a web browser the system gives up with no more than a line on standard error:
    // the user is told, and gets the address to open by other means.
    CurrentLauncher().OpenURL(url, TellWhenNotOpened(kNoProgramForAddress, url));
    return true;
}

bool ShowPage(const std::string& path) {
    std::error_code ec;
    if (!fs::is_regular_file(fs::path(path), ec)) {
        MsgBox(std::string(kItemNotFound) + "\n" + path);
        return false;
    }
    CurrentLauncher().OpenItem(path, TellWhenNotOpened(kNoProgramForAddress, path));
    return true;
}

bool ShowFolder(const std::string& path) {
    std::error_code ec;
    if (!fs::is_directory(fs::path(path), ec)) {
        MsgBox(std::string(kItemNotFound) + "\n" + path);
        return false;
    }
    CurrentLauncher().OpenItem(path, TellWhenNotOpened(kNoProgramForFolder, path));
    return true;
}

void SystemLauncher::OpenURL(const std::string& url, OpenOutcome outcome) {
    // Handed on encoded, as Qt's desktop services did before the opener's end was read.
    RunOpener(QString::fromLatin1(QUrl(QString::fromStdString(url)).toEncoded()),
              std::move(outcome));
}

void SystemLauncher::OpenItem(const std::string& path, OpenOutcome outcome) {
    // All ASCII, so the opener's argument carries the path's bytes whatever their encoding.
    RunOpener(QString::fromLatin1(FileAddress(path)), std::move(outcome));
}

bool SystemLauncher::LaunchProgram(const std::string& path) {
    QProcess process;
    process.setProgram(QString::fromStdString(path));
    process.setChildProcessModifier([] { RestoreAddressLimitForChild(); });
    process.setProcessEnvironment(UserEnvironment());
    return process.startDetached();
}

void RecordingLauncher::OpenURL(const std::string& url, OpenOutcome outcome) {
    requests.push_back("url:" + url);
    if (outcome)
        outcome(answer);
}

void RecordingLauncher::OpenItem(const std::string& path, OpenOutcome outcome) {
    requests.push_back("item:" + path);
    itemAddresses.push_back(FileAddress(path));
    if (outcome)
        outcome(answer);
}

bool RecordingLauncher::LaunchProgram(const std::string& path) {
    requests.push_back("program:" + path);
    return answer;
}

void RecordingLauncher::Refused(const std::string& url) {
    requests.push_back("refused:" + url);
}

ScopedRecordingLauncher::ScopedRecordingLauncher() {
    auto launcher = std::make_unique<RecordingLauncher>();
    m_launcher = launcher.get();
    m_previous = SetLauncher(std::move(launcher));
}

ScopedRecordingLauncher::~ScopedRecordingLauncher() {
    SetLauncher(std::move(m_previous));
}

}  // namespace platform
