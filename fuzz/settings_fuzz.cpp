// The settings-file and language-file readers on any text.
#include "app/ini_read_write.h"
#include "app/language.h"
#include "engine/xml/variables.h"
#include "fuzz_support.h"
#include "messages/messages.h"
#include "platform/ui/dialogs.h"

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

namespace fs = std::filesystem;

namespace {

// The resources folder is the scratch input folder, whose "Languages" folder holds the fuzzed
// file as "fuzz.lng".
fs::path MakeLanguagesFolder(const fuzzsupport::ScratchFolders& folders) {
    // Runs once per process, from the static initializer below, so the scratch folders are emptied
    // only before the first input.
    folders.Empty();
    fs::create_directories(folders.In() / "Languages");
    ::setenv("MALVOREN_RESOURCES_DIR", folders.In().c_str(), 1);
    return folders.In() / "Languages";
}

const char* const kKeys[] = {"Lang", "RunOnce", "Color", "Width", "Height", "Method"};
const char* const kSections[] = {"Settings", "Main", "", "Options"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const fuzzsupport::ScratchFolders folders("settings-fuzz");
    static const fs::path languages = MakeLanguagesFolder(folders);
    // Created once and never destroyed, so its scope lasts across every input.
    static platform::ScopedScriptedDialogs* dialogs = new platform::ScopedScriptedDialogs();
    (void)dialogs;
    const std::string text(reinterpret_cast<const char*>(data), size);

    // Four sections by six keys give 24 lookups; each found value, or the empty default, goes to
    // all three parsers.
    for (const char* section : kSections)
        for (const char* key : kKeys) {
            const std::string value = INI_Read_Write::GetConfigEntry(text, key, section, "");
            (void)INI_Read_Write::ReadColor(value);
            (void)INI_Read_Write::ParseRunOnce(value);
            (void)INI_Read_Write::Str2Bool(value);
        }
    (void)INI_Read_Write::ReadColor(text);
    // The whole text also goes to the parsers, and the parsed list is asked about id 3.
    const auto list = INI_Read_Write::ParseRunOnce(text);
    (void)INI_Read_Write::IsSuppressed(list, 3);

    {
        // Truncated on each input and closed at the block's end, so the file is complete before
        // the language search reads it.
        std::ofstream out(languages / "fuzz.lng", std::ios::binary | std::ios::trunc);
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
    }
    // State left by the previous input is reset before the search, so each input starts alike.
    Variables::RC = "\n";
    Language::ResetLanguage();
    Language::ResetMessages();
    INI_Read_Write::ResetSettings();
    Language::SearchAvailableLang();
    // Load whatever name the file gave itself, so its entries are read too.
    if (!Language::AvailableLang.empty()) {
        const std::string& entry = Language::AvailableLang.front();
        // Without a '*', find gives npos and the whole entry is kept as the name.
        INI_Read_Write::Lang = entry.substr(0, entry.find('*'));
        Language::LoadLanguage();
        (void)Language::Lng("File");
    }
    return 0;
}
