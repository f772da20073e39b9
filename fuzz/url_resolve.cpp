// Resolves hostile links against hostile bases: the result is the base (empty link), empty
// (cannot be resolved), a local path, or an address that splits; its path never holds a "." or
// ".." segment (but for "mailto:" and "javascript:", which have none), so it never climbs
// above the root; and a relative link never changes the host or port.
#include "core/url/url_resolve.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/files/local_path.h"
#include "core/url/url_split.h"
#include "fuzz/fuzz_support.h"
#include "platform/kernel/ascii.h"

using tollaven::fuzzing::Require;

namespace {

bool HasDotSegment(std::string_view path) {
    size_t start = 0;
    for (;;) {
        size_t slash = path.find('/', start);
        std::string_view segment = path.substr(start, slash - start);
        if (segment == "." || segment == "..")
            return true;
        if (slash == std::string_view::npos)
            return false;
        start = slash + 1;
    }
}

bool IsSeparator(char c) {
    return c == '/' || c == '\\';
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2)
        return 0;
    bool folder = (data[0] & 1) != 0;
    size_t baseLength = data[1] % (size - 1);
    std::string_view rest(reinterpret_cast<const char*>(data + 2), size - 2);
    std::string base(rest.substr(0, baseLength));
    std::string link(rest.substr(baseLength));

    std::string result = tollaven::ResolveUrl(base, link, folder);
    tollaven::CompareUrls(base, link, folder, !folder);
    if (link.empty()) {
        Require(result == base);
        return 0;
    }
    if (result.empty())
        return 0;

    tollaven::CServerAddress linkAddress;
    bool absoluteLink = tollaven::SplitUrl(link, linkAddress, nullptr, true);
    bool fileLink = tollaven::StartsWithNoCase(link, "file://");
    if (fileLink || (!absoluteLink && tollaven::IsLocalPathString(base))) {
        // A local path: '?' and '#' are plain characters of a file name here.
        Require(!HasDotSegment(result));
        return 0;
    }
    tollaven::CServerAddress address;
    std::string path;
    Require(tollaven::SplitUrl(result, address, &path, true));
    // "mailto:" and "javascript:" texts have no path; they are kept as written.
    bool hasPath = address.m_scheme != tollaven::kSchemeMailto &&
                   address.m_scheme != tollaven::kSchemeJavascript;
    Require(!hasPath || !HasDotSegment(path.substr(0, path.find_first_of("?#"))));
    bool networkPath = link.size() > 1 && IsSeparator(link[0]) && IsSeparator(link[1]);
    tollaven::CServerAddress baseAddress;
    if (!absoluteLink && !networkPath && tollaven::SplitUrl(base, baseAddress, nullptr, true))
        Require(address.m_host == baseAddress.m_host && address.m_port == baseAddress.m_port);
    return 0;
}
