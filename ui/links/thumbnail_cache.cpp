/*
 * Maps node ids to counted image frames and keeps a separate list of flat-coloured placeholder
 * frames. Store and AddPlaceholder take a reference for the cache, and the public getters add one
 * for the caller. A new size goes through ApplyThumbnailSize, which empties both collections and
 * makes the placeholders again. Where both locks are held, m_lock is taken before
 * m_placeholderLock; keep that order, or two threads could block each other.
 */
#include "ui/links/thumbnail_cache.h"

#include "core/url/link_type.h"
#include "links/base/link_status.h"
#include "links/tree/link_item.h"
#include "links/walk/walk_project.h"

namespace tollaven {
namespace {

// Hash size of the id map as the list starts it; it grows with the items shown.
constexpr size_t kIdMapBuckets = 17;

// 32-bit pixels as the bitmaps hold them: alpha, red, green, blue from the high byte down.
constexpr uint32_t kFailureRed = 0xFFDE6464;      // red 222, green 100, blue 100, opaque
constexpr uint32_t kPlaceholderGrey = 0xFFC8C8C8; // 200, 200, 200, opaque

// The order matters: the failure placeholder must stay second, as GetFailurePlaceholder takes the
// frame at index 1.
constexpr int32_t kPlaceholderIds[] = {kPlaceholderLoading, kPlaceholderFailure, kPlaceholderSpare1,
                                       kPlaceholderSpare2};

} // namespace

CThumbnailCache::CThumbnailCache() : m_frames(kIdMapBuckets) {}

CThumbnailCache::~CThumbnailCache() {
    RemoveAll();
}

CImageFrameRef CThumbnailCache::Lookup(uint32_t id) {
    CScopedLock lock(m_lock);
    CImageFrame* frame = nullptr;
    if (!Lookup(id, frame) || frame == nullptr)
        return nullptr;
    // Counted under the lock, so another thread's Store or RemoveAll cannot free the frame before
    // the caller has it.
    frame->AddRef();
    return CImageFrameRef(frame);
}

// For callers that hold m_lock. No reference is added, and true may come with a null frame when
// null was stored.
bool CThumbnailCache::Lookup(uint32_t id, CImageFrame*& frame) {
    auto found = m_frames.find(id);
    if (found == m_frames.end())
        return false;
    frame = found->second;
    return true;
}

void CThumbnailCache::Store(uint32_t id, CImageFrame* frame) {
    CImageFrame* old = nullptr;
    {
        CScopedLock lock(m_lock);
        auto [entry, added] = m_frames.try_emplace(id, nullptr);
        // Storing the frame already held changes no count. A new id starts with null, so there is
        // nothing to release.
        if (!added && entry->second == frame)
            return;
        if (frame != nullptr)
            frame->AddRef();
        old = entry->second;
        entry->second = frame;
    }
    // Released outside the lock: it may be the last reference, and freeing a full frame takes
    // a while.
    if (old != nullptr)
        old->Release();
}

CImageFrameRef CThumbnailCache::GetFailurePlaceholder() {
    CScopedLock lock(m_placeholderLock);
    if (m_placeholders.size() < 2)
        return nullptr;
    m_placeholders[1]->AddRef();
    return CImageFrameRef(m_placeholders[1]);
}

void CThumbnailCache::RemoveAll() {
    std::unordered_map<uint32_t, CImageFrame*> frames;
    {
        CScopedLock lock(m_lock);
        // Swapped out so that the thumbnails are released after m_lock is let go.
        frames.swap(m_frames);
        RemovePlaceholders();
    }
    for (auto& [id, frame] : frames)
        if (frame != nullptr)
            frame->Release();
}

void CThumbnailCache::RemovePlaceholders() {
    // RemoveAll already holds m_lock here, so the lock must let its own thread in again.
    CScopedLock lock(m_lock);
    CScopedLock placeholderLock(m_placeholderLock);
    for (CImageFrame* frame : m_placeholders)
        frame->Release();
    m_placeholders.clear();
}

void CThumbnailCache::AddPlaceholder(CImageFrame* frame) {
    if (frame == nullptr)
        return;
    CScopedLock lock(m_lock);
    CScopedLock placeholderLock(m_placeholderLock);
    frame->AddRef();
    m_placeholders.push_back(frame);
}

CImageFrameRef CThumbnailCache::GetPlaceholder(int32_t index) {
    CScopedLock lock(m_placeholderLock);
    if (index < 0 || static_cast<size_t>(index) >= m_placeholders.size())
        return nullptr;
    m_placeholders[static_cast<size_t>(index)]->AddRef();
    return CImageFrameRef(m_placeholders[static_cast<size_t>(index)]);
}

int32_t CThumbnailCache::GetPlaceholderCount() {
    CScopedLock lock(m_placeholderLock);
    return static_cast<int32_t>(m_placeholders.size());
}

void CThumbnailCache::PruneMissing(CWalkProject& project) {
    std::vector<CImageFrame*> dropped;
    {
        CScopedLock lock(m_lock);
        for (auto entry = m_frames.begin(); entry != m_frames.end();) {
            const uint32_t id = entry->first;
            // Ids 0 and 0xFFFFFFFF are kept without asking the project. The question is put with
            // m_lock held, so IsItemMissing must not wait for a thread that needs this cache.
            if (id != 0 && id != 0xFFFFFFFF && project.IsItemMissing(id)) {
                dropped.push_back(entry->second);
                entry = m_frames.erase(entry);
            } else {
                ++entry;
            }
        }
    }
    for (CImageFrame* frame : dropped)
        if (frame != nullptr)
            frame->Release();
}

bool CThumbnailCache::IsPlaceholderSizeChanged(const SThumbnailSize& size) {
    CScopedLock lock(m_lock);
    return size.width != m_size.width || size.height != m_size.height;
}

void CThumbnailCache::ApplyThumbnailSize(const SThumbnailSize& size) {
    // Compared before m_size is written, or the sizes would be equal and the old frames would
    // stay.
    const bool changed = IsPlaceholderSizeChanged(size);
    {
        CScopedLock lock(m_lock);
        m_size = size;
    }
    if (!changed)
        return;
    RemoveAll();
    MakePlaceholders(size.width, size.height);
}

void CThumbnailCache::MakePlaceholders(int32_t width, int32_t height) {
    for (int32_t id : kPlaceholderIds) {
        CImageFrameRef frame(CImageFrame::Create(width, height));
        // Without memory the rest are left out too: the failure placeholder is known by its
        // place in the list.
        if (frame == nullptr)
            return;
        frame->SetId(id);
        frame->GetPixels().Fill(id == kPlaceholderFailure ? kFailureRed : kPlaceholderGrey);
        AddPlaceholder(frame.get());
    }
}

bool CanShowThumbnail(IThumbnailStore& cache, CLinkItem& item) {
    if (item.GetLocalPath().empty() || !item.IsPrimary() || item.GetType() != kLinkTypeImage)
        return false;
    // With CThumbnailCache an id stored with a null frame also answers null here, so the item can
    // still qualify.
    if (cache.Lookup(item.GetId()) != nullptr)
        return false;
    const int32_t status = item.GetStatus();
    // A local file needs no particular status; other items must be parsed or downloaded first.
    return item.GetProtocol() == kLinkProtocolLocal || status == kLinkStatusParsed ||
           status == kLinkStatusDownloaded;
}

} // namespace tollaven
