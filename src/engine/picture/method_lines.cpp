/*
 * Text helpers for rewriting quoted attribute values in skin lines. Splice replaces one value,
 * FindAll and RebuildCutLine rewrite up to three repeated values on a line, and the number helpers
 * read and write the values. Positions follow platform's InStr: 1-based, with 0 for not found.
 */
#include "engine/picture/method_lines.h"

#include "platform/base/checked.h"
#include "platform/base/exceptions.h"
#include "platform/base/text.h"

namespace methodlines {

std::optional<std::string> Splice(std::string_view line, long long keep, std::string_view value,
                                  long long restFrom) {
    // A restFrom below 1 is raised to 1, the first position InStr can search from.
    const std::size_t quote =
        platform::InStr(static_cast<std::size_t>(restFrom < 1 ? 1 : restFrom), line, "\"");
    if (quote == 0)
        return std::nullopt;
    return platform::Left(line, keep) + std::string(value) +
           platform::Mid(line, static_cast<long long>(quote));
}

std::int32_t RoundedLeadingNumber(std::string_view text) {
    return platform::RoundInt32(platform::Val(text));
}

std::int32_t TruncatedLeadingNumber(std::string_view text) {
    return platform::TruncInt32(platform::Val(text));
}

std::vector<std::size_t> FindAll(std::string_view line, std::string_view separator) {
    std::vector<std::size_t> found;
    // Each search resumes past the whole separator, so occurrences never overlap.
    std::size_t from = 1;
    while (const std::size_t at = platform::InStr(from, line, separator)) {
        found.push_back(at);
        from = at + separator.size();
    }
    return found;
}

std::optional<std::string> RebuildCutLine(
    std::string_view line, std::string_view separator, const std::vector<std::size_t>& found,
    const std::function<std::string(int, std::string_view)>& newValue) {
    // A line with no separator comes back as it is, not as nothing.
    if (found.empty())
        return std::string(line);
    std::string out = platform::Left(line, static_cast<long long>(found[0]) - 1);
    const std::size_t rewritten = found.size() < 3 ? found.size() : 3;
    for (std::size_t i = 0; i < rewritten; ++i) {
        const long long start = static_cast<long long>(found[i] + separator.size());
        // The last part runs to the line's end. For ` y="1" y="2"`, found at 1 and 7, part 1 is
        // `1"` and part 2 is `2"`.
        const long long end =
            i + 1 < found.size() ? static_cast<long long>(found[i + 1]) : platform::Len(line) + 1;
        const std::string part = platform::Mid(line, start, end - start);
        const std::size_t quote = platform::InStr(part, "\"");
        if (quote == 0)
            return std::nullopt;
        out += std::string(separator);
        out += newValue(static_cast<int>(i) + 1, part);
        out += platform::Mid(part, static_cast<long long>(quote));
    }
    if (found.size() > 3)
        out += platform::Mid(line, static_cast<long long>(found[3]));
    return out;
}

std::string Dec(long long value) {
    return platform::Str(value);
}

}  // namespace methodlines
