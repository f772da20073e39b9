#include "net/resource/resource_info_cache.h"

#include <memory>

#include "core/files/path_tree.h"
#include "core/tasks/singleton.h"
#include "net/resource/remote_property_ids.h"
#include "net/resource/remote_resource.h"

namespace tollaven {
namespace {

constinit CLazySingleton<CResourceInfoCache> g_resourceInfoCache;

// What the cache keeps of a stored resource: its address without the password, its paths and
// its facts, without a property map of its own, since a walk stores one for every file.
struct SCachedResource {
    CServerAddress address;
    std::string remotePath;
    std::string localPath;
    SResourceInfo info;
};

// A node of the cache's tree. Only nodes that a Store reached hold a resource: the nodes of
// schemes, hosts and folders above them stay small.
class CResourceInfoEntry : public CPathTreeNode {
public:
    CResourceInfoEntry() = default;
    CPathTreeNode* CreateNode() const override { return new CResourceInfoEntry(); }

    std::unique_ptr<SCachedResource> m_resource;
};

// The resource of a node that answers lookups; null for one that does not.
const SCachedResource* FreshResourceOf(CPathTreeNode* node, const CDateTime& now) {
    const SCachedResource* cached = static_cast<CResourceInfoEntry*>(node)->m_resource.get();
    if (cached == nullptr)
        return nullptr;
    const int32_t type = cached->info.type;
    if (type < 1 || type > 19 ||
        CRemoteResource::IsInfoTimeStale(cached->info.texts[SResourceInfo::kInfoTimeText], now))
        return nullptr;
    return cached;
}

// The path tree skips empty parts and splits at '\\' as well as '/', which would merge
// "/docs" with "/docs/" and "a\\b" with "a/b". Every part between two '/' becomes one name:
// an empty part is "%", and '%' and '\\' are escaped so that no part can read as another.
std::string MakeTreeKey(const std::string& url) {
    std::string key;
    key.reserve(url.size() + 8);
    size_t start = 0;
    for (;;) {
        const size_t slash = url.find('/', start);
        const size_t end = slash == std::string::npos ? url.size() : slash;
        if (end == start)
            key += '%';
        for (size_t i = start; i < end; ++i) {
            if (url[i] == '%')
                key += "%25";
            else if (url[i] == '\\')
                key += "%5C";
            else
                key += url[i];
        }
        if (slash == std::string::npos)
            return key;
        key += '/';
        start = slash + 1;
    }
}

std::string KeyOf(const CRemoteResource& resource) {
    return MakeTreeKey(resource.GetUrl(true, true, false));
}

} // namespace

CResourceInfoCache::~CResourceInfoCache() {
    Clear();
}

int32_t CResourceInfoCache::Lookup(CRemoteResource& request) {
    return Lookup(request, CDateTime::NowLocal());
}

int32_t CResourceInfoCache::Lookup(CRemoteResource& request, const CDateTime& now) {
    CScopedLock lock(m_lock);
    if (m_root == nullptr || request.Has(kPropPostData))
        return 0;
    CPathTreeNode* node = m_root->Find(KeyOf(request));
    const SCachedResource* cached = node != nullptr ? FreshResourceOf(node, now) : nullptr;
    if (cached == nullptr)
        return 0;
    request.ApplyResourceInfo(cached->info);
    return 1;
}

void CResourceInfoCache::Store(const CRemoteResource& resource) {
    CScopedLock lock(m_lock);
    if (resource.Has(kPropPostData))
        return;
    const std::string key = KeyOf(resource);
    if (m_root == nullptr)
        m_root = new CResourceInfoEntry();
    auto& cached = static_cast<CResourceInfoEntry*>(m_root->FindOrCreate(key))->m_resource;
    if (!cached)
        cached = std::make_unique<SCachedResource>();
    cached->address = resource.GetAddress();
    // The key holds no password, and the cache has no use for one.
    cached->address.m_password.clear();
    cached->remotePath = resource.GetPath();
    cached->localPath = resource.GetLocalPath();
    cached->info = CRemoteResource::ReadResourceInfo(resource);
}

void CResourceInfoCache::Invalidate(const CRemoteResource& resource) {
    CScopedLock lock(m_lock);
    if (m_root == nullptr)
        return;
    CPathTreeNode* node = m_root->Find(KeyOf(resource));
    if (node == nullptr)
        return;
    if (auto& cached = static_cast<CResourceInfoEntry*>(node)->m_resource)
        cached->info.type = 0;
}

void CResourceInfoCache::Clear() {
    CScopedLock lock(m_lock);
    if (m_root != nullptr)
        m_root->Release();
    m_root = nullptr;
}

void CResourceInfoCache::ForEach(IResourceInfoVisitor& visitor) {
    ForEach(visitor, CDateTime::NowLocal());
}

void CResourceInfoCache::ForEach(IResourceInfoVisitor& visitor, const CDateTime& now) {
    CScopedLock lock(m_lock);
    if (m_root == nullptr)
        return;
    m_root->ForEachNodeDepthFirst([&](CPathTreeNode& node) {
        const SCachedResource* cached = FreshResourceOf(&node, now);
        if (cached == nullptr)
            return;
        CRemoteResource resource;
        resource.SetAddress(cached->address, cached->remotePath, cached->localPath);
        resource.ApplyResourceInfo(cached->info);
        visitor.VisitResourceInfo(resource);
    });
}

CResourceInfoCache* GetSingletonResourceInfo() {
    return g_resourceInfoCache.Get();
}

} // namespace tollaven
