/*
 * Checks an image made of reference-counted frames, loaded from a file through a decoder. A
 * scripted decoder supplies the frames, so the tests control their sizes, headers and grey values,
 * and the file only has to exist. They cover what a load keeps, when it fails, the limit on total
 * pixels, and how long a frame lives. The rest concerns the image's lock, first with rows written
 * in place, then with threads that load, read and release the same frames.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "imaging/frame_image.h"
#include "imaging/image_frame.h"
#include "tests/imaging/imaging_test_support.h"

namespace tollaven {
namespace {

using testing::CPixelBudgetScope;
using testing::CScriptedDecoder;
using testing::IsFreeForOtherThreads;
using testing::MakeHeader;

// A file for Load to open; the scripted decoder never reads it.
class FrameImageTest : public ::testing::Test {
protected:
    // The process id keeps test processes running at the same time out of each other's folder. The
    // .gif extension matters, because a Load with an unknown type takes its hint from it.
    void SetUp() override {
        m_folder = std::filesystem::temp_directory_path() /
                   ("frame_image_test_" + std::to_string(::getpid()));
        std::filesystem::create_directories(m_folder);
        m_path = (m_folder / "picture.gif").string();
        // The unnamed stream closes at the end of this statement, so the file is complete before a
        // Load opens it.
        std::ofstream(m_path) << "GIF89a";
    }
    void TearDown() override { std::filesystem::remove_all(m_folder); }

    // Holds a single row, which serves for each line of the image: Frame(2, 2, 10) gives
    // 0xFF0A0A0A for pixel 3, on the second line.
    static CScriptedDecoder::CImage Frame(int32_t width, int32_t height, uint8_t grey) {
        CScriptedDecoder::CImage image{MakeHeader(width, height), {}};
        image.m_row.assign(static_cast<size_t>(width), grey);
        return image;
    }

    std::filesystem::path m_folder;
    std::string m_path;
};

TEST_F(FrameImageTest, LoadKeepsEveryFrameWithItsHeader) {
    CScriptedDecoder decoder;
    decoder.m_images = {Frame(2, 2, 10), Frame(3, 1, 20)};
    decoder.m_images[1].m_header.m_geometry.m_left = 5;
    decoder.m_images[1].m_header.m_displayMilliseconds = 70;
    decoder.m_images[1].m_header.m_bitsPerPixel = 3; // the format's bits replace it
    CFrameImage image;
    EXPECT_EQ(image.Load(m_path, kImageUnknown, &decoder), 1);
    EXPECT_EQ(decoder.m_typeHint, kImageGif); // from the extension
    EXPECT_EQ(decoder.m_acceptPartial, 1);
    ASSERT_EQ(image.GetFrameCount(), 2);

    CImageFrame* second = image.GetFrame(1);
    EXPECT_EQ(second->GetHeader().m_geometry.m_left, 5);
    EXPECT_EQ(second->GetHeader().m_displayMilliseconds, 70);
    EXPECT_EQ(second->GetHeader().m_bitsPerPixel, 8);
    EXPECT_EQ(second->GetLoadMilliseconds(), -1);
    EXPECT_FALSE(second->IsPartial());
    EXPECT_EQ(second->GetThumbnail().GetCount(), 0);
    const CPixelSurface surface = second->GetSurface();
    ASSERT_EQ(surface.m_width, 3);
    // The grey value 20 is 0x14, repeated in the three colour bytes below an alpha of 255.
    EXPECT_EQ(surface.m_bits[2], 0xFF141414u);
    EXPECT_EQ(image.GetFrame(0)->GetSurface().m_bits[3], 0xFF0A0A0Au);
    EXPECT_EQ(image.GetFrame(2), nullptr);
    EXPECT_EQ(image.GetHeader().m_geometry.m_width, 3); // the newest frame's
}

TEST_F(FrameImageTest, LoadFailsWithoutAFrameWhateverTheDecoderSays) {
    CScriptedDecoder refused;
    refused.m_images = {Frame(0, 4, 1)};
    CScriptedDecoder empty;
    struct CCase {
        const char* m_name;
        std::string m_path;
        CScriptedDecoder* m_decoder;
        // How often the decoder should run in this case: 0 where the path is empty or cannot be
        // opened.
        int m_calls;
    };
    const CCase cases[] = {
        {"only image refused", m_path, &refused, 1},
        {"no image at all", m_path, &empty, 1},
        {"empty path", "", &empty, 0},
        {"missing file", m_path + ".missing", &empty, 0},
    };
    for (const CCase& c : cases) {
        CFrameImage image;
        // One decoder serves several cases and its counter runs on, so only the difference belongs
        // to this case.
        const int calls = c.m_decoder->m_calls;
        EXPECT_EQ(image.Load(c.m_path, kImageUnknown, c.m_decoder), 0) << c.m_name;
        EXPECT_EQ(c.m_decoder->m_calls - calls, c.m_calls) << c.m_name;
        EXPECT_EQ(image.GetFrameCount(), 0) << c.m_name;
        EXPECT_FALSE(image.HasImage()) << c.m_name;
    }
}

TEST_F(FrameImageTest, FramesPastThePixelBudgetAreRefusedAndTheOthersKept) {
    CPixelBudgetScope budget(250);
    CScriptedDecoder decoder;
    // Two frames of 100 pixels fit into 250. The 10 x 6 frame would make 260 and is refused, and
    // the 5 x 5 frame after it is not kept either, although 225 would fit.
    decoder.m_images = {Frame(10, 10, 1), Frame(10, 10, 2), Frame(10, 6, 3), Frame(5, 5, 4)};
    CFrameImage image;
    EXPECT_EQ(image.Load(m_path, kImageGif, &decoder), 1);
    EXPECT_EQ(decoder.m_refused, 1);
    EXPECT_EQ(image.GetFrameCount(), 2);

    // A new Load starts the count afresh.
    decoder.m_images = {Frame(10, 25, 1)};
    EXPECT_EQ(image.Load(m_path, kImageGif, &decoder), 1);
    EXPECT_EQ(image.GetFrameCount(), 1);
}

TEST_F(FrameImageTest, AFrameOutlivesItsImageWhileReferenced) {
    CScriptedDecoder decoder;
    decoder.m_images = {Frame(2, 1, 9)};
    CFrameImage image;
    ASSERT_EQ(image.Load(m_path, kImageUnknown, &decoder), 1);
    CImageFrame* frame = image.GetFrame(0);
    // The test takes a reference of its own before the second Load replaces the frames. Without it
    // the pointer could dangle when its pixels are read below.
    frame->AddRef();
    decoder.m_images = {Frame(1, 1, 8)};
    ASSERT_EQ(image.Load(m_path, kImageUnknown, &decoder), 1);
    EXPECT_EQ(frame->GetSurface().m_bits[1], 0xFF090909u);
    frame->Release();
}

// A decoder writing a frame's rows in place holds the image's lock until it ends, so readers
// never see rows being written; a refused frame leaves the lock free.
TEST(FrameImage, RowsInPlaceAreWrittenUnderTheImagesLock) {
    CPixelBudgetScope budget(100);
    CFrameImage image;
    // 110 pixels exceed the budget of 100. The refusal must not use any of it up, since the 10 x
    // 10 frame that follows needs all of it.
    EXPECT_TRUE(image.BeginImageInPlace(MakeHeader(11, 10)).IsEmpty());
    EXPECT_TRUE(IsFreeForOtherThreads(image.GetLock()));
    ASSERT_FALSE(image.BeginImageInPlace(MakeHeader(10, 10)).IsEmpty());
    EXPECT_FALSE(IsFreeForOtherThreads(image.GetLock()));
    // Ends what the successful Begin started. Until then the lock stays held and other threads
    // cannot read the frames.
    image.EndImageInPlace(10);
    EXPECT_TRUE(IsFreeForOtherThreads(image.GetLock()));
    EXPECT_EQ(image.GetFrameCount(), 1);
}

TEST(ImageFrame, CreateSizesThePixelTableExactly) {
    CImageFrame* frame = CImageFrame::Create(300, 3);
    ASSERT_NE(frame, nullptr);
    // 300 x 3 pixels give exactly 900 entries, with no spare capacity.
    EXPECT_EQ(frame->GetPixels().GetCount(), 900);
    EXPECT_EQ(frame->GetPixels().GetCapacity(), 900);
    EXPECT_EQ(frame->GetPixels().GetData()[899], 0u);
    EXPECT_EQ(frame->GetHeader().m_geometry.m_width, 300);
    // Create hands the caller a reference, which has to be given back here.
    frame->Release();
    EXPECT_EQ(CImageFrame::Create(0, 3), nullptr);
}

// Loads on one thread while others read the frames under the image's lock and pass frame
// references around, as the content pane, its timer and the loaders do.
TEST_F(FrameImageTest, LoadersAndReadersShareFramesSafely) {
    CFrameImage image;
    std::atomic<bool> done{false};
    std::vector<CImageFrame*> handed;
    // Guards only the list of handed-over frames. Readers take it while holding the image's lock,
    // and the releaser takes it alone, so the two locks are never taken in the opposite order.
    CCriticalSection handedLock;

    std::thread loader([&] {
        CScriptedDecoder decoder;
        decoder.m_images = {Frame(8, 8, 1), Frame(8, 8, 2), Frame(4, 4, 3)};
        for (int i = 0; i < 200; ++i)
            image.Load(m_path, kImageUnknown, &decoder);
        // Set after the last load, so readers keep running against all 200 replacements.
        done = true;
    });
    std::vector<std::thread> readers;
    for (int r = 0; r < 3; ++r) {
        readers.emplace_back([&] {
            uint64_t sum = 0;
            while (!done) {
                {
                    // Held for the whole walk, because a load may replace the frames, and change
                    // their count, as soon as the lock is free.
                    CScopedLock lock(image.GetLock());
                    for (int32_t i = 0; i < image.GetFrameCount(); ++i) {
                        CImageFrame* frame = image.GetFrame(i);
                        const CPixelSurface surface = frame->GetSurface();
                        sum += surface.m_bits[surface.m_width * surface.m_height - 1];
                        // The reference is taken under the image's lock and before the frame
                        // enters the list. Once it is listed, the releaser may drop that reference
                        // at any moment.
                        frame->AddRef();
                        CScopedLock handing(handedLock);
                        handed.push_back(frame);
                    }
                }
                // Both locks are free at this point, which gives the loader a chance to get in.
                std::this_thread::yield();
            }
            // Uses the sum, so the pixel reads above are not without effect.
            EXPECT_GT(sum + 1, 0u);
        });
    }
    std::thread releaser([&] {
        for (;;) {
            std::vector<CImageFrame*> batch;
            {
                CScopedLock handing(handedLock);
                // Swapping empties the list in one short step, so frames are released, and perhaps
                // destroyed, without holding up the readers.
                batch.swap(handed);
            }
            for (CImageFrame* frame : batch)
                frame->Release();
            // An empty batch does not mean that the readers have finished. One still in its last
            // pass can add frames after this thread ends.
            if (done && batch.empty())
                break;
            std::this_thread::yield();
        }
    });
    // The loader goes first because it sets the flag that ends the other threads.
    loader.join();
    for (auto& reader : readers)
        reader.join();
    releaser.join();
    // All threads have ended, so the list needs no lock here. This releases whatever the readers
    // added after the releaser's last look.
    for (CImageFrame* frame : handed)
        frame->Release();
    // The frames left are those of the final load, not a sum over all loads.
    EXPECT_EQ(image.GetFrameCount(), 3);
}

} // namespace
} // namespace tollaven
