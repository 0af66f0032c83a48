#include "kit/toggles/checkbox_tick.h"

#include "kit/base/control_drawing.h"

namespace kit {

// A 17 × 17 white tick with soft edges, as PNG with alpha, broken into lines of 76 characters
// by carriage returns.
const char kCheckboxTickBase64[] =
    "iVBORw0KGgoAAAANSUhEUgAAABEAAAARCAYAAAA7bUf6AAAAf0lEQVR42mP4//8/A6WYYWQbwgPE\r"
    "h4H4MxBbkGMICxBv/48AKeQYMhvJgM1QQ7Ea4gPF6OINSAYch3oLa5gYICksQBJPQBK/DcQS+AIW\r"
    "JPkczSAPIP4N5YPkNIiJHQ00g75DaVBs2JASxegGgVwSQk46QTYoh5LEJgEN7JGWAQHnbIYYt6YI\r"
    "oAAAAABJRU5ErkJggg==";

platform::PicturePtr CheckboxTickAt2x() {
    static const platform::PicturePtr tick = [] {
        platform::PicturePtr picture = StringToPicture(kCheckboxTick2xBase64);
        if (picture && picture->DeviceWidth() == 34 && picture->DeviceHeight() == 34)
            picture->SetRatio(2.0, 17, 17);
        else
            picture = nullptr;
        return picture;
    }();
    return tick;
}

}  // namespace kit
