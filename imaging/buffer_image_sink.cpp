#include "imaging/buffer_image_sink.h"

#include "imaging/color_table.h"

namespace tollaven {

bool CBufferImageSink::Allocate(int32_t width, int32_t height, int32_t format) {
    // A table that takes a new block for the picture holds zeros already: a fill of 0 would
    // only bring in every page of a picture whose data may reach a few rows.
    const bool zeroed = m_target != nullptr && int64_t{width} * height > m_target->GetCapacity();
    if (!AllocateUnfilled(width, height, format))
        return false;
    if (!zeroed || m_fillPixel != 0)
        m_target->Fill(m_fillPixel);
    return true;
}

bool CBufferImageSink::AllocateUnfilled(int32_t width, int32_t height, int32_t format) {
    if (m_target == nullptr || !IsLargerThanHeld(width, height, format))
        return false;
    const bool sized = m_target->GetWidth() == width && m_target->GetHeight() == height &&
                       !m_target->GetSurface().IsEmpty();
    return sized || m_target->SizeForBitmap(width, height);
}

CPixelSurface CBufferImageSink::GetSurface() {
    return m_target != nullptr ? m_target->GetSurface() : CPixelSurface{};
}

} // namespace tollaven
