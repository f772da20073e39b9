/*
 * Connects the process's cookie store with its file on disk: the functions without a path find one
 * and pass it to those that take it.
 */
#include "net/cookies/cookie_file.h"

#include "core/settings/app_identity.h"
#include "core/settings/data_broadcast.h"
#include "net/cookies/cookie_store.h"

namespace tollaven {

int32_t LoadCookiesFrom(const std::string& path) {
    return GetCookieStore()->Load(path);
}

int32_t SaveCookiesAndNotify(const std::string& path) {
    CCookieStore* store = GetCookieStore();
    const int32_t result = store->Save(path);
    // Posting must follow the write: a copy that reads the file on the broadcast would otherwise
    // find the old text.
    if (result != 0)
        PostDataBroadcast(kBroadcastCookiesSaved, store->GetChangeStamp());
    return result;
}

int32_t LoadCookiesFile() {
    const std::string path = GetAppIdentity()->GetUserDataFolder(kCookieFileName);
    return path.empty() ? 0 : LoadCookiesFrom(path);
}

int32_t SaveCookiesFile() {
    const std::string path = PrepareUserDataFile(kCookieFileName);
    return path.empty() ? 0 : SaveCookiesAndNotify(path);
}

} // namespace tollaven
