/*
 * Reads the input skin once, within size, line-count and line-length limits, into the lines the
 * job works on, and writes those lines back out as the output skin through an atomic file. SaveXML
 * either renames the written file into place at once or, while holding is on, seals it and parks
 * it in a process-wide slot until PlaceOutputXML commits it or DropOutputXML discards it. It also
 * appends records to a job log, either reopening the log for each record through Log_Out or
 * keeping it open in a JobLog. Output write failures are reported through the log, the job flags
 * and a message box.
 */
#include "engine/xml/skin_file.h"

#include "engine/xml/variables.h"
#include "platform/base/checked.h"
#include "platform/base/out_of_memory.h"
#include "platform/base/text.h"
#include "platform/files/atomic_file.h"
#include "platform/files/folderitem.h"
#include "platform/files/whole_file.h"
#include "platform/job/signals.h"
#include "platform/job/thread.h"
#include "platform/process/application.h"
#include "platform/ui/dialogs.h"

#include <cerrno>
#include <filesystem>
#include <memory>
#include <optional>
#include <system_error>

namespace fs = std::filesystem;

namespace Variables {
namespace {

constexpr const char* kJobLogName = "Malvoren log.txt";
// The record that opens every failure block of the log.
constexpr const char* kExceptionRecord = "**Exception";

// Where the program writes its own files first; when the log cannot be opened there (a folder
// of its name), the user's data folder, created on demand.
std::FILE* OpenJobLog() noexcept {
    // Anything thrown while finding or creating folders yields nullptr, which keeps the function
    // noexcept; callers treat nullptr as a log that cannot be opened.
    try {
        // When both folders are one, the first attempt is skipped so the same path is not tried
        // twice.
        if (const platform::FolderItem own = platform::OwnFilesFolder();
            own.Path() != platform::UserDataFolder().Path()) {
            if (std::FILE* f = platform::OpenLogForAppending(own.Child(kJobLogName).Path()))
                return f;
        }
        const platform::FolderItem data = platform::UserDataFolder();
        std::error_code ec;
        // A failure to create the folder stays in ec; the open below then fails and returns
        // nullptr on its own.
        fs::create_directories(data.Path(), ec);
        return platform::OpenLogForAppending(data.Child(kJobLogName).Path());
    } catch (...) {
        return nullptr;
    }
}

// The output skin of the running job, written whole, waiting for its bitmap.
std::unique_ptr<platform::AtomicFile>& HeldXML() {
    // Function-local statics: one held file and one switch for the whole process, shared by every
    // job.
    static std::unique_ptr<platform::AtomicFile> held;
    return held;
}

bool& Holding() {
    static bool holding = false;
    return holding;
}

// Every record starts with RC, so an empty text still adds a line end; the result is false when
// either write is short.
bool WriteRecord(std::FILE* f, std::string_view text) noexcept {
    const std::string& rc = RC;
    return std::fwrite(rc.data(), 1, rc.size(), f) == rc.size() &&
           (text.empty() || std::fwrite(text.data(), 1, text.size(), f) == text.size());
}

// Counts lines with the line ends of SplitSkinLines, before any line is made: the limits
// exist to keep the line array small.
void CheckSkinLines(std::string_view bytes, const std::string& path) {
    // Counted from 1, as SkinLineTooLongException reports it; start never passes the current
    // index, so end - start cannot wrap.
    std::size_t lineNumber = 1;
    std::size_t start = 0;
    const auto checkLength = [&](std::size_t end) {
        if (end - start > kMaxSkinLineBytes)
            throw SkinLineTooLongException(path, lineNumber);
    };
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (c != '\r' && c != '\n')
            continue;
        checkLength(i);
        // A CR followed by LF is one line end, so the LF is skipped; a lone CR or a lone LF each
        // ends a line. For "ab\r\ncd" the first line is measured at index 2 (2 bytes), start
        // becomes 4, and the last line is measured at 6 (2 bytes).
        if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')
            ++i;
        start = i + 1;
        // The line just ended is complete; one more would start only if bytes follow.
        if (lineNumber == kMaxSkinLines && start < bytes.size())
            throw SkinTooManyLinesException(path);
        ++lineNumber;
    }
    // The last line, which has no line end after it, is measured too; for bytes ending in a line
    // end it is empty.
    checkLength(bytes.size());
}

// The skin's bytes as one version, within the skin limits; nothing when no file is there.
std::optional<std::string> SkinBytes(const std::string& path) {
    // kMaxSkinBytes is passed so that an oversized file is refused by the reader rather than
    // loaded.
    platform::WholeFile file = platform::ReadWholeFile(fs::path(path), kMaxSkinBytes);
    switch (file.problem) {
        case platform::WholeFileProblem::None:
            break;
        case platform::WholeFileProblem::Missing:
            return std::nullopt;
        case platform::WholeFileProblem::TooLarge:
            throw SkinTooLargeException(path);
        case platform::WholeFileProblem::Changed:
            throw SkinChangedException(path);
        case platform::WholeFileProblem::OutOfMemory:
            throw platform::OutOfMemoryException("the skin file " + path);
        case platform::WholeFileProblem::NotRegular:
            throw SkinNotAFileException(path, file.kind);
        // Any other problem ends as NilObjectException carrying the reader's reason.
        default:
            throw platform::NilObjectException("cannot read \"" + path + "\": " + file.reason);
    }
    // The limits are checked on the raw bytes so that an oversized line array is never built.
    CheckSkinLines(file.bytes, path);
    return std::move(file.bytes);
}

}  // namespace

