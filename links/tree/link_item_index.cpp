// The link node's side of the duplicate index: registration, the duplicate chain and the
// release of addresses and local files.
#include "core/base/result_code.h"
#include "core/files/file_system.h"
#include "core/files/find_file.h"
#include "core/url/file_kind.h"
#include "links/tree/link_index.h"
#include "links/tree/link_item.h"
#include "links/tree/link_local_file.h"
#include "links/tree/link_stats.h"

namespace tollaven {
// Ties nodes of one address into a chain whose first node, the primary, does the work for the
// rest. RegisterInIndex finds the index node of the address and makes this node its primary or
// adds it through AddDuplicate, then checks the file of a primary or copies the primary's state to
// a duplicate. Chain links, m_occurrence and the member counts of the index and path nodes change
// together under the data item lock. Unregister undoes this through DetachFromIndex, and a
// departing primary's role passes to the next duplicate.
void CLinkItem::RegisterInIndex(CLinkIndex* index) {
    if (index == nullptr)
        return;
    {
        CScopedLock lock(GetDataItemLock());
        if (!IsIndexable() || m_indexNode != nullptr)
            return;
        std::string joined;
        const std::string_view key = GetIndexKeyLocked(joined);
        if (key.empty())
            return; // a node without address has nothing to be a duplicate of
        CLinkIndex* node = index->FindIndexNode(key, m_url.empty());
        if (node == nullptr) {
            SetBroken(kResultInvalidParameter);
            return;
        }
        const CLinkNodeCounts before = GetCountsLocked();
        if (node->GetPrimary() == nullptr) {
            node->Take(this);
            node->m_lastDuplicate = this;
            m_indexNode = node;
        } else {
            AddDuplicate(node->GetPrimary());
        }
        // Only a node that became a duplicate counts differently.
        MoveCounts(before);
        {
            CNotifyPause pause(*this);
            // Asks the occurrence rather than which branch ran: AddDuplicate may have made this
            // node the primary, and then the old primary is the one that needs a sync.
            if (m_occurrence < 2) {
                if (m_protocol == kLinkProtocolLocal)
                    CheckLocalPrimary();
                else
                    CheckRemotePrimary(index);
                // Asked only when there is a duplicate to tell: an opened queue registers
                // every node, and few have one.
                if (m_nextDuplicate != nullptr)
                    SyncDuplicates();
            } else if (GetParent(false) == nullptr && m_statsList.empty()) {
                CopyStateToNew(*GetPrimary());
            } else {
                CopyState(GetPrimary());
            }
            TouchStamp();
        }
        NotifyObservers(kDataItemChangedData);
    }
    NotifyParentObservers(kLinkItemChildChanged);
}

void CLinkItem::CheckLocalPrimary() {
    if (m_type == kLinkTypeUnknown)
        SetType(GetFileKind({}, m_localPath));
    const bool onDisk = IsDiskPath(m_localPath);
    if (m_type == kLinkTypeLocalFolder) {
        if (!onDisk || !FolderExists(m_localPath))
            SetBroken(kResultNotFound);
        return;
    }
    // Pages and link lists keep their status: they still have to be parsed.
    const bool keepsStatus = m_type == kLinkTypeHtml || m_type == kLinkTypeUrlList;
    if (GetSize(1) == -1) {
        int64_t size = -1;
        CDateTime modified;
        uint32_t attributes = 0;
        const bool found = onDisk && GetPathInfo(m_localPath, size, modified, attributes);
        SetSize(found ? size : -1, 1);
        SetDate(modified);
        if (!found) {
            SetBroken(kResultNotFound);
            return;
        }
    }
    if (!keepsStatus)
        SetStatus(kLinkStatusDownloaded);
}

void CLinkItem::CheckRemotePrimary(CLinkIndex* index) {
    const SPreparedLocalFile* prepared =
        CPreparedLocalFiles::FindForThisThread(this, m_url, m_level);
    if (m_localPath.empty())
        AssignLocalPath(index);
    else
        ReserveStoredPath(index);
    // Every remote node asks for its file's size when a queue is opened or a page adds it.
    int64_t size = -1;
    // The prepared size belongs to the prepared path; when the node ended up with another path,
    // the disk is asked instead.
    if (prepared != nullptr && prepared->path == m_localPath)
        size = prepared->size;
    else if (IsDiskPath(m_localPath))
        size = GetLocalFileSize(m_localPath);
    if (size != GetSizeLocked(1))
        SetSize(size, 1);
    // A finished status cannot stand without a file that has a size, so the node goes back to
    // Stopped; an empty file of size 0 keeps its status.
    if ((m_status == kLinkStatusDownloaded || m_status == kLinkStatusParsed) && size < 0)
        SetStatus(kLinkStatusStopped);
}

// A node loaded with its local path keeps that file: it is reserved when free, so a later
// address cannot be given the same file.
void CLinkItem::ReserveStoredPath(CLinkIndex* index) {
    if (m_pathNode == nullptr)
        m_pathNode = index->ReserveFreePath(m_localPath, this);
}

void CLinkItem::AddDuplicate(CLinkItem* primary) {
    if (primary == nullptr || primary == this || primary->m_indexNode == nullptr)
        return;
    CScopedLock lock(GetDataItemLock());
    m_indexNode = primary->m_indexNode;
    // Each member holds one reference and one m_count on the index node, and the same on a shared
    // path node; ReleaseIndexNode gives both back.
    m_indexNode->AddRef();
    ++m_indexNode->m_count;
    if (primary->m_pathNode != nullptr) {
        m_pathNode = primary->m_pathNode;
        m_pathNode->AddRef();
        ++m_pathNode->m_count;
    }
    if (GetChildCount() == 0) {
        CLinkItem* last = m_indexNode->m_lastDuplicate;
        // The remembered tail saves walking the chain. It is used only if it still belongs to this
        // index node and has no successor; otherwise the walk from the primary finds the end.
        if (last == nullptr || last->m_indexNode != m_indexNode ||
            last->m_nextDuplicate != nullptr) {
            last = primary;
            while (last->m_nextDuplicate != nullptr)
                last = last->m_nextDuplicate;
        }
        m_prevDuplicate = last;
        last->m_nextDuplicate = this;
        m_occurrence = last->m_occurrence + 1;
        m_indexNode->m_lastDuplicate = this;
        return;
    }
    // A loaded subtree stays where its children are: this node becomes the primary.
    primary->CountInto(false);
    m_prevDuplicate = nullptr;
    m_nextDuplicate = primary;
    primary->m_prevDuplicate = this;
    m_indexNode->SetPrimary(this);
    if (m_pathNode != nullptr && m_pathNode->GetPrimary() == primary)
        m_pathNode->SetPrimary(this);
    // Everyone behind the new primary moves up by one: a chain 1, 2 becomes 1, 2, 3, with the old
    // primary now 2. That is why the old primary is taken out of the counts before and put back
    // after.
    int32_t occurrence = 1;
    for (CLinkItem* item = this; item != nullptr; item = item->m_nextDuplicate)
        item->m_occurrence = occurrence++;
    primary->CountInto(true);
    primary->TouchStamp();
    primary->NotifyObservers(kDataItemChangedData);
}

void CLinkItem::ReleaseIndexNode(CLinkIndex*& node) {
    if (node == nullptr)
        return;
    // Hands the role to the next duplicate, or to nobody when there is none. m_nextDuplicate must
    // still be set here, so DetachFromIndex clears the chain links afterwards.
    if (node->GetPrimary() == this)
        node->SetPrimary(m_nextDuplicate);
    --node->m_count;
    node->Release();
    node = nullptr;
}

void CLinkItem::DetachFromIndex() {
    CScopedLock lock(GetDataItemLock());
    // Done before the release below, which sets m_indexNode to null. For a lone node the tail
    // becomes null too.
    if (m_indexNode != nullptr && m_indexNode->m_lastDuplicate == this)
        m_indexNode->m_lastDuplicate = m_prevDuplicate;
    ReleaseIndexNode(m_indexNode);
    ReleaseIndexNode(m_pathNode);
    for (CLinkItem* item = m_nextDuplicate; item != nullptr; item = item->m_nextDuplicate) {
        item->CountInto(false);
        // Removing occurrence 2 from 1, 2, 3 turns 3 into 2; removing the primary makes 2 the new
        // 1, hence the recount around the change.
        --item->m_occurrence;
        item->CountInto(true);
        item->TouchStamp();
        item->NotifyObservers(kDataItemChangedData);
    }
    if (m_prevDuplicate != nullptr)
        m_prevDuplicate->m_nextDuplicate = m_nextDuplicate;
    if (m_nextDuplicate != nullptr)
        m_nextDuplicate->m_prevDuplicate = m_prevDuplicate;
    m_prevDuplicate = m_nextDuplicate = nullptr;
    m_occurrence = 1;
}

void CLinkItem::Unregister() {
    CScopedLock lock(GetDataItemLock());
    if (m_indexNode == nullptr)
        return;
    // DetachFromIndex recounts the nodes behind this one but not this one, whose occurrence goes
    // back to 1 between the two calls.
    CountInto(false);
    DetachFromIndex();
    CountInto(true);
    TouchStamp();
    NotifyObservers(kDataItemChangedData);
}

void CLinkItem::UnregisterAddress(CDataItemArray* items) {
    CScopedLock lock(GetDataItemLock());
    if (m_indexNode == nullptr)
        return;
    // Unregister clears each node's m_nextDuplicate, so the chain is copied first and then taken
    // apart.
    std::vector<CLinkItem*> chain;
    for (CLinkItem* item = m_indexNode->GetPrimary(); item != nullptr; item = item->m_nextDuplicate)
        chain.push_back(item);
    for (CLinkItem* item : chain) {
        // A node already being destroyed is not handed out again.
        if (items != nullptr && item->TryAddRef())
            items->push_back(item);
        item->Unregister();
    }
}

// Gives up the path nodes along the chain but leaves the address registration, m_localPath and the
// chain links alone. Without a primary in the index the walk starts at this node.
void CLinkItem::ReleasePathReservations() {
    CScopedLock lock(GetDataItemLock());
    CLinkItem* first = m_indexNode != nullptr && m_indexNode->GetPrimary() != nullptr
                           ? m_indexNode->GetPrimary()
                           : this;
    for (CLinkItem* item = first; item != nullptr; item = item->m_nextDuplicate)
        item->ReleaseIndexNode(item->m_pathNode);
}

} // namespace tollaven
