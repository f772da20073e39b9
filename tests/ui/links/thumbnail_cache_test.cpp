// The thumbnail cache: placeholders follow the thumbnail size (not the border), frames of items
// gone from the project are pruned, which items may have a thumbnail, and stores racing with
// readers that draw the frames.

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "links/walk/walk_project.h"
#include "tests/links/support/link_test_support.h"
#include "ui/links/thumbnail_cache.h"

namespace tollaven {
namespace {

using testing::CNodes;
using testing::CSiteHolder;
using testing::CTempFolder;
using testing::CTestProject;

// Makes a square frame in which every pixel has the same value, so a test can tell frames apart by
// reading any one pixel. Callers pass `.get()` of the temporary to Store, and their reference ends
// with that statement; a later Lookup works only because the cache keeps a reference of its own.
CImageFrameRef MakeFrame(int32_t side, uint32_t pixel = 0) {
    CImageFrameRef frame(CImageFrame::Create(side, side));
    frame->GetPixels().Fill(pixel);
    return frame;
}

// Each case starts from a fresh cache at 96 x 72 with frame 5 stored, so the outcome depends on
// one changed field: border 9 instead of 4 keeps the frame, width 120 instead of 96 drops it.
TEST(ThumbnailCache, OnlyANewThumbnailSizeEmptiesTheCacheAndMakesFourPlaceholders) {
    struct SCase {
        const char* what;
        SThumbnailSize size;
        bool emptied;
    };
    const SThumbnailSize first{96, 72, 4, 4};
    const SCase cases[] = {
        {"the same size", first, false},
        {"another border width", {96, 72, 9, 4}, false},
        {"another border height", {96, 72, 4, 1}, false},
        {"another width", {120, 72, 4, 4}, true},
        {"another height", {96, 80, 4, 4}, true},
    };
    for (const SCase& test : cases) {
        SCOPED_TRACE(test.what);
        CThumbnailCache cache;
        cache.ApplyThumbnailSize(first);
        cache.Store(5, MakeFrame(8).get());
        // Asked before the new size is applied, while the cache still has `first` to compare with.
        EXPECT_EQ(cache.IsPlaceholderSizeChanged(test.size), test.emptied);
        cache.ApplyThumbnailSize(test.size);
        EXPECT_EQ(cache.Lookup(5) == nullptr, test.emptied);

        struct SPlaceholder {
            int32_t id;
            uint32_t pixel;
        };
        // In index order: index 1 must give id 101, the one with a colour of its own. The other
        // three share a colour, so only the id tells them apart.
        const SPlaceholder expected[] = {
            {100, 0xFFC8C8C8}, {101, 0xFFDE6464}, {102, 0xFFC8C8C8}, {103, 0xFFC8C8C8}};
        ASSERT_EQ(cache.GetPlaceholderCount(), 4);
        for (int32_t i = 0; i < 4; ++i) {
            CImageFrameRef placeholder = cache.GetPlaceholder(i);
            ASSERT_NE(placeholder, nullptr);
            EXPECT_EQ(placeholder->GetId(), expected[i].id);
            CColorTable& pixels = placeholder->GetPixels();
            // The border adds nothing to the picture: the case with border 9 still expects 96 x
            // 72, which is 6912 pixels.
            EXPECT_EQ(pixels.GetWidth(), test.size.width);
            EXPECT_EQ(pixels.GetHeight(), test.size.height);
            const uint32_t* data = pixels.GetData();
            EXPECT_TRUE(std::all_of(data, data + pixels.GetCount(), [&](uint32_t pixel) {
                return pixel == expected[i].pixel;
            })) << expected[i].id;
        }
        EXPECT_EQ(cache.GetFailurePlaceholder()->GetId(), kPlaceholderFailure);
    }
}

TEST(ThumbnailCache, StoreReplacesAFrameThatAReaderStillHolds) {
    CThumbnailCache cache;
    EXPECT_EQ(cache.Lookup(1), nullptr);
    EXPECT_EQ(cache.GetFailurePlaceholder(), nullptr) << "no placeholders yet";
    cache.Store(1, MakeFrame(4, 0xFF000001).get());
    // This reference keeps the first frame alive when the next Store puts another under the same
    // id.
    CImageFrameRef drawn = cache.Lookup(1);
    cache.Store(1, MakeFrame(4, 0xFF000002).get());
    EXPECT_EQ(drawn->GetPixels().GetData()[0], 0xFF000001u) << "the reader's frame lives on";
    EXPECT_EQ(cache.Lookup(1)->GetPixels().GetData()[0], 0xFF000002u);

    CImageFrame* held = nullptr;
    {
        // The raw pointer keeps nothing alive, so this overload is called under the cache's lock,
        // and `held` is not used after the block.
        CScopedLock lock(cache.GetLock());
        EXPECT_TRUE(cache.Lookup(1, held));
        EXPECT_FALSE(cache.Lookup(2, held));
    }
    cache.RemoveAll();
    EXPECT_EQ(cache.Lookup(1), nullptr);
}

TEST(ThumbnailCache, PruneMissingDropsTheFramesOfItemsGoneFromTheProject) {
    CTempFolder folder("thumbnail-prune");
    CWalkProject* project = CWalkProject::Create();
    CSiteHolder site(kDownloadKindSite, folder.Path());
    site->SetText(kSiteUri, folder.Path());
    ASSERT_EQ(project->AddSite(site.Get(), false), 1);
    CLinkItem* start = project->FindStartItem(folder.Path(), true);
    ASSERT_NE(start, nullptr);

    CThumbnailCache cache;
    const uint32_t kept = start->GetId();
    const uint32_t gone = GetNextDataItemId(); // an id no item of the project has
    // Id 0 belongs to no item either, yet it must survive the prune that drops `gone`.
    for (uint32_t id : {kept, gone, 0u})
        cache.Store(id, MakeFrame(2).get());
    cache.PruneMissing(*project);
    EXPECT_NE(cache.Lookup(kept), nullptr);
    EXPECT_EQ(cache.Lookup(gone), nullptr);
    EXPECT_NE(cache.Lookup(0), nullptr) << "ids 0 and -1 are never pruned";

    // The same id that survived the first prune must go once the project no longer has its item.
    // `kept` is a copy of the id, so the lookup does not need the item.
    project->RemoveItem(start);
    cache.PruneMissing(*project);
    EXPECT_EQ(cache.Lookup(kept), nullptr);
    start->Release();
    project->Stop();
    project->Release();
}

TEST(ThumbnailCache, OnlyAPrimaryDownloadedOrLocalImageWithoutAFrameMayShowAThumbnail) {
    CTempFolder folder("thumbnail-can-show");
    CSiteHolder site(kDownloadKindSite, folder.Path());
    CTestProject project;
    CNodes nodes;
    CThumbnailCache cache;

    struct SCase {
        const char* what;
        int32_t type;
        int32_t status;
        bool duplicate;
        bool cached;
        bool local;
        bool expected;
    };
    const SCase cases[] = {
        {"a downloaded image", kLinkTypeImage, kLinkStatusDownloaded, false, false, false, true},
        {"a parsed image", kLinkTypeImage, kLinkStatusParsed, false, false, false, true},
        {"a local image", kLinkTypeImage, kLinkStatusUnknown, false, false, true, true},
        {"a duplicate", kLinkTypeImage, kLinkStatusDownloaded, true, false, false, false},
        {"a page", kLinkTypeHtml, kLinkStatusDownloaded, false, false, false, false},
        {"an image not fetched yet", kLinkTypeImage, kLinkStatusWaiting, false, false, false,
         false},
        {"an image already cached", kLinkTypeImage, kLinkStatusDownloaded, false, true, false,
         false},
    };
    // Nodes and index live through all cases, so each remote item needs a URL of its own; a
    // repeated one would count as a further occurrence and turn a later case into a duplicate.
    int serial = 0;
    for (const SCase& test : cases) {
        SCOPED_TRACE(test.what);
        const std::string url = "http://h/picture" + std::to_string(++serial) + ".png";
        CLinkItem* item = nullptr;
        if (test.local) {
            // A local item is a plain CLinkItem with a path as its URL. Its status stays Unknown,
            // so being local is what must let it through.
            item = nodes.Keep(new CLinkItem(site.Get(), false));
            item->SetUrl(folder.Path() + "/local.png");
        } else {
            item = nodes.Remote(site.Get(), &project, url);
            item->RegisterInIndex(project.m_index);
        }
        if (test.duplicate) {
            // The first node stays registered, so the copy with the same URL becomes occurrence 2
            // and is the one judged.
            CLinkItem* copy = nodes.Remote(site.Get(), &project, url);
            copy->RegisterInIndex(project.m_index);
            ASSERT_EQ(copy->GetOccurrence(), 2);
            item = copy;
        }
        item->SetType(test.type);
        item->SetStatus(test.status);
        // Rules out a missing local path as the reason for a false result.
        ASSERT_FALSE(item->GetLocalPath().empty());
        if (test.cached)
            cache.Store(item->GetId(), MakeFrame(2).get());
        EXPECT_EQ(CanShowThumbnail(cache, *item), test.expected);
    }
}

// 2000 rounds over 8 ids replace each id's frame 250 times while the main thread reads the pixels.
TEST(ThumbnailCache, StoresRacingWithReadersThatDrawTheFrames) {
    CThumbnailCache cache;
    constexpr uint32_t kIds = 8;
    std::atomic<bool> done{false};
    std::thread loader([&] {
        for (int round = 0; round < 2000; ++round) {
            const uint32_t id = static_cast<uint32_t>(round) % kIds;
            // The high bits keep the pixel above zero even in round 0, which the final check on
            // `sum` relies on.
            cache.Store(id, MakeFrame(4, 0xFF000000u | static_cast<uint32_t>(round)).get());
        }
        done = true;
    });
    // One 4 x 4 frame already adds more than 68 billion, too much for 32 bits.
    uint64_t sum = 0;
    // At least one pass, so that a loader that ended before the first still leaves frames to read.
    bool loaderDone = false;
    do {
        // Read before the pass, not after: once it is true all stores are over, so the last pass
        // finds all 8 frames.
        loaderDone = done;
        for (uint32_t id = 0; id < kIds; ++id) {
            // Null until the loader first stores this id; after that the reference keeps the frame
            // alive while its pixels are summed, even if the loader replaces it.
            if (CImageFrameRef frame = cache.Lookup(id)) {
                const CColorTable& pixels = frame->GetPixels();
                for (int32_t i = 0; i < pixels.GetCount(); ++i)
                    sum += pixels.GetData()[i];
            }
        }
    } while (!loaderDone);
    loader.join();
    EXPECT_GT(sum, 0u);
}

} // namespace
} // namespace tollaven
