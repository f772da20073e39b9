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

} // namespace tollaven
