#include "viewers/loaders/content_loader.h"

#include <algorithm>
#include <limits>
#include <string>

#include "core/base/byte_stream.h"
#include "core/base/stop_signal.h"
#include "core/files/file_stream.h"
#include "core/url/link_type.h"
#include "imaging/color_table.h"
#include "imaging/image_decoder.h"
#include "imaging/image_scaler.h"
#include "platform/kernel/clock.h"
#include "viewers/loaders/thumbnail_sink.h"

namespace tollaven {
namespace {

// Thumbnails average down with as many samples as the picture's size allows.
constexpr int32_t kAutomaticQuality = -1;

IImageDecoder& ProgramDecoder() {
    // Holds no state: one instance serves every loader thread.
    static CImageDecoder decoder;
    return decoder;
}

// The file as the decoder reads it: once a stop is asked for, every read fails, so that the
// decode in hand ends at its next read rather than at the picture's end.
class CStoppableStream : public IByteStream {
public:
    CStoppableStream(IByteStream& file, IStopSignal& stop) : m_file(file), m_stop(stop) {}

    int32_t Read(void* buffer, int32_t length) override {
        return m_stop.IsStopRequested() ? -1 : m_file.Read(buffer, length);
    }
    int32_t Write(const void*, int32_t) override { return -1; }
    int64_t Seek(int64_t offset, int origin) override { return m_file.Seek(offset, origin); }

private:
    IByteStream& m_file;
    IStopSignal& m_stop;
};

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
    CImageFrameRef frame(CImageFrame::CreateEmpty());
    if (frame == nullptr)
        return nullptr;
    // The table keeps its block from picture to picture: a folder of photographs of one size
    // then takes its pages once, not once a picture.
    CFitScaler scaler(m_maxWidth, m_maxHeight, kAutomaticQuality);
    CThumbnailSink sink(&m_pixels, &frame->GetThumbnail(), scaler);
    EImageType type = GetImageTypeByExt(path);
    CStoppableStream stoppable(stream, *this);
    const int32_t result = m_decoder->Decode(&stoppable, &sink, -1, &type);
    stream.Close();
    if (result == 0 || !sink.FinishThumbnail())
        return nullptr;
    frame->SetHeader(sink.GetPictureHeader());
    frame->SetPartial(result == -1);
    return frame;
}

void CContentLoader::StoreResult(ILoadRequest& request, CImageFrameRef frame) {
    if (frame == nullptr)
        frame = m_store->GetFailurePlaceholder();
    m_store->Store(request.GetKey(), frame.get());
    request.NotifyDone();
}

} // namespace tollaven
