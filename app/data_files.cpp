/*
 * Loads and saves the password, cookie and history files so that a damaged file is set aside
 * before a save can replace it. Small functions do the reading or writing for a store;
 * LoadDataFile and SaveDataFile run them and act on the answer. The two share a set of held paths:
 * a load adds the path of a damaged file that could not be moved, and later saves to it are
 * refused. So a file has to be loaded before its first save.
 */
#include "app/data_files.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <mutex>
#include <set>

#include "core/files/failed_load_guard.h"
#include "core/settings/app_identity.h"
#include "core/settings/data_broadcast.h"
#include "links/history/history_list.h"
#include "net/auth/password_file.h"
#include "net/auth/password_store.h"
#include "net/cookies/cookie_file.h"
#include "net/cookies/cookie_store.h"

namespace tollaven {
namespace {

struct SHistoryFile {
    const char* name;
    const char* attribute;
};
constexpr SHistoryFile kHistoryFiles[] = {{"History.xml", "URI"}, {"FindHistory.xml", "w"}};

// The files that failed to load and could not be moved aside: saving over them would lose
// what the user still has in them.
std::mutex g_heldLock;
std::set<std::string> g_heldFiles; // guarded by g_heldLock

// Only ENOENT counts as missing. With a folder that denies access, say, the file counts as
// present, so a failed read is taken for damage and not for a first run.
bool FileIsMissing(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) != 0 && errno == ENOENT;
}

// An index other than 1 gives the first entry, so a stray index cannot read past the table.
const SHistoryFile& HistoryFileOf(int index) {
    return kHistoryFiles[index == 1 ? 1 : 0];
}

bool WriteHistoryFile(int index, const std::string& path) {
    return SaveDataFile(path, [&] {
        return GetHistoryList(index)->SaveToPath(path, HistoryFileOf(index).attribute);
    });
}

} // namespace

// Presence is tested before load runs, and a missing file gives kMissing whatever load answers:
// the cookie loader's complaint about zero cookies is then no failure on a first run.
EDataFileLoad LoadDataFile(const std::string& path, const std::function<std::string()>& load) {
    const bool missing = FileIsMissing(path);
    const std::string why = load();
    if (missing)
        return EDataFileLoad::kMissing;
    if (why.empty())
        return EDataFileLoad::kWhole;
    std::string movedTo;
    if (MoveAsideAsBad(path, &movedTo)) {
        std::fprintf(stderr, "Tollaven: \"%s\" could not be read whole (%s); kept as \"%s\"\n",
                     path.c_str(), why.c_str(), movedTo.c_str());
    } else {
        std::lock_guard lock(g_heldLock);
        // Nothing removes an entry, so the path is held until the process ends. It is matched as
        // text: a save must spell it as the load did.
        g_heldFiles.insert(path);
        std::fprintf(stderr,
                     "Tollaven: \"%s\" could not be read whole (%s) nor moved aside; it will "
                     "not be saved over\n",
                     path.c_str(), why.c_str());
    }
    return EDataFileLoad::kFailed;
}

bool SaveDataFile(const std::string& path, const std::function<bool()>& save) {
    {
        // The lock covers the lookup alone; save runs without it, so a slow write holds up no
        // other file.
        std::lock_guard lock(g_heldLock);
        if (g_heldFiles.contains(path))
            return false;
    }
    if (save())
        return true;
    std::fprintf(stderr, "Tollaven: could not save \"%s\"\n", path.c_str());
    return false;
}

EDataFileLoad LoadPasswordsAtStart() {
    const std::string path = GetAppIdentity()->GetUserDataFolder(kPasswordFileName);
    if (path.empty())
        return EDataFileLoad::kMissing;
    return LoadDataFile(path, [&path]() -> std::string {
        CPasswordStore& store = *GetPasswordStore();
        bool undecipherable = false;
        if (store.ReadFile(path, "", &undecipherable) != 0)
            return {};
        if (undecipherable)
            return "it could not be deciphered";
        if (store.WasLastReadCutShort())
            return "it was cut short";
        return "it is unreadable or not a password file";
    });
}

bool SavePasswordsAtExit() {
    const std::string path = PrepareUserDataFile(kPasswordFileName);
    return !path.empty() &&
           SaveDataFile(path, [&path] { return SavePasswordsAndNotify(path) != 0; });
}

EDataFileLoad LoadCookiesAtStart() {
    const std::string path = GetAppIdentity()->GetUserDataFolder(kCookieFileName);
    if (path.empty())
        return EDataFileLoad::kMissing;
    return LoadDataFile(path, [&path]() -> std::string {
        CCookieStore& store = *GetCookieStore();
        // Zero cookies from a file that exists is a failure, and so are good cookies beside bad
        // lines: both make LoadDataFile move the file aside.
        if (store.Load(path) == 0)
            return "it is unreadable or holds no cookie";
        if (store.WasLastLoadPartial())
            return "some of its lines are not cookies";
        return {};
    });
}

bool SaveCookiesAtExit() {
    const std::string path = PrepareUserDataFile(kCookieFileName);
    return !path.empty() && SaveDataFile(path, [&path] { return SaveCookiesAndNotify(path) != 0; });
}

EDataFileLoad LoadHistoryFile(int index) {
    const SHistoryFile& file = HistoryFileOf(index);
    const std::string path = GetHistoryFilePath(file.name);
    if (path.empty())
        return EDataFileLoad::kMissing;
    const EDataFileLoad result = LoadDataFile(path, [&]() -> std::string {
        if (GetHistoryList(index)->LoadFromPath(path, file.attribute))
            return {};
        return "it is unreadable or cut short";
    });
    // A list is saved only when it changes: what was read of a damaged file is written back at
    // once, or the next start would find the file moved aside and the list empty.
    if (result == EDataFileLoad::kFailed)
        WriteHistoryFile(index, path);
    // Still kFailed when the write above succeeded, since it tells how the load went. For a held
    // file SaveDataFile refuses that write.
    return result;
}

bool SaveHistoryFile(int index) {
    const std::string path = GetHistoryFilePath(HistoryFileOf(index).name);
    if (path.empty() || !WriteHistoryFile(index, path))
        return false;
    // Sent only after a successful write. The write-back in LoadHistoryFile calls WriteHistoryFile
    // directly and so announces nothing.
    PostDataBroadcast(kBroadcastHistorySaved, 0);
    return true;
}

} // namespace tollaven
