#pragma once
// The thumbnails of the link list by link item id, shared between the user-interface thread,
// which draws them, and the content loader's thread, which stores them; and the placeholder
// frames of the current thumbnail size, which stand for a picture being loaded (100) or one
// that could not be loaded (101).
//
// Lookup hands out a counted reference: the loader may store a new frame for an id while the
// list draws the old one, and only the reader's reference keeps that one alive.
//
// Lock order: the cache lock, then the placeholder lock.

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "platform/kernel/critical_section.h"
#include "viewers/loaders/thumbnail_store.h"

namespace tollaven {

class CLinkItem;
class CWalkProject;

// The ids of the placeholder frames, in the order they are made.
enum EThumbnailPlaceholder : int32_t {
    kPlaceholderLoading = 100,
    kPlaceholderFailure = 101,
    kPlaceholderSpare1 = 102,
    kPlaceholderSpare2 = 103,
};

// The thumbnail box and the border band around it, as the list's settings give them.
struct SThumbnailSize {
    int32_t width = 0;
    int32_t height = 0;
    int32_t borderWidth = 0;
    int32_t borderHeight = 0;
};

class CThumbnailCache : public IThumbnailStore {
public:
    CThumbnailCache();
    ~CThumbnailCache();
    CThumbnailCache(const CThumbnailCache&) = delete;
    CThumbnailCache& operator=(const CThumbnailCache&) = delete;

    // IThumbnailStore.
    CImageFrameRef Lookup(uint32_t id) override;
    // A frame other than the one stored gets a reference and the old one is released.
    void Store(uint32_t id, CImageFrame* frame) override;
    // The second placeholder, when there are at least two.
    CImageFrameRef GetFailurePlaceholder() override;

    // For callers that hold GetLock(): the frame stored for the id, without a reference; false
    // when the id has no entry.
    bool Lookup(uint32_t id, CImageFrame*& frame);
    CCriticalSection& GetLock() { return m_lock; }

    // Releases every stored frame, then every placeholder.
    void RemoveAll();
    void RemovePlaceholders();
    // The cache takes its own reference.
    void AddPlaceholder(CImageFrame* frame);
    // The placeholder at the index (with a reference), or null.
    CImageFrameRef GetPlaceholder(int32_t index);
    int32_t GetPlaceholderCount();
    // Drops the frames of items that the project no longer holds.
    void PruneMissing(CWalkProject& project);

    // Whether a new size needs new placeholders: the thumbnail width or height differs from the
    // last applied one (the border alone does not). The content loader, whose frames have the
    // old size, is stopped first.
    bool IsPlaceholderSizeChanged(const SThumbnailSize& size);
    // Keeps the size; when the width or height changed, empties the cache and makes the four
    // placeholders of the new size.
    void ApplyThumbnailSize(const SThumbnailSize& size);

private:
    void MakePlaceholders(int32_t width, int32_t height);

    CCriticalSection m_lock;
    std::unordered_map<uint32_t, CImageFrame*> m_frames; // guarded by m_lock; one reference each
    CCriticalSection m_placeholderLock;
    std::vector<CImageFrame*> m_placeholders; // guarded by m_placeholderLock; one reference each
    SThumbnailSize m_size;                    // guarded by m_lock
};

// Whether the item may have a thumbnail of its own: it has a local path, is the primary of its
// address, is an image with no frame in the cache yet, and is local or downloaded.
bool CanShowThumbnail(IThumbnailStore& cache, CLinkItem& item);

} // namespace tollaven
