#pragma once

#include "platform/pictures/picture.h"

class UI_Button;

/// The window services that sit with the job state in the original program.
namespace Variables {

/// Fits `button` to its caption by the kit's one rule (kit::FitToCaption): the caption
/// measured with its normal look's text attributes, plus twice its padding, at least
/// `minWidth`, and at most what its window holds beside its neighbours on the side it grows
/// to (kit::CaptionRoom) and, when `maxWidth` is not 0, `maxWidth`. A cut caption becomes the
/// help tag. With `alignRight` the right edge stays where it was, else the left edge.
void fixWidth(UI_Button& button, bool alignRight, int maxWidth, int minWidth);

/// A picture from a strip holding an image and its mask side by side: the left half (width
/// \ 2 columns) is the image, the next as many columns its mask; the last column of an odd
/// strip is not used. None for no strip or one narrower than 2 pixels.
platform::PicturePtr loadMaskedPicture(const platform::PicturePtr& strip);

}  // namespace Variables
