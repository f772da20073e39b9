/*
 * Keeps the program's names and derives from them the folders and the registry key under which
 * data is stored. The first request for a derived entry goes through BuildEntry, which joins it
 * from company and product; the result is then kept until SetValue changes either name. GetPath
 * and BuildUnder share these kept entries under the global singleton lock. The documents folder is
 * looked up afresh at each call and uses neither the names nor the lock. Set company and product
 * before asking for a data folder, because building one also creates it on disk.
 */
#include "core/settings/app_identity.h"

#include "core/tasks/singleton.h"
#include "platform/kernel/format.h"
#include "platform/kernel/posix_io.h"
#include "platform/kernel/user_folders.h"

namespace tollaven {
namespace {

// Constant-initialised, so it is ready even for start-up code that runs before other globals are
// constructed.
constinit CLazySingleton<CAppIdentity> g_appIdentity;

bool IsKind(int kind) {
    return kind >= 0 && kind < kIdentityKindCount;
}

// The kinds made on demand. For these an empty entry means "not built yet"; for the others it is
// simply an empty value.
bool IsBuiltKind(int kind) {
    return kind == kIdentityUserDataFolder || kind == kIdentityLocalDataFolder ||
           kind == kIdentityRegistryKey;
}

// Cuts both kinds of separator off the ends and leaves the inner ones: "/Cache/" gives "Cache" and
// "//" gives nothing. The result points into the caller's text and must not outlive it.
std::string_view TrimSeparators(std::string_view text) {
    const size_t first = text.find_first_not_of("\\/");
    if (first == std::string_view::npos)
        return {};
    const size_t last = text.find_last_not_of("\\/");
    return text.substr(first, last - first + 1);
}

// Stored paths and callers may use '\\'; folders on disk join with '/'.
std::string ToFolderSeparators(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c == '\\')
            c = '/';
    }
    return out;
}

// Accepts any folder that is not empty, without its trailing slashes: "/home/u//" becomes
// "/home/u", while "/" stays. On false `out` is left alone, so callers can go on to try a second
// folder.
bool TakeFolder(std::string folder, std::string& out) {
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    if (folder.empty())
        return false;
    out = std::move(folder);
    return true;
}

} // namespace

CAppIdentity::CAppIdentity() {
    m_entries[kIdentityCompany] = "Noname company";
    m_entries[kIdentityProduct] = "Noname product";
    m_entries[kIdentityVersion] = "1.0";
    m_entries[kIdentityCommonCompany] = "Common";
    m_entries[kIdentityCommonProduct] = "Common";
}

bool CAppIdentity::GetPath(int kind, std::string& out) {
    CScopedLock lock(g_SingletonLock.Get());
    out.clear();
    if (!IsKind(kind))
        return false;
    // An entry that is not a built one, such as a product page nobody has set, comes back as empty
    // text with true.
    if (IsBuiltKind(kind) && m_entries[kind].empty() && !BuildEntry(kind))
        return false;
    out = m_entries[kind];
    return true;
}

void CAppIdentity::SetValue(int kind, std::string_view text) {
    CScopedLock lock(g_SingletonLock.Get());
    if (!IsKind(kind))
        return;
    m_entries[kind] = text;
    // The version is left out here because the kept entries do not contain it; BuildUnder appends
    // it at each request.
    if (kind == kIdentityCompany || kind == kIdentityProduct) {
        m_entries[kIdentityUserDataFolder].clear();
        m_entries[kIdentityLocalDataFolder].clear();
        m_entries[kIdentityRegistryKey].clear();
    }
}

std::string CAppIdentity::FormatTitle(bool withVersion, std::string_view prefix,
                                      std::string_view suffix) {
    CScopedLock lock(g_SingletonLock.Get());
    std::string title(prefix);
    title += m_entries[kIdentityProduct];
    if (withVersion) {
        title += ' ';
        title += m_entries[kIdentityVersion];
    }
    title += " - ";
    title += m_entries[kIdentityCompany];
    title += suffix;
    return title;
}

bool CAppIdentity::BuildRegistryKey(std::string& out, std::string_view sub, bool withVersion) {
    return BuildUnder(kIdentityRegistryKey, out, sub, withVersion, '\\');
}

std::string CAppIdentity::GetRegistryKey(std::string_view sub, bool withVersion) {
    std::string out;
    // The result can be dropped: a failed build leaves `out` empty.
    BuildRegistryKey(out, sub, withVersion);
    return out;
}

