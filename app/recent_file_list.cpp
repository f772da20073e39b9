/*
 * Holds the paths in memory, newest first, and exchanges them with numbered values under the
 * identity's registry key. Add changes memory only; nothing reaches the store until Save.
 */
#include "app/recent_file_list.h"

#include <algorithm>

#include "core/settings/app_identity.h"
#include "core/settings/registry_key.h"
#include "platform/registry/registry.h"

namespace tollaven {

namespace {

constexpr char kRecentFileSubkey[] = "Recent File List";

std::string EntryName(size_t index) {
    return "File" + std::to_string(index + 1);
}

} // namespace

CRecentFileList::CRecentFileList(int32_t size)
    : m_size(static_cast<size_t>(std::clamp(size, int32_t{0}, kMaxSize))) {}

void CRecentFileList::Load() {
    m_entries.clear();
    const std::string keyPath = GetAppIdentity()->GetRegistryKey(kRecentFileSubkey);
    CRegistryKey key;
    if (keyPath.empty() ||
        key.Open(keyPath, true, GetCurrentUserRoot()) == CRegistryKey::kOpenFailed)
        return;
    for (size_t index = 0; index < m_size; ++index) {
        std::string path;
        if (!key.ReadString(EntryName(index), path) || path.empty())
            break;
        m_entries.push_back(path);
    }
}

bool CRecentFileList::Save() const {
    const std::string keyPath = GetAppIdentity()->GetRegistryKey(kRecentFileSubkey);
    CRegistryKey key;
    if (keyPath.empty() ||
        key.Open(keyPath, false, GetCurrentUserRoot()) == CRegistryKey::kOpenFailed)
        return false;
    // Writes all 20 names whatever the list's size. With three entries, File4 to File20 become
    // empty, and Load stops at the empty File4.
    for (size_t index = 0; index < static_cast<size_t>(kMaxSize); ++index)
        key.WriteString(EntryName(index), index < m_entries.size() ? m_entries[index] : "");
    key.Close(); // saves the store's file
    return true;
}

void CRecentFileList::Add(const std::string& path) {
    if (path.empty())
        return;
    // With a size of 3, adding C to A, B, C gives C, A, B; adding D then gives D, C, A. `path`
    // must not refer to an entry of this list, since the erase would change it.
    std::erase(m_entries, path);
    m_entries.insert(m_entries.begin(), path);
    if (m_entries.size() > m_size)
        m_entries.resize(m_size);
}

} // namespace tollaven
