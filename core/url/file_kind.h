#pragma once
// Which content type a resource is, from its MIME type or else its file name.

#include <string_view>

#include "core/url/link_type.h"

namespace tollaven {

// The MIME type decides when it names a known family (parameters and case do not matter);
// otherwise the file name's last extension does. Gives kLinkTypeUnknown .. kLinkTypeArchive:
// UNKNOWN without a usable type or extension, FILE for an extension of no known kind.
ELinkType GetFileKind(std::string_view mimeType, std::string_view fileName);

} // namespace tollaven
