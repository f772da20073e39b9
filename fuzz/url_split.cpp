// Splits hostile addresses, composes the parts back and splits again: the second split must
// give the same parts, and no part that reaches a request head may hold a control character.
#include "core/url/url_split.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/url/url_parts.h"
#include "fuzz/fuzz_support.h"

using tollaven::fuzzing::Require;

namespace {

bool HasControl(std::string_view text) {
    for (char c : text) {
        // Plain char may be signed, and a byte such as 0xC3 would then be negative and pass for a
        // control character. The cast keeps bytes from 0x80 up out of the test.
        auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F)
            return true;
    }
    return false;
}

// Looks for ASCII capitals only; bytes above 0x7F never count as upper case.
bool HasUpper(std::string_view text) {
    for (char c : text) {
        if (c >= 'A' && c <= 'Z')
            return true;
    }
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    // The low bit of the first byte picks the mode, and the address starts at the second byte.
    bool strict = (data[0] & 1) != 0;
    std::string text(reinterpret_cast<const char*>(data + 1), size - 1);

    tollaven::CServerAddress first;
    std::string path;
    bool split = tollaven::SplitUrl(text, first, &path, strict);
    // These results are dropped: the calls run here only so that a crash or a sanitizer report on
    // the same text shows up.
    tollaven::GetUrlHost(text);
    tollaven::FindUrlPath(text);
    tollaven::GetFileNamePart(text);
    tollaven::GetDefaultLocalName(text);
    tollaven::NextNumberedFileName(text);
    if (!split) {
        // A failed split must leave no half-filled parts behind, in the address or in the path.
        Require(first.m_scheme == tollaven::kSchemeUnknown && first.m_host.empty() && path.empty());
        return 0;
    }
    Require(first.m_scheme > 0 && first.m_scheme < tollaven::kUrlSchemeCount);
    // The port has its own field, so no colon may remain in the host.
    Require(!first.m_host.empty() && first.m_host.find(':') == std::string::npos);
    Require(!HasControl(first.m_host) && !HasControl(first.m_user) &&
            !HasControl(first.m_password));
    Require(!HasUpper(first.m_host) && !HasUpper(first.m_user));
    Require(first.m_port >= 0 && first.m_port <= 65535);

    std::string composed = tollaven::ComposeUrl(first.m_scheme, first.m_host, path, first.m_port,
                                                first.m_user, first.m_password);
    tollaven::CServerAddress second;
    std::string secondPath;
    // Strict whatever mode the first split used, so text taken loosely must still compose to an
    // address that the strict mode accepts.
    Require(tollaven::SplitUrl(composed, second, &secondPath, true));
    Require(second.m_scheme == first.m_scheme);
    Require(second.m_host == first.m_host);
    Require(second.m_port == first.m_port);
    Require(second.m_user == first.m_user);
    // A password is written only with a user name.
    Require(second.m_password == (first.m_user.empty() ? std::string() : first.m_password));
    Require(secondPath == path);
    return 0;
}
