// Local folders walked by the walker: folder entries become nodes, a symbolic link is never
// followed (a link loop cannot make the walk endless) and a folder that may not be read ends
// Broken with its error.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "links/site/site_item.h"
#include "links/tree/link_item.h"
#include "links/walk/walk_project.h"
#include "tests/links/support/walk_test_support.h"
#include "tests/support/unprivileged.h"

namespace tollaven {
namespace {

namespace fs = std::filesystem;

// What went wrong in the child, as its exit code.
enum ELocalWalkFault {
    kLocalWalkOk = 0,
    kLocalWalkDidNotEnd = 1,
    kLocalWalkLockedNotBroken = 2,
    kLocalWalkThroughLink = 3,
    kLocalWalkEntryMissing = 4,
};

void OnFinish(void* context, int32_t code, int32_t) {
    if (code != 0)
        static_cast<std::atomic<bool>*>(context)->store(true);
}

// A walk of a local folder three levels deep, ended, closed and let go of with the object.
struct SLocalWalk {
    explicit SLocalWalk(const fs::path& folder) : site(new CSiteItem(folder.string())) {
        project->SetOwnerCallback(&OnFinish, &ended);
        site->SetInt(kSiteDownloadKind, kDownloadKindNone);
        site->SetInt(kSiteRecursion, 3);
        added = project->AddSite(site, false) == 1;
    }
    ~SLocalWalk() {
        project->Close();
        project->Release();
        site->Release();
    }
    SLocalWalk(const SLocalWalk&) = delete;
    SLocalWalk& operator=(const SLocalWalk&) = delete;

    CWalkProject* project = CWalkProject::Create();
    CSiteItem* site;
    std::atomic<bool> ended{false};
    bool added = false;
};

// Walks `folder` three levels deep and says what is wrong with the tree.
int WalkAndCheck(const fs::path& folder) {
    SLocalWalk walk(folder);
    CWalkProject* project = walk.project;
    std::atomic<bool>& ended = walk.ended;
    int fault = kLocalWalkOk;
    if (!walk.added)
        fault = kLocalWalkEntryMissing;
    for (int i = 0; i < 3000 && !ended.load(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (fault == kLocalWalkOk && !ended.load())
        fault = kLocalWalkDidNotEnd;
    CDataItemArray items;
    project->GetItems(&items, nullptr);
    bool sawEntry = false;
    for (CBaseDataItem* item : items) {
        auto* node = static_cast<CLinkItem*>(item);
        const std::string path = node->GetLocalPath();
        if (fault == kLocalWalkOk && path.find("/loop/") != std::string::npos)
            fault = kLocalWalkThroughLink;
        if (fault == kLocalWalkOk && path == (folder / "locked").string() &&
            (node->GetStatus() != kLinkStatusBroken || node->GetError() != 108))
            fault = kLocalWalkLockedNotBroken;
        if (path == (folder / "sub" / "b.html").string())
            sawEntry = true;
        item->Release();
    }
    if (fault == kLocalWalkOk && !sawEntry)
        fault = kLocalWalkEntryMissing;
    return fault;
}

TEST(WalkLocal, LinkLoopsAreNotFollowedAndUnreadableFoldersAreBroken) {
    // A folder `nobody` can reach, with one inside that it may not read.
    char pattern[] = "/tmp/tollaven_local_walkXXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const fs::path folder = pattern;
    ::chmod(folder.c_str(), 0755);
    fs::create_directories(folder / "sub");
    fs::create_directories(folder / "locked" / "inside");
    std::ofstream(folder / "a.txt") << "a";
    std::ofstream(folder / "sub" / "b.html") << "<html><a href=../a.txt>a</a></html>";
    ::chmod((folder / "sub").c_str(), 0755);
    fs::create_directory_symlink(folder, folder / "loop");
    ::chmod((folder / "locked").c_str(), 0);

    const int fault = testing::RunUnprivileged([&] { return WalkAndCheck(folder); });
    ::chmod((folder / "locked").c_str(), 0700);
    fs::remove_all(folder);
    EXPECT_EQ(fault, kLocalWalkOk);
}

// A pipe named like a page in a walked folder ends Broken: opening it for reading would wait
// for a writer, and the walk would never end nor its project close.
TEST(WalkLocal, APipeNamedLikeAPageDoesNotHoldTheWalk) {
    char pattern[] = "/tmp/tollaven_local_pipeXXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const fs::path folder = pattern;
    std::ofstream(folder / "page.html") << "<html><a href=pipe.html>p</a></html>";
    ASSERT_EQ(::mkfifo((folder / "pipe.html").c_str(), 0600), 0);

    SLocalWalk walk(folder);
    ASSERT_TRUE(walk.added);
    EXPECT_TRUE(testing::WaitOrOpenPipe(walk.ended, (folder / "pipe.html").string()));
    CDataItemArray items;
    walk.project->GetItems(&items, nullptr);
    int pipes = 0;
    for (CBaseDataItem* item : items) {
        auto* node = static_cast<CLinkItem*>(item);
        if (node->GetLocalPath() == (folder / "pipe.html").string() && node->IsPrimary()) {
            ++pipes;
            EXPECT_EQ(node->GetStatus(), kLinkStatusBroken);
        }
        item->Release();
    }
    EXPECT_EQ(pipes, 1);
    fs::remove_all(folder);
}

} // namespace
} // namespace tollaven
