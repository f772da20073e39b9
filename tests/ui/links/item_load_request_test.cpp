// The link views' load requests: the icon marking through the item's view value, icons looked
// up on the shell loader's thread (settled by one look-up, cheap while unsettled), and
// thumbnails of an item's primary through the content loader into the cache.

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <atomic>
#include <filesystem>
#include <memory>

#include "core/shell/icon_cache.h"
#include "core/shell/item_id_list.h"
#include "platform/kernel/clock.h"
#include "platform/kernel/file_icons.h"
#include "tests/core/items/data_item_test_support.h"
#include "tests/links/support/link_test_support.h"
#include "tests/support/wait_until.h"
#include "ui/links/item_load_request.h"
#include "ui/links/thumbnail_cache.h"
#include "viewers/loaders/content_loader.h"
#include "viewers/loaders/shell_info_loader.h"

namespace tollaven {
namespace {

using testing::CNodes;
using testing::CRecordingObserver;
using testing::CSiteHolder;
using testing::CTempFolder;
using testing::CTestProject;
using testing::WaitUntil;

// Answers one index for every file and one for every folder (the same unless given), and
// counts the questions.
class CFixedIcons : public IFileIcons {
public:
    // A folder index of 0 means "not given" and repeats the file index: CFixedIcons(5) answers 5
    // for both, CFixedIcons(5, 6) answers 6 for folders. An index of 0 for folders alone cannot be
    // asked for.
    explicit CFixedIcons(int index, int folderIndex = 0)
        : m_index(index), m_folderIndex(folderIndex != 0 ? folderIndex : index) {}
    // The path plays no part in the answer. Any kind other than kFile is counted and answered as a
    // folder.
    int GetIconIndex(const std::string&, EFileIconKind kind) override {
        const bool file = kind == EFileIconKind::kFile;
        ++(file ? m_questions : m_folderQuestions);
        return file ? m_index : m_folderIndex;
    }
    // Atomic because the look-ups happen on the loader's thread while the test reads the counts on
    // its own.
    std::atomic<int> m_questions{0};
    std::atomic<int> m_folderQuestions{0};

private:
    int m_index;
    int m_folderIndex;
};

// Installs the icon source for a test's length.
class CIconSourceScope {
public:
    // Keeps no ownership, and the end of the scope installs no source instead of the former one,
    // so scopes must not be nested. Declare it after the icons and before the loader: the loader
    // then goes first and the icons last.
    explicit CIconSourceScope(IFileIcons* source) { SetFileIconSource(source); }
    ~CIconSourceScope() { SetFileIconSource(nullptr); }
};

// Counts user and system time of the whole process, including the loader's thread. Seconds and
// microseconds are summed apart: 1.20 s user and 0.05 s system give 1 + 250000 / 1e6 = 1.25.
double ProcessorSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

class ItemLoadRequest : public ::testing::Test {
protected:
    // The address comes from the name alone, so a second item of the same name is a duplicate
    // whose primary is the first. The thumbnail test builds its pair that way.
    CLinkItem* MakeItem(const std::string& name, int32_t type, int32_t status) {
        CLinkItem* item = m_nodes.Remote(m_site.Get(), &m_project, "http://h/" + name);
        item->RegisterInIndex(m_project.m_index);
        item->SetType(type);
        item->SetStatus(status);
        return item;
    }

