#include "windows/info/update_rules.h"

#include "app/language.h"
#include "messages/line_terminator.h"
#include "messages/messages.h"
#include "platform/base/text.h"
#include "platform/ui/launcher.h"

#include <limits>
#include <optional>
#include <string>

namespace updatecheck {
namespace {

std::string Field(std::string_view reply, long long n) {
    return platform::NthField(reply, "*", n);
}

// The UTF-8 bytes of the blanks that a text file's editor or a copy from a web page leaves
// around an address besides the ASCII ones: no-break spaces, the zero-width ones, the
// typographic spaces, the ideographic space and the byte order mark; and the invisible marks
// of writing direction (left-to-right, right-to-left and Arabic letter marks, embeddings,
// overrides and isolates), which a copy from a page in Arabic or Hebrew brings along and which
// would be sent on %-encoded as part of the address. None belongs in an address.
constexpr std::string_view kUnicodeBlanks[] = {
    "\u00A0", "\u061C", "\u1680", "\u2000", "\u2001", "\u2002", "\u2003", "\u2004", "\u2005",
    "\u2006", "\u2007", "\u2008", "\u2009", "\u200A", "\u200B", "\u200C", "\u200D", "\u200E",
    "\u200F", "\u2028", "\u2029", "\u202A", "\u202B", "\u202C", "\u202D", "\u202E", "\u202F",
    "\u205F", "\u2060", "\u2066", "\u2067", "\u2068", "\u2069", "\u3000", "\uFEFF",
};

bool IsAsciiBlank(char c) noexcept {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

// The length of the blank that `text` begins (or, with `atEnd`, ends) with; 0 when none.
std::size_t BlankAt(std::string_view text, bool atEnd) noexcept {
    if (text.empty())
        return 0;
    if (IsAsciiBlank(atEnd ? text.back() : text.front()))
        return 1;
    for (const std::string_view blank : kUnicodeBlanks) {
        if (atEnd ? text.ends_with(blank) : text.starts_with(blank))
            return blank.size();
    }
    return 0;
}

}  // namespace

Description ReadDescription(std::string_view reply, std::string_view lang,
                            std::string_view lineEnd) {
    Description d;
    d.version = Field(reply, 1);
    // A server's text file may carry blanks or a line end around the address; the address
    // itself never holds one, so they are dropped before it is checked and opened.
    d.address = TrimAddress(Field(reply, 2));
    const std::string end(lineEnd);
    d.notes = end + Field(reply, 3);
    if (platform::TextEquals(lang, "Français") && platform::InStr(Field(reply, 4), "FR") > 0)
        d.notes = end + Field(reply, 5);
    else if (platform::TextEquals(lang, "Italiano") && platform::InStr(Field(reply, 6), "IT") > 0)
        d.notes = end + Field(reply, 7);
    return d;
}

std::string TrimAddress(std::string_view text) {
    while (const std::size_t n = BlankAt(text, false))
        text.remove_prefix(n);
    while (const std::size_t n = BlankAt(text, true))
        text.remove_suffix(n);
    return std::string(text);
}

bool HasDowngradeMarker(std::string_view notes) noexcept {
    return platform::InStr(notes, "Downgrade") > 0;
}

std::optional<bool> IsNewer(std::string_view versionField, const LocalVersion& local) {
    const long long parts = platform::CountFields(versionField, ".");
    const std::int32_t localParts[] = {local.major, local.minor, local.bug};
    for (long long i = 1; i <= 3; ++i) {
        if (i > parts)
            return std::nullopt;
        const double offered = platform::Val(platform::NthField(versionField, ".", i));
        const double mine = localParts[i - 1];
        if (offered > mine)
            return true;
        if (offered < mine)
            return false;
    }
    return false;
}

namespace {

// The bytes of the UTF-8 character that begins at `i`; 1 for a byte that begins none, so that
// text that is not UTF-8 is still walked one step at a time.
std::size_t CharLength(std::string_view text, std::size_t i) noexcept {
    const auto lead = static_cast<unsigned char>(text[i]);
    const std::size_t n = lead < 0x80             ? 1
                          : (lead & 0xE0) == 0xC0 ? 2
                          : (lead & 0xF0) == 0xE0 ? 3
                          : (lead & 0xF8) == 0xF0 ? 4
                                                  : 1;
    if (i + n > text.size())
        return 1;
    for (std::size_t k = 1; k < n; ++k) {
        if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80)
            return 1;
    }
    return n;
}

// The bytes of the line break at `i`, 0 where none begins.
std::size_t LineBreakAt(std::string_view text, std::size_t i) noexcept {
    const std::string_view rest = text.substr(i);
    if (rest.starts_with("\r\n"))
        return 2;
    if (rest[0] == '\n' || rest[0] == '\r' || rest[0] == '\v' || rest[0] == '\f')
        return 1;
    if (rest.starts_with("\xC2\x85"))  // NEL
        return 2;
    if (rest.starts_with("\xE2\x80\xA8") || rest.starts_with("\xE2\x80\xA9"))
        return 3;
    return 0;
}

bool IsDirectionControl(std::string_view c) noexcept {
    if (c == "\xD8\x9C")  // U+061C
        return true;
    if (c.size() != 3 || c[0] != '\xE2')
        return false;
    const auto b1 = static_cast<unsigned char>(c[1]);
    const auto b2 = static_cast<unsigned char>(c[2]);
    return (b1 == 0x80 && (b2 == 0x8E || b2 == 0x8F)) ||  // U+200E, U+200F
           (b1 == 0x80 && b2 >= 0xAA && b2 <= 0xAE) ||    // U+202A to U+202E
           (b1 == 0x81 && b2 >= 0xA6 && b2 <= 0xA9);      // U+2066 to U+2069
}

// The character that begins at `i`, and its bytes; nothing for a byte that begins none (a
// stray continuation byte, a lead byte without its continuations, an overlong form, a
// surrogate, a code past U+10FFFF).
struct Decoded {
    char32_t code = 0;
    std::size_t bytes = 0;
};

std::optional<Decoded> DecodeAt(std::string_view text, std::size_t i) noexcept {
    const std::size_t n = CharLength(text, i);
    const auto lead = static_cast<unsigned char>(text[i]);
    if (n == 1) {
        if (lead >= 0x80)
            return std::nullopt;
        return Decoded{lead, 1};
    }
    char32_t code = lead & (0x7F >> n);
    for (std::size_t k = 1; k < n; ++k)
        code = (code << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < kLeast[n] || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF)
        return std::nullopt;
    return Decoded{code, n};
}

// Characters that show nothing, or show as a blank that is not the space: the controls, the
// blanks, the line and paragraph separators, and the characters Unicode says a renderer may
// leave unseen (its default ignorables: marks, joiners, direction controls, fillers, variation
// selectors, tags), with the interlinear annotation marks.
bool IsInvisible(char32_t c) noexcept {
    struct Range {
        char32_t first, last;
    };
    static constexpr Range kRanges[] = {
        {0x0000, 0x001F},   {0x007F, 0x00A0}, {0x00AD, 0x00AD},   {0x034F, 0x034F},
        {0x061C, 0x061C},   {0x115F, 0x1160}, {0x1680, 0x1680},   {0x17B4, 0x17B5},
        {0x180B, 0x180F},   {0x2000, 0x200F}, {0x2028, 0x202F},   {0x205F, 0x206F},
        {0x3000, 0x3000},   {0x3164, 0x3164}, {0xFE00, 0xFE0F},   {0xFEFF, 0xFEFF},
        {0xFFA0, 0xFFA0},   {0xFFF0, 0xFFFB}, {0x1BCA0, 0x1BCA3}, {0x1D173, 0x1D17A},
        {0xE0000, 0xE0FFF},
    };
    for (const Range& r : kRanges) {
        if (c >= r.first && c <= r.last)
            return true;
    }
    return false;
}

// "\x1B", "\u200E", "\U000E0001": the form a code is shown in, upper-case hex digits.
std::string CodeText(const char* prefix, char32_t code, int digits) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string text = prefix;
    for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4)
        text += kHex[(code >> shift) & 0xF];
    return text;
}

