#include "net/resource/resource_info_cache.h"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>
#include <utility>

#include "core/files/path_tree.h"
#include "core/tasks/singleton.h"
#include "net/resource/remote_property_ids.h"
#include "net/resource/remote_resource.h"

namespace tollaven {
namespace {

constinit CLazySingleton<CResourceInfoCache> g_resourceInfoCache;

// What the cache keeps of a stored resource: its address without the password, its paths and
// its facts. A walk stores one for every file it fetches, so every text of an entry lies in one
// block: a handful of allocations fewer for each entry to make and to give back.
class CCachedResource {
public:
    void Assign(const CRemoteResource& resource) {
        const CServerAddress address = resource.GetAddress();
        const std::string remotePath = resource.GetPath();
        const std::string localPath = resource.GetLocalPath();
        const SResourceInfo info = CRemoteResource::ReadResourceInfo(resource);
        // The key holds no password, and the cache has no use for one.
        std::array<std::string_view, kPartCount> parts{address.m_host, address.m_user, remotePath,
                                                       localPath};
        std::copy(info.texts.begin(), info.texts.end(), parts.begin() + kFirstInfoText);
        size_t size = 0;
        for (std::string_view part : parts)
            size += part.size();
        std::string text;
        text.reserve(size);
        for (size_t i = 0; i < kPartCount; ++i) {
            text += parts[i];
            m_ends[i] = text.size();
        }
        m_text = std::move(text);
        m_port = address.m_port;
        m_scheme = address.m_scheme;
        m_type = info.type;
        m_sizeKnown = info.sizeKnown;
        m_size = info.size;
        m_stored = true;
    }

    bool IsStored() const { return m_stored; }
    int32_t GetType() const { return m_type; }
    // The entry answers no lookup until it is stored again.
    void Invalidate() { m_type = 0; }
    std::string_view GetInfoText(size_t index) const { return Part(kFirstInfoText + index); }

    SResourceInfo ReadInfo() const {
        SResourceInfo info;
        info.type = m_type;
        info.sizeKnown = m_sizeKnown;
        info.size = m_size;
        for (size_t i = 0; i < SResourceInfo::kTextCount; ++i)
            info.texts[i] = GetInfoText(i);
        return info;
    }

    // A resource of the stored address and paths, with the stored facts.
    void CopyTo(CRemoteResource& resource) const {
        CServerAddress address;
        address.m_host = Part(kHost);
        address.m_user = Part(kUser);
        address.m_port = m_port;
        address.m_scheme = m_scheme;
        resource.SetAddress(address, Part(kRemotePath), Part(kLocalPath));
        resource.ApplyResourceInfo(ReadInfo());
    }

private:
    enum EPart : size_t { kHost, kUser, kRemotePath, kLocalPath, kFirstInfoText };
    static constexpr size_t kPartCount = kFirstInfoText + SResourceInfo::kTextCount;

    std::string_view Part(size_t index) const {
        const size_t begin = index == 0 ? 0 : m_ends[index - 1];
        return std::string_view(m_text).substr(begin, m_ends[index] - begin);
    }

    std::string m_text;                      // every part, one after the other
    std::array<size_t, kPartCount> m_ends{}; // where each part ends in m_text
    int64_t m_size = 0;                      // 602
    int32_t m_type = 0;                      // 604
    int32_t m_sizeKnown = 0;                 // 605
    int32_t m_port = -1;
    int32_t m_scheme = 0;
    bool m_stored = false;
};

// A node of the cache's tree. Only nodes that a Store reached hold a resource: the nodes of
// schemes, hosts and folders above them hold an empty one.
class CResourceInfoEntry : public CPathTreeNode {
public:
    CResourceInfoEntry() = default;
    CPathTreeNode* CreateNode() const override { return new CResourceInfoEntry(); }

    CCachedResource m_resource;
};

CCachedResource& ResourceOf(CPathTreeNode* node) {
    return static_cast<CResourceInfoEntry*>(node)->m_resource;
}

// The resource of a node that answers lookups; null for one that does not.
const CCachedResource* FreshResourceOf(CPathTreeNode* node, const CDateTime& now) {
    const CCachedResource& cached = ResourceOf(node);
    const int32_t type = cached.GetType();
    if (!cached.IsStored() || type < 1 || type > 19 ||
        CRemoteResource::IsInfoTimeStale(cached.GetInfoText(SResourceInfo::kInfoTimeText), now))
        return nullptr;
    return &cached;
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
    const CCachedResource* cached = node != nullptr ? FreshResourceOf(node, now) : nullptr;
    if (cached == nullptr)
        return 0;
    request.ApplyResourceInfo(cached->ReadInfo());
    return 1;
}

void CResourceInfoCache::Store(const CRemoteResource& resource) {
    CScopedLock lock(m_lock);
    if (resource.Has(kPropPostData))
        return;
    const std::string key = KeyOf(resource);
    if (m_root == nullptr)
        m_root = new CResourceInfoEntry();
    ResourceOf(m_root->FindOrCreate(key)).Assign(resource);
}

void CResourceInfoCache::Invalidate(const CRemoteResource& resource) {
    CScopedLock lock(m_lock);
    if (m_root == nullptr)
        return;
    CPathTreeNode* node = m_root->Find(KeyOf(resource));
    if (node == nullptr)
        return;
    ResourceOf(node).Invalidate();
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
        const CCachedResource* cached = FreshResourceOf(&node, now);
        if (cached == nullptr)
            return;
        CRemoteResource resource;
        cached->CopyTo(resource);
        visitor.VisitResourceInfo(resource);
    });
}

CResourceInfoCache* GetSingletonResourceInfo() {
    return g_resourceInfoCache.Get();
}

} // namespace tollaven
