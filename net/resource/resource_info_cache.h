#pragma once
// What the last transfer of an address learned about its resource (type, size, time, content
// type, entity tag, ...), kept per address for the whole run so that the site walker can skip
// asking the server again while the facts are fresh (less than five days old, as
// CRemoteResource::IsInfoStale says). One cache per process: GetSingletonResourceInfo.
//
// The key is the address with path and user name, without password, so a URL that differs only
// in its password finds the same entry. The entries lie in a path tree split at '/', a node
// before its children, so a site's entries lie under its scheme and host. Addresses that differ
// only in a trailing or doubled '/' ("/docs" and "/docs/", "http://h" and "http://h/") are
// different resources on most servers and keep entries of their own.
//
// Lock order: every operation holds the cache's lock and, inside it, takes the lock of the
// request it reads or fills (for a transfer's request, that task's request lock). A caller must
// therefore never hold a request's lock while it calls the cache.

#include <cstdint>
#include <string>

#include "core/files/path_tree.h"
#include "net/resource/server_address_url.h"
#include "platform/kernel/critical_section.h"
#include "platform/kernel/date_time.h"

namespace tollaven {

class CRemoteResource;

class IResourceInfoVisitor {
public:
    virtual ~IResourceInfoVisitor() = default;
    virtual void VisitResourceInfo(const CRemoteResource& resource) = 0;
};

class CResourceInfoCache {
public:
    CResourceInfoCache() = default;
    ~CResourceInfoCache();
    CResourceInfoCache(const CResourceInfoCache&) = delete;
    CResourceInfoCache& operator=(const CResourceInfoCache&) = delete;

    // 1 when fresh facts of the request's address were copied into it; 0 for a request with a
    // POST body (property 100), an unknown address, an entry whose type (604) is not 1..19, or
    // stale facts. `now` is the local time to judge freshness by.
    int32_t Lookup(CRemoteResource& request);
    int32_t Lookup(CRemoteResource& request, const CDateTime& now);
    // Keeps the resource's address and facts; a resource with a POST body is not kept, since its
    // answer belongs to that body.
    void Store(const CRemoteResource& resource);
    // The entry stays but answers no lookup until it is stored again.
    void Invalidate(const CRemoteResource& resource);
    void Clear();
    // Every entry that Lookup would answer with, a node before its children.
    void ForEach(IResourceInfoVisitor& visitor);
    void ForEach(IResourceInfoVisitor& visitor, const CDateTime& now);

private:
    // The node of the resource's address; under m_lock, with a root.
    CPathTreeNode* FindNode(const CRemoteResource& resource);

    CCriticalSection m_lock;
    CPathTreeNode* m_root = nullptr; // guarded by m_lock; made by the first Store
    // Guarded by m_lock: the last path walked, so that a walk storing the files of one folder
    // after another finds the folder's node without a look-up, and the block keys are built in.
    CPathTreeCursor m_cursor;
    std::string m_key;
    // Guarded by m_lock: the stored addresses, composed into one block.
    CAddressUrlComposer m_composer;
    std::string m_url;
};

// The process's cache, made on first use and deleted at exit.
CResourceInfoCache* GetSingletonResourceInfo();

} // namespace tollaven
