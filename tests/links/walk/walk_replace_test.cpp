// The question about a local file that already exists, answered through the request broker by
// an owner on another thread, in a walk of two files against a counting origin on loopback.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "links/walk/walk_project.h"
#include "tests/links/support/walk_test_support.h"
#include "tests/net/support/counting_http_server.h"

namespace tollaven {
namespace {

namespace fs = std::filesystem;
using testing::CCountingHttpServer;
using testing::CScriptedOwner;
using testing::ReadFile;
using testing::WaitUntil;

constexpr const char* kRemote = "0123456789";
constexpr const char* kLocal = "ABCDE";
constexpr const char* kResumed = "ABCDE56789";
constexpr int kNoOwner = -1;

class WalkReplaceTest : public testing::CWalkFixture {
protected:
    void WriteLocal(const std::string& name, const std::string& data) {
        std::ofstream(m_folder / "dl" / name, std::ios::binary | std::ios::trunc) << data;
    }
    std::string Local(const std::string& name) {
        const fs::path path = m_folder / "dl" / name;
        return fs::exists(path) ? ReadFile(path) : "<none>";
    }
    // Walks the server's page, whose files are kept by name in "dl", then hangs the files of
    // `paths` under it as its parse would give them and starts the walk of them. The page; `before`
    // gets the number of walks that ended before the second.
    CLinkItem* WalkPageWithFiles(CCountingHttpServer& server, const std::vector<std::string>& paths,
                                 int& before) {
        CSiteItem* site = MakeSite(server.Url("/index.html"), kDownloadKindSite);
        site->SetInt(kSitePreserveHost, 0);
        site->SetInt(kSitePreservePath, 0);
        EXPECT_EQ(Walk(site), kWalkDone);
        CLinkItem* page = StartItem();
        CDataItemArray children;
        for (const std::string& path : paths)
            children.push_back(MakeChild(page, server.Url(path)));
        before = m_walks.load();
        m_project->AddChildLinks(page, children);
        m_project->Wake();
        return page;
    }
};

TEST_F(WalkReplaceTest, AnswersDecideTheFileOnDisk) {
    struct {
        int32_t answer;
        int questions; // asked for the two files together
        const char* a;
        const char* b;
        const char* extraName; // where a numbered or renamed copy of a went
        const char* extra;
        int32_t status; // of both nodes
    } const cases[] = {
        {0, 2, kRemote, kRemote, "", "", kLinkStatusParsed},
        {1, 2, kLocal, kLocal, "", "", kLinkStatusStopped},
        {2, 1, kRemote, kRemote, "", "", kLinkStatusParsed},
        {3, 1, kLocal, kLocal, "", "", kLinkStatusStopped},
        // A rename to a path that exists is asked again; the free one is taken.
        {4, 4, kLocal, kLocal, "a-new.bin", kRemote, kLinkStatusParsed},
        {5, 2, kLocal, kLocal, "a(1).bin", kRemote, kLinkStatusParsed},
        {6, 1, kLocal, kLocal, "b(1).bin", kRemote, kLinkStatusParsed},
        {7, 2, kResumed, kResumed, "", "", kLinkStatusParsed},
        {8, 1, kResumed, kResumed, "", "", kLinkStatusParsed},
        // Nobody to ask: the file is skipped.
        {kNoOwner, 0, kLocal, kLocal, "", "", kLinkStatusStopped},
    };
    CCountingHttpServer server;
    server.AddFile("/index.html", "<html></html>");
    server.AddFile("/a.bin", kRemote);
    server.AddFile("/b.bin", kRemote);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        m_project->Clear();
        fs::remove_all(m_folder / "dl");
        fs::create_directories(m_folder / "dl");
        WriteLocal("a.bin", kLocal);
        WriteLocal("b.bin", kLocal);
        WriteLocal("taken.bin", "taken");
        const std::string dl = (m_folder / "dl").string();
        std::unique_ptr<CScriptedOwner> owner;
        if (c.answer != kNoOwner) {
            owner = std::make_unique<CScriptedOwner>(
                m_broker, c.answer,
                std::vector<std::string>{dl + "/taken.bin", dl + "/a-new.bin", dl + "/taken.bin",
                                         dl + "/b-new.bin"});
        }
        int before = 0;
        CLinkItem* page = WalkPageWithFiles(server, {"/a.bin", "/b.bin"}, before);
        CSiteItem* site = page->GetSiteItem();
        if (owner) {
            // While the question waits, the tree is free for the views.
            ASSERT_TRUE(WaitUntil([&] {
                CUserRequest pending;
                return m_broker.FindRequest(pending, kRequestReplaceFile);
            }));
            for (CLinkItem* node : Nodes())
                EXPECT_FALSE(node->GetResultText().empty() && node->GetDisplayText().empty());
            owner->OpenGate();
        }
        EXPECT_EQ(WaitForWalk(before), kWalkDone);
        EXPECT_EQ(owner ? owner->Questions() : 0, c.questions);
        EXPECT_EQ(Local("a.bin"), c.a);
        EXPECT_EQ(Local("b.bin"), c.b);
        if (*c.extraName != '\0') {
            EXPECT_EQ(Local(c.extraName), c.extra);
        }
        EXPECT_EQ(Local("taken.bin"), "taken");
        ASSERT_EQ(page->GetChildCount(), 2);
        for (int i = 0; i < 2; ++i)
            EXPECT_EQ(
                GetLinkStatusName(static_cast<CLinkItem*>(page->GetChild(i, false))->GetStatus()),
                GetLinkStatusName(c.status));
        // The answer for all files holds for one walk only.
        EXPECT_EQ(site->GetReplaceAnswer(), 0);
        owner.reset();
    }
}

// A numbered name that another node of the walk has reserved, though its file is not written
// yet, is taken: the numbered copy goes to the next number, and neither transfer writes the
// other's file.
TEST_F(WalkReplaceTest, NumberedNameSkipsOneAnotherNodeReserved) {
    CCountingHttpServer server;
    server.AddFile("/index.html", "<html></html>");
    server.AddFile("/a.bin", "first");
    server.AddFile("/a(1).bin", "second");
    WriteLocal("a.bin", kLocal);
    CScriptedOwner owner(m_broker, 5);
    owner.OpenGate();
    int before = 0;
    WalkPageWithFiles(server, {"/a.bin", "/a(1).bin"}, before);
    EXPECT_EQ(WaitForWalk(before), kWalkDone);
    EXPECT_EQ(owner.Questions(), 1);
    EXPECT_EQ(Local("a.bin"), kLocal);
    EXPECT_EQ(Local("a(1).bin"), "second");
    EXPECT_EQ(Local("a(2).bin"), "first");
}

} // namespace
} // namespace tollaven
