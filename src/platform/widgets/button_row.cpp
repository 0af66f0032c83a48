#include "platform/widgets/button_row.h"

#include <algorithm>
#include <numeric>

namespace platform {

std::vector<int> ShareButtonRow(const std::vector<int>& needs, int gap, int room,
                                const CutButton& cut) {
    std::vector<int> widths = needs;
    if (needs.empty())
        return widths;
    const int gaps = std::max(0, gap) * static_cast<int>(needs.size() - 1);
    if (gaps + std::accumulate(needs.begin(), needs.end(), 0) <= room)
        return widths;
    std::vector<std::size_t> byNeed(needs.size());
    std::iota(byNeed.begin(), byNeed.end(), std::size_t{0});
    std::stable_sort(byNeed.begin(), byNeed.end(),
                     [&](std::size_t a, std::size_t b) { return needs[a] < needs[b]; });
    int left = std::max(0, room - gaps);
    for (std::size_t i = 0; i < byNeed.size(); ++i) {
        const std::size_t index = byNeed[i];
        // Each share is taken of what the narrower buttons left, so a button cut narrower than
        // its share leaves the wider ones more.
        const int share = left / static_cast<int>(byNeed.size() - i);
        widths[index] = needs[index] <= share ? needs[index] : cut(index, share);
        left -= widths[index];
    }
    return widths;
}

}  // namespace platform
