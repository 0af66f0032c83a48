/*
 * Holds the editing model of a single-line field over a string of code points. It converts bytes
 * to code points in two ways: one keeps stray bytes as U+DC80 to U+DCFF so they can come back, the
 * other goes through Qt and replaces them. TextEdit changes its text only by rebuilding it from
 * FirstChars and CharsFrom slices, and moves the caret and selection only through the clamping
 * setters. SetSelLength clamps against the current start, so when both change the start must be
 * set first. Key dispatches to Arrow or Edit, while Click and Drag serve the mouse, and
 * SelectionToRight carries which end moves from one call to the next. CharPosAtX and PlaceText are
 * stateless helpers that the widget feeds with pixel widths.
 */
#include "kit/text/text_edit.h"

#include "platform/ui/keys.h"

#include <QString>

#include <algorithm>
#include <cmath>

namespace kit {
namespace {

// These three are the kinds Edit distinguishes: remove before the caret, remove after it, or
// insert the typed text.
constexpr std::int32_t kBackspace = 0;
constexpr std::int32_t kForwardDelete = 1;
constexpr std::int32_t kTyping = 2;

// Clamps in 64 bits, so callers can pass sums such as s + 1 or e − p without overflowing before
// the narrowing.
std::int32_t Clamp(std::int64_t v, std::int64_t low, std::int64_t high) noexcept {
    return static_cast<std::int32_t>(std::max(low, std::min(v, high)));
}

// The length of the valid UTF-8 sequence that begins `s`, or 0 when it begins with none
// (overlong forms, surrogates and code points past U+10FFFF included).
std::size_t ValidSequence(std::string_view s, char32_t& c) noexcept {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    const unsigned char b0 = byte(0);
    if (b0 < 0x80) {
        c = b0;
        return 1;
    }
    std::size_t n = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    // Lead bytes 0xC0 and 0xC1 could only start overlong two-byte forms, which is why this range
    // starts at 0xC2.
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        n = 2;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        n = 3;
        // After 0xE0 the second byte must be at least 0xA0, which rejects overlong forms. After
        // 0xED it may be at most 0x9F, which rejects the surrogates U+D800 to U+DFFF.
        low = b0 == 0xE0 ? 0xA0 : 0x80;
        high = b0 == 0xED ? 0x9F : 0xBF;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        n = 4;
        // After 0xF0 the second byte must be at least 0x90, which rejects overlong forms. After
        // 0xF4 it may be at most 0x8F, which stops at U+10FFFF.
        low = b0 == 0xF0 ? 0x90 : 0x80;
        high = b0 == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    // The length is checked before any continuation byte is read. Only the second byte has the
    // narrowed range; later bytes just need the form 10xxxxxx.
    if (s.size() < n || byte(1) < low || byte(1) > high)
        return 0;
    // The mask keeps the lead byte's payload bits: 0x1F for 2 bytes, 0x0F for 3 and 0x07 for 4.
    // For example, E2 82 AC gives 0x2, then 0x82, then 0x20AC.
    char32_t value = b0 & (0xFF >> (n + 1));
    for (std::size_t i = 1; i < n; ++i) {
        if ((byte(i) & 0xC0) != 0x80)
            return 0;
        value = (value << 6) | (byte(i) & 0x3F);
    }
    c = value;
    return n;
}

void AppendUtf8(std::string& out, char32_t c) {
    // Surrogates and values past U+10FFFF have no UTF-8 form, so they are written as U+FFFD.
    if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF)
        c = 0xFFFD;
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

}  // namespace

std::u32string ToCharsKeepingBytes(std::string_view bytes) {
    std::u32string out;
    // The number of bytes is an upper bound on the number of code points.
    out.reserve(bytes.size());
    while (!bytes.empty()) {
        char32_t c = 0;
        std::size_t n = ValidSequence(bytes, c);
        if (n == 0) {
            // One byte at a time: the rest may begin a valid sequence of its own.
            c = 0xDC00 + static_cast<unsigned char>(bytes.front());
            n = 1;
        }
        out += c;
        bytes.remove_prefix(n);
    }
    return out;
}

std::string ToBytes(const std::u32string& chars) {
    std::string out;
    out.reserve(chars.size());
    for (const char32_t c : chars) {
        // U+DC00 to U+DC7F are not kept bytes, so they reach AppendUtf8 and, like every surrogate,
        // come out as U+FFFD.
        if (IsKeptByte(c))
            out += static_cast<char>(c - 0xDC00);
        else
            AppendUtf8(out, c);
    }
    return out;
}

std::u32string ToChars(std::string_view utf8) {
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())).toStdU32String();
}

std::string ToUtf8(const std::u32string& chars) {
    return QString::fromStdU32String(chars).toStdString();
}

std::u32string FirstChars(const std::u32string& s, std::int64_t n) {
    if (n <= 0)
        return {};
    // Capping n at the size keeps substr inside the string.
    return s.substr(0, static_cast<std::size_t>(std::min<std::int64_t>(n, s.size())));
}

