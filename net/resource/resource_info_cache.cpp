#include "net/resource/resource_info_cache.h"

#include <memory>
#include <vector>

#include "core/files/path_tree.h"
#include "core/tasks/singleton.h"
#include "net/resource/remote_property_ids.h"
#include "net/resource/remote_resource.h"

namespace tollaven {
namespace {

constinit CLazySingleton<CResourceInfoCache> g_resourceInfoCache;

// A node of the cache's tree. Only nodes that a Store reached hold a resource: the nodes of
// schemes, hosts and folders above them stay small.
class CResourceInfoEntry : public CPathTreeNode {
public:
    CResourceInfoEntry() = default;
    CPathTreeNode* CreateNode() const override { return new CResourceInfoEntry(); }

    std::unique_ptr<CRemoteResource> m_resource;
};

// The resource of a node that answers lookups; null for one that does not.
const CRemoteResource* FreshResourceOf(CPathTreeNode* node, const CDateTime& now) {
    const CRemoteResource* cached = static_cast<CResourceInfoEntry*>(node)->m_resource.get();
    if (cached == nullptr)
        return nullptr;
    const int32_t type = cached->GetIntValue(kPropLinkType);
    if (type < 1 || type > 19 || cached->IsInfoStale(now))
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
    const CRemoteResource* cached = node != nullptr ? FreshResourceOf(node, now) : nullptr;
    if (cached == nullptr)
        return 0;
    request.CopyResourceInfo(*cached);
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
        cached = std::make_unique<CRemoteResource>();
    cached->CopyAddress(resource);
    // The key holds no password, and the cache has no use for one.
    cached->SetPassword("");
    cached->CopyResourceInfo(resource);
}

void CResourceInfoCache::Invalidate(const CRemoteResource& resource) {
    CScopedLock lock(m_lock);
    if (m_root == nullptr)
        return;
    CPathTreeNode* node = m_root->Find(KeyOf(resource));
    if (node == nullptr)
        return;
    if (auto& cached = static_cast<CResourceInfoEntry*>(node)->m_resource)
        cached->SetInt(kPropLinkType, 0);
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
    // Paths may be as deep as an address is long: the walk keeps its own stack.
    std::vector<CPathTreeNode*> pending{m_root};
    std::vector<CPathTreeNode*> children;
    while (!pending.empty()) {
        CPathTreeNode* node = pending.back();
        pending.pop_back();
        if (const CRemoteResource* cached = FreshResourceOf(node, now))
            visitor.VisitResourceInfo(*cached);
        children.clear();
        node->ForEachChild([&children](CPathTreeNode& child) { children.push_back(&child); });
        pending.insert(pending.end(), children.rbegin(), children.rend());
    }
}

CResourceInfoCache* GetSingletonResourceInfo() {
    return g_resourceInfoCache.Get();
}

} // namespace tollaven
