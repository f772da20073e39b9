/*
 * Runs a real transfer task against a scripted session and real files in a temporary folder, then
 * compares the result, the task log, the local file and the offsets the session was asked for. The
 * fixture puts the fake session behind the process-wide session pool through a factory, so the
 * task meets it the way it would meet a real protocol. Most runs set a request, queue the task and
 * run it on the test thread; the stop test starts a worker thread instead, so the script and the
 * offsets are guarded by a mutex. The last test needs no session and drives the progress figures
 * with a clock moved by hand.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "core/base/byte_stream.h"
#include "core/base/result_code.h"
#include "core/log/log_registry.h"
#include "core/settings/setting_ids.h"
#include "core/settings/settings_store.h"
#include "core/tasks/clock_source.h"
#include "core/url/link_type.h"
#include "net/resource/remote_property_ids.h"
#include "net/resource/remote_resource.h"
#include "net/session/protocol_session.h"
#include "net/transfer/session_pool.h"
#include "net/transfer/task_progress.h"
#include "net/transfer/transfer_task.h"
#include "platform/kernel/date_time.h"
#include "platform/kernel/event.h"
#include "platform/net/socket_error.h"

namespace tollaven {
namespace {

namespace fs = std::filesystem;
// Upper bound for waits between threads: a stop that never arrives costs ten seconds and a failed
// check, not a hung test run.
constexpr uint32_t kLongWaitMs = 10000;

// Fills the body with letters that step by 7 through the alphabet. 7 and 26 share no factor, so
// the pattern repeats only after 26 bytes, and a tail joined at the wrong offset shows up unless
// it is off by a multiple of 26. The salt shifts the start: with salt 1 the body begins "bi", from
// 1 and 8.
std::string MakeBody(size_t size, char salt) {
    std::string body(size, '\0');
    for (size_t i = 0; i < size; ++i)
        body[i] = static_cast<char>('a' + (i * 7 + static_cast<size_t>(salt)) % 26);
    return body;
}

// A file that cannot be opened reads as an empty string, so comparing with a body that is not
// empty also proves that the file exists.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Replaces what the file held. The temporary stream closes at the end of the statement, so the
// data is written out before the next line runs. Missing parent folders are not created; callers
// make them first.
void WriteFile(const fs::path& path, const std::string& data) {
    std::ofstream(path, std::ios::binary) << data;
}

// What the fake server knows of the resource.
struct SRemoteFile {
    std::string body;
    std::string tag;
    std::string contentType = "application/octet-stream";
    int32_t linkType = kLinkTypeFile;
    // When false, the size is reported as -1 while the body can still be downloaded.
    bool sizeKnown = true;
    // The resource changed between the information and the download.
    std::string changedBody;
    // Counts only while changedBody is not empty; that body is the switch for both.
    std::string changedTag;
};

// A session whose server is a script: the remote facts, and per download attempt how many
// bytes arrive before which result.
class CFakeSession : public CProtocolSession {
public:
    // The defaults are a complete, successful download. An attempt made after the script has run
    // out uses them, so a test scripts only the attempts that should break.
    struct SAttempt {
        int64_t bytes = -1; // -1: everything that is left
        int32_t result = 0;
    };

    CFakeSession() : CProtocolSession(1) {}

    // Each call uses up one scripted result, and calls after the last one succeed. A stop wins
    // over the script: once the session has been aborted, even a scripted success is returned as
    // stopped.
    int32_t Connect(CRemoteResource&, ILog*) override {
        std::lock_guard lock(m_mutex);
        int32_t result = 0;
        if (!connectResults.empty()) {
            result = connectResults.front();
            connectResults.erase(connectResults.begin());
        }
        SetConnected(result == 0);
        return IsStopped() ? kResultStopped : result;
    }
    // Serves the body from the offset as far as the scripted attempt allows. Every call notes its
    // offset first, so refused and aborted attempts are counted as well.
    int32_t Download(CRemoteResource& request, IByteStream& output, int64_t offset, int64_t, ILog*,
                     ITransferProgress* progress) override {
        SAttempt attempt;
        {
            // The lock covers only the script and the offsets and is gone before the wait below,
            // so the test thread can still call Offsets() while a download is blocked.
            std::lock_guard lock(m_mutex);
            offsets.push_back(offset);
            if (!attempts.empty()) {
                attempt = attempts.front();
                attempts.erase(attempts.begin());
            }
        }
        // Tells the test thread that the task is now inside a download, then holds it there until
        // Abort() sets the other event. If the wait runs out, the result is the same.
        if (blockUntilAbort) {
            blocked.Set();
            aborted.Wait(kLongWaitMs);
            return kResultStopped;
        }
        // Only a resume is refused; a download from offset 0 goes through, which lets a restart
        // succeed after the refusal.
        if (offset > 0 && ignoreRange)
            return kResultResumeNotHonoured;
        // The changed body appears only here. QueryRemoteInfo() goes on reporting the old facts,
        // so the task decides to resume on facts that no longer hold when the bytes arrive.
        const bool changed = !remote.changedBody.empty();
        const std::string& body = changed ? remote.changedBody : remote.body;
        // The facts go into the request before any byte is written, as response headers come
        // before a body, so they are there for the caller even when the attempt breaks.
        StoreFacts(request, body, changed ? remote.changedTag : remote.tag);
        const int64_t left = static_cast<int64_t>(body.size()) - offset;
        // With a body of 1000, offset 300 and 100 scripted bytes, left is 700 and count is 100, so
        // the progress moves to 400. An offset past the end makes left negative, and then nothing
        // is written.
        const int64_t count = attempt.bytes < 0 ? left : std::min(attempt.bytes, left);
        if (count > 0) {
            output.Write(body.data() + offset, static_cast<int32_t>(count));
            if (progress != nullptr)
                progress->Update(offset + count);
        }
        // The scripted result is returned even after bytes were written; that is how a connection
        // that breaks in the middle is played.
        return attempt.result;
    }
    int32_t Upload(CRemoteResource&, IByteStream&, ILog*, ITransferProgress*) override {
        return kResultNotSupported;
    }
    // Gives the facts the task bases its decision on, without consuming a scripted attempt. The
    // link type is set only here, never by Download().
    int32_t QueryRemoteInfo(CRemoteResource& request, ILog*) override {
        queries.fetch_add(1);
        StoreFacts(request, remote.body, remote.tag);
        request.SetInt(kPropLinkType, remote.linkType);
        request.SetText(kPropInfoTime, CDateTime::NowLocal().Format("%m/%d/%Y %H:%M:%S"));
        return 0;
    }
    bool CheckAlive() override { return IsConnected(); }
    // Called while another thread may be waiting in Download(). The stopped mark is set before the
    // event, so the session already reads as stopped when the waiting download wakes.
    void Abort() override {
        SetStopped(true);
        SetConnected(false);
        aborted.Set();
    }

    // Returns a copy made under the lock, because a task thread may be adding an offset at the
    // same time.
    std::vector<int64_t> Offsets() {
        std::lock_guard lock(m_mutex);
        return offsets;
    }
    void ResetOffsets() {
        std::lock_guard lock(m_mutex);
        offsets.clear();
    }

    // The script below is filled in by the tests directly and without the lock, so it has to be
    // complete before a task runs.
    SRemoteFile remote;
    std::vector<int32_t> connectResults;
    std::vector<SAttempt> attempts;
    bool ignoreRange = false;
    bool blockUntilAbort = false;
    std::atomic<int> queries{0};
    CEvent blocked{true, false};
    CEvent aborted{true, false};

private:
    // Shared by the query and the download, so both report facts in the same form. The content
    // type comes from the remote facts even when the changed body is served.
    void StoreFacts(CRemoteResource& request, const std::string& body, const std::string& tag) {
        request.SetText(kPropEntityTag, tag);
        request.SetText(kPropContentType, remote.contentType);
        request.SetInt64(kPropRemoteSize,
                         remote.sizeKnown ? static_cast<int64_t>(body.size()) : -1);
    }

    std::mutex m_mutex;
    std::vector<int64_t> offsets;
};

// Owns the temporary folder, one reference to the fake session and at most one task. The fake
// stays usable after the pool has dropped it, because the fixture keeps its own reference until
// TearDown().
class TransferTaskTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the final name over the X characters, so this has to be a writable array
        // and not a pointer to a literal.
        char folder[] = "/tmp/tollaven_task_XXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        m_folder = folder;
        m_session = new CFakeSession();
        m_session->remote.body = MakeBody(500, 1);
        m_session->remote.tag = "\"v1\"";
        // Hands out the same session for every protocol and host, with a new reference for each
        // hand-over, so the fixture's own reference is never given away. The script and the noted
        // offsets therefore carry over from one run to the next within a test.
        GetSessionPool()->SetSessionFactory([this](int32_t, const std::string&) {
            m_session->AddRef();
            return m_session;
        });
        // Two transfer retries mean at most three attempts in a run. The delay of 0 keeps retries
        // from slowing the tests down.
        SetSetting(kSettingConnectionRetries, 0);
        SetSetting(kSettingTransferRetries, 2);
        SetSetting(kSettingConnectionDelay, 0);
    }
    // The order matters: the task goes first, then the pool's sessions, then the factory, which
    // has captured this fixture and must not outlive it. Only after that does the fixture give up
    // its own session reference.
    void TearDown() override {
        if (m_task != nullptr)
            m_task->Release();
        GetSessionPool()->CloseSessions(0);
        GetSessionPool()->SetSessionFactory(nullptr);
        m_session->Release();
        // The settings store outlives the test, so a check folder set by one test would otherwise
        // stay in force for the next. The numeric settings need no such step, as SetUp() writes
        // them again.
        GetSettingsStore()->SetText(kSettingCheckFolder, "");
        fs::remove_all(m_folder);
    }
    static void SetSetting(uint16_t id, int32_t value) { GetSettingsStore()->SetInt(id, value); }

    fs::path Local() const { return m_folder / "site" / "file.bin"; }
    void WriteLocal(const std::string& data) {
        fs::create_directories(Local().parent_path());
        WriteFile(Local(), data);
    }
    // The local path is Local() whatever the remote path says, so a different address changes only
    // how the task decides, not where the file ends up.
    CRemoteResource MakeRequest(int32_t kind, int32_t flags, const std::string& path = "/file.bin",
                                const std::string& scheme = "http") {
        CRemoteResource request;
        EXPECT_TRUE(request.SetUrl(scheme + "://www.example.com" + path));
        request.SetLocalPath(Local().string());
        request.SetTaskKind(kind, flags);
        return request;
    }
    // Runs the task on the test thread as its worker would.
    int32_t RunTask(const CRemoteResource& request) {
        // A task left over from an earlier run is used again, which is how some tests check that a
        // finished task accepts another request. A test that wants a fresh task releases the old
        // one and sets m_task to null.
        if (m_task == nullptr)
            m_task = new CTransferTask();
        EXPECT_TRUE(m_task->SetRequest(request));
        m_task->Queue();
        m_task->Run();
        return m_task->GetResult();
    }
    // GetTaskLog() hands its caller a reference, which is released here once the text has been
    // copied. A task without a log gives an empty text.
    std::string LogText() {
        CLog* log = m_task->GetTaskLog();
        if (log == nullptr)
            return "";
        std::string text = log->GetText();
        log->Release();
        return text;
    }
    // Returns the task's own request as it stands now, including what a run has written into it.
    CRemoteResource TaskRequest() {
        CRemoteResource request;
        m_task->GetRequest(request);
        return request;
    }

    fs::path m_folder;
    CFakeSession* m_session = nullptr;
    // Null means that RunTask() makes a new task. Whoever releases it has to set it to null, or
    // TearDown() releases it a second time.
    CTransferTask* m_task = nullptr;
};

// Turns a bit number into the mask a request takes: Flag(11) is 2048. The tests use bit 11 for
// resume, 12 for skip, 13 for binary resume and 14 for restarting after a refused resume.
int32_t Flag(int bit) {
    return 1 << bit;
}

struct SDecisionCase {
    const char* name;
    int32_t flags;
    const char* local; // null: no local file
    // 0 means that the text in local is written as it is. Otherwise the file is cut from the
    // remote body followed by 200 foreign bytes: 400 gives a true head of the body, 600 the whole
    // body and 100 bytes too many.
    size_t localSize;  // bytes of the remote body the local file holds, or past it
    const char* path;
    std::vector<const char*> logged;
    // The offsets this row alone should ask for; an empty list means that nothing was downloaded.
    std::vector<int64_t> offsets;
    // True when the local file is not meant to match the remote body, so the comparison of
    // contents is left out.
    bool keepsLocal = false;
};

// Each row gets a fresh task and a fresh local folder but shares the session. The address matters
// as much as the flags: the same 400 byte file is resumed for /file.bin and overwritten for a
// folder, a query or a page.
TEST_F(TransferTaskTest, ExistingFilesAreSkippedResumedOrOverwrittenByTheRules) {
    const SDecisionCase cases[] = {
        {"skip flag",
         Flag(12),
         "old",
         0,
         "/file.bin",
         {"Transfer skipped: file exists, option: skip."},
         {},
         true},
        {"resume at the same size",
         Flag(11),
         "",
         500,
         "/file.bin",
         {"Transfer skipped: size is same, option: resume."},
         {}},
        {"resume a smaller file",
         Flag(11),
         "",
         400,
         "/file.bin",
         {"Transfer resumed: local size is smaller, option: resume.", "Transfer finished."},
         {400}},
        {"resume a larger file",
         Flag(11),
         "",
         600,
         "/file.bin",
         {"Overwrite reason: remote size 500 < local size 600.", "Removing file"},
         {0}},
        {"a folder address never resumes",
         Flag(11),
         "",
         400,
         "/dir/",
         {"Overwrite condition: by task.", "Removing file"},
         {0}},
        {"a query never resumes",
         Flag(11),
         "",
         400,
         "/get?id=1",
         {"Overwrite condition: by task."},
         {0}},
        {"a page never resumes",
         Flag(11),
         "",
         400,
         "/index.html",
         {"Overwrite condition: by task."},
         {0}},
        {"binary resume of a binary file",
         Flag(13),
         "",
         400,
         "/file.bin",
         {"Binary transfer resumed: local size is smaller, option: resume."},
         {400}},
        {"binary resume at the same size",
         Flag(13),
         "",
         500,
         "/file.bin",
         {"Transfer skipped: size is same, option: resume binary."},
         {}},
        {"no flags overwrite", 0, "old", 0, "/file.bin", {"Overwrite condition: by task."}, {0}},
        {"no local file",
         Flag(11),
         nullptr,
         0,
         "/file.bin",
         {"Transferring...", "Transfer finished."},
         {0}},
    };
    for (const SDecisionCase& test : cases) {
        SCOPED_TRACE(test.name);
        // Removes the folder as well as the file, so in the row without a local file the task has
        // to create the folder itself.
        fs::remove_all(Local().parent_path());
        if (test.local != nullptr) {
            std::string data = test.local;
            if (test.localSize > 0)
                data = (m_session->remote.body + MakeBody(200, 9)).substr(0, test.localSize);
            WriteLocal(data);
        }
        // The session goes on collecting offsets across rows, so the ones already there are cut
        // off below. The larger file row, for example, starts with {400} and ends with {400, 0},
        // which leaves {0} for the row.
        const std::vector<int64_t> offsetsBefore = m_session->Offsets();
        EXPECT_EQ(RunTask(MakeRequest(kTaskKindDownload, test.flags, test.path)), 0);
        const std::string log = LogText();
        for (const char* part : test.logged)
            EXPECT_NE(log.find(part), std::string::npos) << part << "\n" << log;
        std::vector<int64_t> offsets = m_session->Offsets();
        offsets.erase(offsets.begin(),
                      offsets.begin() + static_cast<ptrdiff_t>(offsetsBefore.size()));
        EXPECT_EQ(offsets, test.offsets);
        if (!test.keepsLocal) {
            EXPECT_EQ(ReadFile(Local()), m_session->remote.body);
        }
        // A skipped transfer ends as finished too, not as stopped.
        EXPECT_EQ(m_task->GetState(), kTaskFinished);
        m_task->Release();
        m_task = nullptr;
    }
}

// The request carries facts from an earlier transfer, and a difference from what the server
// reports now has to cancel the resume. The row with "V1" against "v1" is the counterpart: it
// differs only in case and still resumes.
TEST_F(TransferTaskTest, ChangedRemoteFactsOverwriteInsteadOfResuming) {
    struct SCase {
        const char* name;
        const char* oldTag;
        const char* oldType;
        bool sizeKnown;
        int32_t linkType;
        const char* logged;
    };
    const SCase cases[] = {
        {"tag", "\"v0\"", "", true, kLinkTypeFile, "Overwrite reason: E-Tag changed."},
        {"tag case does not count", "\"V1\"", "", true, kLinkTypeFile,
         "Transfer resumed: local size is smaller"},
        {"content type", "", "application/zip", true, kLinkTypeFile,
         "Overwrite reason: Content Type changed."},
        {"size unknown", "", "", false, kLinkTypeFile, "Overwrite reason: remote size unknown."},
        {"listing", "", "", true, kLinkTypeFtpList, "Overwrite reason: listing."},
    };
    for (const SCase& test : cases) {
        SCOPED_TRACE(test.name);
        // Written again for each row, because the row before has completed the file to 500 bytes.
        WriteLocal(m_session->remote.body.substr(0, 400));
        m_session->remote.sizeKnown = test.sizeKnown;
        m_session->remote.linkType = test.linkType;
        CRemoteResource request = MakeRequest(kTaskKindDownload, Flag(11));
        // An empty old value leaves the property unset, so each row brings in just the one
        // difference it is about.
        if (*test.oldTag != '\0')
            request.SetText(kPropEntityTag, test.oldTag);
        if (*test.oldType != '\0')
            request.SetText(kPropContentType, test.oldType);
        EXPECT_EQ(RunTask(request), 0);
        EXPECT_NE(LogText().find(test.logged), std::string::npos) << LogText();
        EXPECT_EQ(ReadFile(Local()), m_session->remote.body);
        m_task->Release();
        m_task = nullptr;
    }
}

// The same flag and the same 400 byte file resume at 400 in the table of rules above. Here the
// link type is text, so the task drops the binary resume and starts at 0.
TEST_F(TransferTaskTest, TextTypesAreSwitchedToAsciiAndLoseBinaryResume) {
    WriteLocal(m_session->remote.body.substr(0, 400));
    m_session->remote.linkType = kLinkTypeText;
    EXPECT_EQ(RunTask(MakeRequest(kTaskKindDownload, Flag(13))), 0);
    const std::string log = LogText();
    EXPECT_NE(log.find("File type updated to ASCII."), std::string::npos);
    EXPECT_NE(log.find("Overwrite condition: by task."), std::string::npos);
    EXPECT_EQ(m_session->Offsets(), std::vector<int64_t>{0});
    // The switch is written into the task's own request, which is why it is read back from there.
    int32_t text = 0;
    TaskRequest().GetInt(kPropTextMode, text);
    EXPECT_EQ(text, 1);
}

// Resuming into a folder once removed the whole tree; neither path may touch it.
TEST_F(TransferTaskTest, ALocalFolderIsNeverRemoved) {
    // Covers both ways to the local file, resuming it and overwriting it.
    for (int32_t flags : {Flag(11), 0}) {
        SCOPED_TRACE(flags);
        // Makes a folder at the very path where the download would put its file.
        fs::create_directories(Local());
        WriteFile(Local() / "keep.txt", "precious");
        EXPECT_EQ(RunTask(MakeRequest(kTaskKindDownload, flags)), kResultAccessDenied);
        EXPECT_NE(LogText().find("Cannot overwrite local directory, remove it first."),
                  std::string::npos);
        EXPECT_EQ(ReadFile(Local() / "keep.txt"), "precious");
        // The refusal comes before any download is asked for, not after bytes have arrived.
        EXPECT_TRUE(m_session->Offsets().empty());
        m_task->Release();
        m_task = nullptr;
    }
}

// With the skip flag, a file of the same name in the check folder is copied to the local path and
// the server is not asked for the body.
TEST_F(TransferTaskTest, TheCheckFolderStandsInForTheDownloadButNeverOutsideItself) {
    const fs::path check = m_folder / "check";
    fs::create_directories(check);
    GetSettingsStore()->SetText(kSettingCheckFolder, check.string());
    WriteFile(check / "file.bin", "from the check folder");
    EXPECT_EQ(RunTask(MakeRequest(kTaskKindDownload, Flag(12))), 0);
    EXPECT_NE(LogText().find("Transfer skipped: check file exists, option: skip."),
              std::string::npos);
    EXPECT_EQ(ReadFile(Local()), "from the check folder");
    EXPECT_TRUE(m_session->Offsets().empty());

    // An escaped name is decoded only into a name inside the check folder.
    WriteFile(m_folder / "secret", "outside");
    fs::remove_all(Local().parent_path());
    CRemoteResource request = MakeRequest(kTaskKindDownload, Flag(12));
    // Decoded, this name is "../secret", which from the check folder leads to the file written
    // just above. The task has to ignore it and download, so the local file holds the remote body
    // and not "outside".
    request.SetLocalPath((m_folder / "site" / "..%2Fsecret").string());
    EXPECT_EQ(RunTask(request), 0);
    EXPECT_EQ(ReadFile(m_folder / "site" / "..%2Fsecret"), m_session->remote.body);

    // The check folder holds the decoded name, with a space for %20, while the local file keeps
    // the escaped name it was asked for.
    WriteFile(check / "a b.bin", "decoded");
    request.SetLocalPath((m_folder / "site" / "a%20b.bin").string());
    EXPECT_EQ(RunTask(request), 0);
    EXPECT_EQ(ReadFile(m_folder / "site" / "a%20b.bin"), "decoded");
}

TEST_F(TransferTaskTest, FailuresWithoutProgressAreRetriedAsOftenAsTheSettingSays) {
    // Ten attempts are more than the task may make, so the run ends because of the setting and not
    // because the script ran out and an attempt succeeded.
    m_session->attempts.assign(10, {0, kSocketErrorConnectionRefused});
    EXPECT_EQ(RunTask(MakeRequest(kTaskKindDownload, 0)), kSocketErrorConnectionRefused);
    const std::string log = LogText();
    EXPECT_NE(log.find("Transfer retry #2."), std::string::npos);
    EXPECT_EQ(log.find("Transfer retry #3."), std::string::npos);
    EXPECT_NE(log.find("Transfer failed."), std::string::npos);
    // The first attempt and two retries.
    EXPECT_EQ(m_session->Offsets().size(), 3u);
    EXPECT_EQ(m_task->GetState(), kTaskStopped);
}

// An attempt that moved bytes is followed by the next at once, without a delayed retry; as many
// such attempts are made as retries are allowed, so a stream that keeps breaking ends.
TEST_F(TransferTaskTest, AttemptsThatMoveBytesAreRetriedAtOnceUpToTheRetries) {
    // With six retries, six attempts break after 100 bytes each and the seventh, past the end of
    // the script, delivers the remaining 400 from offset 600. With two retries the run ends after
    // three attempts, with 300 of 1000 bytes.
    struct SCase {
        int32_t retries;
        int32_t result;
        std::vector<int64_t> offsets;
    } cases[] = {
        {6, 0, {0, 100, 200, 300, 400, 500, 600}},
        {2, kSocketErrorConnectionReset, {0, 100, 200}},
    };
    for (const SCase& test : cases) {
        SCOPED_TRACE(test.retries);
        fs::remove_all(Local().parent_path());
        m_session->remote.body = MakeBody(1000, 2);
        m_session->attempts.assign(6, {100, kSocketErrorConnectionReset});
        m_session->ResetOffsets();
        // Overrides the value from SetUp() and has to be in place before the run starts.
        SetSetting(kSettingTransferRetries, test.retries);
        EXPECT_EQ(RunTask(MakeRequest(kTaskKindDownload, 0)), test.result);
        EXPECT_EQ(m_session->Offsets(), test.offsets);
        const std::string log = LogText();
        // Neither a numbered retry nor a wait may show in the log; that is what tells these
        // attempts from retries after a failure without progress.
        EXPECT_EQ(log.find("Transfer retry"), std::string::npos);
        EXPECT_EQ(log.find("Waiting"), std::string::npos);
        if (test.result == 0) {
            EXPECT_EQ(ReadFile(Local()), m_session->remote.body);
        } else {
            EXPECT_NE(log.find("Transfer failed."), std::string::npos);
        }
        m_task->Release();
        m_task = nullptr;
    }
}

// Two retries are allowed here as well, but a missing remote file is not a failure that another
// attempt could mend, so one attempt is made.
TEST_F(TransferTaskTest, OtherFailuresEndTheTransferAtOnce) {
    m_session->attempts.assign(1, {0, kResultRemoteNotFound});
    EXPECT_EQ(RunTask(MakeRequest(kTaskKindDownload, 0)), kResultRemoteNotFound);
    EXPECT_EQ(m_session->Offsets().size(), 1u);
    EXPECT_NE(LogText().find("Transfer failed."), std::string::npos);
    // A connection that cannot be made is the connect's own failure.
    m_session->connectResults.assign(1, kSocketErrorConnectionRefused);
    EXPECT_EQ(RunTask(MakeRequest(kTaskKindDownload, 0)), kSocketErrorConnectionRefused);
    // The one offset is still that of the first run; the second run failed in Connect() and never
    // reached Download().
    EXPECT_EQ(m_session->Offsets().size(), 1u);
}

// A failure on the local side ends the transfer after the attempt that met it, even when that
// attempt moved bytes: a body whose decode failed is kept as it came, and a resume would ask for
// a range of the coded body behind it.
TEST_F(TransferTaskTest, LocalFailuresEndTheTransferEvenAfterBytesMoved) {
    for (const int32_t failure : {int32_t{kResultDecompressionFailed}, int32_t{kResultAccessDenied},
                                  int32_t{kResultNoDiskSpace}}) {
        SCOPED_TRACE(failure);
        fs::remove_all(Local().parent_path());
        m_session->ResetOffsets();
        // More attempts are scripted than should be used, so a wrong retry would meet the same
        // failure and show as an extra offset.
        m_session->attempts.assign(3, {100, failure});
        EXPECT_EQ(RunTask(MakeRequest(kTaskKindDownload, 0)), failure);
        EXPECT_EQ(m_session->Offsets(), std::vector<int64_t>{0});
        EXPECT_NE(LogText().find("Transfer failed."), std::string::npos);
        m_task->Release();
        m_task = nullptr;
    }
}

// A download makes its new file before it connects; when no attempt gets to write it (the
// connect fails or is stopped) the empty file goes again, as if it had never been made.
TEST_F(TransferTaskTest, ADownloadThatNeverConnectsLeavesNoFile) {
    // The parent folder is made beforehand, so the checks below are about the file alone.
    fs::create_directories(Local().parent_path());
    for (const int32_t refused :
         {int32_t{kSocketErrorConnectionRefused}, int32_t{kResultStopped}}) {
        SCOPED_TRACE(refused);
        m_session->connectResults.assign(1, refused);
        EXPECT_EQ(RunTask(MakeRequest(kTaskKindDownload, 0)), refused);
        // Proves that the run ended before any attempt, which is the case in which the empty file
        // has to go.
        EXPECT_TRUE(m_session->Offsets().empty());
        EXPECT_FALSE(fs::exists(Local()));
    }
    // The next run makes it again and fills it.
    EXPECT_EQ(RunTask(MakeRequest(kTaskKindDownload, 0)), 0);
    EXPECT_EQ(ReadFile(Local()), m_session->remote.body);
}

TEST_F(TransferTaskTest, ARefusedResumeFailsOrStartsAgainByTheRestartFlag) {
    WriteLocal(m_session->remote.body.substr(0, 400));
    // Stays on for both runs; the second one succeeds only because it falls back to offset 0.
    m_session->ignoreRange = true;
    EXPECT_EQ(RunTask(MakeRequest(kTaskKindDownload, Flag(11))), kResultResumeNotHonoured);
    EXPECT_NE(LogText().find("Transfer failed."), std::string::npos);
    m_task->Release();
    m_task = nullptr;

    // The first run must have left the 400 local bytes alone, since this one asks for offset 400
    // again before it starts over. That gives the offsets 400 from the first run, then 400 and 0
    // from this one.
    EXPECT_EQ(RunTask(MakeRequest(kTaskKindDownload, Flag(11) | Flag(14))), 0);
    EXPECT_NE(LogText().find("Transfer retry #1."), std::string::npos);
    // Starting over is a retry like any other: it waits the connection delay first.
    EXPECT_NE(LogText().find("Waiting 0 seconds..."), std::string::npos);
    EXPECT_EQ(ReadFile(Local()), m_session->remote.body);
    EXPECT_EQ(m_session->Offsets(), (std::vector<int64_t>{400, 400, 0}));
}

// A resume joins the local head to the server's tail: when the resource changed in between,
// the joined file is neither version, so the transfer starts again from the beginning.
TEST_F(TransferTaskTest, AResumeOntoAChangedResourceStartsAgain) {
    // The first row changes the tag and keeps the size of 500, so only the tag can give the change
    // away. The second has no tags at all, so only the size, 700 against 500, can.
    struct SCase {
        const char* name;
        std::string changedBody;
        const char* changedTag;
    };
    const SCase cases[] = {
        {"new tag", MakeBody(500, 5), "\"v2\""},
        {"new size, no tags", MakeBody(700, 6), ""},
    };
    for (const SCase& test : cases) {
        SCOPED_TRACE(test.name);
        // The head always comes from the old body, which never matches the changed one that the
        // download serves.
        WriteLocal(m_session->remote.body.substr(0, 400));
        m_session->remote.tag = *test.changedTag != '\0' ? "\"v1\"" : "";
        m_session->remote.changedBody = test.changedBody;
        m_session->remote.changedTag = test.changedTag;
        // The restart needs no flag here, unlike the one after a refused resume: only the resume
        // flag is set, and the run still succeeds.
        EXPECT_EQ(RunTask(MakeRequest(kTaskKindDownload, Flag(11))), 0);
        EXPECT_EQ(ReadFile(Local()), test.changedBody);
        EXPECT_NE(LogText().find("Remote file changed while resuming"), std::string::npos);
        m_task->Release();
        m_task = nullptr;
    }
}

// An upload reaches no working implementation in the fake, 77 is a kind the task does not know,
// and the empty kind is a success that does nothing. None of them may start a download.
TEST_F(TransferTaskTest, KindsOtherThanDownload) {
    struct SCase {
        int32_t kind;
        int32_t result;
        const char* logged;
    };
    const SCase cases[] = {
        {kTaskKindUpload, kResultNotSupported,
         "Protocol or operation is not supported or implemented: \"<upload>\"."},
        {77, kResultNotSupported,
         "Protocol or operation is not supported or implemented: \"<unknown>\"."},
        {kTaskKindNone, kResultOk, "Empty operation."},
    };
    for (const SCase& test : cases) {
        SCOPED_TRACE(test.kind);
        EXPECT_EQ(RunTask(MakeRequest(test.kind, 0)), test.result);
        EXPECT_NE(LogText().find(test.logged), std::string::npos);
        m_task->Release();
        m_task = nullptr;
    }
    EXPECT_TRUE(m_session->Offsets().empty());
}

TEST_F(TransferTaskTest, FileInformationReportsBothSizes) {
    // The local size differs from the remote one, so figures that got swapped would be noticed.
    WriteLocal(std::string(123, 'x'));
    EXPECT_EQ(RunTask(MakeRequest(kTaskKindFileInfo, 0)), 0);
    EXPECT_NE(LogText().find("File info: local size: 123: remote size: 500"), std::string::npos);
    CTaskStatus status;
    m_task->GetStatus(status);
    EXPECT_EQ(status.operation, kTaskOperationFileInfo);
    EXPECT_EQ(status.localBytes, 123);
    EXPECT_EQ(status.remoteBytes, 500);
    EXPECT_TRUE(m_session->Offsets().empty());
}

// The link type from the query decides: a plain file has no listing to fetch, so the run ends
// after the query, while an HTML page is downloaded.
TEST_F(TransferTaskTest, AListingOfAPlainFileOnlyTakesItsInformation) {
    EXPECT_EQ(RunTask(MakeRequest(kTaskKindListing, 0, "/file.bin")), 0);
    EXPECT_TRUE(m_session->Offsets().empty());
    EXPECT_EQ(m_session->queries.load(), 1);
    m_task->Release();
    m_task = nullptr;

    m_session->remote.linkType = kLinkTypeHtml;
    EXPECT_EQ(RunTask(MakeRequest(kTaskKindListing, 0, "/file.bin")), 0);
    EXPECT_EQ(m_session->Offsets().size(), 1u);
    CTaskStatus status;
    m_task->GetStatus(status);
    // The status shows the operation the listing turned into, not the kind that was requested.
    EXPECT_EQ(status.operation, kTaskOperationDownload);
}

TEST_F(TransferTaskTest, SchemesWithoutASessionEndWithResult100AndSayWhy) {
    // The fixture's factory ignores the protocol it is asked for and would hand the fake to these
    // schemes too.
    GetSessionPool()->SetSessionFactory(nullptr);
    for (const char* scheme : {"https", "ftps"}) {
        SCOPED_TRACE(scheme);
        EXPECT_EQ(RunTask(MakeRequest(kTaskKindDownload, 0, "/file.bin", scheme)),
                  kResultNotSupported);
        EXPECT_NE(LogText().find("Protocol or operation is not supported or implemented: \"" +
                                 std::string(scheme) + "://\"."),
                  std::string::npos)
            << LogText();
        EXPECT_EQ(m_task->GetState(), kTaskStopped);
        m_task->Release();
        m_task = nullptr;
    }
}

TEST_F(TransferTaskTest, StopAbortsTheSessionAndTheRunEndsStopped) {
    // Has to be set before the task starts, or the download could finish before the stop.
    m_session->blockUntilAbort = true;
    m_task = new CTransferTask();
    ASSERT_TRUE(m_task->SetRequest(MakeRequest(kTaskKindDownload, 0)));
    m_task->Queue();
    ASSERT_TRUE(m_task->Start(nullptr, nullptr));
    // From here on the task is known to be inside Download(), so the requests below are refused by
    // a running task and not by one that has yet to start or has already ended.
    ASSERT_TRUE(m_session->blocked.Wait(kLongWaitMs));
    // A refused request keeps the task's log, and the log made for it is given back.
    const uint32_t logId = m_task->GetLogId();
    EXPECT_FALSE(m_task->SetRequest(MakeRequest(kTaskKindDownload, 0)));
    EXPECT_EQ(m_task->GetLogId(), logId);
    // A request handed over to be taken stays whole when the task refuses it.
    CRemoteResource refused = MakeRequest(kTaskKindFileInfo, 0);
    EXPECT_FALSE(m_task->SetRequest(std::move(refused)));
    // This request is of another kind than the running one, so a request taken by mistake would
    // show both here and in the task's own request below.
    EXPECT_EQ(refused.GetTaskKind(), kTaskKindFileInfo);
    EXPECT_EQ(refused.GetLocalPath(), Local().string());
    EXPECT_EQ(TaskRequest().GetTaskKind(), kTaskKindDownload);
    // The log made for the refused request would have the id just before this new one. That it can
    // no longer be removed shows that it is already gone; the check relies on ids being handed out
    // one after another.
    const uint32_t next = GetLogRegistry()->CreateLog();
    EXPECT_FALSE(GetLogRegistry()->RemoveLog(next - 1));
    EXPECT_TRUE(GetLogRegistry()->RemoveLog(next));
    m_task->Stop();
    // The state and the result are read only after the thread has ended, so they are final.
    ASSERT_TRUE(m_task->WaitForThread(kLongWaitMs, nullptr));
    EXPECT_EQ(m_task->GetState(), kTaskStopped);
    EXPECT_EQ(m_task->GetResult(), kResultStopped);
    EXPECT_NE(LogText().find("Transfer stopped."), std::string::npos);
    // The aborted session was not kept.
    EXPECT_EQ(GetSessionPool()->GetSessionCount(), 0);
}

// Keeps the codes in the order they arrive. It lives on the test's stack, so its reference counts
// are fixed numbers and releasing it never deletes it.
class CCodeListener : public ITaskListener {
public:
    int32_t AddRef() override { return 2; }
    int32_t Release() override { return 1; }
    bool OnTaskChanged(ITaskItem*, int32_t code) override {
        codes.push_back(code);
        return true;
    }
    std::vector<int32_t> codes;
};

// The log id in the request picks one of three ways: without one the task makes a log, -1 declines
// a log, and a given id is taken over. The listener's codes tell the first case from the other
// two.
TEST_F(TransferTaskTest, SetRequestTakesMakesOrDeclinesTheLog) {
    CCodeListener listener;
    m_task = new CTransferTask();
    m_task->AddListener(&listener);
    CRemoteResource request = MakeRequest(kTaskKindDownload, 0);
    ASSERT_TRUE(m_task->SetRequest(request));
    const uint32_t made = m_task->GetLogId();
    EXPECT_NE(made, 0u);
    int32_t stored = 0;
    // The id of the new log is written into the task's request too, so the request alone is enough
    // to find it.
    TaskRequest().GetInt(kPropLogId, stored);
    EXPECT_EQ(static_cast<uint32_t>(stored), made);
    EXPECT_EQ(m_task->GetLocalPath(), Local().string());
    EXPECT_EQ(m_task->GetHostKey(), "http://www.example.com");
    // The copy replaces all that the string held.
    std::string copied = "ftp://a.much.longer.host.name.example:2121";
    m_task->CopyHostKey(copied);
    EXPECT_EQ(copied, "http://www.example.com");

    request.SetInt(kPropLogId, -1);
    ASSERT_TRUE(m_task->SetRequest(request));
    EXPECT_EQ(m_task->GetTaskLog(), nullptr);
    request.SetInt(kPropLogId, static_cast<int32_t>(made));
    ASSERT_TRUE(m_task->SetRequest(request));
    EXPECT_EQ(m_task->GetLogId(), made);
    // One code for each request, in the order set: the log that was made, then the one declined,
    // then the one taken over.
    EXPECT_EQ(listener.codes, (std::vector<int32_t>{kTaskRequestReplacedWithLog,
                                                    kTaskRequestReplaced, kTaskRequestReplaced}));
    // The listener goes out of scope before TearDown() releases the task, so the task must not
    // hold on to it.
    m_task->RemoveListener(&listener);
    GetLogRegistry()->RemoveLog(made);
}

// A request handed over to be taken ends in the task as a copy would, log and host key
// included, and leaves its giver without values.
TEST_F(TransferTaskTest, SetRequestTakesAMovedRequestWhole) {
    m_task = new CTransferTask();
    // The path, scheme, flag and referrer all differ from the defaults of the other tests, so a
    // value lost in the move cannot pass unnoticed.
    CRemoteResource request =
        MakeRequest(kTaskKindDownload, 1 << kTaskFlagBinaryResume, "/moved/file.bin", "https");
    request.SetText(kPropReferrer, "https://www.example.com/from.html");
    ASSERT_TRUE(m_task->SetRequest(std::move(request)));
    // The opposite of a refused move, which leaves the request whole: once the task accepts it,
    // the giver no longer has even the task kind.
    EXPECT_FALSE(request.Has(kPropTaskKind));
    const CRemoteResource taken = TaskRequest();
    EXPECT_EQ(taken.GetTaskKind(), kTaskKindDownload);
    EXPECT_TRUE(taken.TestTaskFlag(kTaskFlagBinaryResume));
    EXPECT_EQ(taken.GetTextValue(kPropReferrer), "https://www.example.com/from.html");
    EXPECT_EQ(taken.GetUrl(true, false, false), "https://www.example.com/moved/file.bin");
    EXPECT_EQ(taken.GetLocalPath(), Local().string());
    EXPECT_EQ(m_task->GetHostKey(), "https://www.example.com");
    const uint32_t made = m_task->GetLogId();
    EXPECT_NE(made, 0u);
    EXPECT_EQ(static_cast<uint32_t>(taken.GetIntValue(kPropLogId)), made);
    GetLogRegistry()->RemoveLog(made);
}

class CFakeClock : public IClockSource {
public:
    int64_t GetMillisecondsSinceStart() override { return now; }
    // Time stands still until the test moves it. The start is not 0, so elapsed time taken as the
    // plain clock value instead of a difference would fail.
    int64_t now = 5000;
};

// The smallest task that can hold the figures: it does no work, and the progress object writes
// into its status.
class CFiguresTask : public ITaskItem {
public:
    std::string GetHostKey() override { return ""; }
    CTaskStatus Status() {
        CTaskStatus status;
        GetStatus(status);
        return status;
    }
};

// Begins at 400000 of 1000000 bytes, as a resumed download would, and checks that those first
// bytes count for the position but not for the speed.
TEST(TaskProgressTest, FiguresCountOnlyThisAttemptAndReportTenTimesASecond) {
    CFakeClock clock;
    CFiguresTask* task = new CFiguresTask();
    CRemoteResource request;
    CTaskProgress progress(task, &request, CTaskProgress::kDownload, &clock);
    progress.Begin(400000, 1000000);
    EXPECT_EQ(task->Status().localBytes, 400000);
    // -1 stands for a speed that is not known yet.
    EXPECT_EQ(task->Status().speed, -1);

    // Only 50 ms have passed, less than the 100 ms between reports, so the status keeps the old
    // position.
    clock.now += 50;
    progress.Update(405000);
    EXPECT_EQ(task->Status().localBytes, 400000); // too soon to report
    clock.now += 950;
    progress.Update(500000);
    CTaskStatus status = task->Status();
    // 100000 bytes in one second, whatever the resumed start.
    EXPECT_EQ(status.speed, 100000);
    EXPECT_EQ(status.elapsedSeconds, 1);
    // 500000 bytes are left, and at 100000 a second they take five seconds.
    EXPECT_EQ(status.secondsLeft, 5);
    int64_t moved = 0;
    request.GetInt64(kPropAttemptDownloaded, moved);
    EXPECT_EQ(moved, 100000);

    // Now 1999 ms have passed; elapsed time counts whole seconds only, so it still reads 1.
    clock.now += 999;
    progress.Tick();
    EXPECT_EQ(progress.GetElapsedSeconds(), 1);
    clock.now += 1;
    progress.Tick();
    // No bytes have arrived since, but the tick lets the time count: the same 100000 bytes over
    // two seconds halve the speed.
    EXPECT_EQ(task->Status().speed, 50000);
    progress.SetPosition(1000000, 1000000);
    EXPECT_EQ(task->Status().secondsLeft, 0);
    EXPECT_TRUE(progress.HasMoved());

    progress.OnReceived(10, 0);
    // A negative count, as a failed receive would give, must not lower the total, which stays at
    // 10. The raw bytes are kept in a total of their own.
    progress.OnReceived(-1, 0);
    progress.OnSent(7, 0);
    progress.OnRawReceived(12, 0);
    EXPECT_EQ(progress.GetBytesReceived(), 10);
    EXPECT_EQ(progress.GetBytesSent(), 7);
    EXPECT_EQ(progress.GetRawBytesReceived(), 12);
    task->Release();
}

} // namespace
} // namespace tollaven
