/*
 * Returns the version numbers and the build moment that the build defines as macros in
 * version_values.h, so each value is fixed when this unit compiles.
 */
#include "platform/base/version.h"

#include "platform/base/version_values.h"

namespace platform {

int MajorVersion() noexcept {
    return MALVOREN_VERSION_MAJOR;
}

int MinorVersion() noexcept {
    return MALVOREN_VERSION_MINOR;
}

int BugVersion() noexcept {
    return MALVOREN_VERSION_PATCH;
}

DateTime BuildDate() noexcept {
    return DateTime{MALVOREN_BUILD_YEAR, MALVOREN_BUILD_MONTH,  MALVOREN_BUILD_DAY,
                    MALVOREN_BUILD_HOUR, MALVOREN_BUILD_MINUTE, MALVOREN_BUILD_SECOND};
}

}  // namespace platform
