/*
 * Sizes a caller-owned CDibSection for a larger picture and hands its surface to the sink base. A
 * kept bitmap still shows the former picture, so Allocate fills it even when the fill pixel is 0.
 */
#include "imaging/dib_image_sink.h"

#include "imaging/dib_section.h"

namespace tollaven {

bool CDibImageSink::Allocate(int32_t width, int32_t height, int32_t format) {
    bool created = false;
    if (!Resize(width, height, format, created))
        return false;
    // A new bitmap is zeroed already.
    if (!created || m_fillPixel != 0)
        m_target->Fill(m_fillPixel);
    return true;
}

bool CDibImageSink::AllocateUnfilled(int32_t width, int32_t height, int32_t format) {
    bool created = false;
    return Resize(width, height, format, created);
}

bool CDibImageSink::Resize(int32_t width, int32_t height, int32_t format, bool& created) {
    if (m_target == nullptr || !IsLargerThanHeld(width, height, format))
        return false;
    // keepOnly is false, so another size replaces the old bitmap, and a failure leaves the target
    // without one.
    const EEnsureSizeResult result = m_target->EnsureSize(width, height, false);
    created = result == kEnsureSizeCreated;
    return result != kEnsureSizeFailed;
}

CPixelSurface CDibImageSink::GetSurface() {
    return m_target != nullptr ? m_target->GetSurface() : CPixelSurface{};
}

} // namespace tollaven
