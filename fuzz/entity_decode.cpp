// Decodes hostile bytes with and without an escape prefix, and checks that every byte string
// survives an XML escape and unescape, and a prefix escape and decode, unchanged.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/text/entity_codec.h"

namespace {

using tollaven::ENumericEntities;

void CheckDecode(std::string_view text, std::string_view prefix, ENumericEntities numeric) {
    std::string out;
    tollaven::DecodeEntities(out, text, tollaven::kXmlDecodingTable, prefix, numeric);
    // Every step takes at least as many bytes as it writes.
    if (out.size() > text.size())
        std::abort();
}

void CheckXmlRoundTrip(std::string_view text) {
    std::string escaped = tollaven::XmlEscape(text);
    for (char c : escaped) {
        if (static_cast<unsigned char>(c) >= 0x80 || c == '<' || c == '"')
            std::abort();
    }
    if (tollaven::XmlUnescape(escaped) != text)
        std::abort();
}

void CheckPrefixRoundTrip(std::string_view text) {
    std::string escaped =
        tollaven::XmlEscapeToString(text, {}, "%", "% &=", tollaven::EHighBytes::kEscape);
    std::string back = tollaven::XmlUnescapeToString(escaped, {}, "%", ENumericEntities::kDecode);
    if (back != text)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    CheckDecode(text, {}, ENumericEntities::kDecode);
    CheckDecode(text, "%", ENumericEntities::kDecode);
    CheckDecode(text, "=?", ENumericEntities::kKeep);
    CheckXmlRoundTrip(text);
    CheckPrefixRoundTrip(text);
    return 0;
}
