#include "imaging/image_frame.h"

#include <new>

namespace tollaven {

CImageFrame* CImageFrame::Create(int32_t width, int32_t height) {
    CImageFrame* frame = new (std::nothrow) CImageFrame;
    if (frame == nullptr)
        return nullptr;
    // A fresh table grows into zeroed memory, so the pixels need no clearing of their own.
    if (!frame->m_pixels.SizeForBitmap(width, height)) {
        frame->Release();
        return nullptr;
    }
    frame->m_header.m_geometry.m_width = width;
    frame->m_header.m_geometry.m_height = height;
    return frame;
}

CImageFrame* CImageFrame::CreateEmpty() {
    return new (std::nothrow) CImageFrame;
}

void CImageFrame::Release() {
    if (m_references.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete this;
}

} // namespace tollaven
