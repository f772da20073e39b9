#pragma once
// What the background loaders serve: one piece of work on one item (a thumbnail to decode, a
// file-type icon to look up), reference counted because the loader's lists, a batch on the
// loader's thread and the view that queued it may each hold it.

#include <cstdint>
#include <memory>
#include <string>

#include "core/items/data_item.h"

namespace tollaven {

class ILoadRequest {
public:
    // Equal keys are the same work: a loader keeps one request a key.
    virtual uint32_t GetKey() = 0;
    // The item's ELinkType.
    virtual int32_t GetType() = 0;
    virtual std::string GetLocalPath() = 0;
    // The item's icon index: -1 while unknown, 0 while being fetched, 1 and up a real icon.
    virtual int32_t GetIconIndex() = 0;
    virtual void SetIconIndex(int32_t index) = 0;
    // The item's shell item id list, or null.
    virtual std::shared_ptr<const CItemIdBytes> GetShellItemId() = 0;
    // Tells the item's observers that its picture changed.
    virtual void NotifyDone() = 0;
    // Called once as the request is handed to AddRequest.
    virtual int32_t OnBegin() = 0;
    // Called as the loader drops the request, finished or not.
    virtual int32_t OnCancel() = 0;
    // Nonzero lets the loader drop the request; 0 has it served again on the next pass.
    virtual int32_t IsSettled() = 0;
    // The work of a loader that has none of its own.
    virtual void Run() {}

    virtual int32_t AddRef() = 0;
    // Destroys the request at 0.
    virtual int32_t Release() = 0;

protected:
    virtual ~ILoadRequest() = default;
};

// Holds one reference and releases it.
struct SLoadRequestRelease {
    void operator()(ILoadRequest* request) const {
        if (request != nullptr)
            request->Release();
    }
};
using CLoadRequestRef = std::unique_ptr<ILoadRequest, SLoadRequestRelease>;

} // namespace tollaven
