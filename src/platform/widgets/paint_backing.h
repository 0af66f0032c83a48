#pragma once

#include "platform/pictures/picture.h"

#include <utility>

namespace platform {

/// The logical size of a backing picture for a paint of width × height pixels at `ratio`
/// device pixels each: every side at least 1, and cut to what a picture may hold at that ratio
/// (kMaxPictureSide device pixels a side, MaxPicturePixels in all, the height given up first).
/// A control wider than any picture then paints the part of it that a picture can hold (far
/// more than any screen shows) instead of failing.
std::pair<int, int> BackingSize(int width, int height, double ratio) noexcept;

/// Makes `kept` a backing for a paint of width × height at `ratio` (BackingSize): kept as it
/// is when it has that size and ratio, else a new white picture. A new one is made on the
/// calling thread without looking at a job's stop, as a paint finishes whatever a job does.
/// Returns true when it is new. Throws OutOfMemoryException as Picture's constructor.
bool KeepBacking(PicturePtr& kept, int width, int height, double ratio);

}  // namespace platform
