#pragma once

#include <cstddef>
#include <functional>
#include <vector>

namespace platform {

/// What a button takes when it is cut: its width, at most `share` pixels, with its caption cut
/// to fit that share. `index` is the button's place in the row.
using CutButton = std::function<int(std::size_t index, int share)>;

/// How buttons side by side share a row `room` pixels wide with `gap` pixels between two
/// (a negative gap counts as none): the width each takes, in the order of `needs`, the widths
/// their whole captions need. Buttons that fit together with their gaps each take their need.
/// Else, from the narrowest need up (equal needs in their order), a button keeps its need while
/// that is no more than an even share of what the row has left beside the gaps and the buttons
/// before it; any other takes `cut(index, share)`. The narrow buttons stay whole, and the wide
/// ones share what they leave.
std::vector<int> ShareButtonRow(const std::vector<int>& needs, int gap, int room,
                                const CutButton& cut);

}  // namespace platform
