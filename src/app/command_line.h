#pragma once

#include "platform/files/folderitem.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

/// The command-line grammar of batch mode: how the arguments are read into the settings of one
/// job. Each argument is one token as the system gave it, whatever it holds (blanks, quotes).
namespace App {

/// True when the arguments (`args[0]` being the program's path, which is no argument) ask for
/// no batch run: one of them begins with "-psn_" or holds " -psn_" (the marker of a desktop
/// start), case ignored.
bool IsDesktopLaunch(const std::vector<std::string>& args) noexcept;

/// What a command line asks of the tool besides a job.
enum class InfoRequest { None, Help, Version };
/// Help when an argument is "--help", Version when one is "--version" (the first of them
/// decides), else None. Neither can be part of a job: an option's value never begins with "-".
InfoRequest AskedForInfo(const std::vector<std::string>& args) noexcept;
/// "malvoren", the version as major.minor.bug, and a line end: what "--version" prints.
std::string VersionText();

/// True unless one of the arguments (`args[0]` being the program's path, which is no
/// argument) contains "-nostop", case ignored.
bool StopMode(const std::vector<std::string>& args) noexcept;

/// The tokens of the arguments: every element of `args` but the program's path at index 0,
/// each as it stands.
std::vector<std::string> Tokens(const std::vector<std::string>& args);

/// The settings one batch run reads from its tokens. Fields start at their built-in values and
/// only the options given change them.
struct CommandSettings {
    std::int32_t outWidth = 0;
    std::int32_t outHeight = 0;
    std::string resizeMethod;  // lower case: "simple", "border", "browser" or "smart"
    std::string inputXMLPath;
    std::string outputXMLPath;
    bool browserXMLChange = false;  // -bfontsize was given a value
    std::int32_t fontSize = 0;
    /// The numbers of -w and -h as given, fraction and all, before they become 32-bit sizes:
    /// the size checks refuse one beyond the 32-bit range instead of reading it as 0.
    double outWidthTyped = 0;
    double outHeightTyped = 0;
};

/// How reading the tokens ended.
struct ParseResult {
    /// False: batch mode ends at once with `message` and the main window opens.
    bool goOn = true;
    /// The message to show before ending; empty when there is none.
    std::string message;
};

/// The folder that relative names are taken from, or the system's reason why there is none (the
/// working directory was removed, or may not be read).
struct BaseFolder {
    std::optional<platform::FolderItem> folder;
    std::string why;
};
/// Gives the base folder when a relative name needs it, and only then: a command of absolute
/// names never asks for it.
using BaseFolderSource = std::function<BaseFolder()>;

/// The working directory as the system gives it now.
BaseFolder WorkingFolder();

/// Reads the tokens in order into `settings`. Options are compared without regard to case; an
/// option takes the next token that is not empty and does not begin with "-". A bare token
/// ending in "xml" names a skin: an absolute path (beginning with "/", or with ":" as its
/// second character), else an item of `baseFolder` (the working directory in batch mode). With
/// `stopMode` off, unknown options, methods and tokens are skipped; a missing input skin ends the
/// run in either mode, and so does a relative name when there is no base folder (its message
/// names the name and says why).
ParseResult ParseTokens(const std::vector<std::string>& tokens, bool stopMode,
                        const BaseFolderSource& baseFolder, CommandSettings& settings);
/// The same with a base folder known.
ParseResult ParseTokens(const std::vector<std::string>& tokens, bool stopMode,
                        const platform::FolderItem& baseFolder, CommandSettings& settings);

/// The skins a command line names, as absolute paths (empty: none named, or a relative name
/// with no base folder to take it from).
struct NamedSkins {
    std::string inputXml;
    std::string outputXml;
};
/// The skins `tokens` name, known before any fault of the command refuses its job: the names
/// a job of the command would take, for what must be done whatever then refuses it. The
/// tokens are read by the grammar of `ParseTokens` through to the last, past every fault that
/// ends that reading (an unknown option, method or token, a missing input skin, a relative name
/// with no base folder), as if each were skipped: the first name is the input, the last after
/// it the output. Where that finds no output because an option took a name as its value (a
/// value left out, `-r in.xml out.xml`; a negative number read as an option, `-h -1 in.xml
/// out.xml`), every token that ends in "xml" and does not begin with "-" counts as a name,
/// option values included, so that the output is the one the user typed last. A command of
/// fewer than two names names no output. `baseFolder` is asked only for a relative name. Where
/// `ParseTokens` reads a command to its end and finds an output, these are its two paths.
NamedSkins SkinsNamed(const std::vector<std::string>& tokens, const BaseFolderSource& baseFolder);

/// The option value as batch mode converts it: the leading number with its fraction dropped;
/// 0 when there is none or when it lies outside the 32-bit range.
std::int32_t OptionNumber(std::string_view value) noexcept;

/// The output height that keeps the input's proportions: outWidth × inHeight ÷ inWidth with
/// the fraction dropped, formed without overflow; 0 when the input width is 0 or the result
/// does not fit 32 bits.
std::int32_t DerivedHeight(std::int32_t outWidth, std::int32_t inWidth,
                           std::int32_t inHeight) noexcept;

/// True when the two paths name the same skin (`Variables::SameSkinFile`).
bool SamePath(const std::string& a, const std::string& b);

}  // namespace App