// `text` with every invisible character and stray byte written by its code, cut before the
// first character or code that would take it past `maxChars` characters, and then ending in
// "…". A code counts as the characters it is written with.
std::string InvisiblesByCode(std::string_view text, std::size_t maxChars) {
    std::string shown;
    std::size_t chars = 0;
    for (std::size_t i = 0; i < text.size();) {
        const std::optional<Decoded> c = DecodeAt(text, i);
        const std::size_t bytes = c ? c->bytes : 1;
        std::string piece;
        if (!c)
            piece = CodeText("\\x", static_cast<unsigned char>(text[i]), 2);
        else if (IsInvisible(c->code))
            piece = c->code < 0x80      ? CodeText("\\x", c->code, 2)
                    : c->code <= 0xFFFF ? CodeText("\\u", c->code, 4)
                                        : CodeText("\\U", c->code, 8);
        const std::size_t pieceChars = piece.empty() ? 1 : piece.size();
        if (chars + pieceChars > maxChars)
            return shown + "\xE2\x80\xA6";  // "…"
        if (piece.empty())
            shown.append(text, i, bytes);
        else
            shown += piece;
        chars += pieceChars;
        i += bytes;
    }
    return shown;
}

constexpr const char* kIsolateStart = "\xE2\x81\xA8";  // U+2068
constexpr const char* kIsolateEnd = "\xE2\x81\xA9";    // U+2069

}  // namespace

