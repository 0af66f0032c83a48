/*
 * Supplies the one-argument width by passing the available screen area's width to the two-argument
 * overload.
 */
#include "platform/widgets/title_room.h"

#include "platform/desktop/window_answers.h"
#include "platform/ui/screen.h"

namespace platform {

int ContentWidthForTitle(const QString& title) {
    return ContentWidthForTitle(title, AvailableArea().width);
}

}  // namespace platform
