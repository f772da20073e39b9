#pragma once
// One registry hive: a key tree in memory, kept in one registry text file that several running
// copies of the program share.
//
// Changes go to the tree at once and into a list of pending changes. Flush saves them: under an
// exclusive lock on "<file>.lock" it reads the file again, replays the pending changes over what
// it read and replaces the file atomically (temporary file, fsync, rename). So two processes
// that change different values never lose each other's changes, the last one to save wins for
// the same value, and a crash leaves the old file or the new one whole.
//
// A file that cannot be read (permissions, input/output errors) is never saved over: Flush
// fails and keeps the pending changes. A file that is not registry text at all (or absurdly
// large) is moved aside to "<file>.bad" by the next save, so it is kept for the user.
//
// Thread-safe: every operation holds the hive's lock.

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/kernel/critical_section.h"
#include "platform/registry/registry_text.h"
#include "platform/registry/registry_tree.h"

namespace tollaven {

// Results of the registry calls, numbered as the callers' stored expectations know them.
enum ERegistryStatus : int32_t {
    kRegOk = 0,
    kRegNotFound = 2,
    kRegAccessDenied = 5,
    kRegInvalidHandle = 6,
    kRegWriteFault = 29,
    kRegReadFault = 30,
    kRegInvalidParameter = 87,
    kRegNoMoreItems = 259,
};

// What QueryInfo tells of a key. Name lengths count bytes without a terminating zero; the data
// length counts a string's terminating zero.
struct CRegistryKeyInfo {
    uint32_t subkeyCount = 0;
    uint32_t longestSubkeyName = 0;
    uint32_t valueCount = 0;
    uint32_t longestValueName = 0;
    uint32_t longestData = 0;
};

// A stored file larger than this is not one of ours.
inline constexpr size_t kMaxRegistryFileSize = 32 * 1024 * 1024;

class CRegistryHive {
public:
    // A hive kept in `filePath`; an empty path keeps it in memory only. A read-only hive
    // refuses every change. Nothing is read until the first operation.
    CRegistryHive(std::string filePath, bool readOnly);
    // Saves what is pending (a failure is lost with the hive).
    ~CRegistryHive();
    CRegistryHive(const CRegistryHive&) = delete;
    CRegistryHive& operator=(const CRegistryHive&) = delete;

    const std::string& GetFilePath() const { return m_filePath; }
    bool IsReadOnly() const { return m_readOnly; }

    // kRegNotFound when the key is missing and `create` is not set; `created` tells whether
    // this call made it.
    int32_t OpenKey(const RegistryPath& path, bool create, bool& created);
    int32_t QueryValue(const RegistryPath& path, std::string_view name, CRegistryValue& value);
    int32_t SetValue(const RegistryPath& path, std::string_view name, CRegistryValue value);
    // The subkey names in case-folded order; kRegNoMoreItems past the last.
    int32_t EnumKey(const RegistryPath& path, uint32_t index, std::string& name);
    int32_t QueryInfo(const RegistryPath& path, CRegistryKeyInfo& info);
    // Deletes a key that has no subkeys (kRegAccessDenied when it has some, as the platform's
    // registry answers).
    int32_t DeleteKey(const RegistryPath& path);

    // Reads the file again when it was replaced since this hive last read or wrote it, and
    // replays the pending changes over it.
    void Refresh();
    // Saves the pending changes (see above); kRegOk at once when nothing is pending.
    int32_t Flush();
    bool HasPendingChanges();
    // What the last read of the file found.
    CRegistryTextReport GetLoadReport();
    // The errno of the last failed read or save, 0 when none.
    int GetLastFileError();

private:
    // What identifies one version of the file: a save renames a new file in, a writer that
    // bypasses us changes size or time.
    struct CFileIdentity {
        bool exists = false;
        dev_t device = 0;
        ino_t inode = 0;
        off_t size = 0;
        int64_t modifiedNanoseconds = 0;
        bool operator==(const CFileIdentity& other) const = default;
    };

    enum class EReadResult { kRead, kMissing, kNotRegistry, kFailed };

    void EnsureLoaded();
    void Load();
    // Reads and parses the file into `tree`.
    EReadResult ReadFile(CRegistryTree& tree, CFileIdentity& identity, CRegistryTextReport& report);
    int32_t SaveLocked();
    void AddChange(CRegistryChange change);
    static bool GetIdentity(const std::string& path, CFileIdentity& identity);

    CCriticalSection m_lock;
    const std::string m_filePath;
    const bool m_readOnly;
    bool m_loaded = false;
    CFileIdentity m_identity;
    CRegistryTree m_tree;
    std::vector<CRegistryChange> m_pending;
    CRegistryTextReport m_loadReport;
    int m_lastFileError = 0;
};

} // namespace tollaven
