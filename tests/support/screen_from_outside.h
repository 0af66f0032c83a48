#pragma once

#include <QImage>

namespace testsupport {

/// The whole screen as another program reads it from the display server: ImageMagick's
/// `import -window root`, run as a child process with a connection of its own. What the
/// program has painted but not yet sent is not in it, unlike a grab through the program's own
/// connection, which first pushes out what is queued. Null image when `import` is missing or
/// fails.
QImage ScreenFromOutside();

}  // namespace testsupport
