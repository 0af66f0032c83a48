#pragma once

#include "platform/base/clock.h"
#include "platform/ui/dialogs.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

/// The rules of the update check, kept apart from its windows and its network request: reading
/// the update description, choosing the release notes, comparing versions, the update dialog
/// and what each outcome leaves in the update settings.
namespace updatecheck {

/// The path of the update description on the update server.
inline constexpr std::string_view kDescriptionPath = "/Malvoren/version.txt";
/// Seconds the request for the description may take.
inline constexpr int kTimeoutSeconds = 80;
/// The largest description the checks accept, in bytes: a version, an address and three sets
/// of release notes take a few KiB; a longer reply is no description (a wrong server, a flood)
/// and fails as a request that got no answer. It is also all the notes the dialog ever shows:
/// they are shown whole, scrolling beside the dialog's buttons. Laying out a cap's worth of
/// words is quick; a reply made to be slow (a cap of line breaks, of bytes that are no UTF-8)
/// holds the window for a moment once, as bench/update_dialog_bench.cpp measures.
inline constexpr std::size_t kDescriptionCap = 64 * 1024;
/// What the update dialog shows of the version field, at most, in characters, on one line; a
/// longer field is cut and ends in an ellipsis: it stands inside the dialog's own sentence.
inline constexpr std::size_t kVersionShownChars = 40;
/// What a message shows of a download address that cannot be opened, at most, in characters.
inline constexpr std::size_t kAddressShownChars = 200;

/// The running tool's three version numbers.
struct LocalVersion {
    std::int32_t major = 0;
    std::int32_t minor = 0;
    std::int32_t bug = 0;
};

/// What the check reads of the update description.
struct Description {
    /// Field 1, unchanged: the offered version, shown in the dialog as it stands.
    std::string version;
    /// Field 2: the download address, without the blanks around it (TrimAddress).
    std::string address;
    /// The chosen release notes, beginning with the line terminator.
    std::string notes;
};

/// Reads the description's fields (separated by "*", numbered from 1, a missing field empty)
/// and chooses the notes for `lang`: field 3 for every language, field 5 for "Français" when
/// field 4 holds "FR", field 7 for "Italiano" when field 6 holds "IT" (names and tags in any
/// case; a tagged field is chosen even when empty). The notes begin with `lineEnd`.
Description ReadDescription(std::string_view reply, std::string_view lang,
                            std::string_view lineEnd);

/// True when the notes hold "Downgrade" in any case: the release is offered whatever its
/// version.
bool HasDowngradeMarker(std::string_view notes) noexcept;

/// Whether the offered version (parts separated by ".", each read as its leading number, none
/// being 0) is above `local`, comparing the major, then the minor, then the bug-fix number,
/// each only when the parts before it are equal. Nothing when the comparison reaches a part
/// that the field does not have (an empty field has none).
std::optional<bool> IsNewer(std::string_view versionField, const LocalVersion& local);

/// `text` as a dialog shows it: at most `maxChars` characters (UTF-8 code points) in at most
/// `maxLines` lines; a longer text is cut before the first character or line break beyond
/// them and ends in "…". Every line break of Unicode ends a line and counts as one character:
/// LF, CR, CR LF (one break), VT, FF, NEL (U+0085), U+2028 and U+2029. A text within both
/// limits is returned unchanged.
std::string CutForShow(std::string_view text, std::size_t maxChars, std::size_t maxLines);

/// `text` without the characters that steer the direction of the text around them: the
/// embeddings and overrides U+202A to U+202E, the isolates U+2066 to U+2069, and the marks
/// U+200E, U+200F and U+061C.
std::string WithoutDirectionControls(std::string_view text);

/// What a field shown by ServerTextForShow makes of the characters that show nothing.
enum class Invisibles {
    /// The direction controls dropped (WithoutDirectionControls), the rest kept: for a text to
    /// be read, such as the release notes.
    DirectionDropped,
    /// Each written by its code, on one line: for a text that must be seen as it stands, such as
    /// an address that is refused, which would otherwise pass for another. So shown are the
    /// control characters (line breaks among them), the marks and other format characters that
    /// take no room (U+200B to U+200F, U+202A to U+202E, U+2060 to U+206F, U+061C, U+00AD,
    /// U+FEFF, variation selectors, tags...), the blanks other than the space (U+00A0, U+2000
    /// to U+200A...) and every byte that is no part of a UTF-8 character: a character below
    /// U+0080 and such a byte as "\x" and two hex digits ("\x1B", "\xE9"), any other as
    /// "\u" and four ("\u200E"), or "\U" and eight past U+FFFF.
    ByCode,
};

/// A field of the server's as a dialog shows it among its own texts: its invisible characters
/// made as `invisibles` says, cut as CutForShow cuts it (with ByCode, a code counts as the
/// characters it is written with, and the cut never falls inside one), every line break made
/// "\n", and each line that is not empty isolated between U+2068 (first strong isolate) and
/// U+2069 (pop directional isolate). So no text the server sends, left-to-right or
/// right-to-left, reorders the dialog's own words around it.
std::string ServerTextForShow(std::string_view text, std::size_t maxChars, std::size_t maxLines,
                              Invisibles invisibles = Invisibles::DirectionDropped);

/// The update dialog: question icon, "Download" and "Later" (through the language), no cancel
/// button; the message is the translated `key`, the version field and message 25, the
/// explanation message 26, the line terminator and the notes. The version field and the
/// notes are shown as ServerTextForShow gives them: the version cut at kVersionShownChars on
/// one line, the notes whole, every line of them.
platform::MessageDialogSpec UpdateDialog(const Description& description, std::string_view key);

/// `text` without the blanks at its ends: ASCII spaces, tabs and line ends, and the Unicode
/// blanks an editor or a web page leaves (no-break, zero-width, typographic and ideographic
/// spaces, the byte order mark) and the invisible marks of writing direction (U+200E, U+200F,
/// U+061C, U+202A to U+202E, U+2066 to U+2069): the same marks WithoutDirectionControls
/// drops. Blanks inside are kept.
std::string TrimAddress(std::string_view text);

/// What "Download" says when it cannot open the offered address: one that is empty (blanks
/// only), or that is not an http or https address with a host (as the launcher would refuse
/// it), shown as ServerTextForShow gives it on one line of kAddressShownChars, its invisible
/// characters by their code (a mark of writing direction inside it is what makes it no
/// address). Nothing for an address that can be opened.
std::optional<std::string> DownloadAddressProblem(std::string_view address);

/// The settings that the checks read and write.
struct Settings {
    bool latestVersion = true;
    bool updateLater = false;
    std::optional<platform::DateTime> lastCheck;
};

/// How a check came out before the user answered.
enum class Verdict {
    /// The reply was empty, or its version field too short for the comparison.
    Failed,
    NotNewer,
    /// Newer, or offered because of the marker: the update dialog is shown.
    Offered,
};

/// The user's answer to the update dialog.
enum class Answer { None, Download, Later };

/// Judges a reply: Offered with the marker; else the comparison's outcome, Failed when it
/// could not be made.
Verdict Judge(const Description& description, const LocalVersion& local);

/// The settings after the start-up check. Failed: the comparison had begun, so
/// `latestVersion` is true and nothing else changes. Not newer: `latestVersion` true and the
/// check's time recorded. Offered: `latestVersion` false, `updateLater` from the answer, the
/// time recorded after the dialog.
Settings AfterStartupCheck(Settings before, Verdict verdict, Answer answer,
                           const platform::DateTime& now);

/// The settings after the update window's check of a reply that is not empty. Without the
/// marker the time is recorded before the comparison (so also when it fails); not newer also
/// clears `updateLater` and sets `latestVersion`; an offer clears `latestVersion` and takes
/// `updateLater` from the answer, and with the marker leaves the time as it was.
Settings AfterWindowCheck(Settings before, Verdict verdict, bool marker, Answer answer,
                          const platform::DateTime& now);

}  // namespace updatecheck
