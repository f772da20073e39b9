#pragma once
// Character references in a link as a browser reads them: the five XML names, "&nbsp;", and
// decimal and hexadecimal references of any length, written out as UTF-8. A link must be decoded
// before its fragment is split off, since "&#38;" and "&#x26;" hold a '#'.
#include <string>
#include <string_view>

namespace tollaven {

// The decoded text. A reference that is not closed by ';', names no known entity or a code point
// outside Unicode (or a surrogate or 0) stays as written.
std::string DecodeLinkEntities(std::string_view text);

} // namespace tollaven
