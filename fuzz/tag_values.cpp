// The tag tree as a value store over a parsed XML file of arbitrary bytes, as the settings and
// favourites files are read: typed reads at arbitrary paths agree with the text read there, a
// number or a plain text written at a path reads back the same, and binary values are never
// found.
#include <cstdint>
#include <string>
#include <string_view>

#include "core/tags/tag_node.h"
#include "core/tags/tag_parser.h"
#include "core/text/number_parse.h"
#include "fuzz/fuzz_support.h"

using tollaven::fuzzing::NextField;
using tollaven::fuzzing::Require;

namespace {

bool IsPlainText(std::string_view text) {
    if (text.empty() || text.front() == ' ' || text.back() == ' ')
        return false;
    for (char c : text) {
        if (c < 0x20 || c > 0x7E)
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::string_view xml = NextField(input);
    const std::string_view path = NextField(input);
    const std::string_view value = input;

    tollaven::CTagNode root;
    tollaven::CTagParser(tollaven::ETagParseMode::kXml).ParseText(root, xml, nullptr);

    std::string text;
    const bool found = root.ReadString(path, text);
    uint32_t dword = 7;
    Require(root.ReadDword(path, dword) == found);
    Require(dword == (found ? static_cast<uint32_t>(tollaven::ParseInt(text)) : 0));
    int64_t number = 7;
    Require(root.ReadInt64(path, number) == found);
    Require(number == (found ? tollaven::ParseInt64(text) : 0));

    uint8_t buffer[16];
    uint32_t binarySize = sizeof(buffer);
    Require(!root.ReadBinary(path, buffer, binarySize) && binarySize == 0);
    binarySize = 5;
    Require(!root.GetBinarySize(path, binarySize) && binarySize == 0);

    // Writes make '<' and '>' of a path '_' (an element name cannot hold them) while reads take
    // them as they are, so only a path without them reads back what was written there.
    if (path.find_first_of("<>") != std::string_view::npos)
        return 0;
    const uint32_t written = static_cast<uint32_t>(tollaven::ParseInt64(value));
    if (root.WriteDword(path, written)) {
        Require(root.ReadDword(path, dword) && dword == written);
        const int64_t wide = tollaven::ParseInt64(value);
        Require(root.WriteInt64(path, wide));
        Require(root.ReadInt64(path, number) && number == wide);
    }
    if (IsPlainText(value) && root.WriteString(path, value))
        Require(root.ReadString(path, text) && text == value);
    return 0;
}
