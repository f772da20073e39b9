#pragma once
// Telling the other running copies that a data file was saved. The application installs the
// poster of its broadcast message; until it does, nothing is posted. The savers of the settings,
// the stored passwords and the cookies all post through this one hook.

#include <cstdint>

namespace tollaven {

// The codes of the broadcast message that the savers post, with the value that goes with each.
enum EDataBroadcast : uint32_t {
    kBroadcastSettingsSaved = 3,  // the id of the saving process
    kBroadcastHistorySaved = 4,   // 0
    kBroadcastPasswordsSaved = 5, // the change stamp of the password store
    kBroadcastCookiesSaved = 6,   // the change stamp of the cookie store
};

// Posts a broadcast to the other running copies (code, value).
using BroadcastHook = void (*)(uint32_t code, int64_t value);
void SetBroadcastHook(BroadcastHook hook);
// Hands the code and value to the installed hook; nothing without one.
void PostDataBroadcast(uint32_t code, int64_t value);

} // namespace tollaven
