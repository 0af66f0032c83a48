#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform {

/// Told once how an opening ended: true when the system's opener says it opened the address or
/// item, false when it could not (no program for it, no opener, the opener failed).
using OpenOutcome = std::function<void(bool opened)>;

/// Hands addresses, files, folders and programs to the system. One launcher serves the
/// whole program, so that tests can record the requests instead of opening anything.
class Launcher {
public:
    virtual ~Launcher() = default;
    /// Opens a web address in the default browser. Returns at once; `outcome` (may be empty)
    /// is called once, then or later from the event loop, never while the caller waits.
    virtual void OpenURL(const std::string& url, OpenOutcome outcome) = 0;
    /// Opens a file or folder with the system's default application (a folder in the file
    /// manager), telling `outcome` as OpenURL does.
    virtual void OpenItem(const std::string& path, OpenOutcome outcome) = 0;
    /// Starts a program file, detached from the tool. False when it could not be started.
    virtual bool LaunchProgram(const std::string& path) = 0;
    /// Told of an address that ShowURL refused to open; the system's launcher ignores it.
    virtual void Refused(const std::string& url) { (void)url; }
};

/// What the user is told, above the address, when no program could open a web address.
inline constexpr const char* kNoProgramForAddress =
    "No program on this computer could open this address. You can copy it into a web browser:";

/// What the user is told, above the path, when no program could open a folder.
inline constexpr const char* kNoProgramForFolder =
    "No program on this computer could open this folder. You can open it in a file manager:";

/// What the user is told, above the path, when a file or folder to be opened is not there.
inline constexpr const char* kItemNotFound = "This cannot be found:";

/// The address the desktop's opener gets for a local file or folder: "file://" and the path's
/// bytes, every byte other than an unreserved one (letters, digits, "-", ".", "_", "~") and "/"
/// written as "%" and two upper-case hex digits. The opener decodes it back to the same bytes,
/// so a name that is not UTF-8 (a Latin-1 "Caf\xe9" from an old skin archive), or holds "#",
/// "?" or "%", names the item itself. A relative path is taken from the working directory.
std::string FileAddress(const std::string& path);

/// True for an address that ShowURL hands on: http or https, with a host, valid as a whole.
bool IsWebAddress(const std::string& url);

/// Opens a web address in the default browser (the framework's ShowURL). Only http and https
/// addresses with a host are handed on: "file:", "javascript:" and every other scheme could
/// run or reveal something on this machine, so they are refused (false) and never opened.
/// True when the address was handed to the launcher; when it then cannot be opened (no web
/// browser installed, the opener fails) the user is told so, when the opener has ended, in a
/// message box that shows the address.
bool ShowURL(const std::string& url);

/// Opens a page of ours, a local HTML file such as the user guide, with the default program
/// for it (a web browser). When the file is missing the user is told so in a message box that
/// shows its path, and the result is false; otherwise true, and when no program can open it
/// the user is told so with its path once the opener has ended: the message for no program is
/// the one for an address, since a browser opens the path as well.
bool ShowPage(const std::string& path);

/// Opens a folder in the file manager. When it is not a folder the user is told so with its
/// path and the result is false; otherwise true, and when no program can open it the user is
/// told so with its path once the opener has ended.
bool ShowFolder(const std::string& path);

/// For tests: how many openers that the system's launcher started have not ended yet.
std::size_t RunningOpenerCount() noexcept;

/// The launcher in force (the system's until another is installed).
Launcher& CurrentLauncher();
/// Installs `launcher` (nullptr restores the system's) and returns the previous one.
std::unique_ptr<Launcher> SetLauncher(std::unique_ptr<Launcher> launcher);

/// The desktop's opener, found on PATH, that the system's launcher runs for addresses and items.
inline constexpr const char* kDesktopOpener = "xdg-open";

/// The system's: the desktop's opener (kDesktopOpener) run as a child process for addresses
/// and items, whose end is read from the event loop: an exit status other than 0, a crash or
/// an opener that cannot be started is a failure; a detached process for programs.
class SystemLauncher : public Launcher {
public:
    void OpenURL(const std::string& url, OpenOutcome outcome) override;
    void OpenItem(const std::string& path, OpenOutcome outcome) override;
    bool LaunchProgram(const std::string& path) override;
};

/// For tests: records every request ("url:", "item:", "program:" or, for an address that
/// ShowURL refused, "refused:", and the text) and answers with `answer`, at once.
class RecordingLauncher : public Launcher {
public:
    void OpenURL(const std::string& url, OpenOutcome outcome) override;
    void OpenItem(const std::string& path, OpenOutcome outcome) override;
    bool LaunchProgram(const std::string& path) override;
    void Refused(const std::string& url) override;

    std::vector<std::string> requests;
    /// For each item, in order, the address the system's launcher hands the desktop's opener
    /// for it (FileAddress of its path).
    std::vector<std::string> itemAddresses;
    bool answer = true;
};

/// Installs a RecordingLauncher for the lifetime of this object (tests).
class ScopedRecordingLauncher {
public:
    ScopedRecordingLauncher();
    ~ScopedRecordingLauncher();
    ScopedRecordingLauncher(const ScopedRecordingLauncher&) = delete;
    ScopedRecordingLauncher& operator=(const ScopedRecordingLauncher&) = delete;
    RecordingLauncher* operator->() noexcept { return m_launcher; }

private:
    RecordingLauncher* m_launcher;
    std::unique_ptr<Launcher> m_previous;
};

}  // namespace platform
