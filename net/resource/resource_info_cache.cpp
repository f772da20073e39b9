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
#include "net/resource/server_address_url.h"

namespace tollaven {
namespace {

constinit CLazySingleton<CResourceInfoCache> g_resourceInfoCache;

// What the cache keeps of a stored resource: its address without the password, its paths and
// its facts. A walk stores one for every file it fetches, so every text of an entry lies in one
// block: a handful of allocations fewer for each entry to make and to give back.
class CCachedResource {
public:
    void Assign(const SResourceInfoView& view) {
        // The key holds no password, and the cache has no use for one.
        std::array<std::string_view, kPartCount> parts{view.address.m_host, view.address.m_user,
                                                       view.remotePath, view.localPath};
        std::copy(view.texts.begin(), view.texts.end(), parts.begin() + kFirstInfoText);
        size_t size = 0;
        for (std::string_view part : parts)
            size += part.size();
        m_text.clear();
        m_text.reserve(size);
        for (size_t i = 0; i < kPartCount; ++i) {
            m_text += parts[i];
            m_ends[i] = m_text.size();
        }
        m_port = view.address.m_port;
        m_scheme = view.address.m_scheme;
        m_type = view.type;
        m_sizeKnown = view.sizeKnown;
        m_size = view.size;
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
// Written into `key`, whose block serves every look-up.
void MakeTreeKey(std::string_view url, std::string& key) {
    key.clear();
    // One pass over the address, which is copied in runs: only an escaped character and an
    // empty part break a run (every address has one, after its scheme).
    size_t from = 0;
    size_t partStart = 0;
    for (size_t i = 0; i < url.size(); ++i) {
        const char c = url[i];
        if (c == '/') {
            if (i == partStart) {
                key.append(url.substr(from, i - from));
                key += '%';
                from = i;
            }
            partStart = i + 1;
        } else if (c == '%' || c == '\\') {
            key.append(url.substr(from, i - from));
            key += c == '%' ? "%25" : "%5C";
            from = i + 1;
        }
    }
    key.append(url.substr(from));
    if (partStart == url.size())
        key += '%';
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
    CPathTreeNode* node = FindNode(request);
    const CCachedResource* cached = node != nullptr ? FreshResourceOf(node, now) : nullptr;
    if (cached == nullptr)
        return 0;
    request.ApplyResourceInfo(cached->ReadInfo());
    return 1;
}

void CResourceInfoCache::Store(const CRemoteResource& resource) {
    CScopedLock lock(m_lock);
    // The resource is read once, under its lock, and its texts go straight into the entry.
    resource.ReadResourceInfoView([this](const SResourceInfoView& view) {
        if (view.hasPostData)
            return;
        // The address with path and user name, without password.
        m_composer.Compose(view.address, view.remotePath, true, m_url);
        MakeTreeKey(m_url, m_key);
        if (m_root == nullptr)
            m_root = new CResourceInfoEntry();
        ResourceOf(m_cursor.FindOrCreate(*m_root, m_key)).Assign(view);
    });
}

void CResourceInfoCache::Invalidate(const CRemoteResource& resource) {
    CScopedLock lock(m_lock);
    if (m_root == nullptr)
        return;
    CPathTreeNode* node = FindNode(resource);
    if (node == nullptr)
        return;
    ResourceOf(node).Invalidate();
}

void CResourceInfoCache::Clear() {
    CScopedLock lock(m_lock);
    if (m_root != nullptr)
        m_root->Release();
    m_root = nullptr;
    // The cursor points into the tree just let go of; a new root may come at the same address.
    m_cursor = CPathTreeCursor();
}

CPathTreeNode* CResourceInfoCache::FindNode(const CRemoteResource& resource) {
    const std::string url = resource.GetUrl(true, true, false);
    MakeTreeKey(url, m_key);
    return m_cursor.Find(*m_root, m_key);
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
