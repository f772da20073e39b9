#pragma once
// The content loader's thumbnails of a list of files, for the thumbnail benchmarks: a request
// per file as the link list queues it, one loader and cache of the given size, and a wait for
// the loader's end.

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "core/url/link_type.h"
#include "platform/kernel/clock.h"
#include "ui/links/thumbnail_cache.h"
#include "viewers/loaders/content_loader.h"

namespace tollaven::bench {

// A thumbnail request for one file.
class CFileRequest : public ILoadRequest {
public:
    CFileRequest(uint32_t key, std::string path) : m_key(key), m_path(std::move(path)) {}
    uint32_t GetKey() override { return m_key; }
    int32_t GetType() override { return kLinkTypeImage; }
    std::string GetLocalPath() override { return m_path; }
    int32_t GetIconIndex() override { return -1; }
    void SetIconIndex(int32_t) override {}
    std::shared_ptr<const CItemIdBytes> GetShellItemId() override { return nullptr; }
    void NotifyDone() override {}
    int32_t OnBegin() override { return 0; }
    int32_t OnCancel() override { return 0; }
    int32_t IsSettled() override { return 1; }
    int32_t AddRef() override { return ++m_references; }
    int32_t Release() override {
        const int32_t left = --m_references;
        if (left == 0)
            delete this;
        return left;
    }

private:
    std::atomic<int32_t> m_references{1};
    uint32_t m_key;
    std::string m_path;
};

// One pass of a new loader over the files; false when a file got no thumbnail of its own.
inline bool MakeLoaderThumbnails(const std::vector<std::string>& files, int32_t width,
                                 int32_t height) {
    CThumbnailCache cache;
    cache.ApplyThumbnailSize({width, height, 0, 0});
    CLoaderRef<CContentLoader> loader(new CContentLoader(&cache, width, height));
    for (size_t i = 0; i < files.size(); ++i) {
        CLoadRequestRef request(new CFileRequest(static_cast<uint32_t>(i + 1), files[i]));
        loader->AddRequest(request.get(), false, true);
    }
    while (loader->IsRunning())
        SleepMilliseconds(1);
    bool ok = true;
    for (size_t i = 0; i < files.size(); ++i) {
        CImageFrameRef frame = cache.Lookup(static_cast<uint32_t>(i + 1));
        ok = ok && frame != nullptr && frame->GetId() == 0;
    }
    return ok;
}

} // namespace tollaven::bench
