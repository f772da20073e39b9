// Thumbnails from the decoder fixtures: fitted once with the thumbnail scaler, a failure
// placeholder for what cannot be shown, no second decode of a key the store holds, the
// partial mark of a cut file, and a stop that does not wait for the decode in hand.

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <string>

#include "core/files/file_stream.h"
#include "imaging/buffer_image_sink.h"
#include "imaging/color_table.h"
#include "imaging/image_decoder.h"
#include "imaging/image_scaler.h"
#include "tests/support/wait_until.h"
#include "tests/viewers/loaders/fake_load_request.h"
#include "tests/viewers/loaders/stop_probe.h"
#include "viewers/loaders/content_loader.h"

namespace tollaven {
namespace {

using testing::CFakeRequest;
using testing::ReturnsWhileHeld;
using testing::WaitUntil;

constexpr int32_t kMaxSide = 8;

std::string FixturePath(const std::string& name) {
    const char* root = std::getenv("TOLLAVEN_SOURCE_DIR");
    return std::string(root != nullptr ? root : ".") + "/tests/imaging/data/" + name;
}

// A store over a plain map, with one failure placeholder.
class CMapStore : public IThumbnailStore {
public:
    CMapStore() : m_failure(CImageFrame::Create(kMaxSide, kMaxSide)) {}
    ~CMapStore() {
        for (auto& [id, frame] : m_frames)
            if (frame != nullptr)
                frame->Release();
    }

    CImageFrameRef Lookup(uint32_t id) override {
        std::lock_guard guard(m_mutex);
        auto found = m_frames.find(id);
        if (found == m_frames.end() || found->second == nullptr)
            return nullptr;
        found->second->AddRef();
        return CImageFrameRef(found->second);
    }
    void Store(uint32_t id, CImageFrame* frame) override {
        std::lock_guard guard(m_mutex);
        if (frame != nullptr)
            frame->AddRef();
        CImageFrame*& slot = m_frames[id];
        if (slot != nullptr)
            slot->Release();
        slot = frame;
    }
    CImageFrameRef GetFailurePlaceholder() override {
        m_failure->AddRef();
        return CImageFrameRef(m_failure.get());
    }

    CImageFrame* Failure() const { return m_failure.get(); }

private:
    std::mutex m_mutex;
    std::map<uint32_t, CImageFrame*> m_frames;
    CImageFrameRef m_failure;
};

// The program's decoder, counting its calls; with a gate, each decode waits for it first.
class CCountingDecoder : public IImageDecoder {
public:
    int32_t Decode(IByteStream* stream, IImageSink* sink, int32_t acceptPartial,
                   EImageType* type) override {
        ++m_calls;
        if (m_gate != nullptr)
            m_gate->Wait(kInfinite);
        m_lastResult = m_decoder.Decode(stream, sink, acceptPartial, type);
        return m_lastResult;
    }
    std::atomic<int32_t> m_calls{0};
    std::atomic<int32_t> m_lastResult{0};
    CEvent* m_gate = nullptr;

private:
    CImageDecoder m_decoder;
};

class ContentLoader : public ::testing::Test {
protected:
    // Queues the requests, lets the thread work them all and waits for its end.
    void Load(std::initializer_list<CFakeRequest*> requests) {
        for (CFakeRequest* request : requests)
            m_loader->AddRequest(request, false, true);
        ASSERT_TRUE(WaitUntil([&] { return !m_loader->IsRunning(); }));
    }

