// Writing and reading the queue file: every tree of the project with its site item.
#include "links/queue/walk_project_file.h"

#include <cstring>
#include <vector>

#include "links/remote/remote_link_item.h"
#include "links/site/site_item.h"
#include "links/tree/link_item.h"
#include "links/walk/walk_project.h"
#include "platform/kernel/archive.h"

namespace tollaven {
namespace {

constexpr char kFullMapTag[4] = {'M', 'D', 'S', 'A'};
constexpr char kEmptyMapTag[4] = {'M', 'D', 'S', 'E'};
// The smallest tree record: an empty site item and a node record without children.
constexpr size_t kMinTreeBytes = sizeof kEmptyMapTag + 89;

// The site item's form starts with one of the two tags of a property map; anything else means
// the file is not what its writer made, and whatever follows would be read out of step.
void RequireSiteItemTag(CArchiveReader archive) {
    const std::span<const uint8_t> tag = archive.ReadBytes(sizeof kFullMapTag);
    if (std::memcmp(tag.data(), kFullMapTag, tag.size()) != 0 &&
        std::memcmp(tag.data(), kEmptyMapTag, tag.size()) != 0)
        throw CArchiveException(EArchiveError::kBadFormat, "queue file: no site item");
}

// The node the walk was started from: the first node of the same site among the nodes of
// level 0, which are the tree's top and the folders above a start address. Null for a tree
// that has none (the shell roots beside a local walk).
CLinkItem* FindLoadedStart(CLinkItem* root) {
    CScopedLock lock(GetDataItemLock());
    std::vector<CLinkItem*> pending{root};
    while (!pending.empty()) {
        CLinkItem* node = pending.back();
        pending.pop_back();
        if (node->GetLevel() != 0)
            continue;
        if (node->GetCategory() == kLinkCategorySameSite)
            return node;
        for (int32_t i = node->GetChildCount(); i-- > 0;) {
            if (auto* child = CLinkItem::FromItem(node->GetChild(i, false)))
                pending.push_back(child);
        }
    }
    return nullptr;
}

} // namespace

void CWalkProject::Serialize(CArchiveWriter& archive) {
    archive.WriteBytes(kQueueFileMagic.data(), kQueueFileMagic.size());
    SerializeItems(archive);
}

void CWalkProject::SerializeItems(CArchiveWriter& archive) {
    // No tree joins or leaves, and no node changes, while the file is written.
    CScopedLock queueLock(m_queueLock);
    CScopedLock itemLock(GetDataItemLock());
    archive.WriteInt32(kQueueFileVersion);
    archive.WriteCount(m_roots.size());
    for (CLinkItem* root : m_roots) {
        if (const CSiteItem* site = root->GetSiteItem())
            site->SerializeProperties(archive);
        else
            archive.WriteBytes(kEmptyMapTag, sizeof kEmptyMapTag);
        root->Serialize(&archive, nullptr);
    }
}

EQueueFileLoad CWalkProject::Serialize(CArchiveReader& archive,
                                       const std::function<void()>& inputRead) {
    Stop();
    Clear();
    if (archive.Remaining() < kQueueFileMagic.size() ||
        std::memcmp(archive.ReadBytes(kQueueFileMagic.size()).data(), kQueueFileMagic.data(),
                    kQueueFileMagic.size()) != 0)
        return EQueueFileLoad::kNotQueueFile;
    const EQueueFileLoad result = SerializeItems(archive);
    if (result != EQueueFileLoad::kLoaded)
        return result;
    const bool atEnd = archive.IsAtEnd();
    if (inputRead)
        inputRead();
    // Statistics, index and queue are rebuilt from the loaded trees.
    Restart(0, kRestartCount);
    return atEnd ? EQueueFileLoad::kLoaded : EQueueFileLoad::kExtraBytes;
}

EQueueFileLoad CWalkProject::SerializeItems(CArchiveReader& archive) {
    std::vector<CLinkItem*> roots;
    CScopedLock queueLock(m_queueLock);
    CScopedLock itemLock(GetDataItemLock());
    try {
        if (archive.ReadInt32() != kQueueFileVersion)
            return EQueueFileLoad::kOtherVersion;
        const size_t count = archive.ReadCount(kMinTreeBytes);
        roots.reserve(count);
        for (size_t i = 0; i < count; ++i) {
            RequireSiteItemTag(archive);
            auto* site = new CSiteItem();
            try {
                site->SerializeProperties(archive);
            } catch (const CArchiveException&) {
                site->Release();
                throw;
            }
            // The node holds the site item from here on.
            CRemoteLinkItem* root = CRemoteLinkItem::Create(site, false, this);
            site->Release();
            roots.push_back(root);
            root->Serialize(nullptr, &archive);
        }
    } catch (const CArchiveException&) {
        for (CLinkItem* root : roots)
            root->Release();
        return EQueueFileLoad::kDamaged;
    }
    AdoptLoadedTrees(roots);
    return EQueueFileLoad::kLoaded;
}

void CWalkProject::AdoptLoadedTrees(std::vector<CLinkItem*>& roots) {
    const CDataItemArray tops(roots.begin(), roots.end());
    m_items->AddItem(nullptr, tops.data(), static_cast<int32_t>(tops.size()), true);
    for (CLinkItem* root : roots) {
        m_roots.push_back(root);
        if (CLinkItem* start = FindLoadedStart(root)) {
            start->AddRef();
            m_starts.push_back(start);
        }
    }
    if (!roots.empty())
        m_lastStartId = roots.back()->GetId();
    roots.clear();
}

} // namespace tollaven
