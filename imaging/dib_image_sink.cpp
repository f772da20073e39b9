#include "imaging/dib_image_sink.h"

#include "imaging/dib_section.h"

namespace tollaven {

bool CDibImageSink::Allocate(int32_t width, int32_t height, int32_t format) {
    if (m_target == nullptr || !IsLargerThanHeld(width, height, format))
        return false;
    const EEnsureSizeResult result = m_target->EnsureSize(width, height, false);
    if (result == kEnsureSizeFailed)
        return false;
    // A new bitmap is zeroed already.
    if (result != kEnsureSizeCreated || m_fillPixel != 0)
        m_target->Fill(m_fillPixel);
    return true;
}

CPixelSurface CDibImageSink::GetSurface() {
    return m_target != nullptr ? m_target->GetSurface() : CPixelSurface{};
}

} // namespace tollaven
