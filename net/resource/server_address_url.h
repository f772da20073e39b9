#pragma once
// The operations of a server address beside the plain fields: emptying it, filling it from an
// address text and writing it back as one. A default-constructed CServerAddress is already the
// empty address (three empty texts, port -1, scheme 0), and copies are member by member.

#include <string>
#include <string_view>

#include "core/url/server_address.h"

namespace tollaven {

// Texts emptied, port -1, scheme 0.
void ClearServerAddress(CServerAddress& address);

// Splits `text` into the five fields and the path (SplitUrl); false, with `address` and `path`
// emptied, when the text is no address.
bool SplitUrlToAddress(std::string_view text, CServerAddress& address, std::string& path,
                       bool strict);

// The address as text (ComposeUrl): with `path` when it is not empty, with the user name only
// when `withUser` is set, and with the password only when both flags are set (ComposeUrl writes
// a password only behind a user name).
std::string ComposeAddressUrl(const CServerAddress& address, std::string_view path, bool withUser,
                              bool withPassword);

// Writes the addresses of one server after another as ComposeAddressUrl does (without a
// password): the part before the path is composed once for as long as the server stays the same,
// since a walk writes the address of every file it fetched, most of them of one server, and into
// a buffer the caller keeps.
class CAddressUrlComposer {
public:
    // `out` becomes ComposeAddressUrl(address, path, withUser, false).
    void Compose(const CServerAddress& address, std::string_view path, bool withUser,
                 std::string& out);

private:
    CServerAddress m_address; // the server of m_prefix, without its password
    bool m_withUser = false;
    bool m_known = false;
    std::string m_prefix; // ComposeAddressUrl(m_address, "", m_withUser, false)
};

} // namespace tollaven