std::u32string CharsFrom(const std::u32string& s, std::int64_t p) {
    if (p <= 0)
        return s;
    if (p >= static_cast<std::int64_t>(s.size()))
        return {};
    return s.substr(static_cast<std::size_t>(p));
}

std::u32string RepeatChars(const std::u32string& s, std::int32_t n) {
    std::u32string out;
    for (std::int32_t i = 0; i < n; ++i)
        out += s;
    return out;
}

void TextEdit::SetText(std::string_view text) {
    m_text = ToCharsKeepingBytes(text);
    // The start is set first, because the length's clamp reads the new start.
    SetSelStart(Length());
    SetSelLength(0);
}

void TextEdit::SetSelStart(std::int64_t v) noexcept {
    m_selStart = Clamp(v, 0, Length());
}

void TextEdit::SetSelLength(std::int64_t v) noexcept {
    // The upper bound is the number of characters after the start, and never less than 0.
    m_selLength = Clamp(v, 0, std::max<std::int64_t>(0, Length() - m_selStart));
}

KeyOutcome TextEdit::Key(std::string_view key, bool shift, bool controlOrCommand, bool readOnly) {
    namespace Code = platform::keycode;
    if (key.empty())
        return {};
    // The fields are consumed, changed and action, in that order.
    const KeyOutcome changed{true, true, false};
    const KeyOutcome consumed{true, false, false};
    const char k = key[0];
    switch (k) {
        case Code::kBackspace:
        case Code::kDelete:
            // The key is still consumed, so a read-only field swallows deletions instead of
            // passing them to the window.
            if (readOnly)
                return consumed;
            Edit(k == Code::kBackspace ? kBackspace : kForwardDelete, {});
            return changed;
        case Code::kLeft:
        case Code::kRight:
            // The arrows report a change even when the caret cannot move further.
            Arrow(k == Code::kRight, shift);
            return changed;
        case Code::kUp:
        case Code::kDown:
        case Code::kPageUp:
        case Code::kPageDown:
            // There is no second line or page in a single-line field, so these keys are swallowed
            // without effect.
            return consumed;
        case Code::kHome:
            // The selection's length stays: a selection becomes the first characters.
            SetSelStart(0);
            return changed;
        // Unlike Home, End also drops the selection.
        case Code::kEnd:
            SetSelStart(Length());
            SetSelLength(0);
            return changed;
        case Code::kTab:
            // Tab is neither consumed nor changed, so the window keeps it.
            return {};
        default:
            break;
    }
    // An Enter key is consumed and asks for Action, with no change. It is tested before readOnly,
    // so a read-only field still raises it.
    if (key == "\r\n" || key == "\r" || key == "\n" || k == Code::kEnter)
        return {true, false, true};
    // The field has no shortcuts of its own: the window and the menu bar get them.
    if (controlOrCommand || k == Code::kFunctionKey || k == Code::kEscape)
        return {};
    if (readOnly)
        return consumed;
    // Key text is decoded through Qt, so invalid bytes typed in become U+FFFD rather than kept
    // bytes.
    Edit(kTyping, ToChars(key));
    return changed;
}

void TextEdit::Arrow(bool right, bool shift) noexcept {
    const std::int32_t s = m_selStart;
    const std::int32_t n = m_selLength;
    if (!shift) {
        // With a selection the caret lands one character beside its start, not at an end.
        SetSelStart(right ? s + 1 : s - 1);
        SetSelLength(0);
        return;
    }
    // Shift+Left with no selection selects the character left of the caret and makes the left end
    // the moving one. With a rightward selection it shrinks the right end; otherwise it extends
    // the left end.
    if (!right) {
        if (n == 0) {
            if (s > 0) {
                SetSelStart(s - 1);
                SetSelLength(1);
                SelectionToRight = false;
            }
        } else if (SelectionToRight) {
            SetSelLength(n - 1);
        } else if (s > 0) {
            SetSelStart(s - 1);
            SetSelLength(n + 1);
        }
        return;
    }
    if (n == 0) {
        // At the end of the text the length clamps back to 0, but the right end is still marked as
        // the moving one.
        SelectionToRight = true;
        SetSelLength(1);
    } else if (SelectionToRight) {
        SetSelLength(n + 1);
    } else {
        SetSelStart(s + 1);
        // SetSelStart leaves the length as it was, so this shrinks it by one. For example, start 2
        // and length 3 become start 3 and length 2.
        SetSelLength(m_selLength - 1);
    }
}

void TextEdit::Edit(std::int32_t kind, const std::u32string& typed) {
    const std::int32_t s = m_selStart;
    const std::int32_t n = m_selLength;
    if (n > 0) {
        // A selection is replaced by the typed text, which is empty for both deletions, whatever
        // the kind.
        m_text = FirstChars(m_text, s) + typed + CharsFrom(m_text, s + n);
        SetSelLength(0);
        SetSelStart(s);
    } else if (kind == kBackspace) {
        if (s > 0) {
            m_text = FirstChars(m_text, s - 1) + CharsFrom(m_text, s);
            SetSelStart(s - 1);
        }
    } else if (kind == kForwardDelete) {
        // At the end of the text CharsFrom returns empty, so the text stays as it is.
        m_text = FirstChars(m_text, s) + CharsFrom(m_text, s + 1);
        SetSelStart(s);
    } else {
        m_text = FirstChars(m_text, s) + typed + CharsFrom(m_text, s);
    }
    // The caret follows what was typed, however many characters the key text held.
    if (kind == kTyping)
        SetSelStart(m_selStart + static_cast<std::int64_t>(typed.size()));
}

