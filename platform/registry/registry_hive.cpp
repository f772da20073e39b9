/*
 * Keeps a tree of registry keys in memory, backed by a text file that several processes may share.
 * A change goes into the tree and onto a pending list. A save locks a side file, reads the data
 * file anew, replays the pending changes on it and writes the result atomically, so what other
 * processes saved is kept. The file is loaded at first use, and Refresh loads it again when its
 * identity has changed. Public calls take m_lock, and the private helpers that touch the hive's
 * state rely on their caller holding it.
 */
#include "platform/registry/registry_hive.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <iterator>

#include "platform/kernel/atomic_file.h"
#include "platform/kernel/clock.h"
#include "platform/kernel/posix_io.h"
#include "platform/kernel/user_folders.h"

namespace tollaven {
namespace {

// The stored file holds the current user's keys.
constexpr std::string_view kStoredRootName = "HKEY_CURRENT_USER";
// Another copy holds the lock only while it reads and writes one small file.
constexpr int64_t kLockWaitMilliseconds = 10000;
constexpr uint32_t kLockRetryMilliseconds = 10;
// The stored values may carry proxy passwords.
constexpr unsigned kFileMode = 0600;

// An exclusive advisory lock on a lock file beside the data file (the data file itself is
// replaced by every save, so a lock on it would not be shared). Released when destroyed.
class CFileLock {
public:
    // Acquire is meant to be called once per object: a second call would overwrite the descriptor
    // that the destructor has to close.
    CFileLock() = default;
    ~CFileLock() {
        if (m_handle >= 0)
            ::close(m_handle);
    }
    CFileLock(const CFileLock&) = delete;
    CFileLock& operator=(const CFileLock&) = delete;

