#include "platform/widgets/paint_backing.h"

#include "platform/pictures/graphics.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace platform {

std::pair<int, int> BackingSize(int width, int height, double ratio) noexcept {
    ratio = Picture::RatioForScreen(ratio);
    // The largest logical side whose device side stays within the cap.
    int side = static_cast<int>(std::floor(kMaxPictureSide / ratio));
    while (side > 1 && Picture::DeviceSide(side, ratio) > kMaxPictureSide)
        --side;
    width = std::clamp(width, 1, side);
    height = std::clamp(height, 1, side);
    const std::int64_t cap = MaxPicturePixels();
    const auto pixels = [&] {
        return std::int64_t{Picture::DeviceSide(width, ratio)} * Picture::DeviceSide(height, ratio);
    };
    // A control is far wider than tall (a caption on one line): its height goes first.
    if (pixels() > cap)
        height = std::max(1, static_cast<int>(cap / Picture::DeviceSide(width, ratio) / ratio));
    while (height > 1 && pixels() > cap)
        --height;
    if (pixels() > cap)
        width = std::max(1, static_cast<int>(cap / Picture::DeviceSide(height, ratio) / ratio));
    while (width > 1 && pixels() > cap)
        --width;
    return {width, height};
}

bool KeepBacking(PicturePtr& kept, int width, int height, double ratio) {
    ratio = Picture::RatioForScreen(ratio);
    const auto [w, h] = BackingSize(width, height, ratio);
    if (kept && kept->Width() == w && kept->Height() == h && kept->Ratio() == ratio)
        return false;
    // Not Picture::New: from some size on, that looks at a job's stop and fills aside.
    PicturePtr made =
        Picture::NewUnset(Picture::DeviceSide(w, ratio), Picture::DeviceSide(h, ratio));
    made->Image().fill(0xFFFFFFFFu);
    if (ratio > 1.0)
        made->SetRatio(ratio, w, h);
    kept = std::move(made);
    return true;
}

}  // namespace platform