// Delegates to the protected constructor, which adds RC and the shared second sentence to every
// skin-limit message.
SkinTooLargeException::SkinTooLargeException(const std::string& path)
    : SkinTooLargeException(EFBIG, "\"" + path + "\" is larger than 64 MiB.") {
}

SkinTooLargeException::SkinTooLargeException(int errorNumber, const std::string& firstLine)
    : platform::IOException(errorNumber,
                            firstLine + RC + "It is not a skin file that this tool can read.") {
}

// The error number is EINVAL here, while the size and line limits use EFBIG.
SkinNotAFileException::SkinNotAFileException(const std::string& path, const std::string& kind)
    : SkinTooLargeException(EINVAL, "\"" + path + "\" is " + kind + ", not a file.") {
}

SkinTooManyLinesException::SkinTooManyLinesException(const std::string& path)
    : SkinTooLargeException(
          EFBIG, "\"" + path + "\" has more than " + std::to_string(kMaxSkinLines) + " lines.") {
}

SkinLineTooLongException::SkinLineTooLongException(const std::string& path, std::size_t lineNumber)
    : SkinTooLargeException(EFBIG, "Line " + std::to_string(lineNumber) + " of \"" + path +
                                       "\" is longer than 64 KiB.")
    , m_lineNumber(lineNumber) {
}

// Derives from IOException directly, not from SkinTooLargeException, so handlers of the skin
// limits do not catch it.
SkinChangedException::SkinChangedException(const std::string& path)
    : platform::IOException(EAGAIN, "\"" + path + "\" changed while it was being read." + RC +
                                        "Start the job again once the skin is saved.") {
}

// Splits at the same line ends that CheckSkinLines counts, so a snapshot holds exactly the lines
// that were checked. For example, "a\r\n\nb\n" gives "a", "", "b" and a final "".
std::vector<std::string> SplitSkinLines(std::string_view bytes) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (c != '\r' && c != '\n')
            continue;
        lines.emplace_back(bytes.substr(start, i - start));
        if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    // The last piece is always added, so empty bytes give one empty line and the result is never
    // empty.
    lines.emplace_back(bytes.substr(start));
    return lines;
}

std::string ReadSkinFile(const std::string& path) {
    std::optional<std::string> bytes = SkinBytes(path);
    // Unlike ReadSkin, a missing file is an error here.
    if (!bytes)
        throw platform::NilObjectException("cannot read \"" + path + "\": It does not exist.");
    return std::move(*bytes);
}

std::shared_ptr<const SkinSnapshot> ReadSkin(const std::string& path) {
    // Checked before any read, so a relative path never reaches the file system.
    if (!platform::IsAbsolutePath(path))
        throw platform::NilObjectException("no file item for \"" + path + "\"");
    std::optional<std::string> bytes = SkinBytes(path);
    if (!bytes)
        return nullptr;
    auto skin = std::make_shared<SkinSnapshot>();
    skin->path = path;
    skin->lines = SplitSkinLines(*bytes);
    return skin;
}

