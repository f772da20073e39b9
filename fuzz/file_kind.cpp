// The content kind of a resource from an arbitrary Content-Type and file name. The kind is one
// of the content kinds; letter case never matters; a type that names a known family decides
// whatever the name says.
#include "core/url/file_kind.h"

#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "platform/kernel/ascii.h"

using tollaven::fuzzing::NextField;
using tollaven::fuzzing::Require;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::string_view type = NextField(input);
    const std::string_view name = input;
    const tollaven::ELinkType kind = tollaven::GetFileKind(type, name);
    Require(kind >= tollaven::kLinkTypeUnknown && kind <= tollaven::kLinkTypeArchive);
    Require(tollaven::GetFileKind(tollaven::ToAsciiUpper(type), tollaven::ToAsciiUpper(name)) ==
            kind);
    Require(tollaven::GetFileKind(tollaven::ToAsciiLower(type), name) == kind);
    const tollaven::ELinkType byType = tollaven::GetFileKind(type, "");
    if (byType != tollaven::kLinkTypeUnknown)
        Require(kind == byType);
    return 0;
}
