#pragma once
// What the content loader needs of the thumbnail cache that it fills, so that the loader does
// not depend on the view that owns the cache.

#include <cstdint>
#include <memory>

#include "imaging/image_frame.h"

namespace tollaven {

// Holds one reference of a frame and releases it.
struct SImageFrameRelease {
    void operator()(CImageFrame* frame) const {
        if (frame != nullptr)
            frame->Release();
    }
};
using CImageFrameRef = std::unique_ptr<CImageFrame, SImageFrameRelease>;

class IThumbnailStore {
public:
    // The frame stored for the id, with a reference for the caller; null when there is none.
    virtual CImageFrameRef Lookup(uint32_t id) = 0;
    // Stores the frame (which may be null) for the id; the store takes its own reference.
    virtual void Store(uint32_t id, CImageFrame* frame) = 0;
    // The frame that stands for a picture that could not be loaded, with a reference for the
    // caller; null while the store has none.
    virtual CImageFrameRef GetFailurePlaceholder() = 0;

protected:
    ~IThumbnailStore() = default;
};

} // namespace tollaven
