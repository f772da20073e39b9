#pragma once
// Loading the process's password store from "Passwords.bf" at start-up and saving it at
// shut-down, then telling the other running copies (broadcast kBroadcastPasswordsSaved with the
// store's change stamp). Neither passes a pass phrase: the program's key alone enciphers the
// file.

#include <cstdint>
#include <string>

namespace tollaven {

inline constexpr const char* kPasswordFileName = "Passwords.bf";

// The store's ReadFile: 1 read, else 0.
int32_t LoadPasswordsFrom(const std::string& path);
// The store's WriteFile, then the broadcast when it wrote; the write's result.
int32_t SavePasswordsAndNotify(const std::string& path);
// The same on "Passwords.bf" in the user data folder; 0 when there is no data folder. The save
// makes the folder (0700) when it is missing.
int32_t LoadPasswordsFile();
int32_t SavePasswordsFile();

} // namespace tollaven
