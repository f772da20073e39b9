// The queue document: its file in the data folder, saves that replace the file whole or not at
// all, files that did not load kept aside before anything is saved over them, New and Open that
// save the queue they replace, and a close that waits for the walker thread.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "app/downloader_doc.h"
#include "core/settings/app_identity.h"
#include "links/site/site_item.h"
#include "links/walk/walk_project.h"
#include "tests/net/support/transfer_test_support.h"
#include "tests/support/source_folder.h"
#include "tests/support/unprivileged.h"
#include "tests/support/wait_until.h"
#include "tests/support/whole_file.h"

namespace tollaven {
namespace {

namespace fs = std::filesystem;
using testing::ReadWholeFile;
using testing::WriteWholeFile;

const std::string kEmptyQueue("LP-Q 1.0\x01\0\0\0\0\0\0\0", 16);

// A saved queue of one walk with five nodes, from the fuzz target's seeds.
std::string OneWalk() {
    return ReadWholeFile(testing::SourcePath("fuzz/corpus/queue_document/one_walk"));
}

mode_t ModeOf(const fs::path& path) {
    struct stat info {};
    ::stat(path.c_str(), &info);
    return info.st_mode & 07777;
}

class QueueDocumentTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_folder = testing::PrepareEngineTest("tollaven_queue_doc");
        ASSERT_FALSE(m_folder.empty());
        ASSERT_FALSE(OneWalk().empty());
    }
    void TearDown() override { fs::remove_all(m_folder); }

    // A document whose loaded walks wait until the test wakes them.
    std::unique_ptr<CDownloaderDoc> NewDocument() {
        auto document = std::make_unique<CDownloaderDoc>();
        document->GetProject()->HoldWake(true);
        return document;
    }
    // The number of nodes a saved queue holds once loaded.
    int32_t NodesIn(const fs::path& file) {
        std::unique_ptr<CDownloaderDoc> document = NewDocument();
        if (!document->OnOpenDocument(file.string()) ||
            document->GetLoadResult() != EQueueFileLoad::kLoaded)
            return -1;
        return document->GetProject()->GetItems(nullptr, nullptr);
    }
    // Adds a walk of `uri` without starting it.
    static void AddWalk(CDownloaderDoc& document, const std::string& uri) {
        auto* site = new CSiteItem(uri);
        site->SetInt(kSiteDownloadKind, kDownloadKindSite);
        EXPECT_EQ(document.GetProject()->AddSite(site, false), 1);
        site->Release();
    }

    // The user data folder under the test's folder, for the program "Test Product".
    fs::path UseDataFolder() {
        const fs::path data = m_folder / "data";
        ::setenv("XDG_DATA_HOME", data.c_str(), 1);
        CAppIdentity* identity = GetAppIdentity();
        identity->SetValue(kIdentityCompany, "Test Company");
        identity->SetValue(kIdentityProduct, "Test Product");
        return data / "Test Company/Test Product";
    }

    fs::path m_folder;
};

TEST_F(QueueDocumentTest, TheDefaultFileIsMadeEmptyInAPrivateFolderAndNeverTruncated) {
    const fs::path data = UseDataFolder();
    const fs::path path = CDownloaderDoc::PrepareDefaultQueueFile();
    EXPECT_EQ(path, data / "Queue/TransferQueue.tvn");
    EXPECT_EQ(ReadWholeFile(path), "");
    EXPECT_EQ(ModeOf(path), 0600u);
    EXPECT_EQ(ModeOf(path.parent_path()), 0700u);

    std::unique_ptr<CDownloaderDoc> document = NewDocument();
    ASSERT_TRUE(document->OnOpenDocument(path.string()));
    EXPECT_EQ(document->GetLoadResult(), EQueueFileLoad::kLoaded);
    EXPECT_EQ(document->GetProject()->GetItems(nullptr, nullptr), 0);
    EXPECT_EQ(document->GetPathName(), path.string());
    ASSERT_TRUE(document->DoFileSave());
    EXPECT_EQ(ReadWholeFile(path), kEmptyQueue);
    EXPECT_EQ(ModeOf(path), 0600u);

    WriteWholeFile(path, OneWalk());
    EXPECT_EQ(CDownloaderDoc::PrepareDefaultQueueFile(), path.string());
    EXPECT_EQ(ReadWholeFile(path), OneWalk());
}

