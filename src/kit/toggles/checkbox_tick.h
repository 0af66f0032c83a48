#pragma once

#include "platform/pictures/picture.h"

namespace kit {

/// The check box's tick mark: Base64 text of a 17 × 17 PNG with transparency, its lines
/// separated by carriage returns. Fully opaque at (7, 11) and (12, 5), transparent along the
/// picture's edges.
extern const char kCheckboxTickBase64[];

/// The same tick drawn at twice the resolution by scripts/draw_resources.py --tick: a 34 × 34
/// PNG with transparency, as Base64 text in lines separated by carriage returns.
extern const char kCheckboxTick2xBase64[];

/// The tick for a screen at more than 100 %: the 2× drawing as a 17 × 17 picture at ratio 2, so
/// that it lands on the screen's own pixels instead of the 1× picture enlarged. Decoded once.
platform::PicturePtr CheckboxTickAt2x();

}  // namespace kit
