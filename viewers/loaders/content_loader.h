#pragma once
// The loader that turns downloaded images into thumbnails: each request's file is decoded (within
// the pixel budget; a JPEG file at the smallest of libjpeg's reduced sizes whose fit is the whole
// picture's; a PNG file larger than the box averaged into it row by row, see CThumbnailSink),
// fitted into the maximum thumbnail size once and stored in the
// thumbnail store under the request's key, or the store's failure placeholder when the item is
// no image or its file does not open or decode. A key the store already holds is not worked
// again.

#include <cstdint>

#include "imaging/color_table.h"
#include "viewers/loaders/background_loader.h"
#include "viewers/loaders/thumbnail_store.h"

namespace tollaven {

class IImageDecoder;

class CContentLoader : public CBackgroundLoader {
public:
    // The store (not owned) must outlive the loader. A null decoder uses the program's own
    // format dispatch; another one (not owned) must outlive the loader's thread, which a Stop
    // does not wait for: after Stop, wait until IsRunning() is false before it goes.
    CContentLoader(IThumbnailStore* store, int32_t maxWidth, int32_t maxHeight,
                   IImageDecoder* decoder = nullptr);

    IThumbnailStore* GetThumbnailStore() const { return m_store; }

protected:
    ~CContentLoader() override;

    void Work(const std::vector<CLoadRequestRef>& batch) override;
    // Skips, and releases, every request whose key already has a frame in the store.
    CLoadRequestRef NextRequest() override;
    // Gives back the picture's block: an idle loader holds no photograph.
    void OnRunEnd() override { m_pixels.Clear(); }

private:
    // The thumbnail of the request's file; null when it is no image or fails to load.
    CImageFrameRef LoadThumbnail(ILoadRequest& request);
    // Through UnlessStopped. A null frame stores the failure placeholder.
    void StoreResult(ILoadRequest& request, CImageFrameRef frame);

    IThumbnailStore* m_store;
    int32_t m_maxWidth;
    int32_t m_maxHeight;
    IImageDecoder* m_decoder;
    // The decoded picture, used on the loader's thread only; its block is given back when a
    // run ends.
    CColorTable m_pixels{0, nullptr};
};

} // namespace tollaven