// New gets a file that holds no other queue: the default one while it holds no walk, else the
// first numbered one beside it that holds none. A file with walks is never chosen.
TEST_F(QueueDocumentTest, ANewQueueNeverTakesTheFileOfAnotherQueue) {
    const fs::path folder = UseDataFolder() / "Queue";
    const fs::path names[] = {folder / "TransferQueue.tvn", folder / "TransferQueue(1).tvn",
                              folder / "TransferQueue(2).tvn"};
    const std::string walk = OneWalk();
    const std::string nothing;
    const std::string junk("not a queue");
    const struct SCase {
        const char* what;
        std::vector<const std::string*> held; // the files' bytes in name order
        int chosen;
    } cases[] = {
        {"no file yet", {}, 0},
        {"the default file empty", {&nothing}, 0},
        {"the default file an empty queue", {&kEmptyQueue}, 0},
        {"the default file with a walk", {&walk}, 1},
        {"the default file not a queue", {&junk}, 1},
        {"both with walks", {&walk, &walk}, 2},
        {"the numbered one an empty queue", {&walk, &kEmptyQueue}, 1},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(folder);
        fs::create_directories(folder);
        for (size_t i = 0; i < c.held.size(); ++i)
            WriteWholeFile(names[i], *c.held[i]);
        EXPECT_EQ(CDownloaderDoc::PrepareNewQueueFile(), names[c.chosen].string());
        // The files held stay as they were; the one chosen exists.
        for (size_t i = 0; i < c.held.size(); ++i)
            EXPECT_EQ(ReadWholeFile(names[i]), *c.held[i]) << i;
        EXPECT_TRUE(fs::is_regular_file(names[c.chosen]));
        if (static_cast<size_t>(c.chosen) >= c.held.size()) {
            EXPECT_EQ(ModeOf(names[c.chosen]), 0600u);
        }
    }
}

TEST_F(QueueDocumentTest, AFileThatDidNotLoadIsKeptAsideBeforeTheFirstSaveOverIt) {
    const std::string walk = OneWalk();
    const struct SCase {
        const char* what;
        std::string bytes;
        EQueueFileLoad result;
        int32_t nodesKept;
    } cases[] = {
        {"cut short", walk.substr(0, walk.size() - 9), EQueueFileLoad::kDamaged, 0},
        {"a later version", walk.substr(0, 8) + '\x02' + walk.substr(9),
         EQueueFileLoad::kOtherVersion, 0},
        {"another file", "<html>not a queue</html>", EQueueFileLoad::kNotQueueFile, 0},
        {"bytes after the last walk", walk + "more", EQueueFileLoad::kExtraBytes, 5},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path path = m_folder / "queue.tvn";
        fs::remove(path.string() + ".bad");
        WriteWholeFile(path, c.bytes);
        std::unique_ptr<CDownloaderDoc> document = NewDocument();
        ASSERT_TRUE(document->OnOpenDocument(path.string()));
        EXPECT_EQ(document->GetLoadResult(), c.result);
        EXPECT_EQ(document->GetProject()->GetItems(nullptr, nullptr), c.nodesKept);
        EXPECT_EQ(ReadWholeFile(path), c.bytes);
        ASSERT_TRUE(document->DoFileSave());
        EXPECT_EQ(ReadWholeFile(path.string() + ".bad"), c.bytes);
        EXPECT_EQ(NodesIn(path), c.nodesKept);
        // Once aside, later saves go to the file itself.
        ASSERT_TRUE(document->DoFileSave());
        EXPECT_EQ(ReadWholeFile(path.string() + ".bad"), c.bytes);
    }

    // A file kept aside earlier is never replaced by a later one.
    const fs::path path = m_folder / "queue.tvn";
    WriteWholeFile(path, "again not a queue");
    std::unique_ptr<CDownloaderDoc> document = NewDocument();
    ASSERT_TRUE(document->OnOpenDocument(path.string()));
    ASSERT_TRUE(document->DoFileSave());
    EXPECT_EQ(ReadWholeFile(path.string() + ".bad"), walk + "more");
    std::vector<std::string> kept;
    for (const auto& entry : fs::directory_iterator(m_folder)) {
        if (entry.path().extension() == ".bad")
            kept.push_back(ReadWholeFile(entry.path()));
    }
    EXPECT_EQ(kept.size(), 2u);
    EXPECT_NE(std::find(kept.begin(), kept.end(), "again not a queue"), kept.end());
}

