#include "app/language.h"

#include "app/app.h"
#include "app/ini_read_write.h"
#include "engine/xml/skin_file.h"
#include "messages/line_terminator.h"
#include "messages/messages.h"
#include "platform/base/exceptions.h"
#include "platform/base/text.h"
#include "platform/files/atomic_file.h"
#include "platform/files/whole_file.h"
#include "platform/job/thread.h"
#include "platform/process/application.h"
#include "platform/ui/dialogs.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace Language {
namespace {

// The settings' language before any is chosen: a start with it settles on English.
constexpr const char* kNoLanguageChosen = "EN";

// A language file read whole, or nothing (with `why`) when the item is no readable file of its
// size: a folder named "x.lng", a dangling link, a named pipe, a file over the cap.
std::optional<std::string> ReadLanguageFile(const platform::FolderItem& file, std::string& why) {
    platform::WholeFile read = platform::ReadWholeFile(file.Path(), kMaxLanguageBytes);
    if (!read.Ok()) {
        why = read.reason;
        return std::nullopt;
    }
    return std::move(read.bytes);
}

// The language's name from one line of a file: the text after the first "=" up to the next,
// with the first "]" made "*", so that a well-formed name line gives "name*".
std::string NameFromLine(const std::string& line) {
    return platform::Replace(platform::NthField(line, "=", 2), "]", "*");
}

void ListLngFiles(const platform::FolderItem& folder) {
    try {
        const long long count = folder.Count();
        for (long long i = 1; i <= count; ++i) {
            const platform::FolderItem item = folder.Item(i);
            if (platform::TextEquals(platform::Right(item.Name(), 4), ".lng"))
                LangFiles.push_back(item);
            platform::Yield();
        }
    } catch (const platform::RuntimeException&) {
        // A folder that cannot be listed (gone, no permission) gives what it gave so far.
        App::DebugLog("Languages: cannot list " + folder.NativePath());
    }
}

// Whether an entry of the same language name (the text before its first "*", as the load
// reads it) is listed already.
bool NameListed(const std::string& entry) {
    const std::string name = platform::NthField(entry, "*", 1);
    for (const std::string& listed : AvailableLang) {
        if (platform::TextEquals(platform::NthField(listed, "*", 1), name))
            return true;
    }
    return false;
}

void ShowLoadFailure() {
    platform::MsgBox("Unable to load language file" + Variables::RC + "Error code = LoadLanguage");
}

}  // namespace

void ResetLanguage() {
    LangFiles.clear();
    AvailableLang.clear();
    LangFile.clear();
    LangList.reset();
}

void ReadLanguage() {
    AvailableLang.clear();
    SetMessages();
    SearchAvailableLang();
    LoadLanguage();
}

void SearchAvailableLang() {
    LangFiles.clear();
    const platform::FolderItem languages = platform::ResourcesFolder().Child("Languages");
    if (!languages.IsFolder()) {
        platform::MsgBox(Message(39));
        return;
    }
    // The user's own translations come first, where the translation editor saves them (an
    // installed copy's folders are not the user's to write): a corrected copy of a shipped
    // language replaces it rather than standing beside it unused.
    if (const platform::FolderItem own = platform::UserLanguagesFolder(); own.IsFolder())
        ListLngFiles(own);
    ListLngFiles(languages);
    ListLngFiles(platform::AppFolder());
    for (const platform::FolderItem& file : LangFiles) {
        platform::Yield();
        // An item that cannot be read is skipped quietly: one odd item of a user's folder must
        // not hide the languages after it, nor cost the user the language chosen.
        std::string why;
        const std::optional<std::string> text = ReadLanguageFile(file, why);
        if (!text) {
            App::DebugLog("Language file skipped: " + file.NativePath() + ": " + why);
            continue;
        }
        const std::vector<std::string> lines = Variables::SplitSkinLines(*text);
        std::string name = lines.empty() ? std::string() : NameFromLine(lines[0]);
        if (name.empty() && lines.size() > 1)
            name = NameFromLine(lines[1]);
        // Each language is offered once, from the first file that names it.
        if (!name.empty() && !NameListed(name + file.NativePath()))
            AvailableLang.push_back(name + file.NativePath());
    }
}

void LoadLanguage() {
    try {
        for (const std::string& entry : AvailableLang) {
            platform::Yield();
            if (!platform::TextEquals(platform::NthField(entry, "*", 1), INI_Read_Write::Lang))
                continue;
            const platform::FolderItem file(platform::NthField(entry, "*", 2));
            std::string why;
            const std::optional<std::string> text = ReadLanguageFile(file, why);
            if (!text) {
                App::DebugLog("Language file unreadable: " + file.NativePath() + ": " + why);
                ShowLoadFailure();
                return;
            }
            LangFile = platform::Join(Variables::SplitSkinLines(*text), Variables::RC);
            break;
        }
    } catch (const platform::RuntimeException&) {
        ShowLoadFailure();
        return;
    }
    if (LangFile.empty()) {
        // Only a start with no language chosen yet settles on English. A chosen language whose
        // file this run does not find (a folder on a drive not mounted, a file being replaced)
        // keeps its name, so the settings file keeps the user's choice for the next run; the
        // texts stay English meanwhile.
        if (INI_Read_Write::Lang.empty() || INI_Read_Write::Lang == kNoLanguageChosen)
            INI_Read_Write::Lang = "English";
        return;
    }
    LangList.emplace();
    for (const std::string& raw : platform::Split(LangFile, Variables::RC)) {
        platform::Yield();
        const std::string line = platform::Trim(raw);
        const bool isMessage = platform::TextEquals(platform::Left(line, 7), "Message");
        if (platform::InStr(line, "=") > 0 && !isMessage && line[0] != '[') {
            (*LangList)[platform::NthField(line, "=", 1)] = platform::NthField(line, "=", 2);
        } else if (isMessage) {
            if (platform::NthField(line, "=", 2).empty())
                continue;  // the built-in text stays
            const double number = platform::Val(platform::Replace(line, "Message(", ""));
            if (!(number >= 0 && number < kMessageCount)) {
                ShowLoadFailure();
                return;
            }
            SetMessage(
                static_cast<long long>(number),
                platform::NthField(platform::ReplaceAll(line, "\\n", Variables::RC), "=", 2));
        }
    }
}

std::string Lng(std::string_view text) {
    if (!LangList)
        return std::string(text);
    const auto it = LangList->find(std::string(text));
    return it == LangList->end() ? std::string(text) : it->second;
}

void WriteLanguageFile(const std::filesystem::path& path, std::string_view text) {
    platform::WriteFileAtomic(path, text);
}

}  // namespace Language