void TextEdit::Click(std::int64_t p) noexcept {
    SetSelStart(p);
    SetSelLength(0);
    SelectionToRight = false;
}

void TextEdit::MoveEndTo(std::int64_t p, std::int32_t start, std::int32_t length) noexcept {
    if (SelectionToRight) {
        // The left end stays put. A p left of the start gives a negative length, which clamps to
        // 0.
        SetSelLength(p - m_selStart);
    } else {
        // A fixed right end left of p collapses the selection to a caret at p.
        SetSelStart(p);
        // The right end stays at start + length. For example, start 5, length 3 and p 6 give start
        // 6 and length 2.
        SetSelLength(start + length - p);
    }
}

bool TextEdit::Drag(std::int64_t p) noexcept {
    const std::int32_t s = m_selStart;
    const std::int32_t n = m_selLength;
    const std::int64_t e = static_cast<std::int64_t>(s) + n;
    // The branches test, in order: past the right end, strictly inside, left of the start, on the
    // start, and on the end.
    if (p > e) {
        if (n == 0)
            SelectionToRight = true;
        MoveEndTo(p, s, n);
    } else if (s < p && p < e) {
        MoveEndTo(p, s, n);
    } else if (p < s) {
        SelectionToRight = false;
        SetSelStart(p);
        // Jumping left of the start keeps the old right end e and makes the left end move.
        SetSelLength(e - p);
    } else if (p == s && SelectionToRight) {
        SetSelLength(0);
        SelectionToRight = false;
    } else if (p == e && !SelectionToRight) {
        SetSelLength(0);
        SetSelStart(p);
    } else {
        // This is p on the moving end already, or on an empty caret's own position, so nothing
        // changes.
        return false;
    }
    return true;
}

void TextEdit::SelectAll() noexcept {
    SetSelStart(0);
    SetSelLength(Length());
}

std::int32_t CharPosAtX(std::int32_t x, float delta, const std::u32string& shown,
                        const TextWidth& width) {
    const auto n = static_cast<std::int32_t>(shown.size());
    if (n == 0)
        return 0;
    // These two shortcuts apply only while the text is unscrolled.
    if (delta == 0) {
        if (x >= width(shown))
            return n;
        if (x < width(shown.substr(0, 1)) / 2)
            return 0;
    }
    // Delta is 0 or negative, so d is x moved into the coordinates of the full, unscrolled text.
    const double d = static_cast<double>(x) - delta;
    // Each pass measures four widths: the prefix before character i − 1 (0-based), that character
    // alone, the prefix through it, and the next character. The first test that holds returns i; a
    // d past every boundary falls through to n.
    for (std::int32_t i = 1; i <= n; ++i) {
        const double ci = width(shown.substr(static_cast<std::size_t>(i - 1), 1));
        const double next = i < n ? width(shown.substr(static_cast<std::size_t>(i), 1)) : 0.0;
        const double before = width(FirstChars(shown, i - 1));
        const double upTo = width(FirstChars(shown, i));
        if (d <= before + ci)
            return i;
        if (d <= upTo + next / 2 - 1)
            return i;
        if (d <= upTo)
            return i;
    }
    return n;
}

TextPlacement PlaceText(std::int32_t areaWidth, double caretWidth, double textWidth,
                        float previousDelta, std::int32_t alignment) {
    TextPlacement out;
    // Truncation keeps a fractional caret at the pixel left of it. For example, 130.7 gives 130.
    out.caretPos = static_cast<std::int32_t>(std::trunc(caretWidth));
    out.delta = previousDelta;
    if (areaWidth < out.caretPos) {
        // For example, an area 100 wide with caretPos 130 gives delta −30, which puts the caret on
        // the right edge.
        out.delta = static_cast<float>(areaWidth - out.caretPos);
    } else if (out.caretPos < areaWidth && previousDelta < 0) {
        // This is the first placement after scrolling back inside: delta returns to 0 and drawX
        // stays 0 for now.
        out.delta = 0;
    } else if (out.caretPos < areaWidth) {
        out.delta = 0;
        // For example, an area 100 wide with text 60 wide gives drawX 20 when centred and 100 − 60
        // − 1 = 39 when right-aligned. Text wider than the area gives 0.
        if (alignment == 2)
            out.drawX =
                std::max(0, static_cast<std::int32_t>(std::trunc(areaWidth - textWidth)) / 2);
        else if (alignment == 3)
            out.drawX =
                std::max(0, static_cast<std::int32_t>(std::trunc(areaWidth - textWidth - 1)));
    }
    // When caretPos equals areaWidth no branch runs, so the previous delta is returned unchanged.
    return out;
}

}  // namespace kit