    CMapStore m_store;
    CCountingDecoder m_decoder;
    CLoaderRef<CContentLoader> m_loader{
        new CContentLoader(&m_store, kMaxSide, kMaxSide, &m_decoder)};
};

// Takes a reduced decode of exactly the given sides, and notes the picture's full sides.
class CReducedSink : public CBufferImageSink {
public:
    CReducedSink(CColorTable* target, int32_t width, int32_t height)
        : CBufferImageSink(target), m_width(width), m_height(height) {}
    bool TakesReducedSize(int32_t width, int32_t height, int32_t fullWidth,
                          int32_t /*fullHeight*/) override {
        m_fullWidth = fullWidth;
        return width == m_width && height == m_height;
    }
    int32_t m_fullWidth = 0;

private:
    int32_t m_width;
    int32_t m_height;
};

// Each picture is decoded at the smallest size whose fit into the box is the whole picture's
// own: a JPEG file of 45 x 29 fits into 8 x 5, and libjpeg's quarter (12 x 8) fits into the same,
// its eighth (6 x 4) not. The other formats are decoded whole.
TEST_F(ContentLoader, AGoodImageBecomesTheFitScalersThumbnailOfTheDecodedPixels) {
    struct SCase {
        const char* name;
        int32_t decodedWidth; // 0: the whole picture
        int32_t decodedHeight;
    };
    const SCase cases[] = {{"jpeg_420.jpg", 12, 8},  {"jpeg_gray.jpg", 12, 8},
                           {"png_png32.png", 0, 0},  {"bmp3_24.bmp", 0, 0},
                           {"interlaced.gif", 0, 0}, {"pcx_rgb24.pcx", 0, 0},
                           {"png_gray1.png", 0, 0},  {"anim.gif", 0, 0}};
    uint32_t key = 0;
    for (const SCase& test : cases) {
        SCOPED_TRACE(test.name);
        const std::string path = FixturePath(test.name);
        CFakeRequest request(++key, test.name, kLinkTypeImage, path);
        Load({&request});
        EXPECT_EQ(request.m_done, 1);
        CImageFrameRef frame = m_store.Lookup(key);
        ASSERT_NE(frame, nullptr);
        ASSERT_NE(frame.get(), m_store.Failure());
        EXPECT_GE(frame->GetLoadMilliseconds(), 0);
        EXPECT_FALSE(frame->IsPartial());

        // The same decode and fit done here.
        CColorTable decoded(0, nullptr);
        CReducedSink sink(&decoded, test.decodedWidth, test.decodedHeight);
        CFileStream stream;
        ASSERT_TRUE(stream.Open(path, kFileStreamRead, -1));
        EImageType type = GetImageTypeByExt(path);
        ASSERT_NE(CImageDecoder().Decode(&stream, &sink, -1, &type), 0);
        const CFrameGeometry& geometry = sink.GetHeader().m_geometry;
        if (test.decodedWidth != 0) {
            ASSERT_EQ(geometry.m_width, test.decodedWidth);
            ASSERT_EQ(geometry.m_height, test.decodedHeight);
        }
        CFitScaler scaler(kMaxSide, kMaxSide, -1);
        CFrameGeometry fitted;
        scaler.GetOutputRect(fitted, geometry);
        CColorTable expected(0, nullptr);
        ASSERT_TRUE(expected.SizeForBitmap(GetCanvasWidth(fitted), GetCanvasHeight(fitted)));
        ASSERT_TRUE(scaler.Scale(decoded.GetSurface(), expected.GetSurface(), geometry));

        CColorTable& thumbnail = frame->GetThumbnail();
        EXPECT_LE(thumbnail.GetWidth(), kMaxSide);
        EXPECT_LE(thumbnail.GetHeight(), kMaxSide);
        ASSERT_EQ(thumbnail.GetWidth(), expected.GetWidth());
        ASSERT_EQ(thumbnail.GetHeight(), expected.GetHeight());
        EXPECT_TRUE(std::equal(thumbnail.GetData(), thumbnail.GetData() + thumbnail.GetCount(),
                               expected.GetData()));
        // The header is the picture's as its file describes it.
        EXPECT_EQ(frame->GetHeader().m_geometry.m_width,
                  test.decodedWidth != 0 ? sink.m_fullWidth : geometry.m_width);
        EXPECT_EQ(frame->GetPixels().GetCount(), 0) << "only the thumbnail is kept";
    }
}

TEST_F(ContentLoader, WhatCannotBeShownGetsTheFailurePlaceholderAndIsNotDecodedAgain) {
    const std::filesystem::path broken = std::filesystem::temp_directory_path() /
                                         ("tollaven-broken-" + std::to_string(::getpid()) + ".png");
    std::ofstream(broken, std::ios::binary) << "\x89PNG\r\n\x1a\n but nothing after it";

    struct SCase {
        const char* what;
        int32_t type;
        std::string path;
        int32_t decodes; // calls of the decoder the first time
    };
    const SCase cases[] = {
        {"a broken file", kLinkTypeImage, broken.string(), 1},
        {"a missing file", kLinkTypeImage, FixturePath("no-such-file.png"), 0},
        {"no image item", kLinkTypeText, FixturePath("jpeg_420.jpg"), 0},
        {"an empty path", kLinkTypeImage, "", 0},
    };
    uint32_t key = 100;
    for (const SCase& test : cases) {
        SCOPED_TRACE(test.what);
        CFakeRequest request(++key, test.what, test.type, test.path);
        const int32_t before = m_decoder.m_calls;
        Load({&request});
        EXPECT_EQ(m_decoder.m_calls - before, test.decodes);
        EXPECT_EQ(m_store.Lookup(key).get(), m_store.Failure());
        EXPECT_EQ(request.m_done, 1);

        CFakeRequest again(key, test.what, test.type, test.path);
        Load({&again});
        EXPECT_EQ(m_decoder.m_calls - before, test.decodes) << "the answer stands";
        EXPECT_EQ(again.m_done, 0);
    }
    std::filesystem::remove(broken);
}

TEST_F(ContentLoader, APartialDecodeIsMarkedAndStillShown) {
    // A GIF that breaks off after a whole image (here: no trailer) and a cut JPEG, which
    // libjpeg completes with grey blocks, are partial: still shown, but not the whole file.
    std::string picture;
    {
        std::ifstream in(FixturePath("interlaced.gif"), std::ios::binary);
        picture.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    ASSERT_GT(picture.size(), 1u);
    const std::filesystem::path broken = std::filesystem::temp_directory_path() /
                                         ("tollaven-broken-" + std::to_string(::getpid()) + ".gif");
    std::ofstream(broken, std::ios::binary) << picture.substr(0, picture.size() - 1);

    struct SCase {
        std::string path;
        bool partial;
    };
    const SCase cases[] = {{broken.string(), true}, {FixturePath("jpeg_cut.jpg"), true}};
    uint32_t key = 200;
    for (const SCase& test : cases) {
        SCOPED_TRACE(test.path);
        CFakeRequest request(++key, "partial", kLinkTypeImage, test.path);
        Load({&request});
        CImageFrameRef frame = m_store.Lookup(key);
        ASSERT_NE(frame, nullptr);
        ASSERT_NE(frame.get(), m_store.Failure());
        EXPECT_EQ(frame->IsPartial(), test.partial);
        EXPECT_GT(frame->GetThumbnail().GetCount(), 0);
    }
    std::filesystem::remove(broken);
}

TEST_F(ContentLoader, AStopDuringADecodeReturnsAtOnceAndStoresNothing) {
    CEvent gate(true, false);
    m_decoder.m_gate = &gate;
    CFakeRequest held(300, "held", kLinkTypeImage, FixturePath("jpeg_420.jpg"));
    m_loader->AddRequest(&held, false, true);
    ASSERT_TRUE(WaitUntil([&] { return m_decoder.m_calls == 1; }));

    ASSERT_TRUE(ReturnsWhileHeld([&] { m_loader->Stop(); }, gate));
    gate.Set();
    ASSERT_TRUE(WaitUntil([&] { return !m_loader->IsRunning(); }));
    EXPECT_EQ(m_store.Lookup(300), nullptr) << "the store may be emptied once Stop returned";
    EXPECT_EQ(held.m_done, 0);
    EXPECT_EQ(m_decoder.m_lastResult, 0) << "the decode found its file ended by the stop";

    // The next request starts the loader again and is served.
    m_decoder.m_gate = nullptr;
    CFakeRequest next(301, "next", kLinkTypeImage, FixturePath("jpeg_420.jpg"));
    Load({&next});
    EXPECT_NE(m_store.Lookup(301), nullptr);
    EXPECT_EQ(next.m_done, 1);
}

// The loader keeps its picture's block from request to request: a cut picture after a larger
// one, in the same run, is made as it is alone, the rows its data does not reach left empty
// rather than showing the larger picture.
TEST_F(ContentLoader, ACutPictureAfterALargerOneIsMadeAsIfAlone) {
    std::string gif;
    {
        std::ifstream in(FixturePath("video-001.gif"), std::ios::binary);
        gif.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    const std::filesystem::path cutGif = std::filesystem::temp_directory_path() /
                                         ("tollaven-cut-" + std::to_string(::getpid()) + ".gif");
    std::ofstream(cutGif, std::ios::binary) << gif.substr(0, gif.size() / 2);
    const std::string larger = FixturePath("video-001.interlaced.gif");
    for (const std::string& cut : {FixturePath("jpeg_cut.jpg"), cutGif.string()}) {
        SCOPED_TRACE(cut);
        CFakeRequest first(400, "larger", kLinkTypeImage, larger);
        CFakeRequest second(401, "cut", kLinkTypeImage, cut);
        m_loader->AddRequest(&first, false, false);
        Load({&second});
        CFakeRequest alone(402, "alone", kLinkTypeImage, cut);
        Load({&alone});
        CImageFrameRef shared = m_store.Lookup(401);
        CImageFrameRef own = m_store.Lookup(402);
        ASSERT_NE(shared, nullptr);
        ASSERT_NE(own, nullptr);
        ASSERT_NE(own.get(), m_store.Failure());
        EXPECT_TRUE(own->IsPartial());
        const CColorTable& a = shared->GetThumbnail();
        const CColorTable& b = own->GetThumbnail();
        ASSERT_EQ(a.GetCount(), b.GetCount());
        EXPECT_TRUE(std::equal(a.GetData(), a.GetData() + a.GetCount(), b.GetData()));
        m_store.Store(400, nullptr);
        m_store.Store(401, nullptr);
        m_store.Store(402, nullptr);
    }
    std::filesystem::remove(cutGif);
}

} // namespace
} // namespace tollaven
