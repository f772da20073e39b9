// The queue file: its exact bytes, files that are refused without leaving anything behind in
// the project, and generated trees that come back with the same fields, statistics and
// primaries.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "core/settings/settings_schema.h"
#include "links/queue/walk_project_file.h"
#include "links/site/link_filter.h"
#include "links/tree/link_local_file.h"
#include "links/tree/link_stats.h"
#include "platform/kernel/archive.h"
#include "platform/kernel/date_time.h"
#include "tests/links/support/walk_test_support.h"
#include "tests/support/fake_shell_namespace.h"
#include "tests/support/hex_bytes.h"

namespace tollaven {
namespace {

namespace fs = std::filesystem;

std::string Hex(std::string_view digits) {
    const std::vector<uint8_t> bytes = testing::FromHex(digits);
    return std::string(bytes.begin(), bytes.end());
}

// Pieces of a queue file, little-endian.
std::string Int32(int32_t value) {
    std::string bytes(4, '\0');
    for (int i = 0; i < 4; ++i)
        bytes[static_cast<size_t>(i)] = static_cast<char>(static_cast<uint32_t>(value) >> (8 * i));
    return bytes;
}
std::string Int64(int64_t value) {
    return Int32(static_cast<int32_t>(value)) + Int32(static_cast<int32_t>(value >> 32));
}
// A string shorter than 255 bytes: its length byte, then the bytes.
std::string Text(std::string_view text) {
    return std::string(1, static_cast<char>(text.size())) + std::string(text);
}
std::string TextEntry(uint16_t id, std::string_view text) {
    return std::string{static_cast<char>(id & 0xFF), static_cast<char>(id >> 8), '\x04'} +
           Text(text);
}
std::string IntEntry(uint16_t id, int32_t value) {
    return std::string{static_cast<char>(id & 0xFF), static_cast<char>(id >> 8), '\x01'} +
           Int32(value);
}

const std::string kMagic = "LP-Q 1.0";
const std::string kEmptyQueue = Hex("4C 50 2D 51 20 31 2E 30 01 00 00 00 00 00 00 00");

// The fields of a node record that the fixtures vary; the others are fixed.
struct SNode {
    int32_t level;
    uint32_t flags;
    int32_t category;
    int32_t type;
    int32_t status;
    std::string name;
    std::string url;
    std::string localPath;
    int32_t children;
};

std::string NodeRecord(const SNode& node) {
    return Int32(1) + Int32(node.level) + Int32(node.level) + Int32(7) + Int32(40) +
           Int32(static_cast<int32_t>(node.flags)) + Int32(1) + Int32(node.category) +
           Int32(node.type) + Int32(0) + Int32(node.status) + Int32(2) + Text(node.name) +
           Text(node.url) + Text(node.localPath) + Text("<a href=x>") + Text(node.url) + Text("") +
           Text("http://127.0.0.1:9/a/") + Text("") + Text("") + Int64(0x100000002) + Int64(-1) +
           Hex("00000000 00000000 0000f83f") + Int32(node.children);
}

// A site walk of http://127.0.0.1:9/a/ two levels deep: the start page, stopped, with three
// links: one that was being fetched, one being parsed and one to another site.
// The sparse map holds no empty mask lists (ids 3 and 5).
const std::string kSiteItem =
    "MDSA" + Int32(9) + TextEntry(0, "FFFFFFFF") + TextEntry(1, "00000002") + TextEntry(2, "0") +
    TextEntry(4, "0") + TextEntry(6, "0") + TextEntry(7, "0") +
    TextEntry(100, "http://127.0.0.1:9/a/") + IntEntry(116, 2) + IntEntry(119, 6);
const std::string kStartRecord =
    NodeRecord({0, 0x403, kLinkCategorySameSite, kLinkTypeHtml, kLinkStatusStopped, "a",
                "http://127.0.0.1:9/a/", "/nonexistent-tollaven/a/[default].html", 3});
const std::string kFetchedRecord =
    NodeRecord({1, 0x403, kLinkCategorySameSite, kLinkTypeImage, kLinkStatusProcessing, "b.png",
                "http://127.0.0.1:9/a/b.png", "/nonexistent-tollaven/a/b.png", 0});
const std::string kParsedRecord =
    NodeRecord({1, 0x003, kLinkCategorySameSite, kLinkTypeHtml, kLinkStatusParsing, "c.html",
                "http://127.0.0.1:9/a/c.html", "/nonexistent-tollaven/a/c.html", 0});
const std::string kExternalRecord =
    NodeRecord({1, 0x802, kLinkCategoryExternal, kLinkTypeArchive, kLinkStatusExternal, "d.zip",
                "http://127.0.0.2:9/d.zip", "/nonexistent-tollaven/d.zip", 0});
const std::string kOneWalk = kMagic + Int32(1) + Int32(1) + kSiteItem + kStartRecord +
                             kFetchedRecord + kParsedRecord + kExternalRecord;
// The status of the first link, in the file above.
const size_t kFetchedStatusAt = kMagic.size() + 8 + kSiteItem.size() + kStartRecord.size() + 4 * 10;

std::vector<std::string> DescribeTrees(CWalkProject* project);
void ExpectSameLines(const std::vector<std::string>& actual,
                     const std::vector<std::string>& expected);

class QueueFileTest : public testing::CWalkFixture {
protected:
    // The fixtures' walks name no destination: their files go to the download folder, which
    // holds the local files they store (none of which exists).
    void SetUp() override {
        CWalkFixture::SetUp();
        m_cacheBefore = GetSettingsStore()->GetTextValue(kSettingCacheFolder);
        GetSettingsStore()->SetText(kSettingDownloadFolder, kDownloads);
        GetSettingsStore()->SetText(kSettingCacheFolder, kCache);
    }
    // The walk tests that run after these in the same process name no file in a cache folder.
    void TearDown() override {
        GetSettingsStore()->SetText(kSettingCacheFolder, m_cacheBefore);
        CWalkFixture::TearDown();
    }
    std::string m_cacheBefore;
    static constexpr const char* kDownloads = "/nonexistent-tollaven";
    static constexpr const char* kCache = "/nonexistent-tollaven-cache";

