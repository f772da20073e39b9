#pragma once
// The request through which the link views ask the background loaders for a thumbnail or a
// file-type icon of one link item, and the calls that queue them.
//
// An icon request marks its item's view value (the icon index) while it is fetched: -1 is
// unknown, 0 being fetched, 1 and up the icon found. Index 0 is never a real icon, so one
// look-up settles the request.

#include <atomic>
#include <cstdint>

#include "viewers/loaders/load_request.h"

namespace tollaven {

class CContentLoader;
class CLinkItem;
class CShellInfoLoader;

class CItemLoadRequest : public ILoadRequest {
public:
    enum EKind : int32_t { kThumbnail = 0, kShellIcon = 1 };

    // Holds a reference to the item; created with a reference count of 1.
    CItemLoadRequest(CLinkItem* item, EKind kind);

    uint32_t GetKey() override;
    int32_t GetType() override;
    std::string GetLocalPath() override;
    int32_t GetIconIndex() override;
    // Tells the item's observers when the value changes.
    void SetIconIndex(int32_t index) override;
    std::shared_ptr<const CItemIdBytes> GetShellItemId() override;
    // Tells the item's observers that its data changed (code 1).
    void NotifyDone() override;
    // Thumbnail: 0. Icon: an unknown icon (-1) becomes "being fetched" (0); the value.
    int32_t OnBegin() override;
    // Thumbnail: 0. Icon: an icon still being fetched becomes unknown again; the value.
    int32_t OnCancel() override;
    // Thumbnail: always. Icon: once the value is neither unknown nor being fetched (an unknown
    // one is marked as being fetched first, so that it is asked again).
    int32_t IsSettled() override;

    int32_t AddRef() override;
    int32_t Release() override;

protected:
    ~CItemLoadRequest() override;

private:
    std::atomic<int32_t> m_references{1};
    CLinkItem* m_item;
    EKind m_kind;
};

// Queues a thumbnail request for the item's primary on the content loader (behind the others,
// replacing one of the same key) when the primary may show a thumbnail.
void RequestThumbnail(CContentLoader* loader, CLinkItem* item);
// The icon index a view draws for the item: its own once known, else the folder icon for
// listings and local folders, the page icon for HTML, the default file icon for the rest.
int32_t GetLinkItemIconIndex(CLinkItem* item);
// Queues an icon request ahead of the others when a loader is given and the item's icon is
// unknown.
void RequestItemIcon(CShellInfoLoader* loader, CLinkItem* item);

} // namespace tollaven
