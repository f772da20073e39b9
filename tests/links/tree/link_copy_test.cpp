/*
 * Checks how a link's local file is copied into a folder, first one node at a time through
 * CopyToLocal, then a list of nodes through CCopyItemsJob. The fixture supplies a source file, an
 * empty destination, a log capture and a broker that answers from a script in place of a user. A
 * test lays out files and answers, runs the copy, then compares the result flag, the stored
 * answer, the recorded questions, the log and the folder contents. The last test uses a plain
 * CRequestBroker instead, so that a question can stay open while the job is stopped.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "core/log/log.h"
#include "links/tree/copy_items_job.h"
#include "links/tree/link_copy.h"
#include "links/tree/link_item.h"
#include "net/session/request_broker.h"
#include "tests/links/support/link_test_support.h"
#include "tests/net/support/log_capture.h"
#include "tests/support/unprivileged.h"
#include "tests/support/wait_until.h"

namespace tollaven {
namespace {

using testing::CNodes;
using testing::CSiteHolder;
using testing::CTestProject;
using CFiles = std::map<std::string, std::string>;

// Answers replace questions from a script (skip when it has run out) and records them.
class CScriptedBroker : public CRequestBroker {
public:
    // One recorded call, holding the paths as they were when the question was asked.
    struct CQuestion {
        std::string newPath, existingPath;
        int32_t resumeAllowed;
    };

    // Takes the front pair of the script. A non-empty name in it is written into existingFile,
    // which is how the caller learns the new name of a rename.
    int32_t PostRequest(std::atomic<uint32_t>*, const CRequestDetail& newFile,
                        CRequestDetail& existingFile, int32_t resumeAllowed) override {
        // Recorded before a rename changes existingFile, and before the check for an empty script,
        // so an unexpected question is counted too.
        m_questions.push_back({newFile.m_path, existingFile.m_path, resumeAllowed});
        if (m_answers.empty())
            return 1;
        const auto [answer, renamed] = m_answers.front();
        m_answers.pop_front();
        if (!renamed.empty())
            existingFile.m_path = renamed;
        return answer;
    }

    // Pairs of answer code and new name, used from the front; an empty name leaves the path as it
    // is.
    std::deque<std::pair<int32_t, std::string>> m_answers;
    std::vector<CQuestion> m_questions;
};

// A file that cannot be opened reads as an empty string, so a missing file and an empty one look
// the same here.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Replaces earlier content. The temporary stream is closed at the end of the statement, so the
// content is written out before the function returns.
void WriteFile(const std::string& path, const std::string& content) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
}

// Every file of a folder (hidden ones too) with its content.
CFiles ListFiles(const std::string& folder) {
    // A map keyed by name makes the comparison independent of the order in which the folder is
    // read. Links to files are followed, so a symbolic link is listed with the content of its
    // target.
    CFiles files;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (!entry.is_directory())
            files[entry.path().filename().string()] = ReadFile(entry.path().string());
    }
    return files;
}

// A downloaded file "src/a.txt" holding "new" and an empty folder "dst" to copy into.
class LinkCopy : public ::testing::Test {
protected:
    LinkCopy() {
        std::filesystem::create_directories(m_src);
        std::filesystem::create_directories(m_dst);
        // chmod ignores the umask, so these modes hold wherever the test runs; the copy made by an
        // unprivileged user has to get through all three folders.
        for (const std::string& folder : {m_folder.Path(), m_src, m_dst})
            ::chmod(folder.c_str(), 0755);
        WriteFile(m_source, "new");
    }

    // A Downloaded remote node whose local file is `path`.
    CLinkItem* Downloaded(const std::string& path, const std::string& url = "http://h/a.txt") {
        CLinkItem* item = m_nodes.Remote(m_site.Get(), &m_project, url);
        item->SetLocalPath(path);
        item->SetStatus(kLinkStatusDownloaded);
        return item;
    }
    // A node that stands for a file on this machine: the path is its address, and neither a local
    // path nor a status is set.
    CLinkItem* Local(const std::string& path) {
        CLinkItem* item = m_nodes.Keep(new CLinkItem(m_site.Get(), false));
        item->SetUrl(path);
        return item;
    }
    // storedAnswer goes both ways: it is the answer remembered from earlier files and receives the
    // one to remember next.
    bool Copy(CLinkItem* item, const std::string& target, int32_t& storedAnswer) {
        return CopyToLocal(*item, target, nullptr, m_log.Get(), &m_broker, storedAnswer);
    }

    // Members are built in this order and destroyed in reverse. The folder comes first because the
    // paths below are made from it, and the nodes come after the site and the project they refer
    // to.
    testing::CTempFolder m_folder{"link-copy"};
    const std::string m_src = m_folder.Path() + "/src";
    const std::string m_dst = m_folder.Path() + "/dst";
    const std::string m_source = m_src + "/a.txt";
    CSiteHolder m_site{kDownloadKindSite, m_folder.Path()};
    CTestProject m_project;
    CNodes m_nodes;
    CScriptedBroker m_broker;
    testing::CLogCapture m_log;
};

// What is on disk after one copy, for every answer the user or the stored answer can give.
TEST_F(LinkCopy, AnswersDecideWhatHappensToAnExistingFile) {
    const CFiles old = {{"a.txt", "old"}};
    struct {
        const char* what;
        CFiles before;
        // In the rows where a.txt exists, 2, 3, 6 and 7 settle the matter without a question,
        // while 0, 1, 4 and 5 still ask.
        int32_t storedIn;
        // Used in order. In the row with two answers, 4 renames to c.txt, which is taken, so a
        // second question follows; its 5 then numbers the new name, giving c(1).txt and not
        // a(1).txt.
        std::vector<std::pair<int32_t, std::string>> answers;
        size_t questions;
        // Normally the last answer given. Resume and unknown answers come back as 1, the skip they
        // were treated as, but a stored 7 that led to no question stays 7.
        int32_t storedOut;
        bool copied;
        CFiles after;
    } const cases[] = {
        {"free name", {}, 0, {}, 0, 0, true, {{"a.txt", "new"}}},
        {"replace", old, 0, {{0, ""}}, 1, 0, true, {{"a.txt", "new"}}},
        {"skip", old, 0, {{1, ""}}, 1, 1, false, old},
        {"replace all", old, 1, {{2, ""}}, 1, 2, true, {{"a.txt", "new"}}},
        {"replace all, stored", old, 2, {}, 0, 2, true, {{"a.txt", "new"}}},
        {"cancel", old, 0, {{3, ""}}, 1, 3, false, old},
        {"cancel, stored", old, 3, {}, 0, 3, false, old},
        {"number", old, 5, {{5, ""}}, 1, 5, true, {{"a.txt", "old"}, {"a(1).txt", "new"}}},
        {"number all, stored", old, 6, {}, 0, 6, true, {{"a.txt", "old"}, {"a(1).txt", "new"}}},
        {"rename", old, 0, {{4, "b.txt"}}, 1, 4, true, {{"a.txt", "old"}, {"b.txt", "new"}}},
        {"rename to a taken name, then number",
         {{"a.txt", "old"}, {"c.txt", "other"}},
         4,
         {{4, "c.txt"}, {5, ""}},
         2,
         5,
         true,
         {{"a.txt", "old"}, {"c.txt", "other"}, {"c(1).txt", "new"}}},
        // Resume means nothing for a copy; it and answers not known here keep the file.
        {"resume", old, 0, {{7, ""}}, 1, 1, false, old},
        {"resume all", old, 0, {{8, ""}}, 1, 1, false, old},
        {"unknown answer", old, 0, {{42, ""}}, 1, 1, false, old},
        {"unknown answer, stored", old, 7, {}, 0, 7, false, old},
    };
    for (const auto& c : cases) {
        // Each row starts from an empty folder, since the one before may have left numbered or
        // renamed files.
        std::filesystem::remove_all(m_dst);
        std::filesystem::create_directories(m_dst);
        for (const auto& [name, content] : c.before)
            WriteFile(m_dst + "/" + name, content);
        m_broker.m_questions.clear();
        // Also drops answers the previous row did not use.
        m_broker.m_answers.assign(c.answers.begin(), c.answers.end());
        int32_t stored = c.storedIn;

        EXPECT_EQ(Copy(Downloaded(m_source), m_dst, stored), c.copied) << c.what;
        EXPECT_EQ(stored, c.storedOut) << c.what;
        EXPECT_EQ(ListFiles(m_dst), c.after) << c.what;
        ASSERT_EQ(m_broker.m_questions.size(), c.questions) << c.what;
        // Just the first question is compared, because a rename changes the name that a second one
        // is about.
        if (c.questions > 0) {
            EXPECT_EQ(m_broker.m_questions[0].newPath, "http://h/a.txt");
            EXPECT_EQ(m_broker.m_questions[0].existingPath, m_dst + "/a.txt");
            EXPECT_EQ(m_broker.m_questions[0].resumeAllowed, 0) << "no resume is offered";
        }
        EXPECT_EQ(ReadFile(m_source), "new");
    }
    // Skipping and cancelling are choices and not failures, so no row may have logged an error.
    EXPECT_FALSE(m_log.Contains("Cannot copy")) << m_log.Text();
}

// However the destination names the source, the copy fails before it asks or deletes anything.
TEST_F(LinkCopy, TheSourceUnderAnotherNameIsNeverReplaced) {
    struct {
        const char* what;
        std::string target;
        // Makes the destination file where a row needs one; rows whose target lies in the source
        // folder have nothing to prepare.
        void (*prepare)(const std::string& source, const std::string& destination);
    } const cases[] = {
        {"symbolic link", m_dst,
         [](const std::string& s, const std::string& d) { ::symlink(s.c_str(), d.c_str()); }},
        {"hard link", m_dst,
         [](const std::string& s, const std::string& d) { ::link(s.c_str(), d.c_str()); }},
        {"\"./\"", m_src + "/./", [](const std::string&, const std::string&) {}},
        {"trailing '/'", m_src + "/", [](const std::string&, const std::string&) {}},
        {"the file itself", m_source, [](const std::string&, const std::string&) {}},
        {"doubled '/'", m_src + "//a.txt", [](const std::string&, const std::string&) {}},
    };
    for (const auto& c : cases) {
        for (bool local : {false, true}) {
            std::filesystem::remove_all(m_dst);
            std::filesystem::create_directories(m_dst);
            c.prepare(m_source, m_dst + "/a.txt");
            // For the two link rows this holds a.txt with "new", read through the link; for the
            // others it is empty.
            const CFiles before = ListFiles(m_dst);
            m_broker.m_questions.clear();
            // A "replace" lies ready, so a copy that did ask would be told to overwrite its own
            // source.
            m_broker.m_answers = {{0, ""}};
            m_log.Get()->Clear();
            // 0 would lead to a question and 2 would replace without one; the copy has to fail
            // before either takes effect. The loop variable is a copy that the call may write to.
            for (int32_t stored : {0, 2}) {
                CLinkItem* item = local ? Local(m_source) : Downloaded(m_source);
                EXPECT_FALSE(Copy(item, c.target, stored)) << c.what;
                EXPECT_TRUE(m_log.Contains("Cannot copy file \"" + item->GetAddress() + "\""))
                    << c.what;
            }
            EXPECT_TRUE(m_broker.m_questions.empty()) << c.what;
            // Comparing the whole folder also catches a numbered copy left beside the source, not
            // just a lost or emptied file.
            EXPECT_EQ(ListFiles(m_src), (CFiles{{"a.txt", "new"}}))
                << c.what << ", local " << local;
            EXPECT_EQ(ListFiles(m_dst), before) << c.what;
        }
    }
}

TEST_F(LinkCopy, NodesWithoutAFileCopyNothing) {
    std::filesystem::create_directories(m_src + "/folder");
    // Its file does exist on disk, so the status alone keeps it from being copied.
    CLinkItem* waiting = Downloaded(m_source);
    waiting->SetStatus(kLinkStatusWaiting);
    CLinkItem* const nodes[] = {waiting, Local(m_src + "/missing.txt"), Local(m_src + "/folder"),
                                Downloaded("")};
    for (CLinkItem* item : nodes) {
        int32_t stored = 0;
        EXPECT_FALSE(Copy(item, m_dst, stored)) << item->GetAddress();
    }
    EXPECT_TRUE(ListFiles(m_dst).empty());
    // Having nothing to copy is not reported as an error.
    EXPECT_FALSE(m_log.Contains("Cannot copy"));

    // A target that is no folder is the destination itself.
    int32_t stored = 0;
    // Local() sets no status, so this also shows that a local node is copied without being marked
    // Downloaded.
    EXPECT_TRUE(Copy(Local(m_source), m_dst + "/renamed.txt", stored));
    EXPECT_EQ(ListFiles(m_dst), (CFiles{{"renamed.txt", "new"}}));
}

// A folder its user may not write: the copy fails, is logged, and the existing file stays.
TEST_F(LinkCopy, AFolderThatMayNotBeWrittenKeepsItsFile) {
    WriteFile(m_dst + "/a.txt", "old");
    ::chmod(m_dst.c_str(), 0555);
    CLinkItem* item = Downloaded(m_source);
    // Root is not held back by mode bits, so 0555 has an effect just for an unprivileged user.
    // Both findings are reduced to one number, 0 when the copy failed and the failure was logged.
    const int answer = testing::RunUnprivileged([&] {
        // "Replace all" avoids a question, so the copy gets as far as trying to write.
        int32_t stored = 2;
        testing::CLogCapture log;
        const bool copied = CopyToLocal(*item, m_dst, nullptr, log.Get(), &m_broker, stored);
        return !copied && log.Contains("Cannot copy file \"http://h/a.txt\" to \"" + m_dst +
                                       "/a.txt\".")
                   ? 0
                   : 1;
    });
    ::chmod(m_dst.c_str(), 0755);
    EXPECT_EQ(answer, 0);
    EXPECT_EQ(ListFiles(m_dst), (CFiles{{"a.txt", "old"}}));
}

// Runs a copy job to its end.
void RunToEnd(CCopyItemsJob& job) {
    // In a helper, a failed ASSERT_TRUE leaves the helper alone; the calling test goes on with its
    // own checks.
    ASSERT_TRUE(job.Start());
    EXPECT_TRUE(testing::WaitUntil([&] { return !job.IsRunning(); }));
    // Called after the wait, so it does not cut the copying short.
    job.Stop();
}

TEST_F(LinkCopy, JobCopiesEachFileOnceAndCancelEndsTheQuestions) {
    // Two nodes of one address share one file.
    CLinkItem* primary = Downloaded(m_source);
    CLinkItem* duplicate = Downloaded(m_source);
    primary->RegisterInIndex(m_project.m_index);
    duplicate->RegisterInIndex(m_project.m_index);
    ASSERT_EQ(duplicate->GetOccurrence(), 2);
    {
        // The duplicate is listed first, so the single copy does not depend on the primary leading
        // the list.
        CLinkItem* const nodes[] = {duplicate, primary};
        CCopyItemsJob job(nodes, m_dst, m_log.Get(), &m_broker);
        RunToEnd(job);
        EXPECT_EQ(job.GetDoneCount(), 1);
        EXPECT_EQ(job.GetCopiedCount(), 1);
    }
    EXPECT_EQ(ListFiles(m_dst), (CFiles{{"a.txt", "new"}}));

    // After a cancel no file is copied and nobody is asked again.
    WriteFile(m_src + "/b.txt", "new b");
    WriteFile(m_src + "/c.txt", "new c");
    const CFiles existing = {{"a.txt", "old"}, {"b.txt", "old"}, {"c.txt", "old"}};
    // This also turns the a.txt copied above back to "old", so that all three names are taken.
    for (const auto& [name, content] : existing)
        WriteFile(m_dst + "/" + name, content);
    // After the cancel, two "replace" answers remain; a job that went on asking would use them and
    // change the files.
    m_broker.m_answers = {{3, ""}, {0, ""}, {0, ""}};
    CLinkItem* const nodes[] = {Downloaded(m_source, "http://h/a"),
                                Downloaded(m_src + "/b.txt", "http://h/b"),
                                Downloaded(m_src + "/c.txt", "http://h/c")};
    CCopyItemsJob job(nodes, m_dst, m_log.Get(), &m_broker);
    RunToEnd(job);
    // The first job found a free name and asked nothing, so the one question comes from this job.
    EXPECT_EQ(m_broker.m_questions.size(), 1u);
    // Files passed over after the cancel still count as done, though none counts as copied.
    EXPECT_EQ(job.GetDoneCount(), 3);
    EXPECT_EQ(job.GetCopiedCount(), 0);
    EXPECT_EQ(ListFiles(m_dst), existing);
}

TEST_F(LinkCopy, JobMakesAMissingFolderOrSaysItCannot) {
    CLinkItem* const nodes[] = {Downloaded(m_source)};
    {
        // Written with the other platform's separators.
        std::string target = m_dst + "/new/deeper/";
        std::replace(target.begin(), target.end(), '/', '\\');
        // The line above turned the separators of m_dst round as well. The length has not changed,
        // so the prefix can be put back, leaving backslashes in the "\new\deeper\" part alone.
        target.replace(0, m_dst.size(), m_dst);
        CCopyItemsJob job(nodes, target, m_log.Get(), &m_broker);
        RunToEnd(job);
        EXPECT_EQ(job.GetCopiedCount(), 1);
        EXPECT_EQ(ListFiles(m_dst + "/new/deeper"), (CFiles{{"a.txt", "new"}}));
    }
    // a.txt is a regular file, so no folder can be made below it.
    const std::string impossible = m_source + "/sub/";
    CCopyItemsJob job(nodes, impossible, m_log.Get(), &m_broker);
    RunToEnd(job);
    // The job gives up before its first file when the folder cannot be made.
    EXPECT_EQ(job.GetDoneCount(), 0);
    EXPECT_TRUE(m_log.Contains("Cannot create dir \"" + impossible + "\".")) << m_log.Text();
}

// A user who never answers: the stop cancels the pending question and the job ends before the
// next file.
TEST_F(LinkCopy, StopEndsTheJobBetweenFiles) {
    // Accepts the notice of a new question and does nothing more, which leaves the question
    // pending.
    class CSilentOwner : public IRequestOwner {
    public:
        bool NotifyRequestsChanged() override { return true; }
    } owner;
    CRequestBroker broker(10, 0);
    broker.SetCallback(&owner);
    WriteFile(m_src + "/b.txt", "new b");
    // Only a.txt is taken. Had the job gone on to b.txt, it would have been copied without a
    // question and appear in the folder.
    WriteFile(m_dst + "/a.txt", "old");
    CLinkItem* const nodes[] = {Downloaded(m_source, "http://h/a"),
                                Downloaded(m_src + "/b.txt", "http://h/b")};
    CCopyItemsJob job(nodes, m_dst, m_log.Get(), &broker);
    ASSERT_TRUE(job.Start());
    CUserRequest request;
    // Waits until the job is held in its question, so that Stop meets a pending request and not a
    // job that has yet to ask.
    ASSERT_TRUE(
        testing::WaitUntil([&] { return broker.FindRequest(request, kRequestReplaceFile); }));
    job.Stop();
    broker.SetCallback(nullptr);
    // The file whose question was cancelled counts as done; the second was never reached.
    EXPECT_EQ(job.GetDoneCount(), 1);
    EXPECT_EQ(job.GetCopiedCount(), 0);
    EXPECT_EQ(ListFiles(m_dst), (CFiles{{"a.txt", "old"}}));
}

} // namespace
} // namespace tollaven