    // 0 when locked, else the errno (ETIMEDOUT when another holder never let go).
    int Acquire(const std::string& path) {
        // Close-on-exec matters here because a flock belongs to the open file description: a child
        // program that inherited it would keep the lock after this process closed its copy. The
        // lock file stays on disk after release, since unlinking it could let two processes lock
        // two different files of the same name.
        m_handle = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, kFileMode);
        if (m_handle < 0)
            return errno;
        const int64_t deadline = GetMillisecondsSinceStart() + kLockWaitMilliseconds;
        // flock has no timeout of its own, so it is tried without blocking, with a short sleep
        // between tries, until the deadline.
        while (::flock(m_handle, LOCK_EX | LOCK_NB) != 0) {
            if (errno == EINTR)
                continue;
            if (errno != EWOULDBLOCK)
                return errno;
            if (GetMillisecondsSinceStart() >= deadline)
                return ETIMEDOUT;
            SleepMilliseconds(kLockRetryMilliseconds);
        }
        return 0;
    }

private:
    int m_handle = -1;
};

// Reads at most `limit` + 1 bytes, so that an oversized file shows as one.
bool ReadHandle(int handle, size_t limit, std::string& text) {
    text.clear();
    char buffer[65536];
    // The size is tested before each read, so the text can pass the limit by up to one buffer.
    // With a limit of 100000 and full reads of 65536 it stops at 131072, and the caller sees a
    // size above the limit.
    while (text.size() <= limit) {
        const ssize_t count = ::read(handle, buffer, sizeof(buffer));
        if (count < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (count == 0)
            break;
        text.append(buffer, static_cast<size_t>(count));
    }
    return true;
}

int32_t CheckValueName(std::string_view name) {
    return IsValidRegistryValueName(name) ? kRegOk : kRegInvalidParameter;
}

} // namespace

CRegistryHive::CRegistryHive(std::string filePath, bool readOnly)
    : m_filePath(std::move(filePath)), m_readOnly(readOnly) {}

// A last chance to save what is pending; a failure here has nobody to report to.
CRegistryHive::~CRegistryHive() {
    Flush();
}

int32_t CRegistryHive::OpenKey(const RegistryPath& path, bool create, bool& created) {
    CScopedLock lock(m_lock);
    EnsureLoaded();
    created = false;
    if (m_tree.FindKey(path) != nullptr)
        return kRegOk;
    if (!create)
        return kRegNotFound;
    if (m_readOnly)
        return kRegAccessDenied;
    if (m_tree.CreateKey(path, &created) == nullptr)
        return kRegInvalidParameter;
    AddChange({CRegistryChange::kCreateKey, path, {}, {}});
    return kRegOk;
}

int32_t CRegistryHive::QueryValue(const RegistryPath& path, std::string_view name,
                                  CRegistryValue& value) {
    CScopedLock lock(m_lock);
    EnsureLoaded();
    const CRegistryTreeKey* key = m_tree.FindKey(path);
    const CRegistryValue* found = key == nullptr ? nullptr : key->FindValue(name);
    // A missing key and a missing value give the same answer, and `value` is left as it was.
    if (found == nullptr)
        return kRegNotFound;
    value = *found;
    return kRegOk;
}

int32_t CRegistryHive::SetValue(const RegistryPath& path, std::string_view name,
                                CRegistryValue value) {
    if (const int32_t status = CheckValueName(name); status != kRegOk)
        return status;
    CScopedLock lock(m_lock);
    EnsureLoaded();
    if (m_readOnly)
        return kRegAccessDenied;
    CRegistryTreeKey* key = m_tree.FindKey(path);
    if (key == nullptr)
        return kRegNotFound;
    // The tree gets the value first, because the next line moves it into the pending list.
    key->SetValue(name, value);
    AddChange({CRegistryChange::kSetValue, path, std::string(name), std::move(value)});
    return kRegOk;
}

int32_t CRegistryHive::EnumKey(const RegistryPath& path, uint32_t index, std::string& name) {
    CScopedLock lock(m_lock);
    EnsureLoaded();
    const CRegistryTreeKey* key = m_tree.FindKey(path);
    if (key == nullptr)
        return kRegNotFound;
    const auto& subkeys = key->GetSubkeys();
    // With three subkeys, indexes 0 to 2 give names and 3 ends the listing. Creating or deleting a
    // subkey between calls shifts the positions after it, so a loop that deletes as it goes may
    // skip names.
    if (index >= subkeys.size())
        return kRegNoMoreItems;
    auto it = subkeys.begin();
    std::advance(it, index);
    name = it->first;
    return kRegOk;
}

int32_t CRegistryHive::QueryInfo(const RegistryPath& path, CRegistryKeyInfo& info) {
    CScopedLock lock(m_lock);
    EnsureLoaded();
    const CRegistryTreeKey* key = m_tree.FindKey(path);
    if (key == nullptr)
        return kRegNotFound;
    // Lengths are counted in bytes without a terminator: subkeys "Ab" and "Queue" give a count of
    // 2 and a longest name of 5. An empty key gives zeros.
    CRegistryKeyInfo result;
    result.subkeyCount = static_cast<uint32_t>(key->GetSubkeys().size());
    for (const auto& [subkeyName, subkey] : key->GetSubkeys())
        result.longestSubkeyName =
            std::max(result.longestSubkeyName, static_cast<uint32_t>(subkeyName.size()));
    result.valueCount = static_cast<uint32_t>(key->GetValues().size());
    for (const auto& [valueName, value] : key->GetValues()) {
        result.longestValueName =
            std::max(result.longestValueName, static_cast<uint32_t>(valueName.size()));
        result.longestData = std::max(result.longestData, static_cast<uint32_t>(value.data.size()));
    }
    info = result;
    return kRegOk;
}

int32_t CRegistryHive::DeleteKey(const RegistryPath& path) {
    CScopedLock lock(m_lock);
    EnsureLoaded();
    // The empty path is the hive's own top key, which has to stay.
    if (path.empty())
        return kRegAccessDenied;
    const CRegistryTreeKey* key = m_tree.FindKey(path);
    if (key == nullptr)
        return kRegNotFound;
    if (m_readOnly || !key->GetSubkeys().empty())
        return kRegAccessDenied;
    // `key` points into the tree and must not be used after this.
    m_tree.DeleteKey(path);
    AddChange({CRegistryChange::kDeleteKey, path, {}, {}});
    return kRegOk;
}

void CRegistryHive::Refresh() {
    CScopedLock lock(m_lock);
    if (!m_loaded) {
        Load();
        return;
    }
    CFileIdentity identity;
    // A file that was deleted gets the default identity, which differs from the stored one and so
    // causes a load as well. If the file cannot be examined, Load tries anyway and records the
    // error.
    if (!m_filePath.empty() && (!GetIdentity(m_filePath, identity) || identity != m_identity))
        Load();
}

int32_t CRegistryHive::Flush() {
    CScopedLock lock(m_lock);
    // Tested first, so flushing a read-only hive succeeds when there is nothing to save.
    if (m_pending.empty())
        return kRegOk;
    if (m_readOnly)
        return kRegAccessDenied;
    // Without a file the tree is the only copy and already holds the changes; the list is emptied
    // so that it does not grow.
    if (m_filePath.empty()) {
        m_pending.clear();
        return kRegOk;
    }
    return SaveLocked();
}

bool CRegistryHive::HasPendingChanges() {
    CScopedLock lock(m_lock);
    return !m_pending.empty();
}

CRegistryTextReport CRegistryHive::GetLoadReport() {
    CScopedLock lock(m_lock);
    EnsureLoaded();
    return m_loadReport;
}

int CRegistryHive::GetLastFileError() {
    CScopedLock lock(m_lock);
    return m_lastFileError;
}

void CRegistryHive::EnsureLoaded() {
    if (!m_loaded)
        Load();
}

void CRegistryHive::Load() {
    // Set before the read, so a file that cannot be read is not tried again by every call that
    // follows.
    m_loaded = true;
    if (m_filePath.empty())
        return;
    CRegistryTree tree;
    CFileIdentity identity;
    CRegistryTextReport report;
    if (ReadFile(tree, identity, report) == EReadResult::kFailed) {
        // Keep what is in memory; the identity stays as it was so that the next Refresh
        // tries again.
        return;
    }
    // Unsaved changes are laid over the file's contents. If another process saved A=1 while B=2 is
    // pending here, the new tree holds both.
    for (const CRegistryChange& change : m_pending)
        ApplyRegistryChange(tree, change);
    m_tree = std::move(tree);
    m_identity = identity;
    m_loadReport = report;
}

CRegistryHive::EReadResult CRegistryHive::ReadFile(CRegistryTree& tree, CFileIdentity& identity,
                                                   CRegistryTextReport& report) {
    // A save renames a whole new file into place, so a reader needs no lock: it opens either
    // the old file or the new one.
    const int handle = ::open(m_filePath.c_str(), O_RDONLY | O_CLOEXEC);
    if (handle < 0) {
        if (errno == ENOENT) {
            identity = CFileIdentity();
            return EReadResult::kMissing;
        }
        m_lastFileError = errno;
        return EReadResult::kFailed;
    }
    struct stat info {};
    std::string text;
    // The identity comes from the open handle, not from the path, so it belongs to the very file
    // whose bytes are read even if a save renames a new one into place meanwhile.
    const bool read = ::fstat(handle, &info) == 0 && ReadHandle(handle, kMaxRegistryFileSize, text);
    // Kept aside because close may change errno.
    const int readError = errno;
    ::close(handle);
    if (!read) {
        m_lastFileError = readError;
        return EReadResult::kFailed;
    }
    // The time is one count of nanoseconds: 2 s and 5 ns give 2000000005. GetIdentity must build
    // its value in the same way, or Refresh would see a change each time.
    identity = {true, info.st_dev, info.st_ino, info.st_size,
                static_cast<int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec};
    if (text.size() > kMaxRegistryFileSize) {
        report.isRegistryText = false;
        return EReadResult::kNotRegistry;
    }
    if (!ParseRegistryText(text, kStoredRootName, tree, &report))
        return EReadResult::kNotRegistry;
    return EReadResult::kRead;
}

// The caller holds m_lock. A failure at any step returns before the pending list is cleared, so a
// later Flush can try again.
int32_t CRegistryHive::SaveLocked() {
    // A bare name or a name in the root folder has no folder of ours to make.
    const std::string folder = GetFolderOfPath(m_filePath);
    if (folder != "." && folder != "/" && !CreatePrivateFolderPath(folder)) {
        m_lastFileError = errno;
        return kRegWriteFault;
    }
    // Held until this function returns, so the read, the replay and the write form one step for
    // other processes that save.
    CFileLock fileLock;
    if (const int error = fileLock.Acquire(m_filePath + ".lock"); error != 0) {
        m_lastFileError = error;
        return kRegWriteFault;
    }
    CRegistryTree tree;
    CFileIdentity identity;
    CRegistryTextReport report;
    const EReadResult read = ReadFile(tree, identity, report);
    // Going on would replace a file that exists but could not be read with one holding only the
    // pending changes.
    if (read == EReadResult::kFailed)
        return kRegReadFault;
    // Contents that are not registry text are moved aside before the new file takes the name;
    // rename replaces an earlier ".bad" file.
    if (read == EReadResult::kNotRegistry &&
        ::rename(m_filePath.c_str(), (m_filePath + ".bad").c_str()) != 0) {
        m_lastFileError = errno;
        return kRegWriteFault;
    }
    // Replayed on the tree just read, not on m_tree, which may be out of date. If the file now
    // holds A=1 and B=1 and A=2 is pending, the result is A=2 and B=1; writing m_tree could undo
    // the other process's B.
    for (const CRegistryChange& change : m_pending)
        ApplyRegistryChange(tree, change);
    int error = 0;
    if (!WriteFileAtomically(m_filePath, FormatRegistryText(tree, kStoredRootName), kFileMode,
                             &error)) {
        m_lastFileError = error;
        return kRegWriteFault;
    }
    // Still under the file lock, so the file is the one just written.
    GetIdentity(m_filePath, m_identity);
    m_loadReport = report;
    // Memory takes over the merged tree, so other processes' changes show here after a save too.
    m_tree = std::move(tree);
    m_pending.clear();
    m_lastFileError = 0;
    return kRegOk;
}

// Order matters, since replay runs from first to last: setting a value to 1 and then to 2 must end
// at 2.
void CRegistryHive::AddChange(CRegistryChange change) {
    m_pending.push_back(std::move(change));
}

bool CRegistryHive::GetIdentity(const std::string& path, CFileIdentity& identity) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        identity = CFileIdentity();
        // A missing file counts as a known state, with the default identity; any other error gives
        // false.
        return errno == ENOENT;
    }
    identity = {true, info.st_dev, info.st_ino, info.st_size,
                static_cast<int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec};
    return true;
}

} // namespace tollaven
