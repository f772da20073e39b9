#pragma once
// The sink that keeps every image a decoder delivers as a reference-counted frame: the content
// pane's pictures, animations included. (A CFrameImage is the whole picture; each of its
// CImageFrame objects is one image of it.)
//
// One lock guards the frame list: Load holds it for the whole decode, and readers (the pane
// and its animation timer) take it while they look at the frames. It is re-entrant because the
// decoder calls AddFrame from inside Load.

#include <cstdint>
#include <string_view>
#include <vector>

#include "imaging/image_decoder.h"
#include "imaging/image_sink.h"
#include "platform/kernel/critical_section.h"

namespace tollaven {

class CImageFrame;

class CFrameImage : public CImageSink {
public:
    CFrameImage() = default;
    ~CFrameImage() override;
    CFrameImage(const CFrameImage&) = delete;
    CFrameImage& operator=(const CFrameImage&) = delete;

    bool BeginImage(const CImageHeader& header) override { return AddFrame(header); }
    // Appends a zeroed frame for the header; the rows that follow go into it. Refused for a
    // header a sink refuses, when the frames would pass the pixel budget together, or without
    // memory; the frames already held stand.
    bool AddFrame(const CImageHeader& header);
    // Writes into the newest frame under the image's lock.
    bool ConvertPixels(int32_t x, int32_t y, const uint8_t* data, int32_t byteCount,
                       const CColorTable* palette, const uint8_t* mask, int32_t maskBytes) override;
    // AddFrame, with the image's lock held until EndImageInPlace: the decoder writes the newest
    // frame's rows without taking it row by row. A new frame is zeroed already.
    CPixelSurface BeginImageInPlace(const CImageHeader& header) override;
    void EndImageInPlace(int32_t rowsWritten) override;
    // A frame image allocates per frame, never as a whole.
    bool Allocate(int32_t, int32_t, int32_t) override { return false; }
    // The newest frame's pixels.
    CPixelSurface GetSurface() override;

    // Releases the frames held, then decodes the file into new ones, reading the type from the
    // extension when `type` is kImageUnknown. The decoder's result, or 0 when the path is empty,
    // the file does not open, or no frame was accepted.
    int32_t Load(std::string_view path, EImageType type, IImageDecoder* decoder);
    // Releases every frame.
    void RemoveAll();

    CCriticalSection& GetLock() { return m_lock; }
    int32_t GetFrameCount();
    // The frame at `index` or null; valid while the lock is held or a reference is added.
    CImageFrame* GetFrame(int32_t index);

private:
    CCriticalSection m_lock;
    std::vector<CImageFrame*> m_frames;
    int64_t m_pixelCount = 0; // over all frames, against the pixel budget
};

} // namespace tollaven
