/*
 * Lets the background loaders work on a link item through a counted request that forwards their
 * calls to it. For icons, the item's view value is the shared state: OnBegin, OnCancel and
 * IsSettled move it between unknown and being fetched, SetIconIndex stores the result, and
 * RequestItemIcon queues only while it is unknown. Thumbnail requests leave that value alone in
 * those three steps.
 */
#include "ui/links/item_load_request.h"

#include "core/shell/icon_cache.h"
#include "core/url/link_type.h"
#include "links/tree/link_item.h"
#include "ui/links/thumbnail_cache.h"
#include "viewers/loaders/content_loader.h"
#include "viewers/loaders/shell_info_loader.h"

namespace tollaven {
namespace {

constexpr int32_t kIconUnknown = -1;
constexpr int32_t kIconBeingFetched = 0;

// Queues a new request and drops the caller's reference to it.
void Queue(CBackgroundLoader& loader, CLinkItem* item, CItemLoadRequest::EKind kind, bool urgent) {
    CLoadRequestRef request(new CItemLoadRequest(item, kind));
    loader.AddRequest(request.get(), urgent, true);
}

} // namespace

CItemLoadRequest::CItemLoadRequest(CLinkItem* item, EKind kind) : m_item(item), m_kind(kind) {
    // The request can outlast the view that asked for it, so it keeps the item alive until its own
    // destructor.
    m_item->AddRef();
}

CItemLoadRequest::~CItemLoadRequest() {
    m_item->Release();
}

int32_t CItemLoadRequest::AddRef() {
    // Relaxed order is enough, since a caller already holds a reference.
    return m_references.fetch_add(1, std::memory_order_relaxed) + 1;
}

int32_t CItemLoadRequest::Release() {
    // The acquire-release order makes other threads' writes visible before the delete. The count
    // is kept in a local because the object may be gone at the return.
    const int32_t left = m_references.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (left == 0)
        delete this;
    return left;
}

uint32_t CItemLoadRequest::GetKey() {
    return m_item->GetId();
}

int32_t CItemLoadRequest::GetType() {
    return m_item->GetType();
}

std::string CItemLoadRequest::GetLocalPath() {
    return m_item->GetLocalPath();
}

int32_t CItemLoadRequest::GetIconIndex() {
    return m_item->GetViewState();
}

void CItemLoadRequest::SetIconIndex(int32_t index) {
    m_item->SetViewState(index);
}

std::shared_ptr<const CItemIdBytes> CItemLoadRequest::GetShellItemId() {
    return m_item->GetShellItemId();
}

void CItemLoadRequest::NotifyDone() {
    m_item->NotifyObservers(kDataItemChangedData);
}

int32_t CItemLoadRequest::OnBegin() {
    if (m_kind == kThumbnail)
        return 0;
    const int32_t value = m_item->GetViewState();
    if (value >= 0)
        return value;
    m_item->SetViewState(kIconBeingFetched);
    return kIconBeingFetched;
}

int32_t CItemLoadRequest::OnCancel() {
    if (m_kind == kThumbnail)
        return 0;
    const int32_t value = m_item->GetViewState();
    if (value != kIconBeingFetched)
        return value;
    // Back to -1, the one value for which RequestItemIcon queues the item again.
    m_item->SetViewState(kIconUnknown);
    return kIconUnknown;
}

int32_t CItemLoadRequest::IsSettled() {
    if (m_kind == kThumbnail)
        return 1;
    if (m_item->GetViewState() < 0)
        m_item->SetViewState(kIconBeingFetched);
    return m_item->GetViewState() != kIconBeingFetched ? 1 : 0;
}

void RequestThumbnail(CContentLoader* loader, CLinkItem* item) {
    if (loader == nullptr || item == nullptr)
        return;
    // This reference is released below; a queued request takes its own.
    CLinkItem* primary = item->GetPrimaryReference();
    if (CanShowThumbnail(*loader->GetThumbnailStore(), *primary))
        Queue(*loader, primary, CItemLoadRequest::kThumbnail, false);
    primary->Release();
}

int32_t GetLinkItemIconIndex(CLinkItem* item) {
    // Both -1 and 0 go on to a generic icon, so an item still being fetched is drawn too.
    const int32_t known = item->GetViewState();
    if (known > 0)
        return known;
    switch (item->GetType()) {
    case kLinkTypeFtpList:
    case kLinkTypeLocalFolder:
        return GetFolderIconIndex();
    case kLinkTypeHtml:
        return GetExtensionIconIndex("htm");
    default:
        return GetDefaultFileIconIndex();
    }
}

void RequestItemIcon(CShellInfoLoader* loader, CLinkItem* item) {
    if (loader == nullptr || item == nullptr || item->GetViewState() != kIconUnknown)
        return;
    Queue(*loader, item, CItemLoadRequest::kShellIcon, true);
}

} // namespace tollaven
