#pragma once
// The second scrambling of each password inside the password file. The whole file is also
// enciphered (password_store.h); this keeps a password from showing as plain text in a
// deciphered file.
//
// A key compiled into the program hides passwords from a casual look only; it protects nothing
// from someone who has the program. The file's mode (0600) is what keeps other users out.

#include <string>
#include <string_view>

namespace tollaven {

// A password scrambled into ASCII letters, digits and '\\' escapes only, at least 28 bytes
// before escaping, so the length of a short password does not show.
std::string EncodeStoredPassword(std::string_view password);
// The reverse; it ends at the first zero byte. Any text is accepted: a '\\' that is not
// followed by two hex digits stands for itself.
std::string DecodeStoredPassword(std::string_view text);

} // namespace tollaven
