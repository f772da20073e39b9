/*
 * Moves the shared password store to and from disk. The two functions without a path find one in
 * the user data folder and pass it to the two that take a path.
 */
#include "net/auth/password_file.h"

#include "core/settings/app_identity.h"
#include "core/settings/data_broadcast.h"
#include "net/auth/password_store.h"

namespace tollaven {

int32_t LoadPasswordsFrom(const std::string& path) {
    return GetPasswordStore()->ReadFile(path, "", nullptr);
}

int32_t SavePasswordsAndNotify(const std::string& path) {
    CPasswordStore* store = GetPasswordStore();
    const int32_t result = store->WriteFile(path, "");
    // The stamp is read after the write, and a failed write is not announced.
    if (result != 0)
        PostDataBroadcast(kBroadcastPasswordsSaved, store->GetChangeStamp());
    return result;
}

int32_t LoadPasswordsFile() {
    const std::string path = GetAppIdentity()->GetUserDataFolder(kPasswordFileName);
    return path.empty() ? 0 : LoadPasswordsFrom(path);
}

int32_t SavePasswordsFile() {
    const std::string path = PrepareUserDataFile(kPasswordFileName);
    return path.empty() ? 0 : SavePasswordsAndNotify(path);
}

} // namespace tollaven
