#pragma once
// Loading the process's cookie store from "Cookies.txt" at start-up and saving it at shut-down,
// then telling the other running copies (broadcast kBroadcastCookiesSaved with the store's
// change stamp).

#include <cstdint>
#include <string>

namespace tollaven {

inline constexpr const char* kCookieFileName = "Cookies.txt";

// The store's Load: 1 read, else 0.
int32_t LoadCookiesFrom(const std::string& path);
// The store's Save, then the broadcast when it wrote; the save's result.
int32_t SaveCookiesAndNotify(const std::string& path);
// The same on "Cookies.txt" in the user data folder; 0 when there is no data folder. The save
// makes the folder (0700) when it is missing.
int32_t LoadCookiesFile();
int32_t SaveCookiesFile();

} // namespace tollaven
