/*
 * Reads a batch command's tokens into the settings of one job and resolves the skins they name
 * into absolute, lexically normalised paths. `ParseTokens` stops at its first fault, while
 * `NameTokens` and `SkinsNamed` follow the same grammar past every fault, so the output's name is
 * known even for a refused command. Both ask their base-folder source at most once, at the first
 * relative name, and keep the answer for later names. The remaining functions are independent
 * scans of argv that skip index 0, plus number helpers.
 */
#include "app/command_line.h"

#include "engine/xml/skin_file.h"
#include "messages/line_terminator.h"
#include "platform/base/checked.h"
#include "platform/base/text.h"
#include "platform/base/version.h"
#include "platform/job/thread.h"

#include <cmath>
#include <filesystem>
#include <limits>
#include <string>
#include <system_error>
#include <utility>

namespace fs = std::filesystem;

namespace App {
namespace {

std::string Quoted(std::string_view text) {
    return "\"" + std::string(text) + "\"";
}

// A token is a skin name when its last three characters compare equal to "xml", so "a.xml"
// qualifies and so does a bare "notxml".
bool IsSkinName(std::string_view token) {
    return platform::TextEquals(platform::Right(token, 3), "xml");
}

std::string NoBaseFolderText(const std::string& token, const std::string& why) {
    return "The working directory cannot be found (" + why + "), so the relative name " +
           Quoted(token) + " names no file." + Variables::RC +
           "Give the name from \"/\", or run the command from an existing folder.";
}

std::string AbsolutePathOf(const platform::FolderItem& item) {
    // If the absolute form cannot be had, the item's own path is normalised instead; lexical
    // normalisation folds "/a/./b/../c.xml" into "/a/c.xml" without resolving links.
    std::error_code ec;
    fs::path p = fs::absolute(item.Path(), ec);
    if (ec)
        p = item.Path();
    return p.lexically_normal().string();
}

std::string UnknownCommand(std::string_view what) {
    return "Unknown command " + Quoted(what);
}

// The tokens that name skins, in order, as the grammar of `ParseTokens` reads them with every
// fault skipped (the two must agree on each token); `withValues` counts the option values that
// end in "xml" as names too.
std::vector<std::string> NameTokens(const std::vector<std::string>& tokens, bool withValues) {
    std::vector<std::string> names;
    // An option token makes the next non-empty token that does not begin with "-" its value. An
    // empty token leaves the option waiting, and a second option replaces the first.
    bool pending = false;
    for (const std::string& token : tokens) {
        if (token.empty())
            continue;
        if (token[0] == '-') {
            pending = true;
            continue;
        }
        const bool value = pending;
        pending = false;
        // For "-r in.xml out.xml", only "out.xml" is kept without values; with values, both names
        // are kept.
        if (IsSkinName(token) && (!value || withValues))
            names.push_back(token);
    }
    return names;
}

// The item a skin's name names: an absolute path as it stands, any other name an item of the
// base folder, which is asked for at the first relative name and kept in `base`; none when
// there is no base folder (`base` says why).
std::optional<platform::FolderItem> ItemNamed(const std::string& token,
                                              const BaseFolderSource& baseFolder,
                                              std::optional<BaseFolder>& base) {
    if (platform::IsAbsolutePath(token))
        return platform::FolderItem(fs::path(token));
    // The source is asked once, and its answer, with the reason when there is no folder, serves
    // every later relative name.
    if (!base)
        base = baseFolder();
    if (!base->folder)
        return std::nullopt;
    return base->folder->Child(token);
}

}  // namespace

bool IsDesktopLaunch(const std::vector<std::string>& args) noexcept {
    for (std::size_t i = 1; i < args.size(); ++i) {
        // InStr is 1 when the marker opens the argument; any positive result for " -psn_" means it
        // appears after a blank.
        if (platform::InStr(args[i], "-psn_") == 1 || platform::InStr(args[i], " -psn_") > 0)
            return true;
    }
    return false;
}

InfoRequest AskedForInfo(const std::vector<std::string>& args) noexcept {
    for (std::size_t i = 1; i < args.size(); ++i) {
        // Matches are exact and checked argument by argument, so whichever of the two comes first
        // decides.
        if (args[i] == "--help")
            return InfoRequest::Help;
        if (args[i] == "--version")
            return InfoRequest::Version;
    }
    return InfoRequest::None;
}

std::string VersionText() {
    return "malvoren " + std::to_string(platform::MajorVersion()) + "." +
           std::to_string(platform::MinorVersion()) + "." + std::to_string(platform::BugVersion()) +
           "\n";
}

bool StopMode(const std::vector<std::string>& args) noexcept {
    for (std::size_t i = 1; i < args.size(); ++i) {
        if (platform::InStr(args[i], "-nostop") > 0)
            return false;
    }
    return true;
}

std::vector<std::string> Tokens(const std::vector<std::string>& args) {
    // This also covers an empty argv, where begin() + 1 would pass the end.
    if (args.size() < 2)
        return {};
    return std::vector<std::string>(args.begin() + 1, args.end());
}

std::int32_t OptionNumber(std::string_view value) noexcept {
    const double v = platform::Val(value);
    // A number outside the 32-bit range becomes 0 rather than a wrapped value; for example,
    // "5000000000" gives 0.
    return platform::TryTruncInt32(v).value_or(0);
}

std::int32_t DerivedHeight(std::int32_t outWidth, std::int32_t inWidth,
                           std::int32_t inHeight) noexcept {
    // A zero input width would divide by zero, so the height is 0.
    if (inWidth == 0)
        return 0;
    // The product is formed in 64 bits: 100000 × 30000 exceeds 32 bits, yet divided by 40000 it
    // gives 75000. Likewise, 800 × 600 ÷ 1024 = 468.75 gives 468.
    const std::int64_t product = static_cast<std::int64_t>(outWidth) * inHeight;
    const double height = static_cast<double>(product) / inWidth;
    return platform::TryTruncInt32(height).value_or(0);
}

bool SamePath(const std::string& a, const std::string& b) {
    return Variables::SameSkinFile(a, b);
}

BaseFolder WorkingFolder() {
    std::error_code ec;
    const fs::path here = fs::current_path(ec);
    if (ec)
        return {std::nullopt, ec.message()};
    return {platform::FolderItem(here), {}};
}

NamedSkins SkinsNamed(const std::vector<std::string>& tokens, const BaseFolderSource& baseFolder) {
    // Option values are tried as names only when fewer than two plain names are found, and the
    // retry is used only if it yields two or more.
    std::vector<std::string> names = NameTokens(tokens, false);
    if (names.size() < 2) {
        std::vector<std::string> typed = NameTokens(tokens, true);
        if (typed.size() >= 2)
            names = std::move(typed);
    }
    std::optional<BaseFolder> base;
    const auto pathOf = [&](const std::string& token) {
        const std::optional<platform::FolderItem> item = ItemNamed(token, baseFolder, base);
        // A relative name with no base folder yields an empty path rather than a fault.
        return item ? AbsolutePathOf(*item) : std::string();
    };
    NamedSkins named;
    if (!names.empty())
        named.inputXml = pathOf(names.front());
    // The output is the last name after the input, and names in between are ignored; a single name
    // gives an input only.
    if (names.size() >= 2)
        named.outputXml = pathOf(names.back());
    return named;
}

ParseResult ParseTokens(const std::vector<std::string>& tokens, bool stopMode,
                        const platform::FolderItem& baseFolder, CommandSettings& settings) {
    return ParseTokens(
        tokens, stopMode,
        [&baseFolder] {
            return BaseFolder{baseFolder, {}};
        },
        settings);
}

ParseResult ParseTokens(const std::vector<std::string>& tokens, bool stopMode,
                        const BaseFolderSource& baseFolder, CommandSettings& settings) {
    // Asked once, at the first relative name.
    std::optional<BaseFolder> base;
    std::string pending;
    for (const std::string& token : tokens) {
        platform::Yield();
        if (token.empty())
            continue;
        // A later option replaces a pending one that got no value, so "-w -h 5" sets only the
        // height.
        if (token[0] == '-') {
            pending = token;
            continue;
        }
        if (!pending.empty()) {
            const std::string option = platform::Lowercase(pending);
            if (option == "-w") {
                settings.outWidth = OptionNumber(token);
                settings.outWidthTyped = platform::Val(token);
            } else if (option == "-h") {
                settings.outHeight = OptionNumber(token);
                settings.outHeightTyped = platform::Val(token);
            } else if (option == "-r") {
                const std::string method = platform::Lowercase(token);
                if (method == "simple" || method == "border" || method == "browser" ||
                    method == "smart") {
                    settings.resizeMethod = method;
                } else if (stopMode) {
                    return {false, UnknownCommand(pending + " " + token) + Variables::RC +
                                       "Available resize parameters are:" + Variables::RC +
                                       "simple / border / browser"};
                }
            } else if (option == "-bfontsize") {
                settings.fontSize = OptionNumber(token);
                settings.browserXMLChange = true;
            } else if (stopMode) {
                return {false, UnknownCommand(pending + " " + token)};
            }
            // Once cleared, the next plain token is read as a name again.
            pending.clear();
            continue;
        }
        if (!IsSkinName(token)) {
            if (stopMode)
                return {false, UnknownCommand(token)};
            continue;
        }
        const std::optional<platform::FolderItem> item = ItemNamed(token, baseFolder, base);
        // The item is missing only for a relative name when the source gave no folder, so `base`
        // is set here.
        if (!item)
            return {false, NoBaseFolderText(token, base->why)};
        // The first name must exist. Every later name overwrites the output, so the last one wins,
        // and the output's existence is not checked.
        if (settings.inputXMLPath.empty()) {
            if (!item->Exists())
                return {false, "Failed opening " + token};
            settings.inputXMLPath = AbsolutePathOf(*item);
        } else {
            settings.outputXMLPath = AbsolutePathOf(*item);
        }
    }
    // A trailing option with no value is ignored, and the run goes on with no message.
    return {};
}

}  // namespace App
