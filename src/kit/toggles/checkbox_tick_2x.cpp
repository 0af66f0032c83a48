// Written by scripts/draw_resources.py --tick; draw it again there rather than edit.
#include "kit/toggles/checkbox_tick.h"

namespace kit {

const char kCheckboxTick2xBase64[] =
    "iVBORw0KGgoAAAANSUhEUgAAACIAAAAiCAYAAAA6RwvCAAAAy0lEQVR42u3WUQ3EIAwGYCQgYRKQ\r"
    "gBQknIRzMAmVgoSTcBImoQe5LVmWrdCDK3soSbOHZc0HBPYbRDR3KKMQhSjkxhCfyo6EuFQLfkd+\r"
    "hhGQPQJ3GCsJOUNsw0tBKMQitTV52d8EwnEh+YNHqomJeOH1cNxTMx8ahA6IwL1Hph8aNSGuII7Z\r"
    "sBlBbQ2ncTOCgtTOEnogSqemhInEO+j90ythuiBqLzQOBv4dA2owIJVHKAxIB6MzTByV0Oy6Ahnw\r"
    "pFKXZlaFKEQhkvUBtqUhFhR7fs4AAAAASUVORK5CYII=";

}  // namespace kit
