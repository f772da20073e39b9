/*
 * Turns a link type number into its name by position, so the names must stand in the order of the
 * enum values; numbers outside the table give an empty view.
 */
#include "core/url/link_type.h"

#include <array>

namespace tollaven {
namespace {

constexpr std::array<std::string_view, kLinkTypeCount> kLinkTypeNames = {
    "UNKNOWN",    "TEXT",    "HTML",    "URLLIST", "FILE",          "IMAGE",         "AUDIO",
    "VIDEO",      "ARCHIVE", "FTPLIST", "FTPLINK", "LOCALFOLDER",   "HTTPREDIRECT",  "FORM",
    "GENERICURL", "MAILTO",  "SCRIPT",  "ANCHOR",  "VIRTUALOBJECT", "VIRTUALFOLDER",
};

} // namespace

std::string_view GetLinkTypeName(int type) {
    if (type < 0 || type >= kLinkTypeCount)
        return {};
    return kLinkTypeNames[static_cast<size_t>(type)];
}

} // namespace tollaven
