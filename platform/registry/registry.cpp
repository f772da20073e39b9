/*
 * Implements registry key handles on top of the hives that hold the data. A handle joins a key
 * path, a hive and a set of access rights; the calls check the handle, fetch its hive and pass the
 * path on. Root handles look their hive up at each call, while other handles share ownership of
 * the hive they were opened on. Writes stay pending in the hive until a root handle, the closing
 * of a top-level key or an explicit flush saves them.
 */
#include "platform/registry/registry.h"

#include <memory>

#include "platform/kernel/user_folders.h"

namespace tollaven {

namespace {

enum class ERootKind { kNone, kCurrentUser, kLocalMachine };

// The folder and file name under the XDG config home.
constexpr const char* kRegistryFileUnderConfig = "/KARSENT Software/Tollaven/registry.reg";

} // namespace

// Holds a path and not a pointer into the tree, because a reload or a save replaces the hive's
// whole tree. The price is a lookup at each call, and a key deleted under an open handle then
// shows as kRegNotFound.
class CRegistryHandle {
public:
    explicit CRegistryHandle(ERootKind root) : m_root(root), m_access(kRegKeyAllAccess) {}
    CRegistryHandle(std::shared_ptr<CRegistryHive> hive, RegistryPath path, uint32_t access,
                    bool topLevel)
        : m_hive(std::move(hive)), m_path(std::move(path)), m_access(access), m_topLevel(topLevel) {
    }

