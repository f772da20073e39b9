// What the walker and the user commands do with a link node: processing, stopping, the
// commands of the link views, and the state that duplicates copy from their primary.
#include <string>
#include <string_view>

#include "core/base/result_code.h"
#include "core/files/file_system.h"
#include "core/files/find_file.h"
#include "core/files/local_path.h"
#include "links/site/site_item.h"
#include "links/tree/link_index.h"
#include "links/tree/link_item.h"
#include "links/tree/link_project.h"
#include "platform/kernel/ascii.h"

namespace tollaven {

// Moves a link node between waiting, stopped and finished states and keeps its duplicates in step.
// User commands act on the primary: RunCommand checks and changes it under the data item lock,
// SyncDuplicates pushes the result along the chain through CopyFrom, and Offer turns to the
// project once the lock is released. The walker enters through ProcessUntilFetch, which settles
// virtual, duplicate and local nodes on the spot and leaves remote primaries to StartFetch. These
// methods call one another with the lock held, so it has to allow re-entry by the same thread.
std::string ComparableAddress(std::string_view address) {
    std::string out;
    AppendWithForwardSlashes(out, address);
    while (!out.empty() && out.back() == '/')
        out.pop_back();
    return out;
}

// --- User commands ---

int32_t CLinkItem::Offer(int32_t acted) {
    if (ILinkProject* project = GetProject())
        project->Requeue(this);
    return acted;
}

// The common road of the user commands: under the lock, when the primary may take the command,
// `prepare` sets its flags; it becomes Waiting and its duplicates follow. Then the node is
// offered to the queue.
template <typename May, typename Prepare>
int32_t CLinkItem::RunCommand(May may, Prepare prepare) {
    int32_t acted = 0;
    {
        CScopedLock lock(GetDataItemLock());
        CLinkItem* primary = GetPrimary();
        if (may(*primary)) {
            // Runs before the status changes, since Refetch's callback still reads the old one:
            // after SetStatus an info-only node would look Waiting and could miss its
            // full-download flag.
            prepare(*primary);
            primary->SetStatus(kLinkStatusWaiting);
            primary->SyncDuplicates();
            acted = 1;
        }
    }
    return Offer(acted);
}

// ChangeFlags takes the bits to set first and the bits to clear second, so this clears
// kLinkItemKeepExisting and sets nothing.
int32_t CLinkItem::Reprocess() {
    return RunCommand([](const CLinkItem& p) { return p.IsDone(); },
                      [](CLinkItem& p) { p.ChangeFlags(0, kLinkItemKeepExisting); });
}

int32_t CLinkItem::Refetch() {
    return RunCommand([](const CLinkItem& p) { return p.IsEndedUnfetched(); },
                      [](CLinkItem& p) {
                          // A node without a site item counts as having no download kind. When
                          // none of the conditions below holds, the full-download flag keeps its
                          // present value.
                          const bool downloads =
                              p.m_siteItem != nullptr &&
                              p.m_siteItem->GetIntOption(kSiteDownloadKind) != kDownloadKindNone;
                          if (p.m_status == kLinkStatusInfoOnly || downloads ||
                              p.m_type == kLinkTypeFtpList || p.m_type == kLinkTypeHtml)
                              p.ChangeFlags(kLinkItemFullDownload, 0);
                      });
}

int32_t CLinkItem::Download() {
    return RunCommand([](const CLinkItem& p) { return p.CanFetch(); },
                      [](CLinkItem& p) { p.ChangeFlags(kLinkItemFullDownload, 0); });
}

int32_t CLinkItem::GetInfo() {
    return RunCommand(
        [](const CLinkItem& p) { return p.CanDownload(); },
        [](CLinkItem& p) { p.ChangeFlags(kLinkItemInfoOnly, kLinkItemFullDownload); });
}

int32_t CLinkItem::StopProcessing() {
    // The reference keeps the primary alive while Stop runs outside the item lock; the Release
    // below pairs with it.
    CLinkItem* primary = GetPrimaryReference();
    // A remote node's stop reaches its transfer task, which is never done under the item lock.
    int32_t stopped = 0;
    // Counts the primary and each duplicate that copied its state: a primary with two duplicates
    // gives 3. Any other result of Stop leaves the count at 0 and the duplicates untouched.
    if (primary->Stop(false) == 1)
        stopped = primary->SyncDuplicates() + 1;
    primary->Release();
    return Offer(stopped);
}

// --- Walking ---

void CLinkItem::Process() {
    if (ProcessUntilFetch())
        StartFetch();
}

// Returns true in one case, a waiting remote primary, and Process then starts the fetch after this
// lock is gone. False means that the node was not waiting or has been settled here.
bool CLinkItem::ProcessUntilFetch() {
    CScopedLock lock(GetDataItemLock());
    if (m_status != kLinkStatusWaiting)
        return false;
    if (m_type == kLinkTypeVirtualFolder || m_type == kLinkTypeVirtualObject) {
        SetStatus(kLinkStatusDownloaded);
        return false;
    }
    CLinkItem* primary = GetPrimary();
    if (primary != this) {
        CopyFrom(primary);
        return false;
    }
    if (m_protocol != kLinkProtocolLocal)
        return true;
    {
        CNotifyPause pause(*this);
        if (m_type == kLinkTypeLocalFolder) {
            if (IsDiskPath(m_localPath) && FolderExists(m_localPath))
                SetStatus(kLinkStatusDownloaded);
            else
                SetBroken(kResultNotFound);
        } else if (CBaseDataItem::GetSize(1) == -1) {
            // Size slot 1 holds -1 until the file has been measured. A node with a known size,
            // such as 0 for an empty file, skips the disk and becomes Downloaded below.
            int64_t size = -1;
            CDateTime modified;
            uint32_t attributes = 0;
            if (IsDiskPath(m_localPath) && GetPathInfo(m_localPath, size, modified, attributes)) {
                SetSize(size, 1);
                SetDate(modified);
                SetStatus(kLinkStatusDownloaded);
            } else {
                SetBroken(kResultNotFound);
            }
        } else {
            SetStatus(kLinkStatusDownloaded);
        }
    }
    NotifyObservers(kDataItemChangedData);
    return false;
}

int32_t CLinkItem::StopTree(bool force) {
    class CStopper : public IDataItemVisitor {
    public:
        explicit CStopper(bool force) : m_force(force) {}
        void Visit(CBaseDataItem* item) override {
            if (auto* link = CLinkItem::FromItem(item))
                m_stopped += link->Stop(m_force);
        }
        bool m_force;
        int32_t m_stopped = 0;
    };
    CStopper stopper(force);
    stopper.m_stopped = Stop(force);
    VisitDescendants(stopper);
    return stopper.m_stopped;
}

// Looks at direct children only and returns the first match. With addRef the reference is taken
// under the lock and the caller must release it; without it the pointer is borrowed.
CLinkItem* CLinkItem::FindChildByAddress(const CLinkItem* item, bool ignoreCase, bool addRef) {
    if (item == nullptr)
        return nullptr;
    CScopedLock lock(GetDataItemLock());
    const std::string address = ComparableAddress(item->GetAddress());
    const bool local = item->m_protocol == kLinkProtocolLocal;
    const auto itemIds = item->GetShellItemId();
    for (int32_t i = 0; i < GetChildCount(); ++i) {
        auto* child = CLinkItem::FromItem(GetChild(i, false));
        if (child == nullptr || (child->m_protocol == kLinkProtocolLocal) != local)
            continue;
        const auto childIds = child->GetShellItemId();
        bool same = false;
        if (itemIds && childIds) {
            same = *itemIds == *childIds;
        } else {
            const std::string other = ComparableAddress(child->GetAddress());
            // Case is ignored only for remote addresses and on request; local paths are compared
            // exactly, so /a/File and /a/file stay two children. Trailing slashes were already
            // cut, so /a/ matches /a.
            same = local || !ignoreCase ? other == address : EqualsNoCase(other, address);
        }
        if (same) {
            if (addRef)
                child->AddRef();
            return child;
        }
    }
    return nullptr;
}

void CLinkItem::UpdateFromItem(const CLinkItem* other) {
    if (other == nullptr || other == this)
        return;
    CScopedLock lock(GetDataItemLock());
    m_localPath = other->m_localPath;
    m_url = other->m_url;
    m_name = other->m_name;
    if (other->GetViewState() > 0)
        SetViewState(other->GetViewState());
    SetShellItemId(other->GetShellItemId().get());
    SetProtocolFromUrl();
    TouchStamp();
    NotifyObservers(kDataItemChangedData);
}

void CLinkItem::CopyFrom(CLinkItem* other) {
    if (other == nullptr || other == this)
        return;
    CScopedLock lock(GetDataItemLock());
    const uint32_t before = GetStamp();
    {
        CNotifyPause pause(*this);
        CopyState(other);
    }
    if (GetStamp() != before)
        NotifyObservers(kDataItemChangedData);
}

void CLinkItem::CopyState(CLinkItem* other) {
    if (other == nullptr || other == this)
        return;
    CScopedLock lock(GetDataItemLock());
    SetChecked(false);
    const bool full = (other->GetFlags() & kLinkItemFullDownload) != 0;
    ChangeFlags(full ? kLinkItemFullDownload : 0, full ? 0 : kLinkItemFullDownload);
    m_note = other->m_note;
    m_url = other->m_url;
    m_localPath = other->m_localPath;
    SetKind(other->GetKind());
    // Set before SetType, which forgets the view state when the type changes; in the other order a
    // stale state would survive the change.
    SetViewState(other->GetViewState());
    SetSize(other->CBaseDataItem::GetSize(0), 0);
    SetSize(other->CBaseDataItem::GetSize(1), 1);
    int32_t a = 0, b = 0, c = 0;
    other->GetTriple(a, b, c);
    SetTriple(a, b, c);
    SetType(other->m_type);
    if (other->m_status == kLinkStatusBroken)
        SetBroken(other->m_error);
    else
        SetStatus(other->m_status);
    SetProtocolFromUrl();
}

// Mirrors CopyState but assigns type, status and error directly instead of through their setters.
// It takes no lock itself: RegisterInIndex, which uses it for a duplicate with no parent and an
// empty m_statsList, already holds it.
void CLinkItem::CopyStateToNew(const CLinkItem& other) {
    const bool full = (other.GetFlags() & kLinkItemFullDownload) != 0;
    ChangeFlags(full ? kLinkItemFullDownload : 0,
                kDataItemChecked | (full ? 0 : kLinkItemFullDownload));
    m_note = other.m_note;
    m_url = other.m_url;
    m_localPath = other.m_localPath;
    SetKind(other.GetKind());
    const int64_t sizes[2] = {other.GetSizeLocked(0), other.GetSizeLocked(1)};
    int32_t triple[3] = {0, 0, 0};
    other.GetTripleLocked(triple[0], triple[1], triple[2]);
    SetSizesAndTriple(sizes, triple);
    // A node whose type changes forgets its view state, as SetType has it.
    const bool typeChanges = m_type != other.m_type;
    m_type = other.m_type;
    SetViewState(typeChanges ? -1 : other.GetViewState());
    if (other.m_status == kLinkStatusBroken) {
        if (m_status != kLinkStatusBroken)
            m_error = other.m_error;
        m_status = kLinkStatusBroken;
    } else if (m_status != other.m_status) {
        m_status = other.m_status;
        m_error = 0;
    }
    m_protocol = ProtocolOf(m_type, m_url);
    TouchNewStamp();
}

int32_t CLinkItem::SyncDuplicates() {
    CScopedLock lock(GetDataItemLock());
    // Occurrence 1 is the primary; a duplicate has 2 or more and may not push its state to the
    // nodes behind it.
    if (m_occurrence >= 2)
        return 0;
    int32_t count = 0;
    for (CLinkItem* duplicate = m_nextDuplicate; duplicate != nullptr;
         duplicate = duplicate->m_nextDuplicate) {
        duplicate->CopyFrom(this);
        ++count;
    }
    return count;
}

// Checks the status, syncs and returns under one hold of the lock, so the returned status is the
// one the duplicates were given. While the node is Processing they are left alone.
int32_t CLinkItem::SyncDuplicatesIfEnded() {
    CScopedLock lock(GetDataItemLock());
    if (m_status != kLinkStatusProcessing)
        SyncDuplicates();
    return m_status;
}

} // namespace tollaven
