#pragma once
// The per-user folder that running copies of the program share: their instance locks and the
// sockets of the broadcast bus live there. Any process of the user can reach it, no other user
// may: a folder that is a symbolic link, belongs to someone else or is open to others is never
// used, since another user could then read the broadcasts or take the lock.

#include <string>

namespace tollaven {

// "$XDG_RUNTIME_DIR/Tollaven", else "/tmp/Tollaven-<uid>".
std::string GetRuntimeFolderPath();
// Makes `path` (0700) when it is missing and checks it: true when it is a real folder of this
// user with mode 0700; else false with the reason in `why`.
bool PrepareRuntimeFolder(const std::string& path, std::string& why);

} // namespace tollaven