    bool IsRoot() const { return m_root != ERootKind::kNone; }
    bool IsTopLevel() const { return m_topLevel; }
    // Every bit asked for must be held: a handle with kRegKeyRead (1) asked for kRegKeyWrite (6)
    // gives 1 & 6 = 0, which is not 6, so the answer is false.
    bool Allows(uint32_t access) const { return (m_access & access) == access; }
    const RegistryPath& GetPath() const { return m_path; }
    // The roots find their hive at each call, so that a moved current-user file takes effect.
    std::shared_ptr<CRegistryHive> GetHive() const;

private:
    ERootKind m_root = ERootKind::kNone;
    std::shared_ptr<CRegistryHive> m_hive;
    RegistryPath m_path;
    uint32_t m_access = 0;
    bool m_topLevel = false;
};

namespace {

// Process-wide and never destroyed: a key may be closed from any thread at any time, also
// while static objects are being torn down.
struct CCurrentUserHive {
    // Guards only the pointer below; the hive has a lock of its own for its contents.
    CCriticalSection lock;
    std::shared_ptr<CRegistryHive> hive;
};

CCurrentUserHive& GetCurrentUserState() {
    static CCurrentUserHive* state = new CCurrentUserHive();
    return *state;
}

std::shared_ptr<CRegistryHive> GetCurrentUserHive() {
    CCurrentUserHive& state = GetCurrentUserState();
    CScopedLock lock(state.lock);
    // Made at first use, so a file chosen earlier through SetCurrentUserRegistryFile keeps the
    // default hive from being made at all.
    if (state.hive == nullptr)
        state.hive = std::make_shared<CRegistryHive>(GetDefaultRegistryFilePath(), false);
    return state.hive;
}

std::shared_ptr<CRegistryHive> GetLocalMachineHive() {
    static auto* hive =
        new std::shared_ptr<CRegistryHive>(std::make_shared<CRegistryHive>(std::string(), true));
    return *hive;
}

// Resolves `parent` + `path` to a hive and a full key path.
int32_t ResolveKey(RegistryKey parent, std::string_view path, std::shared_ptr<CRegistryHive>& hive,
                   RegistryPath& fullPath) {
    if (parent == kNoRegistryKey)
        return kRegInvalidHandle;
    RegistryPath relative;
    if (!SplitRegistryPath(path, relative))
        return kRegInvalidParameter;
    fullPath = parent->GetPath();
    fullPath.insert(fullPath.end(), relative.begin(), relative.end());
    // The limit applies to the joined path: a parent {A, B} with the relative path {C} counts as
    // three names, so a short path under a deep parent can still be refused.
    if (fullPath.size() > kMaxRegistryKeyDepth)
        return kRegInvalidParameter;
    hive = parent->GetHive();
    return kRegOk;
}

int32_t OpenOrCreate(RegistryKey parent, std::string_view path, uint32_t access, bool create,
                     RegistryKey& key, bool* created) {
    std::shared_ptr<CRegistryHive> hive;
    RegistryPath fullPath;
    if (const int32_t status = ResolveKey(parent, path, hive, fullPath); status != kRegOk)
        return status;
    // Tested before the lookup, so asking for kRegKeyAllAccess on a read-only hive fails even when
    // the key exists.
    if ((access & kRegKeyWrite) != 0 && hive->IsReadOnly())
        return kRegAccessDenied;
    // Only an open directly under a root checks the file again; opens below another key work on
    // the tree already in memory.
    if (parent->IsRoot())
        hive->Refresh();
    bool made = false;
    // The first try does not create, so an existing key opens even when the parent lacks
    // kRegKeyCreateSubKey. That right matters only once the key proves missing.
    int32_t status = hive->OpenKey(fullPath, false, made);
    if (status == kRegNotFound && create) {
        if (!parent->Allows(kRegKeyCreateSubKey))
            return kRegAccessDenied;
        // Another thread may have made the key since the first try; the hive then answers kRegOk
        // and leaves `made` false.
        status = hive->OpenKey(fullPath, true, made);
    }
    if (status != kRegOk)
        return status;
    if (created != nullptr)
        *created = made;
    // The caller owns the new handle and frees it with RegistryCloseKey. The last argument marks
    // it as top-level, which makes that close save the hive.
    key = new CRegistryHandle(std::move(hive), std::move(fullPath), access, parent->IsRoot());
    return kRegOk;
}

// The hive and path of an open key that allows `access`.
int32_t ResolveOpenKey(RegistryKey key, uint32_t access, std::shared_ptr<CRegistryHive>& hive) {
    if (key == kNoRegistryKey)
        return kRegInvalidHandle;
    if (!key->Allows(access))
        return kRegAccessDenied;
    hive = key->GetHive();
    return kRegOk;
}

// A root is never closed, so a change made through it is saved at once.
int32_t SaveIfRoot(RegistryKey key, CRegistryHive& hive, int32_t status) {
    // A failed change is passed through without a save. If the save itself fails, the caller gets
    // its error, but the change stays in memory and pending for a later flush.
    return status == kRegOk && key->IsRoot() ? hive.Flush() : status;
}

} // namespace

std::shared_ptr<CRegistryHive> CRegistryHandle::GetHive() const {
    switch (m_root) {
    case ERootKind::kCurrentUser:
        return GetCurrentUserHive();
    case ERootKind::kLocalMachine:
        return GetLocalMachineHive();
    case ERootKind::kNone:
        break;
    }
    return m_hive;
}

RegistryKey GetCurrentUserRoot() {
    static CRegistryHandle* root = new CRegistryHandle(ERootKind::kCurrentUser);
    return root;
}

RegistryKey GetLocalMachineRoot() {
    static CRegistryHandle* root = new CRegistryHandle(ERootKind::kLocalMachine);
    return root;
}

int32_t RegistryOpenKey(RegistryKey parent, std::string_view path, uint32_t access,
                        RegistryKey& key) {
    return OpenOrCreate(parent, path, access, false, key, nullptr);
}

int32_t RegistryCreateKey(RegistryKey parent, std::string_view path, uint32_t access,
                          RegistryKey& key, bool* created) {
    return OpenOrCreate(parent, path, access, true, key, created);
}

int32_t RegistryCloseKey(RegistryKey key) {
    if (key == kNoRegistryKey)
        return kRegInvalidHandle;
    // The root objects are shared by the whole process, so deleting one here would break every
    // other user of it.
    if (key->IsRoot())
        return kRegOk;
    // The flush comes before the delete, since the handle may hold the last reference to its hive.
    // A deeper key answers kRegOk and leaves its changes pending.
    const int32_t status = key->IsTopLevel() ? key->GetHive()->Flush() : kRegOk;
    delete key;
    return status;
}

int32_t RegistryFlushKey(RegistryKey key) {
    if (key == kNoRegistryKey)
        return kRegInvalidHandle;
    return key->GetHive()->Flush();
}

int32_t RegistryQueryValue(RegistryKey key, std::string_view name, CRegistryValue& value) {
    std::shared_ptr<CRegistryHive> hive;
    if (const int32_t status = ResolveOpenKey(key, kRegKeyRead, hive); status != kRegOk)
        return status;
    return hive->QueryValue(key->GetPath(), name, value);
}

int32_t RegistrySetValue(RegistryKey key, std::string_view name, uint32_t type, const void* data,
                         uint32_t size) {
    std::shared_ptr<CRegistryHive> hive;
    if (const int32_t status = ResolveOpenKey(key, kRegKeySetValue, hive); status != kRegOk)
        return status;
    // Null data is accepted with size 0, which stores an empty value.
    if (data == nullptr && size > 0)
        return kRegInvalidParameter;
    const int32_t status =
        hive->SetValue(key->GetPath(), name, CRegistryValue::FromBytes(type, data, size));
    return SaveIfRoot(key, *hive, status);
}

int32_t RegistryEnumKey(RegistryKey key, uint32_t index, std::string& name) {
    std::shared_ptr<CRegistryHive> hive;
    if (const int32_t status = ResolveOpenKey(key, kRegKeyRead, hive); status != kRegOk)
        return status;
    return hive->EnumKey(key->GetPath(), index, name);
}

int32_t RegistryQueryInfoKey(RegistryKey key, CRegistryKeyInfo& info) {
    std::shared_ptr<CRegistryHive> hive;
    if (const int32_t status = ResolveOpenKey(key, kRegKeyRead, hive); status != kRegOk)
        return status;
    return hive->QueryInfo(key->GetPath(), info);
}

int32_t RegistryDeleteKey(RegistryKey key, std::string_view path) {
    std::shared_ptr<CRegistryHive> hive;
    RegistryPath fullPath;
    if (const int32_t status = ResolveKey(key, path, hive, fullPath); status != kRegOk)
        return status;
    // Equal lengths mean that the relative path added no names.
    if (fullPath.size() == key->GetPath().size())
        return kRegInvalidParameter; // the key itself is not its own subkey
    return SaveIfRoot(key, *hive, hive->DeleteKey(fullPath));
}

std::string GetDefaultRegistryFilePath() {
    const std::string config = GetXdgConfigHome();
    return config.empty() ? std::string() : config + kRegistryFileUnderConfig;
}

void SetCurrentUserRegistryFile(std::string path) {
    if (path.empty())
        path = GetDefaultRegistryFilePath();
    std::shared_ptr<CRegistryHive> old;
    {
        CCurrentUserHive& state = GetCurrentUserState();
        CScopedLock lock(state.lock);
        old = std::move(state.hive);
        state.hive = std::make_shared<CRegistryHive>(std::move(path), false);
    }
    // Flushed after the swap and outside the lock, because a save may wait seconds for another
    // process's file lock and would hold up every thread that needs the current hive. Handles
    // opened earlier share the old hive and keep it alive beyond this call.
    if (old != nullptr)
        old->Flush();
}

std::string GetCurrentUserRegistryFile() {
    return GetCurrentUserHive()->GetFilePath();
}

} // namespace tollaven
