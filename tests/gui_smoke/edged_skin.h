#pragma once

#include "engine/xml/variables.h"
#include "platform/pictures/graphics.h"
#include "platform/pictures/picture.h"

namespace guismoke {

/// The job's result that the preview shows: a 1600 x 1200 blue skin whose last column and last
/// row are red, so that a preview scrolled to its end shows where the picture stops.
inline void MakeEdgedSkin() {
    Variables::outWidth = 1600;
    Variables::outHeight = 1200;
    Variables::Str_Line = {R"(<skin width="1600" height="1200">)"};
    Variables::New_picture = platform::Picture::New(1600, 1200);
    platform::Graphics& g = Variables::New_picture->Graphics();
    g.ForeColor = platform::RGB(0, 0, 0xFF);
    g.FillRect(0, 0, 1600, 1200);
    g.ForeColor = platform::RGB(0xFF, 0, 0);
    g.FillRect(1599, 0, 1, 1200);
    g.FillRect(0, 1199, 1600, 1);
}

}  // namespace guismoke
