/*
 * Collects decoded images as a list of reference-counted frames under one re-entrant lock. Load
 * empties the list and passes this object to the decoder as its sink; each accepted header appends
 * a frame through AddFrame, and the rows that follow go to the last frame. The list holds one
 * reference to each frame, which RemoveAll gives back.
 */
#include "imaging/frame_image.h"

#include <new>

#include "core/files/file_stream.h"
#include "imaging/image_frame.h"
#include "imaging/pixel_budget.h"

namespace tollaven {

CFrameImage::~CFrameImage() {
    RemoveAll();
}

bool CFrameImage::AddFrame(const CImageHeader& header) {
    if (!IsAcceptableHeader(header))
        return false;
    const int32_t width = header.m_geometry.m_width;
    const int32_t height = header.m_geometry.m_height;
    CScopedLock lock(m_lock);
    // Widened before multiplying, so neither the product nor the running total is held to 32 bits.
    const int64_t pixels = m_pixelCount + int64_t{width} * height;
    if (pixels > GetPixelBudget())
        return false;
    CImageFrame* frame = CImageFrame::Create(width, height);
    if (frame == nullptr)
        return false;
    const CImageHeader kept = WithFormatBits(header);
    frame->SetHeader(kept);
    // Until the push succeeds the new reference belongs to this function, so a failed push must
    // release it here.
    try {
        m_frames.push_back(frame);
    } catch (const std::bad_alloc&) {
        frame->Release();
        return false;
    }
    // Header and total change only after the frame is in the list, so a refused image leaves both
    // matching the frames held.
    m_header = kept;
    m_pixelCount = pixels;
    return true;
}

bool CFrameImage::ConvertPixels(int32_t x, int32_t y, const uint8_t* data, int32_t byteCount,
                                const CColorTable* palette, const uint8_t* mask,
                                int32_t maskBytes) {
    CScopedLock lock(m_lock);
    return CImageSink::ConvertPixels(x, y, data, byteCount, palette, mask, maskBytes);
}

CPixelSurface CFrameImage::BeginImageInPlace(const CImageHeader& header) {
    // On success the lock stays held past the return, so EndImageInPlace must follow on the same
    // thread. On failure it is released here and EndImageInPlace must not be called.
    m_lock.Lock();
    if (!AddFrame(header)) {
        m_lock.Unlock();
        return {};
    }
    return m_frames.back()->GetSurface();
}

void CFrameImage::EndImageInPlace(int32_t rowsWritten) {
    // Runs before the unlock, so readers that take the lock never see the frame with its remaining
    // rows unfinished.
    FillRowsFrom(rowsWritten);
    m_lock.Unlock();
}

CPixelSurface CFrameImage::GetSurface() {
    CScopedLock lock(m_lock);
    return m_frames.empty() ? CPixelSurface{} : m_frames.back()->GetSurface();
}

int32_t CFrameImage::Load(std::string_view path, EImageType type, IImageDecoder* decoder) {
    CScopedLock lock(m_lock);
    RemoveAll();
    if (path.empty() || decoder == nullptr)
        return 0;
    if (type == kImageUnknown)
        type = GetImageTypeByExt(path);
    CFileStream stream;
    if (!stream.Open(path, kFileStreamRead, -1))
        return 0;
    const int32_t result = decoder->Decode(&stream, this, 1, &type);
    stream.Close();
    return m_frames.empty() ? 0 : result;
}

void CFrameImage::RemoveAll() {
    CScopedLock lock(m_lock);
    for (CImageFrame* frame : m_frames)
        frame->Release();
    m_frames.clear();
    m_pixelCount = 0;
    ForgetImage();
}

int32_t CFrameImage::GetFrameCount() {
    CScopedLock lock(m_lock);
    return static_cast<int32_t>(m_frames.size());
}

CImageFrame* CFrameImage::GetFrame(int32_t index) {
    CScopedLock lock(m_lock);
    if (index < 0 || index >= static_cast<int32_t>(m_frames.size()))
        return nullptr;
    return m_frames[static_cast<size_t>(index)];
}

} // namespace tollaven
