#pragma once

#include "engine/xml/variables.h"
#include "platform/pictures/graphics.h"
#include "platform/pictures/picture.h"

#include <string>

namespace guismoke {

/// The job's result that the preview shows: a `width` x `height` blue skin whose last column
/// and last row are red, so that a preview scrolled to its end shows where the picture stops.
inline void MakeEdgedSkin(int width = 1600, int height = 1200) {
    Variables::outWidth = width;
    Variables::outHeight = height;
    Variables::Str_Line = {"<skin width=\"" + std::to_string(width) + "\" height=\"" +
                           std::to_string(height) + "\">"};
    Variables::New_picture = platform::Picture::New(width, height);
    platform::Graphics& g = Variables::New_picture->Graphics();
    g.ForeColor = platform::RGB(0, 0, 0xFF);
    g.FillRect(0, 0, width, height);
    g.ForeColor = platform::RGB(0xFF, 0, 0);
    g.FillRect(width - 1, 0, 1, height);
    g.FillRect(0, height - 1, width, 1);
}

}  // namespace guismoke