std::string CutForShow(std::string_view text, std::size_t maxChars, std::size_t maxLines) {
    const auto cut = [text](std::size_t at) {
        return std::string(text.substr(0, at)) + "\xE2\x80\xA6";  // "…"
    };
    std::size_t chars = 0;
    std::size_t lines = 1;
    for (std::size_t i = 0; i < text.size();) {
        if (chars == maxChars)
            return cut(i);
        if (const std::size_t lineBreak = LineBreakAt(text, i)) {
            if (lines == maxLines)
                return cut(i);
            ++lines;
            i += lineBreak;
        } else {
            i += CharLength(text, i);
        }
        ++chars;
    }
    return std::string(text);
}

std::string WithoutDirectionControls(std::string_view text) {
    std::string kept;
    kept.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t n = CharLength(text, i);
        const std::string_view c = text.substr(i, n);
        if (!IsDirectionControl(c))
            kept += c;
        i += n;
    }
    return kept;
}

std::string ServerTextForShow(std::string_view text, std::size_t maxChars, std::size_t maxLines,
                              Invisibles invisibles) {
    // By their code, the line breaks are codes too: the text is one line.
    const std::string cut = invisibles == Invisibles::ByCode
                                ? InvisiblesByCode(text, maxChars)
                                : CutForShow(WithoutDirectionControls(text), maxChars, maxLines);
    std::string shown;
    shown.reserve(cut.size() + 16);
    std::size_t lineStart = 0;
    const auto endLine = [&](std::size_t end) {
        if (end > lineStart)
            shown.append(kIsolateStart).append(cut, lineStart, end - lineStart).append(kIsolateEnd);
    };
    for (std::size_t i = 0; i < cut.size();) {
        if (const std::size_t lineBreak = LineBreakAt(cut, i)) {
            endLine(i);
            shown += '\n';
            i += lineBreak;
            lineStart = i;
        } else {
            i += CharLength(cut, i);
        }
    }
    endLine(cut.size());
    return shown;
}

platform::MessageDialogSpec UpdateDialog(const Description& description, std::string_view key) {
    platform::MessageDialogSpec spec;
    spec.icon = platform::DialogIcon::Question;
    spec.actionCaption = Language::Lng("Download");
    spec.alternateCaption = Language::Lng("Later");
    spec.cancelCaption.clear();
    spec.message = Language::Lng(key) +
                   ServerTextForShow(description.version, kVersionShownChars, 1) +
                   Language::Message(25);
    // The notes whole: the description's cap bounds them, and the dialog scrolls.
    constexpr std::size_t kWhole = std::numeric_limits<std::size_t>::max();
    spec.explanation = Language::Message(26) + Variables::RC +
                       ServerTextForShow(description.notes, kWhole, kWhole);
    return spec;
}

std::optional<std::string> DownloadAddressProblem(std::string_view address) {
    const std::string text(address);
    if (platform::IsWebAddress(text))
        return std::nullopt;
    if (TrimAddress(text).empty())
        return "The update server gave no address to download the new version from.";
    return "The update server's download address is not a web address, so it was not opened:" +
           Variables::RC + ServerTextForShow(address, kAddressShownChars, 1, Invisibles::ByCode);
}

Verdict Judge(const Description& description, const LocalVersion& local) {
    if (HasDowngradeMarker(description.notes))
        return Verdict::Offered;
    const std::optional<bool> newer = IsNewer(description.version, local);
    if (!newer)
        return Verdict::Failed;
    return *newer ? Verdict::Offered : Verdict::NotNewer;
}

namespace {

// The user's answer to an offered version sets or clears "Later"; no answer keeps what was
// there.
void TakeAnswer(Settings& settings, Answer answer) {
    if (answer == Answer::Download)
        settings.updateLater = false;
    else if (answer == Answer::Later)
        settings.updateLater = true;
}

}  // namespace

Settings AfterStartupCheck(Settings before, Verdict verdict, Answer answer,
                           const platform::DateTime& now) {
    Settings after = before;
    switch (verdict) {
        case Verdict::Failed:
            after.latestVersion = true;
            break;
        case Verdict::NotNewer:
            after.latestVersion = true;
            after.lastCheck = now;
            break;
        case Verdict::Offered:
            after.latestVersion = false;
            TakeAnswer(after, answer);
            after.lastCheck = now;
            break;
    }
    return after;
}

Settings AfterWindowCheck(Settings before, Verdict verdict, bool marker, Answer answer,
                          const platform::DateTime& now) {
    Settings after = before;
    if (!marker)
        after.lastCheck = now;
    switch (verdict) {
        case Verdict::Failed:
            break;
        case Verdict::NotNewer:
            after.updateLater = false;
            after.latestVersion = true;
            break;
        case Verdict::Offered:
            after.latestVersion = false;
            TakeAnswer(after, answer);
            break;
    }
    return after;
}

}  // namespace updatecheck
