/*
 * Maps a link status number to its text through a constant table.
 */
#include "links/base/link_status.h"

#include <array>

namespace tollaven {

std::string_view GetLinkStatusName(int status) {
    // Indexed by ELinkStatus, so the order must match it: 7 gives "Broken". A name left off the
    // end would still compile and read as empty.
    static constexpr std::array<std::string_view, kLinkStatusCount> kNames = {
        "Unknown",
        "Waiting",
        "Processing",
        "Parsing",
        "Downloaded & Parsed",
        "Downloaded",
        "Info only",
        "Broken",
        "Redirected",
        "Not supported",
        "Not available offline",
        "Filtered",
        "Stopped",
        "Max recursion",
        "Is External",
    };
    if (status < 0 || status >= kLinkStatusCount)
        return {};
    return kNames[static_cast<size_t>(status)];
}

} // namespace tollaven