bool CAppIdentity::BuildUserDataFolder(std::string& out, std::string_view sub, bool withVersion) {
    return BuildUnder(kIdentityUserDataFolder, out, sub, withVersion, '/');
}

std::string CAppIdentity::GetUserDataFolder(std::string_view sub, bool withVersion) {
    std::string out;
    BuildUserDataFolder(out, sub, withVersion);
    return out;
}

bool CAppIdentity::BuildLocalDataFolder(std::string& out, std::string_view sub, bool withVersion) {
    return BuildUnder(kIdentityLocalDataFolder, out, sub, withVersion, '/');
}

std::string CAppIdentity::GetLocalDataFolder(std::string_view sub, bool withVersion) {
    std::string out;
    BuildLocalDataFolder(out, sub, withVersion);
    return out;
}

bool CAppIdentity::BuildDocumentsFolder(std::string& out, std::string_view sub) {
    std::string folder;
    if (!GetPersonalFolder(folder)) {
        out.clear();
        return false;
    }
    const std::string_view trimmed = TrimSeparators(sub);
    if (!trimmed.empty())
        folder += "/" + ToFolderSeparators(trimmed);
    out = std::move(folder);
    return true;
}

std::string CAppIdentity::GetDocumentsFolder(std::string_view sub) {
    std::string out;
    BuildDocumentsFolder(out, sub);
    return out;
}

bool CAppIdentity::GetAppDataFolder(std::string& out) {
    out.clear();
    return TakeFolder(GetXdgDataHome(), out);
}

bool CAppIdentity::GetLocalAppDataFolder(std::string& out) {
    out.clear();
    // When there is no cache base the data base stands in, and both data folders are then the same
    // path.
    return TakeFolder(GetXdgCacheHome(), out) || GetAppDataFolder(out);
}

bool CAppIdentity::GetPersonalFolder(std::string& out) {
    out.clear();
    return TakeFolder(GetXdgUserFolder("DOCUMENTS"), out) || TakeFolder(GetHomeFolder(), out);
}

// Called with the singleton lock held.
bool CAppIdentity::BuildEntry(int kind) {
    const std::string& company = m_entries[kIdentityCompany];
    const std::string& product = m_entries[kIdentityProduct];
    if (company.empty() || product.empty())
        return false;
    // Handled before any base folder is looked up, so the key can be built without a home folder.
    if (kind == kIdentityRegistryKey) {
        m_entries[kind] = FormatString("Software\\%s\\%s", company, product);
        return true;
    }
    std::string base;
    if (!(kind == kIdentityUserDataFolder ? GetAppDataFolder(base) : GetLocalAppDataFolder(base)))
        return false;
    std::string folder = FormatString("%s/%s/%s", base, company, product);
    // The data folders hold passwords and cookies: nobody else may look in.
    CreatePrivateFolderPath(folder);
    m_entries[kind] = std::move(folder);
    return true;
}

bool CAppIdentity::BuildUnder(int kind, std::string& out, std::string_view sub, bool withVersion,
                              char separator) {
    CScopedLock lock(g_SingletonLock.Get());
    out.clear();
    if (m_entries[kind].empty() && !BuildEntry(kind))
        return false;
    // A copy, so the version and the sub path do not end up in the kept entry. From "/c/A/B",
    // version "1.0" and sub "x/y/" the result is "/c/A/B/1.0/x/y".
    std::string path = m_entries[kind];
    if (withVersion && !m_entries[kIdentityVersion].empty())
        path += separator + m_entries[kIdentityVersion];
    const std::string_view trimmed = TrimSeparators(sub);
    if (!trimmed.empty()) {
        path += separator;
        path += separator == '/' ? ToFolderSeparators(trimmed) : std::string(trimmed);
    }
    out = std::move(path);
    return true;
}

CAppIdentity* GetAppIdentity() {
    return g_appIdentity.Get();
}

std::string PrepareUserDataFile(std::string_view name) {
    // BuildEntry creates the folder only when it builds the entry. Making it again here covers a
    // folder deleted since then.
    const std::string path = GetAppIdentity()->GetUserDataFolder(name);
    if (path.empty() || !CreatePrivateFolderPath(GetFolderOfPath(path)))
        return "";
    return path;
}

} // namespace tollaven