    // The order matters: the site takes its path from the folder while being constructed, and the
    // nodes are destroyed before the project in whose index they were registered.
    CTempFolder m_folder{"item-load-request"};
    CSiteHolder m_site{kDownloadKindSite, m_folder.Path()};
    CTestProject m_project;
    CNodes m_nodes;
};

TEST_F(ItemLoadRequest, IconRequestsMarkTheViewValueWhileTheIconIsFetched) {
    enum EOp { kBegin, kCancel, kSettled };
    struct SCase {
        CItemLoadRequest::EKind kind;
        EOp op;
        int32_t before;
        int32_t answer;
        int32_t after;
    };
    using K = CItemLoadRequest;
    // A view value of -1 is an unknown icon, 0 one being fetched, and a higher value the icon
    // itself. Beginning turns -1 into 0, cancelling turns 0 back into -1, and a known 7 survives
    // everything. IsSettled() also marks an unknown icon as being fetched. Thumbnail requests
    // leave the value alone and count as settled at once.
    const SCase cases[] = {
        {K::kShellIcon, kBegin, -1, 0, 0},   {K::kShellIcon, kBegin, 0, 0, 0},
        {K::kShellIcon, kBegin, 7, 7, 7},    {K::kShellIcon, kCancel, 0, -1, -1},
        {K::kShellIcon, kCancel, 7, 7, 7},   {K::kShellIcon, kCancel, -1, -1, -1},
        {K::kShellIcon, kSettled, -1, 0, 0}, {K::kShellIcon, kSettled, 0, 0, 0},
        {K::kShellIcon, kSettled, 7, 1, 7},  {K::kThumbnail, kBegin, -1, 0, -1},
        {K::kThumbnail, kCancel, 0, 0, 0},   {K::kThumbnail, kSettled, -1, 1, -1},
    };
    CLinkItem* item = MakeItem("a.png", kLinkTypeImage, kLinkStatusWaiting);
    for (const SCase& test : cases) {
        SCOPED_TRACE(std::to_string(test.kind) + " op " + std::to_string(test.op) + " from " +
                     std::to_string(test.before));
        // One item serves all rows, so its value is set afresh before each operation.
        item->SetViewState(test.before);
        CLoadRequestRef request(new CItemLoadRequest(item, test.kind));
        const int32_t answer = test.op == kBegin    ? request->OnBegin()
                               : test.op == kCancel ? request->OnCancel()
                                                    : request->IsSettled();
        EXPECT_EQ(answer, test.answer);
        EXPECT_EQ(item->GetViewState(), test.after);
    }
}

TEST_F(ItemLoadRequest, AnIconRequestSettlesAfterOneLookUp) {
    CFixedIcons icons(5);
    CIconSourceScope scope(&icons);
    CLoaderRef<CShellInfoLoader> loader(new CShellInfoLoader);
    CLinkItem* item = MakeItem("setup.bin", kLinkTypeFile, kLinkStatusWaiting);
    RequestItemIcon(loader.get(), item);
    // The loader's thread may be faster than this line, so either state is right: still queued, or
    // already settled with icon 5.
    EXPECT_TRUE(loader->IsQueued(item->GetId()) || item->GetViewState() == 5);
    // The loader stops running once nothing is left to do. Waiting for that makes the counts and
    // the view value final before they are read.
    ASSERT_TRUE(WaitUntil([&] { return !loader->IsRunning(); }));
    EXPECT_EQ(item->GetViewState(), 5);
    EXPECT_EQ(icons.m_questions, 1);
    EXPECT_EQ(GetLinkItemIconIndex(item), 5);

    RequestItemIcon(loader.get(), item);
    EXPECT_FALSE(loader->IsQueued(item->GetId())) << "a known icon is not asked again";

    // An item with a shell item id is asked by it (its folder exists, so it is looked at).
    CLinkItem* folder = MakeItem("site/", kLinkTypeLocalFolder, kLinkStatusParsed);
    const CItemIdList shellId = CItemIdList::FromPath(m_folder.Path());
    folder->SetShellItemId(shellId.GetBytes());
    RequestItemIcon(loader.get(), folder);
    ASSERT_TRUE(WaitUntil([&] { return !loader->IsRunning(); }));
    EXPECT_EQ(folder->GetViewState(), 5);
    // The look-up was counted as one for a folder, so the kind passed on matches the item.
    EXPECT_EQ(icons.m_folderQuestions, 1);
}

TEST_F(ItemLoadRequest, AFailedLookUpEndsWithTheIconOfTheLinkTypeAndName) {
    constexpr int kFileIcon = 5;
    constexpr int kFolderIcon = 6;
    // Two different indexes, so that the result tells which of the two standard icons was chosen.
    CFixedIcons icons(kFileIcon, kFolderIcon);
    CIconSourceScope scope(&icons);
    CLoaderRef<CShellInfoLoader> loader(new CShellInfoLoader);
    struct SCase {
        const char* name;
        int32_t type;
        int32_t icon;
    };
    const SCase cases[] = {
        {"gone/", kLinkTypeLocalFolder, kFolderIcon},
        {"gone.png", kLinkTypeImage, kFileIcon},
    };
    for (const SCase& test : cases) {
        SCOPED_TRACE(test.name);
        // The item's shell item id names a path deleted from disk since it was taken.
        const std::string path = m_folder.Path() + "/" + test.name;
        // Both names are made as folders, "gone.png" too. Its expected file icon can therefore
        // come only from the link's type and name, not from what once stood on disk.
        std::filesystem::create_directories(path);
        CLinkItem* item = MakeItem(test.name, test.type, kLinkStatusParsed);
        item->SetShellItemId(CItemIdList::FromPath(path).GetBytes());
        std::filesystem::remove_all(path);
        CRecordingObserver observer;
        item->AddObserver(&observer);

        RequestItemIcon(loader.get(), item);
        ASSERT_TRUE(WaitUntil([&] { return !loader->IsRunning(); }));
        EXPECT_EQ(item->GetViewState(), test.icon);
        EXPECT_LE(observer.Calls().size(), 2u) << "being fetched, then the icon";
        // The observer lives for one round while the item lives on, so it has to be taken off
        // before it goes out of scope.
        item->RemoveObserver(&observer);
    }
}

TEST_F(ItemLoadRequest, AnIconRequestThatNeverSettlesCostsAlmostNoProcessorTime) {
    CFixedIcons icons(-1); // a desktop that knows no icon at all
    CIconSourceScope scope(&icons);
    CLoaderRef<CShellInfoLoader> loader(new CShellInfoLoader);
    CLinkItem* item = MakeItem("setup.bin", kLinkTypeFile, kLinkStatusWaiting);
    RequestItemIcon(loader.get(), item);
    // Measured after the request is made, so that mainly the repeated attempts of the following
    // second are counted.
    const double before = ProcessorSeconds();
    SleepMilliseconds(1000);
    const double used = ProcessorSeconds() - before;
    // The request is neither dropped nor settled by the failed look-ups: it stays in the queue and
    // the thread stays alive, which is why its cost matters.
    EXPECT_TRUE(loader->IsRunning());
    EXPECT_TRUE(loader->IsQueued(item->GetId()));
    // A spinning thread would take the whole second; a loaded machine still stays far below.
    EXPECT_LT(used, 0.3);
    // Stopping cancels what is queued, and cancelling turns a view value of 0 back into -1.
    loader->Stop();
    EXPECT_EQ(item->GetViewState(), -1) << "cancelled, the icon is unknown again";
}

TEST_F(ItemLoadRequest, AThumbnailIsMadeForTheItemsPrimary) {
    // Without the variable the picture is looked for below the current directory.
    const char* root = std::getenv("TOLLAVEN_SOURCE_DIR");
    const std::string fixture =
        std::string(root != nullptr ? root : ".") + "/tests/imaging/data/png_png32.png";
    CLinkItem* primary = MakeItem("logo.png", kLinkTypeImage, kLinkStatusDownloaded);
    CLinkItem* duplicate = MakeItem("logo.png", kLinkTypeImage, kLinkStatusDownloaded);
    ASSERT_EQ(duplicate->GetPrimary(), primary);
    // The local folder does not come with the item, and copy_file() does not create it. The
    // picture is put at the primary's path, since that is the item whose thumbnail gets made.
    std::filesystem::create_directories(
        std::filesystem::path(primary->GetLocalPath()).parent_path());
    std::filesystem::copy_file(fixture, primary->GetLocalPath());

    CThumbnailCache cache;
    // The box of 8 by 8 has to agree with the size given to the loader in the next line.
    cache.ApplyThumbnailSize({8, 8, 2, 2});
    CLoaderRef<CContentLoader> loader(new CContentLoader(&cache, 8, 8));
    RequestThumbnail(loader.get(), duplicate);
    ASSERT_TRUE(WaitUntil([&] { return !loader->IsRunning(); }));
    // The request named the duplicate, but the result is filed under the primary's id. A view must
    // look it up by the primary, or it finds nothing.
    EXPECT_EQ(cache.Lookup(duplicate->GetId()), nullptr);
    CImageFrameRef frame = cache.Lookup(primary->GetId());
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->GetId(), 0) << "a picture, not a placeholder";
    EXPECT_EQ(frame->GetThumbnail().GetWidth(), 8);
    EXPECT_FALSE(CanShowThumbnail(cache, *primary)) << "now cached";

    // A page is refused when the request is made, so nothing has to be waited for before checking
    // the queue.
    CLinkItem* page = MakeItem("index.html", kLinkTypeHtml, kLinkStatusDownloaded);
    RequestThumbnail(loader.get(), page);
    EXPECT_FALSE(loader->IsQueued(page->GetId()));
}

} // namespace
} // namespace tollaven