    std::string Save(CWalkProject* project) {
        std::string bytes;
        CArchiveWriter writer(bytes);
        project->Serialize(writer);
        return bytes;
    }
    // Loads without waking the thread, so that the test sees the queue as loaded.
    EQueueFileLoad Load(CWalkProject* project, const std::string& bytes) {
        project->HoldWake(true);
        CArchiveReader reader(bytes);
        return project->Serialize(reader);
    }
    void ExpectEmpty(CWalkProject* project) {
        EXPECT_EQ(project->GetItems(nullptr, nullptr), 0);
        EXPECT_EQ(project->GetStartItemCount(), 0);
        EXPECT_EQ(project->GetWaitingCount(), 0u);
        EXPECT_EQ(project->GetLastStartId(), 0u);
        EXPECT_TRUE(project->GetLinkStats()->GetCounts() == CLinkCounts{});
    }
    CLinkItem* ChildOf(CLinkItem* node, int32_t index) {
        return static_cast<CLinkItem*>(node->GetChild(index, false));
    }
    // A queue file of one walk whose nodes are each the only child of the one before.
    static std::string ChainFile(int depth) {
        std::string bytes = kMagic + Int32(1) + Int32(1) + kSiteItem;
        for (int i = 0; i < depth; ++i)
            bytes +=
                NodeRecord({i, 0x002, kLinkCategorySameSite, kLinkTypeHtml, kLinkStatusStopped, "n",
                            "http://127.0.0.1:9/" + std::to_string(i),
                            "/nonexistent-tollaven/" + std::to_string(i), i + 1 < depth ? 1 : 0});
        return bytes;
    }
};

TEST_F(QueueFileTest, AnEmptyQueueIsTheSixteenByteHeader) {
    EXPECT_EQ(Save(m_project), kEmptyQueue);
    EXPECT_EQ(Load(m_project, kEmptyQueue), EQueueFileLoad::kLoaded);
    ExpectEmpty(m_project);
}

TEST_F(QueueFileTest, OneWalkLoadsAndIsWrittenBackByteForByte) {
    ASSERT_EQ(Load(m_project, kOneWalk), EQueueFileLoad::kLoaded);
    ASSERT_EQ(m_project->GetStartItemCount(), 1);
    CLinkItem* start = m_project->FindStartItem("http://127.0.0.1:9/a", false);
    ASSERT_NE(start, nullptr);
    EXPECT_EQ(m_project->GetLastStartId(), start->GetId());
    EXPECT_FALSE(m_project->IsNewStartUrl("http://127.0.0.1:9/a/"));
    EXPECT_EQ(start->GetStatus(), kLinkStatusStopped);
    EXPECT_EQ(start->GetLocalPath(), "/nonexistent-tollaven/a/[default].html");
    EXPECT_EQ(start->GetSize(0), 0x100000002);
    EXPECT_EQ(start->GetTagMarkup(), "<a href=x>");
    EXPECT_EQ(start->GetReferrer(), "http://127.0.0.1:9/a/");
    EXPECT_EQ(start->GetSourceLine(), 40);
    const CSiteItem* site = start->GetSiteItem();
    ASSERT_NE(site, nullptr);
    EXPECT_EQ(site->GetIntOption(kSiteRecursion), 2);
    EXPECT_EQ(site->GetIntOption(kSiteDownloadKind), kDownloadKindSite);
    EXPECT_EQ(site->GetFilter().GetProtocolMask(), 2u);

    ASSERT_EQ(start->GetChildCount(), 3);
    // Work that was under way when the file was written is taken up again.
    EXPECT_EQ(ChildOf(start, 0)->GetStatus(), kLinkStatusWaiting);
    EXPECT_EQ(ChildOf(start, 1)->GetStatus(), kLinkStatusWaiting);
    EXPECT_EQ(ChildOf(start, 2)->GetStatus(), kLinkStatusExternal);
    EXPECT_EQ(ChildOf(start, 2)->GetCategory(), kLinkCategoryExternal);
    EXPECT_EQ(m_project->GetWaitingCount(), 2u);
    const CLinkCounts counts = m_project->GetLinkStats()->GetCounts();
    EXPECT_EQ(counts.byStatus[kLinkStatusWaiting], 2);
    EXPECT_EQ(counts.byStatus[kLinkStatusStopped], 1);
    EXPECT_EQ(counts.byStatus[kLinkStatusExternal], 1);
    EXPECT_EQ(counts.byType[kLinkTypeHtml], 2);

    std::string expected = kOneWalk;
    expected[kFetchedStatusAt] = static_cast<char>(kLinkStatusWaiting);
    expected[kFetchedStatusAt + kFetchedRecord.size()] = static_cast<char>(kLinkStatusWaiting);
    EXPECT_EQ(testing::ToHex(std::span(reinterpret_cast<const uint8_t*>(Save(m_project).data()),
                                       expected.size())),
              testing::ToHex(
                  std::span(reinterpret_cast<const uint8_t*>(expected.data()), expected.size())));
    EXPECT_EQ(Save(m_project), expected);
}

TEST_F(QueueFileTest, ARefusedFileLeavesTheProjectEmpty) {
    std::string badNode = kOneWalk;
    badNode[kFetchedStatusAt - 40] = 2; // the first link's record version
    std::string badStatus = kOneWalk;
    badStatus[kFetchedStatusAt] = 15;
    const std::string header = kMagic + Int32(1);
    const struct SCase {
        const char* what;
        std::string bytes;
        EQueueFileLoad result;
    } cases[] = {
        {"nothing", "", EQueueFileLoad::kNotQueueFile},
        {"part of the magic", "LP-Q 1.", EQueueFileLoad::kNotQueueFile},
        {"another magic", "LP-Q 1.1" + kOneWalk.substr(8), EQueueFileLoad::kNotQueueFile},
        {"another case", "lp-q 1.0" + kOneWalk.substr(8), EQueueFileLoad::kNotQueueFile},
        {"version 2", kMagic + Int32(2) + kOneWalk.substr(12), EQueueFileLoad::kOtherVersion},
        {"version 2 of an empty queue", kMagic + Int32(2) + Int32(0),
         EQueueFileLoad::kOtherVersion},
        {"a count without its walk", header + Int32(1), EQueueFileLoad::kDamaged},
        {"a count of 2^32 - 1", header + Int32(-1) + kOneWalk.substr(16), EQueueFileLoad::kDamaged},
        {"no site item", header + Int32(1) + "MDSX" + kOneWalk.substr(20),
         EQueueFileLoad::kDamaged},
        {"a node record of version 2", badNode, EQueueFileLoad::kDamaged},
        {"a status out of range", badStatus, EQueueFileLoad::kDamaged},
        {"a child count the file cannot hold",
         header + Int32(1) + kSiteItem + kStartRecord.substr(0, kStartRecord.size() - 4) +
             Int32(100000000) + kOneWalk.substr(kFetchedStatusAt - 40),
         EQueueFileLoad::kDamaged},
        {"a second walk cut short", header + Int32(2) + kOneWalk.substr(16) + kSiteItem,
         EQueueFileLoad::kDamaged},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(Load(m_project, kOneWalk), EQueueFileLoad::kLoaded);
        EXPECT_EQ(Load(m_project, c.bytes), c.result);
        ExpectEmpty(m_project);
    }
    // Cut anywhere, the file is refused.
    for (size_t size = 0; size < kOneWalk.size(); ++size) {
        SCOPED_TRACE(size);
        ASSERT_EQ(Load(m_project, kOneWalk), EQueueFileLoad::kLoaded);
        EXPECT_NE(Load(m_project, kOneWalk.substr(0, size)), EQueueFileLoad::kLoaded);
        ExpectEmpty(m_project);
    }
}

TEST_F(QueueFileTest, BytesAfterTheLastWalkKeepTheWalksButAreReported) {
    EXPECT_EQ(Load(m_project, kOneWalk + "x"), EQueueFileLoad::kExtraBytes);
    EXPECT_EQ(m_project->GetStartItemCount(), 1);
    EXPECT_EQ(m_project->GetItems(nullptr, nullptr), 4);
    EXPECT_TRUE(IsQueueFileLoss(EQueueFileLoad::kExtraBytes));
}

// The document lets a file's bytes go once its trees are built: nothing may read them after
// that call, whose bytes are overwritten here, and a refused file never reaches it.
TEST_F(QueueFileTest, TheInputIsReadNoMoreOnceTheTreesAreBuilt) {
    ASSERT_EQ(Load(m_project, kOneWalk), EQueueFileLoad::kLoaded);
    const std::string loadedWhole = Save(m_project);
    struct Case {
        std::string file;
        EQueueFileLoad result;
        int calls;
    } cases[] = {
        {kOneWalk, EQueueFileLoad::kLoaded, 1},
        {kOneWalk + "x", EQueueFileLoad::kExtraBytes, 1},
        {kOneWalk.substr(0, kOneWalk.size() - 1), EQueueFileLoad::kDamaged, 0},
        {"LP-Q 2.0" + kOneWalk.substr(8), EQueueFileLoad::kNotQueueFile, 0},
    };
    for (Case& c : cases) {
        int calls = 0;
        m_project->HoldWake(true);
        CArchiveReader reader(c.file);
        const EQueueFileLoad result = m_project->Serialize(reader, [&] {
            ++calls;
            std::fill(c.file.begin(), c.file.end(), '\xEE');
        });
        EXPECT_EQ(result, c.result) << c.calls;
        EXPECT_EQ(calls, c.calls);
        if (c.calls == 1) {
            EXPECT_EQ(Save(m_project), loadedWhole);
        }
    }
}

// A stored local file is where a resumed walk writes the server's bytes: one that does not lie
// inside the job's folder (or the cache folder) is made afresh from the address.
TEST_F(QueueFileTest, AStoredLocalFileOutsideTheJobsFoldersIsNamedAfresh) {
    const std::string url = "http://127.0.0.1:9/a/x.html";
    const struct SCase {
        const char* path;
        bool kept;
    } cases[] = {
        {"/nonexistent-tollaven/a/x.html", true},
        {"/nonexistent-tollaven-cache/127.0.0.1/x.html", true},
        {"/etc/cron.d/x", false},
        {"/nonexistent-tollaven/../etc/x", false},
        {"/nonexistent-tollaven/./x.html", false},
        {"/nonexistent-tollaven//x.html", false},
        {"/nonexistent-tollavenx/x.html", false},
        {"/nonexistent-tollaven", false},
        {"/", false},
        {"x.html", false},
        {"../x.html", false},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.path);
        const std::string file = kMagic + Int32(1) + Int32(1) + kSiteItem +
                                 NodeRecord({0, 0x402, kLinkCategorySameSite, kLinkTypeHtml,
                                             kLinkStatusStopped, "a", url, c.path, 0});
        ASSERT_EQ(Load(m_project, file), EQueueFileLoad::kLoaded);
        CLinkItem* node = m_project->FindStartItem(url, false);
        ASSERT_NE(node, nullptr);
        int32_t error = 0;
        const std::string fresh = MakeLocalFileName(node->GetSiteItem(), url, 0, error);
        ASSERT_TRUE(fresh.starts_with(std::string(kDownloads) + "/")) << fresh;
        EXPECT_EQ(node->GetLocalPath(), c.kept ? std::string(c.path) : fresh);
        // The file written back holds the path the node now has.
        EXPECT_EQ(Save(m_project).find(Text(url) + Text(c.path)) != std::string::npos, c.kept);
    }
}

// Many fetched files of one folder are looked up together when the queue opens: those still on
// disk keep their state and size, those gone (or in a folder that is gone) are Stopped, as a
// lone file is.
TEST_F(QueueFileTest, FetchedFilesOfAFolderKeepTheirSizeAndGoneOnesAreStopped) {
    const fs::path folder = m_folder / "fetched";
    GetSettingsStore()->SetText(kSettingDownloadFolder, folder.string());
    fs::create_directories(folder / "a");
    constexpr int kFiles = 40;
    std::string records;
    for (int i = 0; i < kFiles; ++i) {
        // Even files are on disk with a size of their own; odd ones are gone, and every fifth
        // lies in a folder that is gone too.
        const std::string name = "f" + std::to_string(i) + ".png";
        const fs::path path = folder / (i % 5 == 4 ? "gone" : "a") / name;
        if (i % 2 == 0)
            std::ofstream(path) << std::string(static_cast<size_t>(i) * 10 + 1, 'x');
        records += NodeRecord({1, 0x003, kLinkCategorySameSite, kLinkTypeImage, kLinkStatusParsed,
                               name, "http://127.0.0.1:9/a/" + name, path.string(), 0});
    }
    const std::string file =
        kMagic + Int32(1) + Int32(1) + kSiteItem +
        NodeRecord({0, 0x403, kLinkCategorySameSite, kLinkTypeHtml, kLinkStatusStopped, "a",
                    "http://127.0.0.1:9/a/", (folder / "a" / "index.html").string(), kFiles}) +
        records;
    ASSERT_EQ(Load(m_project, file), EQueueFileLoad::kLoaded);
    CLinkItem* start = m_project->FindStartItem("http://127.0.0.1:9/a/", false);
    ASSERT_NE(start, nullptr);
    ASSERT_EQ(start->GetChildCount(), kFiles);
    for (int i = 0; i < kFiles; ++i) {
        SCOPED_TRACE(i);
        CLinkItem* node = ChildOf(start, i);
        const bool onDisk = i % 2 == 0 && i % 5 != 4;
        EXPECT_EQ(node->GetStatus(), onDisk ? kLinkStatusParsed : kLinkStatusStopped);
        EXPECT_EQ(node->GetSize(1), onDisk ? int64_t{i} * 10 + 1 : -1);
    }
}

// A node leaves its duplicate chain alone when its project is emptied only while the emptying
// marks it; a file that carried the mark would let the project take the whole index along
// while a node held elsewhere still points into it.
TEST_F(QueueFileTest, AStoredLeavingFlagIsNotTakenOver) {
    const std::string image = "http://127.0.0.1:9/a/b.png";
    auto walk = [&](const std::string& start, uint32_t childFlags) {
        return kSiteItem +
               NodeRecord({0, 0x402, kLinkCategorySameSite, kLinkTypeHtml, kLinkStatusStopped, "s",
                           start, "", 1}) +
               NodeRecord({1, childFlags, kLinkCategorySameSite, kLinkTypeImage, kLinkStatusStopped,
                           "b.png", image, "", 0});
    };
    const std::string file = kMagic + Int32(1) + Int32(2) + walk("http://127.0.0.1:9/a/", 0x402) +
                             walk("http://127.0.0.1:9/b/", 0x80000402);
    ASSERT_EQ(Load(m_project, file), EQueueFileLoad::kLoaded);
    CLinkItem* second = m_project->FindStartItem("http://127.0.0.1:9/b/", false);
    ASSERT_NE(second, nullptr);
    ASSERT_EQ(second->GetChildCount(), 1);
    // A view holds the duplicate while its tree is removed and the project emptied.
    CLinkItem* held = ChildOf(second, 0);
    held->AddRef();
    EXPECT_EQ(held->GetFlags() & kLinkItemTransientFlags, 0u);
    EXPECT_FALSE(held->IsPrimary());
    m_project->RemoveItem(second);
    m_project->Clear();
    ExpectEmpty(m_project);
    // Its last release leaves the chain: the primary must still be there to be left.
    held->Release();
}

TEST_F(QueueFileTest, ADeepChainLoadsAndIsWrittenBack) {
    // A node per record, each the only child of the one before: no reader or walk of the
    // loaded tree may recurse once per level.
    constexpr int kDepth = 100000;
    const std::string bytes = ChainFile(kDepth);
    ASSERT_EQ(Load(m_project, bytes), EQueueFileLoad::kLoaded);
    EXPECT_EQ(m_project->GetItems(nullptr, nullptr), kDepth);
    EXPECT_EQ(m_project->GetLinkStats()->GetCounts().byStatus[kLinkStatusStopped], kDepth);
    EXPECT_EQ(Save(m_project), bytes);
    m_project->Clear();
    ExpectEmpty(m_project);
}

TEST_F(QueueFileTest, TheStartsOfFolderJobsAreFoundUnderTheirFolders) {
    testing::CFakeShellNamespace fake;
    const struct SCase {
        const char* what;
        std::string uri;
        std::string folder; // a folder above the start, itself no start
        bool sameFields;
    } cases[] = {
        // The failed fetch's count of bytes on disk (0) is looked up again: there are none.
        {"FTP", "ftp://127.0.0.1:1/pub/a/b.bin", "ftp://127.0.0.1:1/pub/a/", false},
        {"local, below the shell roots", fake.Desktop() + "/folder", fake.Desktop(), true},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        m_project->Close();
        ASSERT_EQ(Walk(MakeSite(c.uri, 1)), kWalkDone);
        ASSERT_TRUE(m_project->IsNewStartUrl(c.folder));

        CWalkProject* loaded = CWalkProject::Create();
        ASSERT_EQ(Load(loaded, Save(m_project)), EQueueFileLoad::kLoaded);
        if (c.sameFields)
            ExpectSameLines(DescribeTrees(loaded), DescribeTrees(m_project));
        else
            EXPECT_EQ(DescribeTrees(loaded).size(), DescribeTrees(m_project).size());
        EXPECT_EQ(loaded->GetStartItemCount(), m_project->GetStartItemCount());
        CLinkItem* start = loaded->FindStartItem(c.uri, false);
        ASSERT_NE(start, nullptr);
        EXPECT_NE(start->GetParent(false), nullptr);
        EXPECT_TRUE(loaded->IsNewStartUrl(c.folder));
        loaded->Release();
    }
}

// --- Round trips of generated trees ---

// Everything a node's record holds and what its registration makes of it, in one line.
std::string Describe(CLinkItem* node) {
    int32_t low = 0, high = 0, dateStatus = 0;
    node->GetTriple(low, high, dateStatus);
    return std::to_string(node->GetLevel()) + " " + std::to_string(node->GetSiteLevel()) + " " +
           std::to_string(node->GetSourceColumn()) + " " + std::to_string(node->GetSourceLine()) +
           " f" + std::to_string(node->GetFlags()) + " k" + std::to_string(node->GetLinkKind()) +
           " c" + std::to_string(node->GetCategory()) + " t" + std::to_string(node->GetType()) +
           " e" + std::to_string(node->GetError()) + " s" + std::to_string(node->GetStatus()) +
           " p" + std::to_string(node->GetProtocol()) + " o" +
           std::to_string(node->GetOccurrence()) + (node->IsPrimary() ? " primary" : " dup") +
           " b" + std::to_string(node->GetBrokenChildren()) + " [" + node->GetName() + "][" +
           node->GetUrl() + "][" + node->GetLocalPath() + "][" + node->GetTagMarkup() + "][" +
           node->GetUri() + "][" + node->GetNote() + "][" + node->GetReferrer() + "][" +
           node->GetFragment() + "][" + node->GetPostData() + "] " +
           std::to_string(node->GetSize(0)) + " " + std::to_string(node->GetSize(1)) + " " +
           std::to_string(low) + " " + std::to_string(high) + " " + std::to_string(dateStatus) +
           " n" + std::to_string(node->GetChildCount());
}

// Every node of the project's trees, depth first.
std::vector<std::string> DescribeTrees(CWalkProject* project) {
    CDataItemArray items;
    project->GetItems(&items, nullptr);
    std::vector<std::string> lines;
    std::vector<CLinkItem*> pending;
    for (auto it = items.rbegin(); it != items.rend(); ++it) {
        auto* node = static_cast<CLinkItem*>(*it);
        if (node->GetParent(false) == nullptr)
            pending.push_back(node);
    }
    while (!pending.empty()) {
        CLinkItem* node = pending.back();
        pending.pop_back();
        lines.push_back(Describe(node));
        for (int32_t i = node->GetChildCount(); i-- > 0;)
            pending.push_back(static_cast<CLinkItem*>(node->GetChild(i, false)));
    }
    for (CBaseDataItem* item : items)
        item->Release();
    return lines;
}

// Every option of a site item and every field of its walk filter.
std::string DescribeSite(const CSiteItem& site) {
    std::string text;
    const CSettingsSchema& schema = GetSiteOptionSchema();
    for (int i = 0; i < schema.GetEntryCount(); ++i)
        text += schema.GetEntry(i).key + "=" + site.GetTextOption(schema.GetEntry(i).id) + " ";
    const CLinkFilter& filter = site.GetFilter();
    return text + "destination=" + site.GetTextOption(kSiteDestination) +
           " kind=" + std::to_string(site.GetIntOption(kSiteDownloadKind)) + " filter " +
           std::to_string(filter.GetKindMask()) + " " + std::to_string(filter.GetTypeMask()) + " " +
           std::to_string(filter.GetProtocolMask()) + " " +
           std::to_string(filter.IsCaseSensitive()) + " " +
           std::to_string(filter.GetFollowExternal()) + " " +
           std::to_string(filter.GetIgnoreEmpty()) + " [" + filter.GetIncludeMaskText() + "][" +
           filter.GetExcludeMaskText() + "]";
}

// Long texts are cut in the report of a difference.
void ExpectSameLines(const std::vector<std::string>& actual,
                     const std::vector<std::string>& expected) {
    ASSERT_EQ(actual.size(), expected.size());
    auto shortened = [](const std::string& line) {
        std::string shown =
            line.size() > 400 ? line.substr(0, 200) + "..." + line.substr(line.size() - 200) : line;
        std::replace(shown.begin(), shown.end(), '\0', '0');
        return shown;
    };
    int reported = 0;
    for (size_t i = 0; i < actual.size() && reported < 5; ++i) {
        if (actual[i] != expected[i]) {
            ADD_FAILURE() << "node " << i << "\n  is " << shortened(actual[i]) << "\n  was "
                          << shortened(expected[i]);
            ++reported;
        }
    }
}

class QueueRoundTripTest : public QueueFileTest {
protected:
    // A walk of an empty local folder, ended, so that the tests hang their trees below it.
    CLinkItem* StartLocalWalk(const std::string& folderName) {
        const fs::path folder = m_folder / folderName;
        fs::create_directories(folder);
        CSiteItem* site = MakeSite(folder.string(), kDownloadKindNone);
        site->SetInt(kSiteEnablePost, 1);
        site->SetText(kSitePostData, "q=1");
        EXPECT_EQ(Walk(site), kWalkDone);
        m_project->HoldWake(true);
        return m_project->FindStartItem(folder.string(), false);
    }

