#pragma once

#include <QString>

namespace platform {

/// The narrowest content width at which a window of fixed size shows `title` whole in the
/// title bar that Qt's Wayland platform draws itself, beside the buttons it draws there;
/// 0 where the title bar is not Qt's (X, where the window manager draws it, or Qt told to
/// draw none), on a Qt whose title bar was not measured, and under a decoration other than
/// Qt's own: the desktop's room answers (window_answers.h), over the available screen's width.
/// A compositor that draws its own title bars on Wayland gets the same width, which its own
/// buttons need as well. At most the available screen's width less the frame's borders: a
/// longer title is cut.
int ContentWidthForTitle(const QString& title);

}  // namespace platform