bool Open_XML() {
    if (!platform::IsAbsolutePath(InputXMLPath))
        throw platform::NilObjectException("no file item for \"" + InputXMLPath + "\"");
    // Set before the read, so it names the input even when the file turns out to be missing.
    Input_Filename = platform::FolderItem{fs::path(InputXMLPath)}.Name();
    const std::shared_ptr<const SkinSnapshot> skin = ReadSkin(InputXMLPath);
    if (!skin)
        return false;
    // Str_Line is replaced only after a complete, checked read; a refused or missing file leaves
    // the earlier lines.
    Str_Line = skin->lines;
    return true;
}

void Open_XML(const SkinSnapshot& skin) {
    Input_Filename = platform::FolderItem{fs::path(skin.path)}.Name();
    Str_Line = skin.lines;
}

void SaveXML() {
    // Cleared first, so any throw below leaves it false and no bitmap is written under this job's
    // names.
    XMLSavedThisJob = false;
    if (!platform::IsAbsolutePath(OutputXMLPath))
        throw platform::NilObjectException("no file item for \"" + OutputXMLPath + "\"");
    const platform::FolderItem item{fs::path(OutputXMLPath)};
    // An empty extension keeps the dot: "/a/out.xml" gives "/a/out.", the form that FileName
    // holds.
    FileName = ReplaceExtension(item.NativePath(), "");
    const platform::FolderItem parent = item.Parent();
    if (parent.NativePath().empty())
        throw platform::NilObjectException("no folder for \"" + OutputXMLPath + "\"");
    FileFolder = parent.NativePath();
    // FileName and FileFolder are already set when this check refuses the write.
    if (SameSkinFile(OutputXMLPath, InputXMLPath))
        throw platform::IOException(EEXIST, "the output \"" + OutputXMLPath +
                                                "\" is the input skin; it is not written over");
    // Nor the input's bitmap beside it: an output named "skin.png" would replace the picture.
    for (const char* type : {"bmp", "png", "jpg", "jpeg"}) {
        if (SameSkinFile(OutputXMLPath, ReplaceExtension(InputXMLPath, type)))
            throw platform::IOException(
                EEXIST, "the output \"" + OutputXMLPath +
                            "\" is the input skin's bitmap; it is not written over");
    }

    // The new file replaces the one held by an earlier write of this job.
    DropOutputXML();
    auto file = std::make_unique<platform::AtomicFile>(item.Path());
    platform::AtomicFile& out = *file;
    const std::string& rc = RC;
    // At takes indexes 0 and 1 directly, so a skin of fewer than two lines throws before any seal
    // or commit; the credit line always goes third.
    out.Write(platform::At(Str_Line, 0));
    out.Write(rc);
    out.Write(platform::At(Str_Line, 1));
    out.Write(rc);
    out.Write(kCreditLine);
    out.Write(rc);
    // The bound is read anew for every line, as the passes may still be changing the array.
    for (long long i = 2; i <= platform::LastIndex(Str_Line); ++i) {
        out.Write(platform::At(Str_Line, i));
        out.Write(rc);
        platform::Yield();
    }
    // With holding on, the complete file is sealed and parked in HeldXML for PlaceOutputXML;
    // otherwise it is renamed over its target now.
    if (Holding()) {
        out.Seal();
        HeldXML() = std::move(file);
    } else {
        out.Commit();
    }
    XMLSavedThisJob = true;
}

bool SameSkinFile(std::string_view a, std::string_view b) noexcept {
    // An empty path never matches, so an unset input path blocks no output.
    if (a.empty() || b.empty())
        return false;
    // The text test needs no file system access; SameFile is asked only when the texts differ.
    return platform::TextEquals(a, b) || platform::SameFile(a, b);
}

void HoldOutputXML(bool hold) noexcept {
    Holding() = hold;
}

bool HoldsOutputXML() noexcept {
    return HeldXML() != nullptr;
}

void PlaceOutputXML() {
    // Taken out of the slot before Commit, so the slot is empty even when Commit throws.
    std::unique_ptr<platform::AtomicFile> held = std::move(HeldXML());
    if (held)
        held->Commit();
}

// Resetting the pointer destroys the held AtomicFile; the Holding switch is left as it is.
void DropOutputXML() noexcept {
    HeldXML().reset();
}