    std::string RandomText(std::mt19937& random) {
        static const std::string kLengths[] = {"",
                                               "x",
                                               "a name",
                                               std::string(300, 'l'),
                                               std::string(70000, 'L'),
                                               std::string("nul\0and\xff", 8)};
        return kLengths[random() % std::size(kLengths)] + std::to_string(random() % 1000);
    }

    // A node as a parse makes it, with every field drawn at random. Half the addresses are
    // remote (some with a stored local file), the rest local files and folders.
    CLinkItem* RandomNode(std::mt19937& random, CLinkItem* page, const std::string& address,
                          bool folderChild) {
        CRemoteLinkItem* node = CRemoteLinkItem::Create(page->GetSiteItem(), false, m_project);
        node->SetUrl(address);
        node->SetName(RandomText(random));
        node->SetUri(RandomText(random));
        node->SetNote(RandomText(random));
        node->SetReferrer(RandomText(random));
        node->SetFragment(random() % 2 ? "#f" + std::to_string(random() % 9) : "");
        node->SetTagMarkup(RandomText(random));
        node->SetPostData(page->GetSiteItem());
        node->SetLevel(static_cast<int32_t>(random() % 5), static_cast<int32_t>(random() % 5));
        node->SetSourcePosition(static_cast<int32_t>(random() % 200) - 1,
                                static_cast<int32_t>(random() % 200) - 1);
        node->SetLinkKind(static_cast<int32_t>(random() % kLinkKindCount));
        node->SetCategory(static_cast<int32_t>(random() % kLinkCategoryCount));
        static const int32_t kFolderChildTypes[] = {kLinkTypeLocalFolder, kLinkTypeHtml,
                                                    kLinkTypeUrlList};
        node->SetType(folderChild ? kFolderChildTypes[random() % 3]
                                  : static_cast<int32_t>(random() % kLinkTypeCount));
        // Unknown, Processing and Parsing come back Waiting: another test.
        int32_t status = static_cast<int32_t>(random() % kLinkStatusCount);
        if (status <= kLinkStatusParsing)
            status = kLinkStatusWaiting;
        if (status == kLinkStatusBroken)
            node->SetBroken(100 + static_cast<int32_t>(random() % 20));
        else
            node->SetStatus(status);
        const uint32_t flags[] = {0, kLinkItemKeepExisting, kLinkItemFullDownload,
                                  kLinkItemInfoOnly, kDataItemChecked};
        node->ChangeFlags(flags[random() % std::size(flags)], 0);
        const int64_t sizes[] = {-1, 0, 1234, int64_t{5} << 32};
        node->SetSize(sizes[random() % 4], 0);
        if (random() % 3 == 0)
            node->SetDate(CDateTime(45000.0 + random() % 1000));
        return node;
    }

