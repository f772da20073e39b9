// Local folders walked by the walker: folder entries become nodes, a symbolic link is never
// followed (a link loop cannot make the walk endless) and a folder that may not be read ends
// Broken with its error.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "links/site/site_item.h"
#include "links/tree/link_item.h"
#include "links/walk/walk_project.h"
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

// Walks `folder` three levels deep and says what is wrong with the tree.
int WalkAndCheck(const fs::path& folder) {
    CWalkProject* project = CWalkProject::Create();
    std::atomic<bool> ended{false};
    project->SetOwnerCallback(&OnFinish, &ended);
    auto* site = new CSiteItem(folder.string());
    site->SetInt(kSiteDownloadKind, kDownloadKindNone);
    site->SetInt(kSiteRecursion, 3);
    int fault = kLocalWalkOk;
    if (project->AddSite(site, false) != 1)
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
    project->Close();
    project->Release();
    site->Release();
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

} // namespace
} // namespace tollaven