TEST_F(QueueDocumentTest, AFailedSaveLeavesTheOldFileWhole) {
    // A small file system that the next save overfills.
    const fs::path mounted = m_folder / "small";
    fs::create_directories(mounted);
    testing::CSmallFileSystem small;
    std::string why;
    if (!small.Mount(mounted.string(), 64 * 1024, why))
        TOLLAVEN_SKIP_OR_FAIL(why);
    const fs::path path = mounted / "queue.tvn";
    WriteWholeFile(path, OneWalk());
    std::unique_ptr<CDownloaderDoc> document = NewDocument();
    ASSERT_TRUE(document->OnOpenDocument(path.string()));
    for (int i = 0; i < 300; ++i)
        AddWalk(*document, "http://127.0.0.1:9/" + std::string(200, 'w') + std::to_string(i));
    EXPECT_FALSE(document->DoFileSave());
    EXPECT_EQ(ReadWholeFile(path), OneWalk());
    EXPECT_EQ(NodesIn(path), 5);
    EXPECT_EQ(std::distance(fs::directory_iterator(mounted), fs::directory_iterator()), 1);

    // A folder the user may not write to.
    ::chmod(m_folder.c_str(), 0755);
    const fs::path locked = m_folder / "locked";
    fs::create_directories(locked);
    WriteWholeFile(locked / "queue.tvn", OneWalk());
    ::chmod(locked.c_str(), 0555);
    ::chmod((locked / "queue.tvn").c_str(), 0666);
    const int saved = testing::RunUnprivileged([&] {
        CDownloaderDoc unprivileged;
        unprivileged.GetProject()->HoldWake(true);
        if (!unprivileged.OnOpenDocument((locked / "queue.tvn").string()))
            return 2;
        return unprivileged.DoFileSave() ? 1 : 0;
    });
    EXPECT_EQ(saved, 0);
    EXPECT_EQ(ReadWholeFile(locked / "queue.tvn"), OneWalk());
}

TEST_F(QueueDocumentTest, NewAndOpenSaveTheQueueTheyReplace) {
    const fs::path first = m_folder / "first.tvn";
    const fs::path second = m_folder / "second.tvn";
    WriteWholeFile(first, OneWalk());
    WriteWholeFile(second, kEmptyQueue);
    std::unique_ptr<CDownloaderDoc> document = NewDocument();
    ASSERT_TRUE(document->OnOpenDocument(first.string()));
    AddWalk(*document, "http://127.0.0.1:9/added/");
    // Its own file again changes nothing.
    ASSERT_TRUE(document->OnOpenDocument(first.string()));
    EXPECT_EQ(document->GetProject()->GetItems(nullptr, nullptr), 6);

    // Open saves the walk added since the first file was opened.
    ASSERT_TRUE(document->OnOpenDocument(second.string()));
    EXPECT_EQ(document->GetPathName(), second.string());
    EXPECT_EQ(document->GetProject()->GetItems(nullptr, nullptr), 0);
    EXPECT_EQ(NodesIn(first), 6);

    // A file that cannot be read changes nothing.
    AddWalk(*document, "http://127.0.0.1:9/second/");
    EXPECT_FALSE(document->OnOpenDocument((m_folder / "missing.tvn").string()));
    EXPECT_EQ(document->GetPathName(), second.string());
    EXPECT_EQ(document->GetProject()->GetItems(nullptr, nullptr), 1);

    // New saves too, then leaves an empty queue without a path.
    ASSERT_TRUE(document->OnNewDocument());
    EXPECT_EQ(NodesIn(second), 1);
    EXPECT_EQ(document->GetPathName(), "");
    EXPECT_EQ(document->GetProject()->GetItems(nullptr, nullptr), 0);
    EXPECT_FALSE(document->DoFileSave());

    // Walks that have nowhere to be saved are not thrown away.
    AddWalk(*document, "http://127.0.0.1:9/unsaved/");
    EXPECT_FALSE(document->OnNewDocument());
    EXPECT_FALSE(document->OnOpenDocument(first.string()));
    EXPECT_EQ(document->GetProject()->GetItems(nullptr, nullptr), 1);
    ASSERT_TRUE(document->OnSaveDocument((m_folder / "third.tvn").string()));
    EXPECT_EQ(NodesIn(m_folder / "third.tvn"), 1);
}

