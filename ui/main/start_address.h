#pragma once
// A typed remote start address made ready for a download: split, and rebuilt so that a
// password typed into it never stays in the address (which the history, the queue file and
// the window show) but goes to the password store.
//
// A "$" for the user name or the password is kept, as the marker that asks for it when the
// server wants it.

#include <optional>
#include <string>

namespace tollaven {

// A password to put into the password store under the key.
struct SStartPassword {
    std::string key; // the server with the user name, without path and password
    std::string password;
};

// False, with `address` unchanged, when it is no address. Otherwise `address` becomes:
// - with the user name "$" (any case): path and user name, no password;
// - with the password "$": path, user name and password;
// - else path and user name, no password; and when both the user name and the password are
//   not empty, `password` receives them for the store.
bool PrepareRemoteStartAddress(std::string& address, std::optional<SStartPassword>& password);

} // namespace tollaven
