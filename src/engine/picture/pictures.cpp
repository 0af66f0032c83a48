/*
 * Empties both pictures and the opened file name, and clears both flags.
 */
#include "engine/picture/pictures.h"

namespace Variables {

void ResetPictures() {
    BMP_picture.reset();
    New_picture.reset();
    OpenedPictureFile.clear();
    ComposeFailed = false;
    PreviewWanted = false;
}

}  // namespace Variables
