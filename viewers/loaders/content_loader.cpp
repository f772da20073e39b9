#include "viewers/loaders/content_loader.h"

#include <algorithm>
#include <limits>
#include <string>

#include "core/files/file_stream.h"
#include "core/url/link_type.h"
#include "imaging/buffer_image_sink.h"
#include "imaging/color_table.h"
#include "imaging/image_decoder.h"
#include "imaging/image_scaler.h"
#include "platform/kernel/clock.h"

namespace tollaven {
namespace {

// Thumbnails average down with as many samples as the picture's size allows.
constexpr int32_t kAutomaticQuality = -1;

IImageDecoder& ProgramDecoder() {
    // Holds no state: one instance serves every loader thread.
    static CImageDecoder decoder;
    return decoder;
}

} // namespace

CContentLoader::CContentLoader(IThumbnailStore* store, int32_t maxWidth, int32_t maxHeight,
                               IImageDecoder* decoder)
    : m_store(store), m_maxWidth(maxWidth), m_maxHeight(maxHeight),
      m_decoder(decoder != nullptr ? decoder : &ProgramDecoder()) {}

CContentLoader::~CContentLoader() {
    // The thread must not reach this class's Work once its members are gone.
    StopAndWait();
}

CLoadRequestRef CContentLoader::NextRequest() {
    for (;;) {
        CLoadRequestRef request = CBackgroundLoader::NextRequest();
        if (request == nullptr)
            return nullptr;
        bool stored = false;
        if (!UnlessStopped([&] { stored = m_store->Lookup(request->GetKey()) != nullptr; }))
            return nullptr;
        if (!stored)
            return request;
    }
}

void CContentLoader::Work(const std::vector<CLoadRequestRef>& batch) {
    for (const CLoadRequestRef& request : batch) {
        if (IsStopRequested())
            return;
        const int64_t started = GetMillisecondsSinceStart();
        CImageFrameRef frame = LoadThumbnail(*request);
        if (frame != nullptr) {
            const int64_t took = GetMillisecondsSinceStart() - started;
            frame->SetLoadMilliseconds(static_cast<int32_t>(
                std::clamp<int64_t>(took, 0, std::numeric_limits<int32_t>::max())));
        }
        // A decode that a Stop overtook is dropped: the store may be emptied or gone by now.
        UnlessStopped([&] { StoreResult(*request, std::move(frame)); });
    }
}

CImageFrameRef CContentLoader::LoadThumbnail(ILoadRequest& request) {
    if (request.GetType() != kLinkTypeImage)
        return nullptr;
    const std::string path = request.GetLocalPath();
    CFileStream stream;
    if (!stream.Open(path, kFileStreamRead, -1))
        return nullptr;
    // The whole picture, never a reduced decode: the thumbnail is averaged from every pixel
    // the scaler samples, whatever the format.
    CColorTable pixels(0, nullptr);
    CBufferImageSink sink(&pixels);
    EImageType type = GetImageTypeByExt(path);
    const int32_t result = m_decoder->Decode(&stream, &sink, -1, &type);
    stream.Close();
    if (result == 0 || !sink.HasImage() || pixels.GetSurface().IsEmpty())
        return nullptr;

    CImageFrameRef frame(CImageFrame::CreateEmpty());
    if (frame == nullptr)
        return nullptr;
    const CImageHeader& header = sink.GetHeader();
    frame->SetHeader(header);
    frame->SetPartial(result == -1);
    CFitScaler scaler(m_maxWidth, m_maxHeight, kAutomaticQuality);
    CFrameGeometry fitted;
    scaler.GetOutputRect(fitted, header.m_geometry);
    CColorTable& thumbnail = frame->GetThumbnail();
    if (!thumbnail.SizeForBitmap(GetCanvasWidth(fitted), GetCanvasHeight(fitted)))
        return nullptr;
    thumbnail.Fill(0);
    if (!scaler.Scale(pixels.GetSurface(), thumbnail.GetSurface(), header.m_geometry))
        return nullptr;
    return frame;
}

void CContentLoader::StoreResult(ILoadRequest& request, CImageFrameRef frame) {
    if (frame == nullptr)
        frame = m_store->GetFailurePlaceholder();
    m_store->Store(request.GetKey(), frame.get());
    request.NotifyDone();
}

} // namespace tollaven
