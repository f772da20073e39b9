/*
 * Composes frames onto one picture kept between calls. DrawFrame first settles the previous
 * frame's disposal, then stores the new frame's disposal, clipped rectangle and colour for the
 * next call, and draws last. That order matters because both frames use the same fields. Pixels
 * needed for a later restore are held in m_saved, row after row without gaps.
 */
#include "imaging/animation_canvas.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "imaging/alpha_blit.h"
#include "imaging/pixel_budget.h"

namespace tollaven {

void CAnimationCanvas::Reset() {
    // The pixels stay in m_picture, so GetSurface still returns the last picture until another
    // frame is drawn.
    m_started = false;
    m_disposal = kDisposeLeave;
    m_saved.clear();
}

void CAnimationCanvas::Free() {
    Reset();
    m_picture.Clear();
    m_saved.shrink_to_fit();
}

bool CAnimationCanvas::DrawFrame(const CImageHeader& header, const CPixelSurface& pixels) {
    const CFrameGeometry& geometry = header.m_geometry;
    const int32_t width = GetCanvasWidth(geometry);
    const int32_t height = GetCanvasHeight(geometry);
    if (width < 1 || height < 1 || pixels.IsEmpty())
        return false;
    const bool fresh =
        !m_started || width != m_picture.GetWidth() || height != m_picture.GetHeight();
    if (fresh) {
        if (!StartPicture(width, height))
            return false;
    } else {
        // Must run before the assignments below, which overwrite the earlier frame's disposal,
        // rectangle and colour.
        ApplyDisposal();
    }
    const SArea area = ClipToPicture(geometry);
    m_disposal = header.m_disposal;
    m_disposalArea = area;
    m_disposalColor = header.m_background.ToPixel();
    // Taken after the earlier disposal and before this frame is drawn, so the copy holds exactly
    // what this frame covers.
    if (m_disposal == kDisposePrevious)
        CopyArea(area, m_saved);
    const CPixelSurface picture = m_picture.GetSurface();
    // The header may announce more than the surface holds; the smaller size bounds the reads.
    const int32_t columns = std::min(geometry.m_width, pixels.m_width);
    const int32_t rows = std::min(geometry.m_height, pixels.m_height);
    if (fresh) {
        // The picture is transparent: a copy keeps the frame's own alpha where a blend would
        // darken partly transparent pixels.
        for (int32_t y = 0; y < area.m_height; ++y) {
            const int32_t sourceY = area.m_top - geometry.m_top + y;
            // For a frame 10 wide at left -3 on a picture 20 wide, the area starts at 0 with width
            // 7, so the copy begins at source column 3 and takes 7 pixels.
            const int32_t sourceX = area.m_left - geometry.m_left;
            const int32_t count = std::min(area.m_width, columns - sourceX);
            if (sourceY >= rows || count <= 0)
                continue;
            std::memcpy(picture.Row(area.m_top + y) + area.m_left, pixels.Row(sourceY) + sourceX,
                        static_cast<size_t>(count) * sizeof(uint32_t));
        }
    } else {
        AlphaBlit(picture, pixels, geometry.m_left, geometry.m_top, 0, 0, columns, rows);
    }
    return true;
}

bool CAnimationCanvas::StartPicture(int32_t width, int32_t height) {
    // The budget is tested first, in 64 bits, so an oversized canvas is refused before the
    // picture's block is touched.
    if (int64_t{width} * height > GetPixelBudget() || !m_picture.SizeForBitmap(width, height)) {
        m_started = false;
        return false;
    }
    // SizeForBitmap can reuse the old block with its old pixels, so they are cleared here.
    m_picture.Fill(0);
    m_started = true;
    m_disposal = kDisposeLeave;
    m_saved.clear();
    return true;
}

CAnimationCanvas::SArea CAnimationCanvas::ClipToPicture(const CFrameGeometry& geometry) const {
    // Edges are computed in 64 bits because offset plus size can exceed 32 bits. A frame wholly
    // outside gives an all-zero area, for which the row loops do nothing.
    const int64_t left = std::max<int64_t>(geometry.m_left, 0);
    const int64_t top = std::max<int64_t>(geometry.m_top, 0);
    const int64_t right =
        std::min<int64_t>(int64_t{geometry.m_left} + geometry.m_width, m_picture.GetWidth());
    const int64_t bottom =
        std::min<int64_t>(int64_t{geometry.m_top} + geometry.m_height, m_picture.GetHeight());
    if (right <= left || bottom <= top)
        return {};
    return {static_cast<int32_t>(left), static_cast<int32_t>(top),
            static_cast<int32_t>(right - left), static_cast<int32_t>(bottom - top)};
}

void CAnimationCanvas::ApplyDisposal() {
    const CPixelSurface picture = m_picture.GetSurface();
    // The area was clipped to a picture of this same size, as a change of size starts a new
    // picture instead; its rows therefore need no further clipping.
    const SArea& area = m_disposalArea;
    if (m_disposal == kDisposeBackground) {
        for (int32_t y = 0; y < area.m_height; ++y) {
            uint32_t* row = picture.Row(area.m_top + y) + area.m_left;
            std::fill(row, row + area.m_width, m_disposalColor);
        }
    } else if (m_disposal == kDisposePrevious) {
        PasteArea(area, m_saved);
    }
    m_disposal = kDisposeLeave;
}

void CAnimationCanvas::CopyArea(const SArea& area, std::vector<uint32_t>& out) {
    out.clear();
    const CPixelSurface picture = m_picture.GetSurface();
    try {
        // Reserving everything up front keeps the inserts below from allocating, so the only
        // allocation is the one inside the try.
        out.reserve(static_cast<size_t>(area.m_width) * area.m_height);
    } catch (const std::bad_alloc&) {
        // Without room for the copy the rectangle is left as the frame leaves it.
        m_disposal = kDisposeLeave;
        return;
    }
    for (int32_t y = 0; y < area.m_height; ++y) {
        const uint32_t* row = picture.Row(area.m_top + y) + area.m_left;
        out.insert(out.end(), row, row + area.m_width);
    }
}

void CAnimationCanvas::PasteArea(const SArea& area, const std::vector<uint32_t>& pixels) {
    // Pastes only a complete copy: a 3 x 2 area needs 6 pixels, and its second row starts at index
    // 3.
    if (pixels.size() != static_cast<size_t>(area.m_width) * area.m_height)
        return;
    const CPixelSurface picture = m_picture.GetSurface();
    for (int32_t y = 0; y < area.m_height; ++y) {
        std::memcpy(picture.Row(area.m_top + y) + area.m_left,
                    pixels.data() + static_cast<size_t>(y) * area.m_width,
                    static_cast<size_t>(area.m_width) * sizeof(uint32_t));
    }
}

} // namespace tollaven