void AbandonOutputXML() noexcept {
    DropOutputXML();
    XMLSavedThisJob = false;
}

// Writes through the open log whatever Log_Ok says.
void LogException(JobLog& log, std::initializer_list<std::string_view> records) noexcept {
    log.Write(kExceptionRecord);
    for (const std::string_view record : records)
        log.Write(record);
}

// Each record goes through Log_Out, so each reopens the log, and a failure stops the rest of the
// block.
void LogException(std::initializer_list<std::string_view> records) {
    Log_Out(kExceptionRecord, true);
    for (const std::string_view record : records)
        Log_Out(record, true);
}

void ReportWriteFailure(JobLog& log, const platform::FileWriteException& failure) {
    // The block ends with "--"; Job_Ok and the work-failed mark are set after logging, and the
    // message box comes last.
    LogException(log, {"Unable to open or save the file", failure.what(), "--"});
    Job_Ok = false;
    platform::MarkWorkFailed();
    platform::MsgBox(failure.what());
}

void ReportWriteFailure(const platform::FileWriteException& failure) {
    // Opens the log for this one report; it closes when log leaves scope.
    JobLog log;
    ReportWriteFailure(log, failure);
}

bool SaveXMLReported() {
    try {
        SaveXML();
        return true;
    } catch (const platform::FileWriteException& failure) {
        ReportWriteFailure(failure);
        return false;
    }
}

std::string ReplaceExtension(std::string_view path, std::string_view ext) {
    // Only the file's own name is cut: a "." in a folder's name would put the bitmap beside the
    // folder, over a file the job was never given.
    const std::size_t slash = path.rfind('/');
    // Only "/" counts as a separator. For "/a.b/skin" and "png", the last "." is at 2, before the
    // name start at 5, so it is ignored and the result is "/a.b/skin.png".
    const std::size_t nameStart = slash == std::string_view::npos ? 0 : slash + 1;
    std::size_t dot = path.rfind('.');
    if (dot != std::string_view::npos && dot < nameStart)
        dot = std::string_view::npos;
    std::string out(dot == std::string_view::npos ? path : path.substr(0, dot));
    // The dot is always added, so an empty ext gives a trailing ".".
    out += '.';
    out += ext;
    return out;
}

void Log_Out(std::string_view text, bool /*flag*/) {
    // Once false, nothing more is written for the rest of the run, as nothing here sets it back.
    if (!Log_Ok)
        return;
    // The log is opened and closed for every record, so nothing stays open between records.
    std::FILE* f = OpenJobLog();
    if (!f) {
        Log_Ok = false;
        return;
    }
    const bool written = WriteRecord(f, text);
    // A failed close counts as a failed record too, since buffered bytes are written out at close.
    if (std::fclose(f) != 0 || !written)
        Log_Ok = false;
}

platform::FolderItem JobLogFile() {
    const platform::FolderItem own = platform::OwnFilesFolder().Child(kJobLogName);
    // Falls back to the user data folder when the own-folder log is not writeable or IsLogPlace
    // refuses its path.
    if (own.IsWriteable() && platform::IsLogPlace(own.Path()))
        return own;
    return platform::UserDataFolder().Child(kJobLogName);
}

void DeleteJobLog() noexcept {
    try {
        // Errors go to ec and are not reported; the catch keeps the function noexcept.
        for (const auto& folder : {platform::AppFolder(), platform::UserDataFolder()}) {
            const platform::FolderItem log = folder.Child(kJobLogName);
            // Only the tool's own plain file: a link is not followed, and a pipe or a folder
            // of that name is the user's.
            std::error_code ec;
            // symlink_status reads the link itself, so a link to a regular file is not removed,
            // nor is its target.
            if (fs::symlink_status(log.Path(), ec).type() == fs::file_type::regular)
                fs::remove(log.Path(), ec);
        }
    } catch (...) {
    }
}

// A log that cannot be opened leaves m_file null, and every Write then does nothing.
JobLog::JobLog() noexcept
    : m_file(OpenJobLog()) {
}

JobLog::~JobLog() {
    if (m_file)
        std::fclose(m_file);
}

void JobLog::Write(std::string_view text) noexcept {
    // The result is ignored: a failed write drops the record, and later writes are still tried.
    if (m_file)
        WriteRecord(m_file, text);
}

}  // namespace Variables