// The document's file named by another text is still its file: opening it again would bring
// back the walks it held before this run's, and saving over a file that did not load would lose
// what is left in it.
TEST_F(QueueDocumentTest, TheDocumentsFileIsKnownByWhatItIsNotHowItIsNamed) {
    const fs::path first = m_folder / "first.tvn";
    WriteWholeFile(first, OneWalk());
    fs::create_symlink(first, m_folder / "link.tvn");
    fs::create_directories(m_folder / "x");
    const fs::path spellings[] = {m_folder / "." / "first.tvn", m_folder / "link.tvn",
                                  m_folder / "hard.tvn", m_folder / "x" / ".." / "first.tvn"};
    for (const fs::path& same : spellings) {
        SCOPED_TRACE(same);
        // A save replaces the file: the hard link is made to the file of this round.
        fs::remove(m_folder / "hard.tvn");
        fs::create_hard_link(first, m_folder / "hard.tvn");
        std::unique_ptr<CDownloaderDoc> document = NewDocument();
        ASSERT_TRUE(document->OnOpenDocument(first.string()));
        AddWalk(*document, "http://127.0.0.1:9/added/");
        ASSERT_TRUE(document->OnOpenDocument(same.string()));
        EXPECT_EQ(document->GetProject()->GetItems(nullptr, nullptr), 6);
        EXPECT_EQ(document->GetPathName(), first.string());
        ASSERT_TRUE(document->DoFileSave());
        EXPECT_EQ(NodesIn(first), 6);
        WriteWholeFile(first, OneWalk());
    }

    const fs::path damaged = m_folder / "damaged.tvn";
    WriteWholeFile(damaged, "not a queue");
    std::unique_ptr<CDownloaderDoc> document = NewDocument();
    ASSERT_TRUE(document->OnOpenDocument(damaged.string()));
    ASSERT_EQ(document->GetLoadResult(), EQueueFileLoad::kNotQueueFile);
    ASSERT_TRUE(document->OnSaveDocument((m_folder / "." / "damaged.tvn").string()));
    EXPECT_EQ(ReadWholeFile(damaged.string() + ".bad"), "not a queue");
    EXPECT_EQ(ReadWholeFile(damaged), kEmptyQueue);
}

// A report sink whose first line takes a while, as a walk that is slow to notice a stop.
class CSlowSink : public IWalkReportSink {
public:
    void WriteLine(int32_t number, std::string_view text) override {
        lines.push_back(std::to_string(number) + " " + std::string(text));
        entered.store(true);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    void Release() override { released.store(true); }

    std::vector<std::string> lines;
    std::atomic<bool> entered{false};
    std::atomic<bool> released{false};
};

TEST_F(QueueDocumentTest, ClosingWaitsForTheWalkerThread) {
    CSlowSink sink;
    {
        CDownloaderDoc document;
        document.GetProject()->SetReportSinks(&sink, nullptr);
        ASSERT_TRUE(testing::WaitUntil([&] { return sink.entered.load(); }, 10000));
    }
    // The thread saw the stop, ended its report and let go of the sink before the project went.
    EXPECT_TRUE(sink.released.load());
    const std::vector<std::string> report{"0 No report.", "6 \r\nStopped...\r\n"};
    EXPECT_EQ(sink.lines, report);

    sink.lines.clear();
    CDownloaderDoc::WriteNoReport(&sink);
    CDownloaderDoc::WriteNoReport(nullptr);
    EXPECT_EQ(sink.lines, (std::vector<std::string>{"0 No report."}));
}

} // namespace
} // namespace tollaven
