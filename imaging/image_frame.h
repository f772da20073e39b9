#pragma once
// One decoded picture of a CFrameImage (one frame of an animation), shared by reference count
// between the loader threads, the thumbnail cache and the windows that draw it.

#include <atomic>
#include <cstdint>

#include "imaging/color_table.h"
#include "imaging/image_header.h"

namespace tollaven {

class CImageFrame {
public:
    // A frame with a reference count of 1 whose pixel table holds width x height zeroed
    // pixels and whose header states that size; null for a side below 1 or no memory.
    static CImageFrame* Create(int32_t width, int32_t height);
    // A frame with a reference count of 1 and no pixels, for a thumbnail alone; null without
    // memory.
    static CImageFrame* CreateEmpty();

    CImageFrame(const CImageFrame&) = delete;
    CImageFrame& operator=(const CImageFrame&) = delete;

    void AddRef() { m_references.fetch_add(1, std::memory_order_relaxed); }
    // Deletes the frame when the last reference goes.
    void Release();

    const CImageHeader& GetHeader() const { return m_header; }
    void SetHeader(const CImageHeader& header) { m_header = header; }
    // Milliseconds the loader took, -1 until it says.
    int32_t GetLoadMilliseconds() const { return m_loadMilliseconds; }
    void SetLoadMilliseconds(int32_t milliseconds) { m_loadMilliseconds = milliseconds; }
    // Set when the decoder gave only part of the picture.
    bool IsPartial() const { return m_partial; }
    void SetPartial(bool partial) { m_partial = partial; }
    // What a stand-in frame stands for (the thumbnail cache's placeholders); 0 for a picture.
    int32_t GetId() const { return m_id; }
    void SetId(int32_t id) { m_id = id; }

    // The frame's pixels: width x height of the header.
    CColorTable& GetPixels() { return m_pixels; }
    CPixelSurface GetSurface() { return m_pixels.GetSurface(); }
    // Empty after a decode; the thumbnail loader scales the picture into it.
    CColorTable& GetThumbnail() { return m_thumbnail; }

protected:
    CImageFrame() = default;
    virtual ~CImageFrame() = default;

private:
    std::atomic<int32_t> m_references{1};
    CImageHeader m_header;
    int32_t m_loadMilliseconds = -1;
    bool m_partial = false;
    int32_t m_id = 0;
    CColorTable m_thumbnail{0, nullptr};
    CColorTable m_pixels{0, nullptr};
};

} // namespace tollaven
