/*
 * Answers the version tests with a constant yes and builds the system's version text from what
 * uname reports.
 */
#include "core/shell/system_version.h"

#include <sys/utsname.h>

#include "platform/kernel/format.h"

namespace tollaven {

bool IsWindowsVersionAtLeast(int, int) {
    return true;
}

bool IsWindowsVersionAtLeastCached(int major, int minor) {
    return IsWindowsVersionAtLeast(major, minor);
}

bool IsWindowsXPOrLater() {
    return IsWindowsVersionAtLeastCached(5, 1);
}

std::string GetWindowsVersionText() {
    struct utsname names {};
    // The fields are filled only on success, so a failure gives empty text rather than a pair of
    // empty brackets.
    if (::uname(&names) != 0) {
        return {};
    }
    return FormatString("%s %s (%s)", names.sysname, names.release, names.machine);
}

std::string FormatBuildSuffix(uint32_t build) {
    return build == 0 ? std::string() : FormatString(" (build %u)", build);
}

} // namespace tollaven
