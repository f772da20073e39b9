// Local names made from arbitrary addresses: whatever host, user, port and path hold, the name
// lies in the cache folder as scheme, site and one file name, none of them "." or ".." or longer
// than a file system takes.
#include "net/resource/local_file_name.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/files/safe_local_path.h"
#include "core/url/url_scheme.h"
#include "fuzz/fuzz_support.h"

using tollaven::fuzzing::NextField;
using tollaven::fuzzing::Require;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3)
        return 0;
    tollaven::CServerAddress address;
    address.m_scheme = data[0] % tollaven::kUrlSchemeCount;
    address.m_port = static_cast<int32_t>(data[1]) * 300 - 1;
    std::string_view input(reinterpret_cast<const char*>(data + 2), size - 2);
    address.m_host = NextField(input);
    address.m_user = NextField(input);
    std::string_view path = input;

    const std::string folder = "/nonexistent-tollaven-cache";
    std::string name = tollaven::MakeLocalFileNameAt(folder, address, path,
                                                     tollaven::kLocalNameFlat, 1, 1700000000);
    if (address.m_host.empty() || address.m_scheme == tollaven::kSchemeUnknown) {
        Require(name.empty());
        return 0;
    }
    Require(name.compare(0, folder.size() + 1, folder + "/") == 0);
    std::string_view rest = std::string_view(name).substr(folder.size() + 1);
    int components = 0;
    while (true) {
        size_t end = rest.find('/');
        std::string_view component = rest.substr(0, end);
        Require(!component.empty() && component != "." && component != "..");
        Require(component.size() <= tollaven::kMaxFileNameBytes);
        Require(component.find('\0') == std::string_view::npos);
        ++components;
        if (end == std::string_view::npos)
            break;
        rest.remove_prefix(end + 1);
    }
    Require(components == 3);
    return 0;
}