    // A tree below `top` from a pool of addresses, level by level as a walk registers its
    // links, so that the first occurrence of an address is its primary. Only primaries get
    // children, as only they are parsed.
    void GrowTree(std::mt19937& random, CLinkItem* top, int levels) {
        std::vector<std::string> pool;
        for (int i = 0; i < 24; ++i)
            pool.push_back("http://127.0.0.1:9/p" + std::to_string(i) + ".html");
        for (int i = 0; i < 6; ++i) {
            const fs::path file = m_folder / "local" / ("f" + std::to_string(i) + ".txt");
            fs::create_directories(file.parent_path());
            if (i % 2 == 0)
                std::ofstream(file) << std::string(static_cast<size_t>(i) * 10, 'x');
            pool.push_back(file.string());
        }
        pool.push_back((m_folder / "local").string());
        // The children of a local folder come from addresses of their own, so that none of
        // them is the duplicate of a file: the file's type would be copied to it, and a
        // folder's files are not saved.
        std::vector<std::string> folderPool;
        for (int i = 0; i < 8; ++i)
            folderPool.push_back("http://127.0.0.1:9/d" + std::to_string(i) + "/");
        std::vector<CLinkItem*> pages{top};
        for (int level = 0; level < levels; ++level) {
            std::vector<CLinkItem*> next;
            for (CLinkItem* page : pages) {
                if (!page->IsPrimary())
                    continue;
                const bool folder = page->GetType() == kLinkTypeLocalFolder;
                std::vector<std::string> addresses = folder ? folderPool : pool;
                std::shuffle(addresses.begin(), addresses.end(), random);
                addresses.resize(1 + random() % 5);
                CDataItemArray found;
                for (const std::string& address : addresses)
                    found.push_back(RandomNode(random, page, address, folder));
                m_project->AddChildLinks(page, found);
                for (int32_t i = 0; i < page->GetChildCount(); ++i)
                    next.push_back(ChildOf(page, i));
            }
            pages = next;
        }
    }
};

TEST_F(QueueRoundTripTest, GeneratedTreesComeBackWithTheSameFieldsStatisticsAndPrimaries) {
    for (uint32_t seed : {1u, 2u, 3u, 4u}) {
        SCOPED_TRACE(seed);
        std::mt19937 random(seed);
        m_project->HoldWake(false);
        m_project->Close();
        CLinkItem* start = StartLocalWalk("start" + std::to_string(seed));
        ASSERT_NE(start, nullptr);
        // Options of every kind, the filter's among them, set as the Download dialog sets them.
        CSiteItem* site = start->GetSiteItem();
        site->SetText(kSiteFilterKinds, "0x00ff" + std::to_string(seed));
        site->SetText(kSiteFilterProtocols, "6");
        site->SetText(kSiteFilterCaseSensitive, "1");
        site->SetText(kSiteFilterInclude, "*.html; *.htm;*.*");
        site->SetInt(kSiteFilterIncludeEnable, 1);
        site->SetText(kSiteFilterExclude, "*.zip");
        site->SetText(kSiteFilterExternal, std::to_string(seed % 2));
        site->SetText(kSiteResidence, "residence " + std::to_string(seed));
        site->SetInt(kSiteRecursion, 7);
        site->SetInt(kSiteIgnoreEmpty, 0);
        site->SetInt(kSiteEnableReferrer, 1);
        site->SetText(kSiteReferrer, "http://127.0.0.1:9/from");
        site->SetText(kSiteFinishOnMaxRec, "1");
        site->SetText(kSiteId, "");
        // The type mask has no option: every job starts with this one.
        site->GetFilter().SetTypeMask(kLinkFilterJobTypes);
        const std::string options = DescribeSite(*site);
        CRemoteLinkItem* page = CRemoteLinkItem::Create(start->GetSiteItem(), false, m_project);
        page->SetUrl("http://127.0.0.1:9/index.html");
        page->SetType(kLinkTypeHtml);
        page->SetStatus(kLinkStatusStopped);
        CDataItemArray found{page};
        m_project->AddChildLinks(start, found);
        GrowTree(random, page, 4);

        const std::vector<std::string> before = DescribeTrees(m_project);
        // The trees hold what the file must carry: duplicates and local folders.
        auto holds = [&](const char* what) {
            return std::any_of(before.begin(), before.end(), [&](const std::string& line) {
                return line.find(what) != std::string::npos;
            });
        };
        EXPECT_TRUE(holds(" dup ") && holds(" t11 ")) << before.size();
        const CLinkCounts counts = m_project->GetLinkStats()->GetCounts();
        const std::string saved = Save(m_project);

        CWalkProject* loaded = CWalkProject::Create();
        EXPECT_EQ(Load(loaded, saved), EQueueFileLoad::kLoaded);
        ExpectSameLines(DescribeTrees(loaded), before);
        EXPECT_TRUE(loaded->GetLinkStats()->GetCounts() == counts);
        EXPECT_EQ(loaded->GetStartItemCount(), 1);
        CLinkItem* loadedStart = loaded->FindStartItem(start->GetLocalPath(), false);
        ASSERT_NE(loadedStart, nullptr);
        EXPECT_EQ(DescribeSite(*loadedStart->GetSiteItem()), options);
        EXPECT_TRUE(Save(loaded) == saved);
        loaded->Release();
    }
}

// Trees written by several threads side by side, however finely they are cut (down to single
// records, as a long chain is), give the bytes of one thread writing them in order, into one
// string or into pieces.
TEST_F(QueueRoundTripTest, TreesWrittenInPartsGiveTheBytesOfOneWriter) {
    struct CDefaultThreads {
        ~CDefaultThreads() { SetQueueFileWriteThreads(0, 0); }
    } restore;
    const struct {
        size_t threads;
        size_t nodesPerThread;
    } settings[] = {{2, 1}, {3, 7}, {4, 10}, {8, 1}};
    auto expectSameBytesInParts = [&](CWalkProject* project) {
        SetQueueFileWriteThreads(1, 0);
        const std::string expected = Save(project);
        for (const auto& setting : settings) {
            SCOPED_TRACE(setting.threads * 1000 + setting.nodesPerThread);
            SetQueueFileWriteThreads(setting.threads, setting.nodesPerThread);
            EXPECT_TRUE(Save(project) == expected);
            std::vector<std::string> pieces;
            CArchiveWriter writer(pieces);
            project->Serialize(writer);
            EXPECT_GT(pieces.size(), 2u) << "no parts";
            std::string joined;
            for (const std::string& piece : pieces)
                joined += piece;
            EXPECT_TRUE(joined == expected);
        }
    };

    std::mt19937 random(11);
    CLinkItem* start = StartLocalWalk("parts");
    ASSERT_NE(start, nullptr);
    CRemoteLinkItem* page = CRemoteLinkItem::Create(start->GetSiteItem(), false, m_project);
    page->SetUrl("http://127.0.0.1:9/index.html");
    page->SetType(kLinkTypeHtml);
    CDataItemArray found{page};
    m_project->AddChildLinks(start, found);
    GrowTree(random, page, 5);
    ASSERT_GT(m_project->GetItems(nullptr, nullptr), 30);
    expectSameBytesInParts(m_project);

    const std::string chain = ChainFile(3000);
    CWalkProject* loaded = CWalkProject::Create();
    ASSERT_EQ(Load(loaded, chain), EQueueFileLoad::kLoaded);
    expectSameBytesInParts(loaded);
    SetQueueFileWriteThreads(8, 1);
    EXPECT_TRUE(Save(loaded) == chain);
    loaded->Release();
}

TEST_F(QueueRoundTripTest, ALocalFolderKeepsItsFoldersAndPagesButNotItsFiles) {
    const fs::path folder = m_folder / "site";
    fs::create_directories(folder / "sub");
    for (const char* name : {"a.txt", "b.html", "c.urls", "d.png"})
        std::ofstream(folder / name) << "<html></html>";
    CSiteItem* site = MakeSite(folder.string(), kDownloadKindNone);
    site->SetInt(kSiteRecursion, 1);
    ASSERT_EQ(Walk(site), kWalkDone);
    CLinkItem* start = m_project->FindStartItem(folder.string(), false);
    ASSERT_NE(start, nullptr);
    ASSERT_EQ(start->GetChildCount(), 5);

    CWalkProject* loaded = CWalkProject::Create();
    ASSERT_EQ(Load(loaded, Save(m_project)), EQueueFileLoad::kLoaded);
    CLinkItem* again = loaded->FindStartItem(folder.string(), false);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(Describe(again).substr(0, Describe(again).rfind(" n")),
              Describe(start).substr(0, Describe(start).rfind(" n")));
    std::vector<std::string> kept;
    for (int32_t i = 0; i < again->GetChildCount(); ++i)
        kept.push_back(fs::path(ChildOf(again, i)->GetLocalPath()).filename().string());
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(kept, (std::vector<std::string>{"b.html", "c.urls", "sub"}));
    loaded->Release();
}

} // namespace
} // namespace tollaven
