/*
 * Rewrites the skin lines for the "Browser" method, giving the height difference d = outHeight −
 * inHeight to positions at or below the first browser. MoveLines runs four passes in order: the
 * skin height, the y values, the icon y values, then the heights under open "<browser" elements. A
 * YPass carries the last "<pos" y from line to line, so later relative values are judged against
 * it. The cursor holds each line's index and text for the failure report.
 */
#include "engine/picture/browser_lines.h"

#include "engine/xml/maths.h"
#include "platform/base/checked.h"
#include "platform/base/exceptions.h"
#include "platform/base/text.h"
#include "platform/job/thread.h"

namespace browserlines {

using methodlines::Dec;
using methodlines::Splice;
using platform::CheckedInt32;
using platform::InStr;
using platform::Mid;
using platform::RoundInt32;

std::optional<std::string> SkinHeightLine(std::string_view line, std::int32_t outHeight) {
    const std::size_t p = InStr(line, "height=");
    if (p == 0)
        return std::nullopt;
    // InStr gives 1-based positions. "height=" spans p to p+6, so keeping p+7 bytes ends at the
    // opening quote, and the closing quote is sought from p+9, past the value's first character. A
    // line without such a quote comes back unchanged.
    const long long pl = static_cast<long long>(p);
    return Splice(line, pl + 7, Dec(outHeight), pl + 9).value_or(std::string(line));
}

std::string MoveYLine(std::string_view line, YPass& pass) {
    if (InStr(line, "y=\"\"") || InStr(line, "<icon>"))
        return std::string(line);
    const std::size_t p = InStr(line, " y=");
    if (p == 0)
        return std::string(line);
    const long long pl = static_cast<long long>(p);
    const std::int32_t v = Maths::MathsVal(Mid(line, pl + 4));
    // Recorded before the kind is judged, so a "<pos" line's own value becomes the base for the
    // relative values on the lines after it.
    if (InStr(line, "<pos"))
        pass.positionBase = v;

    // The blank, "y", "=", the quote and the value's first two characters decide its kind, so
    // an expression such as 5+3 counts as a relative value.
    const std::string kind = Mid(line, pl, 6);
    std::string value;
    if (InStr(kind, "+")) {
        // With positionBase 290, inHeight 300 and d 50, y="+20" sums to 310, which is not below
        // 300, so it becomes "+70". A zero, or a sum below inHeight, keeps the line.
        if (v == 0 || static_cast<long long>(v) + pass.positionBase < pass.inHeight)
            return std::string(line);
        value = "+" + Dec(CheckedInt32(static_cast<long long>(v) + pass.heightDifference));
    } else if (InStr(kind, "-")) {
        return std::string(line);
    } else {
        // With inHeight 300, browser bottom 200 and d 50: y="100" stays, y="250" (at or past row
        // 199) becomes 300, and the sprite row y="320" becomes 370. browserBottom is called anew
        // for each absolute value.
        if (v < pass.inHeight && static_cast<long long>(v) < pass.browserBottom() - 1LL)
            return std::string(line);
        value = Dec(CheckedInt32(static_cast<long long>(v) + pass.heightDifference));
    }
    return Splice(line, pl + 3, value, pl + 5).value_or(std::string(line));
}

std::string MoveIconYLine(std::string_view line, std::int32_t heightDifference) {
    const auto found = methodlines::FindAll(line, " y=\"");
    if (found.size() < 2)
        throw platform::RuntimeException("icon line with fewer than two y values");
    const auto rebuilt = methodlines::RebuildCutLine(
        line, " y=\"", found, [heightDifference](int i, std::string_view piece) {
            const double n = platform::Val(piece);
            if (i == 1)
                return Dec(RoundInt32(n));  // the first row is the skin's: it stays
            // The leading "+" of a relative value is written back. With d 50, y="+4" becomes "+54"
            // and y="320" becomes "370".
            const std::string sign = platform::Left(piece, 1) == "+" ? "+" : "";
            return sign + Dec(RoundInt32(n + heightDifference));
        });
    return rebuilt.value_or(std::string(line));
}

std::string MoveBrowserHeightLine(std::string_view line, std::int32_t heightDifference) {
    const std::size_t p = InStr(line, " height=");
    if (!InStr(line, "<size") || p == 0)
        return std::string(line);
    const long long pl = static_cast<long long>(p);
    const std::int32_t h = methodlines::TruncatedLeadingNumber(Mid(line, pl + 9));
    const std::string value = Dec(CheckedInt32(static_cast<long long>(h) + heightDifference));
    return Splice(line, pl + 8, value, pl + 9).value_or(std::string(line));
}

void MoveLines(std::vector<std::string>& lines, std::int32_t inHeight, std::int32_t outHeight,
               const std::function<std::int32_t()>& browserBottom,
               methodlines::RunningLine& cursor) {
    const std::int32_t d = CheckedInt32(static_cast<long long>(outHeight) - inHeight);

    // The skin height is sought in the first five lines only, and only the first line holding
    // "height=" counts, even when its value cannot be spliced.
    for (cursor.index = 0; cursor.index <= 4; ++cursor.index) {
        std::string& line = platform::At(lines, cursor.index);
        cursor.text = line;
        if (auto changed = SkinHeightLine(line, outHeight)) {
            line = *changed;
            cursor.text = line;
            break;
        }
        platform::Yield();
    }

    YPass pass;
    pass.heightDifference = d;
    pass.inHeight = inHeight;
    pass.browserBottom = browserBottom;
    for (cursor.index = 0; cursor.index <= platform::LastIndex(lines); ++cursor.index) {
        std::string& line = platform::At(lines, cursor.index);
        cursor.text = line;
        line = MoveYLine(cursor.text, pass);
        cursor.text = line;
        platform::Yield();
    }

    for (cursor.index = 0; cursor.index <= platform::LastIndex(lines); ++cursor.index) {
        std::string& line = platform::At(lines, cursor.index);
        cursor.text = line;
        if (InStr(line, "<icon>") && InStr(line, " y=")) {
            line = MoveIconYLine(cursor.text, d);
            cursor.text = line;
        }
        platform::Yield();
    }

    for (cursor.index = 0; cursor.index <= platform::LastIndex(lines); ++cursor.index) {
        const std::string& browserLine = platform::At(lines, cursor.index);
        cursor.text = browserLine;
        if (InStr(browserLine, "<browser") && !InStr(browserLine, "/>")) {
            // A browser element among the last lines looks ahead only as far as there are lines.
            for (long long k = cursor.index + 1;
                 k <= cursor.index + 3 && k <= platform::LastIndex(lines); ++k) {
                std::string& line = platform::At(lines, k);
                cursor.text = line;
                line = MoveBrowserHeightLine(cursor.text, d);
                cursor.text = line;
                platform::Yield();
            }
        }
        platform::Yield();
    }
}

}  // namespace browserlines
