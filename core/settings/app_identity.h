#pragma once
// Who the program is and where its files live: company, product and version, and the folders
// and registry key made from them. One process-wide instance; every operation holds the global
// singleton lock, so any thread may ask.
//
// Folders are the XDG ones in place of the platform's special folders, joined with '/':
//   user data folder   $XDG_DATA_HOME/<company>/<product>   (data files, queue, logs)
//   local data folder  $XDG_CACHE_HOME/<company>/<product>  (the download cache)
//   documents folder   XDG_DOCUMENTS_DIR of user-dirs.dirs, else the home folder
// The two data folders are created (mode 0700) when they are first built. The registry key is
// "Software\\<company>\\<product>" under the current user.

#include <string>
#include <string_view>

namespace tollaven {

// The entries of the identity.
enum EAppIdentityKind : int {
    kIdentityCompany = 0,         // initially "Noname company"
    kIdentityProduct = 1,         // initially "Noname product"
    kIdentityVersion = 2,         // initially "1.0"
    kIdentityCommonCompany = 3,   // initially "Common"
    kIdentityCommonProduct = 4,   // initially "Common"
    kIdentityUserDataFolder = 5,  // built on first use
    kIdentityLocalDataFolder = 6, // built on first use
    kIdentityRegistryKey = 7,     // built on first use
    kIdentityProductPage = 8,     // 8 to 11: set by the application
    kIdentitySupportAddress = 9,
    kIdentityKindCount = 12,
};

class CAppIdentity {
public:
    CAppIdentity();

    // One entry; the folders and the key are built when empty. False, with `out` empty, for a
    // kind outside 0..11, or when a built entry cannot be made (company or product empty, no
    // base folder).
    bool GetPath(int kind, std::string& out);
    // Sets one entry (a kind outside 0..11 is ignored). A new company or product empties the
    // built entries, so they are made again from the new names.
    void SetValue(int kind, std::string_view text);

    // "<prefix><product> <version> - <company><suffix>", or without the version.
    std::string FormatTitle(bool withVersion, std::string_view prefix = {},
                            std::string_view suffix = {});

    // The registry key path, then "\\<version>" when asked and the version is not empty, then
    // "\\<sub>" when `sub` (without '\\' at its ends) is not empty.
    bool BuildRegistryKey(std::string& out, std::string_view sub, bool withVersion);
    // The same, or an empty text on failure.
    std::string GetRegistryKey(std::string_view sub, bool withVersion = false);
    // The data folders joined the same way with '/' ('\\' in `sub` is read as '/').
    bool BuildUserDataFolder(std::string& out, std::string_view sub, bool withVersion);
    std::string GetUserDataFolder(std::string_view sub, bool withVersion = false);
    bool BuildLocalDataFolder(std::string& out, std::string_view sub, bool withVersion);
    std::string GetLocalDataFolder(std::string_view sub, bool withVersion = false);
    // The documents folder, then "/<sub>" when `sub` is not empty.
    bool BuildDocumentsFolder(std::string& out, std::string_view sub);
    std::string GetDocumentsFolder(std::string_view sub);

    // The base folders. False (and `out` empty) when there is no home folder to find them.
    static bool GetAppDataFolder(std::string& out);
    static bool GetLocalAppDataFolder(std::string& out);
    static bool GetPersonalFolder(std::string& out);

private:
    bool BuildEntry(int kind);
    bool BuildUnder(int kind, std::string& out, std::string_view sub, bool withVersion,
                    char separator);

    std::string m_entries[kIdentityKindCount];
};

// The process-wide identity, made on first use.
CAppIdentity* GetAppIdentity();

// The path of the data file `name` in the process identity's user data folder, with the folder
// made (0700) when it is missing, ready for a save; empty when there is no such folder.
std::string PrepareUserDataFile(std::string_view name);

} // namespace tollaven
