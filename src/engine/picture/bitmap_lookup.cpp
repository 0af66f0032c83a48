#include "engine/picture/bitmap_lookup.h"

#include "engine/xml/skin_file.h"
#include "platform/base/text.h"

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace Variables {
namespace {

bool Exists(const std::string& path) {
    std::error_code ec;
    return fs::exists(path, ec);
}

/// The names of the items of `folder` that are not folders, in byte order, so that the match
/// taken among several does not depend on the order the system lists them in.
std::vector<std::string> FileNamesIn(const fs::path& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    fs::directory_iterator it(folder.empty() ? fs::path(".") : folder, ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        std::error_code kindError;
        if (!it->is_directory(kindError))
            names.push_back(it->path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

std::optional<std::string> FindSkinBitmap(std::string_view skinXml) {
    for (const char* type : kSkinBitmapTypes) {
        const std::string candidate = ReplaceExtension(skinXml, type);
        if (Exists(candidate))
            return candidate;
    }
    // The folder is listed once, and only when no exact name exists: the usual skin never
    // pays for it.
    std::optional<fs::path> listed;
    std::vector<std::string> names;
    for (const char* type : kSkinBitmapTypes) {
        const fs::path candidate(ReplaceExtension(skinXml, type));
        if (listed != candidate.parent_path()) {
            listed = candidate.parent_path();
            names = FileNamesIn(*listed);
        }
        const std::string wanted = candidate.filename().string();
        for (const std::string& name : names) {
            if (platform::TextEquals(name, wanted))
                return (candidate.parent_path() / name).string();
        }
    }
    return std::nullopt;
}

std::string NoSkinBitmapText(std::string_view skinXml) {
    std::vector<std::string> names;
    for (const char* type : kSkinBitmapTypes)
        names.push_back(fs::path(ReplaceExtension(skinXml, type)).filename().string());
    std::string list;
    for (std::size_t i = 0; i < names.size(); ++i)
        list += (i == 0 ? "" : i + 1 == names.size() ? " or " : ", ") + names[i];
    const fs::path folder = fs::path(std::string(skinXml)).parent_path();
    return "The skin " + std::string(skinXml) + " has no bitmap beside it: none of " + list +
           " (in any letter case) is in " + (folder.empty() ? std::string(".") : folder.string()) +
           ".";
}

std::vector<std::string> BitmapsFoundAhead(std::string_view skinXml, const std::string& bitmap) {
    const std::string wanted = fs::path(bitmap).filename().string();
    std::vector<std::string> ahead;
    for (const char* type : kSkinBitmapTypes) {
        const std::string candidate = ReplaceExtension(skinXml, type);
        if (fs::path(candidate).filename() == wanted)
            return ahead;
        if (Exists(candidate))
            ahead.push_back(candidate);
    }
    // Not a name the first pass tries: the lookup lists the folder, where the new bitmap will
    // stand among the others.
    const fs::path folder = fs::path(ReplaceExtension(skinXml, "")).parent_path();
    std::vector<std::string> names = FileNamesIn(folder);
    if (!std::binary_search(names.begin(), names.end(), wanted))
        names.insert(std::upper_bound(names.begin(), names.end(), wanted), wanted);
    for (const char* type : kSkinBitmapTypes) {
        const std::string typed = fs::path(ReplaceExtension(skinXml, type)).filename().string();
        for (const std::string& name : names) {
            if (!platform::TextEquals(name, typed))
                continue;
            if (name == wanted)
                return ahead;
            const std::string path = (folder / name).string();
            if (std::find(ahead.begin(), ahead.end(), path) == ahead.end())
                ahead.push_back(path);
        }
    }
    return ahead;
}

}  // namespace Variables
