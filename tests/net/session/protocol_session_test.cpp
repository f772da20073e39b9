/*
 * Runs the protocol session's own logic (local folders and files, resuming, decoding, retries,
 * login prompts) with the network replaced by a scripted subclass. The main fixture gives each
 * test a fresh temporary folder, one session and one request object. A test sets the script's
 * fields, calls a session method, then checks the result code, the files on disk, the request's
 * properties, the log text and the recorded progress. The settings store and the request broker
 * are shared by the whole process, so tests that change them put the old state back before they
 * end.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zlib.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "core/base/byte_stream.h"
#include "core/files/find_file.h"
#include "core/settings/setting_ids.h"
#include "core/settings/settings_store.h"
#include "core/tasks/clock_source.h"
#include "core/text/date_text.h"
#include "net/resource/remote_property_ids.h"
#include "net/resource/remote_resource.h"
#include "net/session/protocol_session.h"
#include "net/session/request_broker.h"
#include "net/session/transfer_progress.h"
#include "platform/kernel/clock.h"
#include "tests/net/support/log_capture.h"

namespace tollaven {
namespace {

namespace fs = std::filesystem;
using testing::CLogCapture;

// A session whose network side is a script: Download writes the given body and response
// properties, Connect answers from a list.
class CScriptedSession : public CProtocolSession {
public:
    // The constructor is private, so a session lives on the heap and the test gives it back with
    // Release instead of delete.
    static CScriptedSession* Create() { return new CScriptedSession(); }

    // An empty list means success. Otherwise results are handed out from the front, and the last
    // one stays and repeats: with {10061, 10054, 0} the third call and later ones return 0, and
    // with {10060} each call returns 10060.
    int32_t Connect(CRemoteResource&, ILog*) override {
        ++connectCalls;
        if (connectResults.empty())
            return 0;
        int32_t result = connectResults.front();
        if (connectResults.size() > 1)
            connectResults.erase(connectResults.begin());
        return result;
    }
    // Records the range asked for, sets the response properties, then writes the body, and only
    // then returns the scripted result. The body is written even when that result is a failure,
    // which is how a test plays a transfer that breaks off part way.
    int32_t Download(CRemoteResource& request, IByteStream& output, int64_t offset, int64_t length,
                     ILog*, ITransferProgress*) override {
        downloadOffset = offset;
        downloadLength = length;
        for (const auto& [id, text] : responseTexts)
            request.SetText(id, text);
        // A negative size stands for a response that states none, so whatever size the request
        // already holds is left alone. Zero counts as a stated size.
        if (responseSize >= 0)
            request.SetInt64(kPropRemoteSize, responseSize);
        if (!body.empty())
            output.Write(body.data(), static_cast<int32_t>(body.size()));
        return downloadResult;
    }
    int32_t Upload(CRemoteResource&, IByteStream&, ILog*, ITransferProgress*) override {
        return 100;
    }
    int32_t QueryRemoteInfo(CRemoteResource&, ILog*) override { return 0; }
    bool CheckAlive() override { return true; }

    std::vector<int32_t> connectResults;
    int connectCalls = 0;
    std::string body;
    std::map<uint16_t, std::string> responseTexts;
    int64_t responseSize = -1;
    int32_t downloadResult = 0;
    // Starts at -2 because 0 and up are real offsets and -1 is a value the session passes for an
    // open length. A test that still finds -2 knows that Download was not called.
    int64_t downloadOffset = -2;
    int64_t downloadLength = -2;

private:
    CScriptedSession() : CProtocolSession(1) {}
};

// Keeps Begin and SetPosition in one list, in call order, so a test can check the sequence as well
// as the numbers. The other notifications are dropped, so they don't disturb a check on the number
// of calls.
class CRecordingProgress : public ITransferProgress {
public:
    void Begin(int64_t position, int64_t total) override {
        calls.push_back({'B', position, total});
    }
    void SetPosition(int64_t position, int64_t total) override {
        calls.push_back({'P', position, total});
    }
    void Update(int64_t) override {}
    void SetTotal(int64_t) override {}
    void Advance(int64_t) override {}
    void Tick() override {}

    struct SCall {
        char kind;
        int64_t position;
        int64_t total;
        // The defaulted comparison covers kind, position and total together, which lets one
        // EXPECT_EQ check a whole call.
        bool operator==(const SCall&) const = default;
    };
    std::vector<SCall> calls;
};

// Time stands still until a test assigns now, so idle times come out exact and no test has to
// sleep. It may also be set backwards.
class CManualClock : public IClockSource {
public:
    int64_t GetMillisecondsSinceStart() override { return now; }
    int64_t now = 1000;
};

// Packs the text in a single deflate call. That works because the output buffer is sized by
// deflateBound beforehand, so Z_FINISH can complete without more room; total_out then gives the
// real length to cut the string to.
std::string Gzip(const std::string& text) {
    z_stream stream{};
    // Window bits of 15 + 16 ask zlib for the largest window with a gzip header and trailer in
    // place of the zlib ones.
    deflateInit2(&stream, 9, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
    std::string out(deflateBound(&stream, text.size()) + 32, '\0');
    // zlib declares next_in as non-const by default, hence the const_cast; deflate only reads the
    // input.
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    stream.avail_in = static_cast<uInt>(text.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

// Gives the zlib wrapping, which is what the "deflate" content coding carries. The size variable
// goes into compress as the buffer's capacity and comes back as the number of bytes written, so
// the string is cut to it afterwards.
std::string ZlibCompress(const std::string& text) {
    uLongf size = compressBound(text.size());
    std::string out(size, '\0');
    compress(reinterpret_cast<Bytef*>(out.data()), &size,
             reinterpret_cast<const Bytef*>(text.data()), text.size());
    out.resize(size);
    return out;
}

// A file that cannot be opened reads as an empty string. Comparing the result with non-empty text
// therefore also proves that the file exists.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Replaces whatever the file held. It makes no folders and reports no error, so the parent folder
// has to exist already.
void WriteFile(const fs::path& path, const std::string& data) {
    std::ofstream(path, std::ios::binary) << data;
}

class ProtocolSessionTest : public ::testing::Test {
protected:
    // mkdtemp writes the chosen name over the X characters, so the pattern must be a writable
    // array and not a pointer to a literal. If it fails, the assertion leaves before a session is
    // made and m_session stays null, which TearDown allows for.
    void SetUp() override {
        char pattern[] = "/tmp/tollaven-session-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        m_folder = pattern;
        m_session = CScriptedSession::Create();
    }
    // The session goes before the folder because releasing it can itself remove a file it made
    // there. The pointer is null when a test has already released the session.
    void TearDown() override {
        if (m_session != nullptr)
            m_session->Release();
        fs::remove_all(m_folder);
    }

    // A request for `name` in the test folder.
    CRemoteResource& Request(const std::string& name) {
        // The reference handed out is the same m_request each time. A second call gives a new
        // address to the object that an earlier reference still names, so tests that need two
        // requests at once assign one to a separate object.
        m_request.SetUrl("http://host/" + name);
        m_request.SetLocalPath((m_folder / name).string());
        return m_request;
    }
    fs::path Path(const std::string& name) const { return m_folder / name; }

    fs::path m_folder;
    CScriptedSession* m_session = nullptr;
    CRemoteResource m_request;
    CLogCapture m_log;
    CRecordingProgress m_progress;
};

// A local path, the result expected for it and the start of the line it logs ("" for none).
struct SFolderCase {
    // Passed on as it stands to CreateLocalDir, but taken relative to the test folder in the
    // download test.
    std::string path;
    int32_t result;
    const char* logged;
};

// The last part of the path is taken as a file name, so only the folders before it are made. A
// path with no folder part gives 102, an existing folder gives success without a log line,
// backslashes separate folders just as slashes do, and a plain file standing where a folder is
// needed gives 108.
TEST_F(ProtocolSessionTest, CreateLocalDirMakesOnlyWhatIsMissing) {
    WriteFile(Path("plain"), "x");
    const std::string root = m_folder.string();
    const SFolderCase cases[] = {
        {"file.txt", 102, "E:\tInvalid name file.txt.\r\n"},
        {root + "/file.txt", 0, ""},
        {root + "/a/b/file.txt", 0, "S:\tCreating new local dir "},
        {root + "\\c\\file.txt", 0, "S:\tCreating new local dir "},
        {root + "/plain/file.txt", 108, "E:\tCant create local dir "},
    };
    for (const SFolderCase& c : cases) {
        // A fresh log for each case, so a line from an earlier case can't satisfy a later check.
        CLogCapture log;
        EXPECT_EQ(m_session->CreateLocalDir(c.path, log), c.result) << c.path;
        if (*c.logged == '\0')
            EXPECT_EQ(log.Text(), "") << c.path;
        else
            EXPECT_TRUE(log.Contains(c.logged)) << c.path << ": " << log.Text();
    }
    EXPECT_TRUE(fs::is_directory(Path("a/b")));
    EXPECT_TRUE(fs::is_directory(Path("c")));
}

// With 1000 bytes on disk and a remote size of 1500, the session asks for the body from offset
// 1000 and appends the 500 bytes that come. The scripted response states no size, so the 1500
// checked at the end is the figure the request began with.
TEST_F(ProtocolSessionTest, ADownloadResumesAtTheFileLength) {
    WriteFile(Path("big.bin"), std::string(1000, 'a'));
    CRemoteResource& request = Request("big.bin");
    request.SetInt64(kPropRemoteSize, 1500);
    m_session->body = std::string(500, 'b');
    EXPECT_EQ(m_session->DownloadToFile(request, m_log, &m_progress), 0);
    EXPECT_EQ(m_session->downloadOffset, 1000);
    // The remaining 500 bytes are not passed as a length; -1 leaves the end of the range open.
    EXPECT_EQ(m_session->downloadLength, -1);
    EXPECT_EQ(ReadFile(Path("big.bin")), std::string(1000, 'a') + std::string(500, 'b'));
    ASSERT_EQ(m_progress.calls.size(), 2u);
    // Progress begins at the resume point and not at 0, so the bytes already on disk count as
    // done.
    EXPECT_EQ(m_progress.calls[0], (CRecordingProgress::SCall{'B', 1000, 1500}));
    EXPECT_EQ(m_progress.calls[1], (CRecordingProgress::SCall{'P', 1500, 1500}));
    int64_t size = 0;
    request.GetInt64(kPropRemoteSize, size);
    EXPECT_EQ(size, 1500);
}

// The same failure code comes back in each of the three cases, and what differs is the file left
// behind: a new file that got no bytes is removed, while an older file and a partly filled one are
// kept.
TEST_F(ProtocolSessionTest, AFailedDownloadRemovesOnlyTheEmptyFileItMade) {
    m_session->downloadResult = 1001;
    EXPECT_EQ(m_session->DownloadToFile(Request("new.bin"), m_log, nullptr), 1001);
    EXPECT_FALSE(fs::exists(Path("new.bin")));

    WriteFile(Path("old.bin"), "kept");
    EXPECT_EQ(m_session->DownloadToFile(Request("old.bin"), m_log, nullptr), 1001);
    EXPECT_EQ(ReadFile(Path("old.bin")), "kept");

    // What arrived before a failure stays, so the next attempt resumes behind it.
    m_session->body = "part";
    EXPECT_EQ(m_session->DownloadToFile(Request("partial.bin"), m_log, nullptr), 1001);
    EXPECT_EQ(ReadFile(Path("partial.bin")), "part");
}

TEST_F(ProtocolSessionTest, AStoppedSessionDownloadsNothing) {
    m_session->SetStopped(true);
    EXPECT_EQ(m_session->DownloadToFile(Request("stopped.bin"), m_log, &m_progress), 1);
    EXPECT_FALSE(fs::exists(Path("stopped.bin")));
    // Still the starting value, so the stop was noticed before any transfer began.
    EXPECT_EQ(m_session->downloadOffset, -2);
}

TEST_F(ProtocolSessionTest, AFolderAtThePathFailsAndStays) {
    // The inner folder makes the outer one non-empty, and finding it afterwards shows that the
    // failed download cleaned nothing away.
    fs::create_directories(Path("folder/inside"));
    // Set so that a call of Download would show in the result.
    m_session->downloadResult = 1001;
    int32_t result = m_session->DownloadToFile(Request("folder"), m_log, nullptr);
    EXPECT_NE(result, 0);
    EXPECT_NE(result, 1001); // the file never opened, so nothing was downloaded
    EXPECT_TRUE(m_log.Contains("E:\tCannot open file \""));
    EXPECT_TRUE(fs::is_directory(Path("folder/inside")));
    EXPECT_EQ(m_session->downloadOffset, -2);
}

TEST_F(ProtocolSessionTest, ADownloadMakesAMissingFolderOrSaysWhyItCannot) {
    WriteFile(Path("plain"), "x");
    const SFolderCase cases[] = {
        {"here.bin", 0, ""},
        {"made/deep/new.bin", 0, "S:\tCreating new local dir "},
        {"plain/blocked.bin", 108, "E:\tCant create local dir "},
    };
    for (const SFolderCase& c : cases) {
        CLogCapture log;
        m_session->body = "data";
        EXPECT_EQ(m_session->DownloadToFile(Request(c.path), log, nullptr), c.result) << c.path;
        // A case that should log nothing looks for "local dir", words found in both the success
        // and the failure message, so either one would be noticed. The next line then compares
        // found with expected in both directions.
        const bool folderLogged = log.Contains(*c.logged == '\0' ? "local dir" : c.logged);
        EXPECT_EQ(folderLogged, *c.logged != '\0') << c.path << ": " << log.Text();
        if (c.result == 0) {
            EXPECT_EQ(ReadFile(Path(c.path)), "data") << c.path;
        }
    }
}

// The time takes a round trip: text in the response, a stamp on the file, then text again through
// the same month-first pattern. An hour shift between writing and reading the stamp would show as
// a difference.
TEST_F(ProtocolSessionTest, TheModifiedTimeIsStampedOnTheFile) {
    m_session->body = "page";
    m_session->responseTexts[kPropRemoteTime] = "03/04/2021 05:06:07";
    EXPECT_EQ(m_session->DownloadToFile(Request("dated.html"), m_log, nullptr), 0);
    CDateTime modified = GetPathModifiedTime(Path("dated.html").string());
    EXPECT_EQ(modified.Format("%m/%d/%Y %H:%M:%S"), "03/04/2021 05:06:07");
}

// The decoded text ends up under the requested name and the bytes as received under the same name
// plus ".gz", replacing an older file there. The remote size and the last progress call both give
// the decoded length, 6 + 5000 + 7 = 5013, and not the shorter packed length.
TEST_F(ProtocolSessionTest, AGzipBodyIsDecodedAndTheDownloadKeptBesideIt) {
    const std::string text = "<html>" + std::string(5000, 'z') + "</html>";
    const std::string packed = Gzip(text);
    WriteFile(Path("page.html.gz"), "an older copy");
    m_session->body = packed;
    m_session->responseTexts[kPropContentEncoding] = "gzip";
    m_session->responseTexts[kPropContentType] = "text/html";
    CRemoteResource& request = Request("page.html");
    EXPECT_EQ(m_session->DownloadToFile(request, m_log, &m_progress), 0);
    EXPECT_EQ(ReadFile(Path("page.html")), text);
    EXPECT_EQ(ReadFile(Path("page.html.gz")), packed);
    EXPECT_FALSE(fs::exists(Path("page.html~.xed")));
    EXPECT_TRUE(m_log.Contains("S:\tDecompressing file " + Path("page.html").string() + "."));
    int64_t size = 0;
    request.GetInt64(kPropRemoteSize, size);
    EXPECT_EQ(size, static_cast<int64_t>(text.size()));
    ASSERT_FALSE(m_progress.calls.empty());
    EXPECT_EQ(m_progress.calls.back(),
              (CRecordingProgress::SCall{'P', size, static_cast<int64_t>(text.size())}));
}

// The decode's temporary and the kept coded copy never take a file that another address put
// there: the temporary is made beside such a file, and the copy goes where the request says (a
// name the walker reserved, or none), only a request that says nothing keeping "x.gz".
TEST_F(ProtocolSessionTest, DerivedNamesNeverTakeAnotherFile) {
    const std::string text = "<html>" + std::string(3000, 'd') + "</html>";
    const std::string packed = Gzip(text);
    const struct {
        const char* name;
        const char* copy; // the request's coded copy path, "-" for none given
        const char* kept; // the file that holds the coded body afterwards, "" for none
    } cases[] = {
        {"none given", "-", "page.html.gz"},
        {"a reserved name", "page(1).html.gz", "page(1).html.gz"},
        {"no copy", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case changes the files, so the folder is emptied and filled again to give the three
        // cases the same start.
        fs::remove_all(m_folder);
        fs::create_directories(m_folder);
        // The first two names the temporary could take, "~" and "~1", are occupied, so the decode
        // has to find a further one.
        WriteFile(Path("page.html~.xed"), "a file of the site");
        WriteFile(Path("page.html~1.xed"), "another file of the site");
        WriteFile(Path("page.html.gz"), "the site's own archive");
        // A new object drops the coded copy path of the case before. Without this the result would
        // depend on the order of the cases.
        m_request = CRemoteResource();
        CRemoteResource& request = Request("page.html");
        // No property and an empty property mean different things here: without one the copy goes
        // to "page.html.gz", while an empty one asks for no copy at all.
        if (std::string(c.copy) != "-")
            request.SetText(kPropCodedCopyPath, *c.copy == '\0' ? "" : Path(c.copy).string());
        m_session->body = packed;
        m_session->responseTexts[kPropContentEncoding] = "gzip";
        ASSERT_EQ(m_session->DownloadToFile(request, m_log, nullptr), 0) << m_log.Text();
        EXPECT_EQ(ReadFile(Path("page.html")), text);
        EXPECT_EQ(ReadFile(Path("page.html~.xed")), "a file of the site");
        EXPECT_EQ(ReadFile(Path("page.html~1.xed")), "another file of the site");
        // The next name in the series must be free again once the decode is done.
        EXPECT_FALSE(fs::exists(Path("page.html~2.xed")));
        // In the first case this file is the copy's own target and is overwritten, so only the
        // other two cases expect the old content.
        if (std::string(c.kept) != "page.html.gz") {
            EXPECT_EQ(ReadFile(Path("page.html.gz")), "the site's own archive");
        }
        if (*c.kept != '\0') {
            EXPECT_EQ(ReadFile(Path(c.kept)), packed);
        }
        EXPECT_EQ(fs::exists(Path("page(1).html.gz")), std::string(c.kept) == "page(1).html.gz");
    }
}

// Coding names are matched without regard to case, and "x-gzip" works like "gzip". Only the gzip
// form leaves a packed copy beside the result; a deflate body is replaced by its text and nothing
// else stays.
TEST_F(ProtocolSessionTest, OtherCodingsAreDecodedInPlace) {
    const std::string text = "body text " + std::string(3000, 'q');
    struct SCase {
        const char* encoding;
        std::string body;
        bool keepsPacked;
    };
    const SCase cases[] = {
        {"x-gzip", Gzip(text), true},
        {"Deflate", ZlibCompress(text), false},
    };
    for (const SCase& c : cases) {
        std::string name = std::string("coded-") + c.encoding;
        m_session->body = c.body;
        m_session->responseTexts[kPropContentEncoding] = c.encoding;
        EXPECT_EQ(m_session->DownloadToFile(Request(name), m_log, nullptr), 0) << c.encoding;
        EXPECT_EQ(ReadFile(Path(name)), text) << c.encoding;
        EXPECT_EQ(fs::exists(Path(name + ".gz")), c.keepsPacked) << c.encoding;
    }
}

// A gzip coding on a tar type is left alone, so the archive is stored just as it arrived. Both
// header values are in unusual case to show that case doesn't matter.
TEST_F(ProtocolSessionTest, ATarArchiveStaysPacked) {
    const std::string packed = Gzip(std::string(2000, 't'));
    m_session->body = packed;
    // Deliberately wrong: the size read back at the end has to be the real length of the stored
    // file and not the one the response stated.
    m_session->responseSize = 99999;
    m_session->responseTexts[kPropContentEncoding] = "GZIP";
    m_session->responseTexts[kPropContentType] = "Application/X-Tar";
    CRemoteResource& request = Request("files.tar.gz");
    EXPECT_EQ(m_session->DownloadToFile(request, m_log, nullptr), 0);
    EXPECT_EQ(ReadFile(Path("files.tar.gz")), packed);
    int64_t size = 0;
    request.GetInt64(kPropRemoteSize, size);
    EXPECT_EQ(size, static_cast<int64_t>(packed.size()));
}

// Half of a gzip stream can be decoded only in part. The transfer itself succeeds, yet the call
// returns 114; the received bytes stay under the requested name, and neither the temporary nor a
// ".gz" copy is left.
TEST_F(ProtocolSessionTest, ABodyThatDoesNotDecodeStaysAsItCame) {
    const std::string packed = Gzip(std::string(20000, 'x') + "end");
    const std::string cut = packed.substr(0, packed.size() / 2);
    m_session->body = cut;
    m_session->responseTexts[kPropContentEncoding] = "gzip";
    CRemoteResource& request = Request("cut.html");
    EXPECT_EQ(m_session->DownloadToFile(request, m_log, &m_progress), 114);
    EXPECT_TRUE(m_log.Contains("E:\tCannot decompress file " + Path("cut.html").string() + "."))
        << m_log.Text();
    EXPECT_EQ(ReadFile(Path("cut.html")), cut);
    EXPECT_FALSE(fs::exists(Path("cut.html~.xed")));
    EXPECT_FALSE(fs::exists(Path("cut.html.gz")));
    int64_t size = 0;
    request.GetInt64(kPropRemoteSize, size);
    EXPECT_EQ(size, static_cast<int64_t>(cut.size()));
}

// A body that decodes to far more than it could hold as real content stops at the limit with
// 114, and the download stays as it came; a floor of a few MiB still lets it through.
TEST_F(ProtocolSessionTest, ADecodeThatPassesTheLimitStopsAndKeepsTheDownload) {
    // Exactly 8 MiB, or 8388608 zero bytes, which pack to a tiny fraction of that. A floor of 8 is
    // just enough, which shows that a decode reaching the floor without passing it is accepted,
    // while a floor of 1 stops it.
    const std::string text(8 << 20, '\0');
    // The setting belongs to the whole process and is put back on the last line. The loop uses
    // EXPECT and not ASSERT, so a failed case can't leave the test before that line.
    const int32_t oldFloor = GetSettingsStore()->GetIntValue(kSettingHttpMaxDecodedSize);
    struct SCase {
        const char* encoding;
        std::string body;
        int32_t floorMiB;
        int32_t result;
    };
    const SCase cases[] = {
        {"gzip", Gzip(text), 1, 114},
        {"deflate", ZlibCompress(text), 1, 114},
        {"gzip", Gzip(text), 8, 0},
        {"deflate", ZlibCompress(text), 8, 0},
    };
    for (const SCase& c : cases) {
        GetSettingsStore()->SetInt(kSettingHttpMaxDecodedSize, c.floorMiB);
        const std::string name = std::string("bomb-") + c.encoding + std::to_string(c.floorMiB);
        m_session->body = c.body;
        m_session->responseTexts[kPropContentEncoding] = c.encoding;
        EXPECT_EQ(m_session->DownloadToFile(Request(name), m_log, nullptr), c.result) << name;
        // The length tells which form is on disk: 8388608 bytes after a decode, the packed length
        // after a refusal.
        EXPECT_EQ(fs::file_size(Path(name)), c.result == 0 ? text.size() : c.body.size()) << name;
        EXPECT_FALSE(fs::exists(Path(name + "~.xed"))) << name;
    }
    GetSettingsStore()->SetInt(kSettingHttpMaxDecodedSize, oldFloor);
}

// A look at a file fills in size, kind and time and writes one log line, whose time is the same
// text as the property. A folder also counts as found, with kind 11, and a null log is accepted.
TEST_F(ProtocolSessionTest, GetFileInfoDescribesTheLocalFile) {
    WriteFile(Path("index.html"), std::string(1234, 'h'));
    CRemoteResource& request = Request("index.html");
    // Filled in beforehand to show that the look clears a content type left by an earlier body.
    request.SetText(kPropBodyContentType, "text/plain");
    EXPECT_EQ(m_session->GetFileInfo(request, m_log), 0);
    int64_t size = 0;
    request.GetInt64(kPropLocalSize, size);
    EXPECT_EQ(size, 1234);
    int32_t kind = -1;
    request.GetInt(kPropLocalKind, kind);
    EXPECT_EQ(kind, 2); // HTML
    std::string text = "x";
    request.GetText(kPropBodyContentType, text);
    EXPECT_EQ(text, "");
    std::string time;
    request.GetText(kPropLocalTime, time);
    CDateTime parsed;
    EXPECT_TRUE(ParseDateText(time, parsed)) << time;
    EXPECT_TRUE(m_log.Contains("S:\tFile: \"" + Path("index.html").string() +
                               "\", size: 1234, modified: " + time + ".\r\n"));

    fs::create_directories(Path("sub"));
    EXPECT_EQ(m_session->GetFileInfo(Request("sub"), nullptr), 0);
    m_request.GetInt(kPropLocalKind, kind);
    EXPECT_EQ(kind, 11);
}

// The properties of the local file.
std::map<uint16_t, std::string> LocalFacts(const CRemoteResource& request) {
    std::map<uint16_t, std::string> facts;
    for (uint16_t id : {kPropBodyContentType, kPropLocalTime}) {
        std::string text = "unset";
        request.GetText(id, text);
        facts[id] = text;
    }
    int64_t size = -2;
    request.GetInt64(kPropLocalSize, size);
    facts[kPropLocalSize] = std::to_string(size);
    int32_t kind = -2;
    request.GetInt(kPropLocalKind, kind);
    facts[kPropLocalKind] = std::to_string(kind);
    return facts;
}

// What a download learnt when it closed its file describes the file as GetFileInfo would, once,
// and only where nothing changed the file after the close looked at it.
TEST_F(ProtocolSessionTest, TheWrittenFileIsDescribedAsALookAtItWould) {
    WriteFile(Path("resumed.bin"), "old");
    const struct {
        const char* name;
        const char* remoteTime;
        const char* encoding;
        int32_t downloadResult;
        bool described;
    } cases[] = {
        {"new.html", "03/04/2021 05:06:07", "", 0, true},
        {"undated.bin", "", "", 0, true},
        // The close sets the time of a file it did not make after its look.
        {"resumed.bin", "03/04/2021 05:06:07", "", 0, false},
        {"packed.txt", "", "gzip", 0, false},
        {"failed.bin", "", "", 1001, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The gzip row needs a body that really decodes, or the download would end in 114 instead
        // of the expected 0.
        m_session->body = std::string(c.encoding) == "gzip" ? Gzip("text") : "body";
        m_session->responseTexts.clear();
        m_session->responseTexts[kPropRemoteTime] = c.remoteTime;
        m_session->responseTexts[kPropContentEncoding] = c.encoding;
        m_session->downloadResult = c.downloadResult;
        CRemoteResource& request = Request(c.name);
        EXPECT_EQ(m_session->DownloadToFile(request, m_log, nullptr), c.downloadResult);
        // Assigned, not copied: a copy starts without the local path.
        CRemoteResource described;
        described = request;
        CLogCapture describedLog;
        EXPECT_EQ(m_session->TakeWrittenFileInfo(described, describedLog), c.described);
        if (!c.described)
            continue;
        CRemoteResource looked;
        looked = request;
        CLogCapture lookedLog;
        ASSERT_EQ(m_session->GetFileInfo(looked, lookedLog), 0);
        EXPECT_EQ(LocalFacts(described), LocalFacts(looked));
        EXPECT_EQ(describedLog.Text(), lookedLog.Text());
        // The facts serve once, and never another path.
        EXPECT_FALSE(m_session->TakeWrittenFileInfo(described, nullptr));
    }
    // The last row left 1001 in the script, so it is reset before the check with a different path.
    m_session->downloadResult = 0;
    ASSERT_EQ(m_session->DownloadToFile(Request("one.bin"), m_log, nullptr), 0);
    EXPECT_FALSE(m_session->TakeWrittenFileInfo(Request("other.bin"), nullptr));
}

// The folder of the last download is not looked at again for the next one; when it was removed
// meanwhile, the download makes it again and says so.
TEST_F(ProtocolSessionTest, AFolderRemovedBetweenDownloadsIsMadeAgain) {
    m_session->body = "data";
    for (const char* name : {"sub/a.bin", "sub/b.bin"}) {
        SCOPED_TRACE(name);
        // Makes sure the session has seen the folder before it is deleted behind its back. In the
        // second round the folder is already there, made by the download of "sub/a.bin".
        ASSERT_EQ(m_session->CreateLocalDir(Path(name).string(), nullptr), 0);
        ASSERT_TRUE(fs::is_directory(Path("sub")));
        fs::remove_all(Path("sub"));
        CLogCapture log;
        EXPECT_EQ(m_session->DownloadToFile(Request(name), log, nullptr), 0);
        EXPECT_EQ(ReadFile(Path(name)), "data");
        EXPECT_TRUE(log.Contains("S:\tCreating new local dir ")) << log.Text();
    }
}

// The result is 106 for each task kind listed; only the error line depends on the kind. Kinds 0
// and 2 report the missing file, while 1, 6 and 8 keep quiet.
TEST_F(ProtocolSessionTest, AMissingLocalFileIsLoggedOnlyWhereItMatters) {
    struct SCase {
        int32_t taskKind;
        bool logged;
    };
    for (const SCase& c :
         {SCase{0, true}, SCase{2, true}, SCase{1, false}, SCase{6, false}, SCase{8, false}}) {
        CLogCapture log;
        CRemoteResource& request = Request("missing.bin");
        request.SetTaskKind(c.taskKind, 0);
        EXPECT_EQ(m_session->GetFileInfo(request, log), 106);
        EXPECT_EQ(log.Contains("E:\tFile not found \""), c.logged) << c.taskKind;
    }
}

// A download's first look makes a missing file with one open: it then counts as missing, with
// the log line of a look that found nothing, and the download writes into that very file.
// Anything already at the path, or a missing folder, is left for the look as it was.
TEST_F(ProtocolSessionTest, AMissingFileIsMadeByTheFirstLookAndWrittenByTheDownload) {
    WriteFile(Path("there.bin"), "old");
    fs::create_directories(Path("folder"));
    const struct {
        const char* name;
        bool made;
    } cases[] = {
        {"new.bin", true}, {"there.bin", false}, {"folder", false}, {"gone/new.bin", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Taken before the call, since afterwards a file that was made can't be told from one that
        // was there.
        const bool existed = fs::exists(Path(c.name));
        CRemoteResource& request = Request(c.name);
        // Whether a missing file is logged depends on the task kind, and the comparison of the two
        // logs below relies on that line.
        request.SetTaskKind(kTaskKindNone, 0);
        CLogCapture madeLog;
        EXPECT_EQ(m_session->CreateMissingLocalFile(request, madeLog), c.made);
        // The file exists on disk by now, but the request gets no local size, so the rest of the
        // task still treats it as missing.
        EXPECT_FALSE(request.Has(kPropLocalSize));
        EXPECT_EQ(fs::exists(Path(c.name)), c.made || existed);
        EXPECT_FALSE(fs::exists(Path("gone")));
        if (!c.made) {
            EXPECT_EQ(madeLog.Text(), "");
            continue;
        }
        EXPECT_EQ(fs::file_size(Path(c.name)), 0u);
        CRemoteResource looked;
        looked = request;
        CLogCapture lookedLog;
        // Removing the file lets GetFileInfo find nothing, which yields the line that the first
        // look should have logged. It also sets up the check on the descriptor below.
        ASSERT_TRUE(fs::remove(Path(c.name)));
        EXPECT_EQ(m_session->GetFileInfo(looked, lookedLog), 106);
        EXPECT_EQ(madeLog.Text(), lookedLog.Text());
        // The download writes through the descriptor the look opened, so the file it fills is
        // the one that was made, not one at the path now.
        m_session->body = "data";
        EXPECT_EQ(m_session->DownloadToFile(request, m_log, nullptr), 0);
        // The download reported success although the name was already gone. The bytes went into
        // the unlinked file, so nothing appears at the path; had the session opened the path
        // again, a file would be here.
        EXPECT_FALSE(fs::exists(Path(c.name)));
    }
    EXPECT_EQ(ReadFile(Path("there.bin")), "old");
    EXPECT_TRUE(fs::is_directory(Path("folder")));
}

// A made file that no download takes goes again while it is empty, whether the task drops it or
// the next download is for another path; one that something filled meanwhile stays.
TEST_F(ProtocolSessionTest, AMadeFileNoDownloadTookIsRemovedWhileEmpty) {
    ASSERT_TRUE(m_session->CreateMissingLocalFile(Request("dropped.bin"), nullptr));
    m_session->DropUnusedLocalFile();
    EXPECT_FALSE(fs::exists(Path("dropped.bin")));

    ASSERT_TRUE(m_session->CreateMissingLocalFile(Request("filled.bin"), nullptr));
    // Opens and fills the same file that the session still holds, so it is no longer empty when
    // the session lets it go.
    WriteFile(Path("filled.bin"), "other");
    m_session->DropUnusedLocalFile();
    EXPECT_EQ(ReadFile(Path("filled.bin")), "other");

    ASSERT_TRUE(m_session->CreateMissingLocalFile(Request("passed.bin"), nullptr));
    m_session->body = "data";
    // Taking a file for another path is what releases "passed.bin"; no explicit drop is needed.
    EXPECT_EQ(m_session->DownloadToFile(Request("taken.bin"), m_log, nullptr), 0);
    EXPECT_FALSE(fs::exists(Path("passed.bin")));
    EXPECT_EQ(ReadFile(Path("taken.bin")), "data");

    // A session that ends holding one removes it too.
    ASSERT_TRUE(m_session->CreateMissingLocalFile(Request("left.bin"), nullptr));
    m_session->Release();
    // Stops TearDown from releasing the session a second time.
    m_session = nullptr;
    EXPECT_FALSE(fs::exists(Path("left.bin")));
}

// '*' and '?' are ordinary characters of a file name: a missing "a*.bin" is missing even when
// "ab.bin" is there, or the skip rule would never fetch it.
TEST_F(ProtocolSessionTest, GetFileInfoAsksForTheExactName) {
    WriteFile(Path("ab.bin"), std::string(77, 'b'));
    // Read as patterns, each of these names would match "ab.bin", so finding nothing shows that
    // they are compared literally.
    for (const char* name : {"a*.bin", "a?.bin", "*", "?b.bin"}) {
        CRemoteResource& request = Request(name);
        EXPECT_EQ(m_session->GetFileInfo(request, nullptr), 106) << name;
        EXPECT_FALSE(request.Has(kPropLocalSize)) << name;
    }
    WriteFile(Path("a*.bin"), "star");
    CRemoteResource& request = Request("a*.bin");
    EXPECT_EQ(m_session->GetFileInfo(request, nullptr), 0);
    int64_t size = 0;
    request.GetInt64(kPropLocalSize, size);
    // Four bytes is the length of "star"; 77 would mean that "ab.bin" had been found instead.
    EXPECT_EQ(size, 4);
}

TEST_F(ProtocolSessionTest, IdleSecondsCountWholeSecondsSinceTheLastUse) {
    CManualClock clock;
    m_session->SetClockSource(&clock);
    clock.now = 5000;
    m_session->Touch();
    // 2999 ms after the last use is two whole seconds, because the rest is cut off and not rounded
    // up.
    clock.now = 5000 + 2999;
    EXPECT_EQ(m_session->GetIdleSeconds(), 2);
    clock.now = 4000; // a clock that went back never gives a negative idle time
    EXPECT_EQ(m_session->GetIdleSeconds(), 0);
    // The clock stood at 1000 when it was given to the session, and neither Touch nor the later
    // changes of the clock move the creation time.
    EXPECT_EQ(m_session->GetCreatedTime(), 1000);
    // The clock is a local object and is gone before TearDown releases the session, so the session
    // must let go of it here.
    m_session->SetClockSource(nullptr);
}

// Names are compared without regard to case. An empty request name asks for an anonymous login,
// which a session with no name, "FTP" or "Anonymous" can serve. This works one way only: an
// anonymous session doesn't match "alice". A session named "$" doesn't match even its own name.
TEST_F(ProtocolSessionTest, MatchesLoginByNameOrAsAnonymous) {
    struct SCase {
        const char* sessionUser;
        const char* requestUser;
        bool matches;
    };
    const SCase cases[] = {
        {"alice", "ALICE", true}, {"alice", "bob", false},
        {"alice", "", false},     {"", "", true},
        {"FTP", "", true},        {"Anonymous", "", true},
        {"$", "$", false},        {"anonymous", "alice", false},
    };
    for (const SCase& c : cases) {
        m_session->SetCredentials(c.sessionUser, "pw");
        EXPECT_EQ(m_session->MatchesLogin(c.requestUser), c.matches)
            << c.sessionUser << " / " << c.requestUser;
    }
}

// Saves the delay and retry settings before each test and restores them afterwards, so a short
// delay set here doesn't leak into other tests in the same process.
class SessionSettingsTest : public ProtocolSessionTest {
protected:
    void SetUp() override {
        ProtocolSessionTest::SetUp();
        GetSettingsStore()->GetInt(kSettingConnectionDelay, m_oldDelay);
        GetSettingsStore()->GetInt(kSettingConnectionRetries, m_oldRetries);
    }
    void TearDown() override {
        GetSettingsStore()->SetInt(kSettingConnectionDelay, m_oldDelay);
        GetSettingsStore()->SetInt(kSettingConnectionRetries, m_oldRetries);
        ProtocolSessionTest::TearDown();
    }
    int32_t m_oldDelay = 0;
    int32_t m_oldRetries = 0;
};

TEST_F(SessionSettingsTest, TheRetryDelayEndsAtOnceWithoutADelayOrOnAStop) {
    GetSettingsStore()->SetInt(kSettingConnectionDelay, 0);
    int64_t start = GetMillisecondsSinceStart();
    EXPECT_FALSE(m_session->WaitRetryDelay(m_log));
    EXPECT_LT(GetMillisecondsSinceStart() - start, 900); // a delay is at least one second
    EXPECT_EQ(m_log.Text(), "S:\tWaiting 0 seconds...\r\n");

    GetSettingsStore()->SetInt(kSettingConnectionDelay, 30);
    // Raises the stop while the main thread is inside a wait of 30 seconds. The wait has to notice
    // it and return true, and the limit of 2000 ms leaves room for the 200 ms before the stop.
    std::thread stopper([this] {
        SleepMilliseconds(200);
        m_session->SetStopped(true);
    });
    start = GetMillisecondsSinceStart();
    EXPECT_TRUE(m_session->WaitRetryDelay(nullptr));
    EXPECT_LT(GetMillisecondsSinceStart() - start, 2000);
    // Needed before the thread object goes out of scope, since destroying a thread that can still
    // be joined ends the program.
    stopper.join();
}

// A retry count of n allows up to n + 1 calls: one retry after 10060 gives two calls, no retries
// after 110 gives one. A success ends the series early, as in the first case with three calls out
// of a possible six. Code 1008 is not retried even with five retries left. The closing error line
// appears only when the final result is a failure.
TEST_F(SessionSettingsTest, ConnectIsRetriedAfterNetworkFailuresOnly) {
    GetSettingsStore()->SetInt(kSettingConnectionDelay, 0);
    struct SCase {
        int32_t retries;
        std::vector<int32_t> results;
        int32_t expected;
        int calls;
        bool failureLogged;
    };
    const SCase cases[] = {
        {5, {10061, 10054, 0}, 0, 3, false},
        {5, {1008}, 1008, 1, true},
        {1, {10060}, 10060, 2, true},
        {0, {110}, 110, 1, true},
    };
    for (const SCase& c : cases) {
        GetSettingsStore()->SetInt(kSettingConnectionRetries, c.retries);
        // Each case gets its own session so that its call count starts at zero. TearDown knows
        // only m_session, so this one is released at the end of the loop body.
        CScriptedSession* session = CScriptedSession::Create();
        session->connectResults = c.results;
        CLogCapture log;
        EXPECT_EQ(session->ConnectWithRetries(Request("x"), log), c.expected);
        EXPECT_EQ(session->connectCalls, c.calls);
        EXPECT_EQ(log.Contains("E:\tConnection failed.\r\n"), c.failureLogged);
        if (c.calls > 1) {
            EXPECT_TRUE(
                log.Contains("S:\t--- Retry #1 from " + std::to_string(c.retries) + " ---\r\n"));
        }
        session->Release();
    }
}

// The user-interface side of the process-wide broker for one test.
class COwnerScope : public IRequestOwner {
public:
    // The thread starts in the constructor's body, when all members are already initialised, so
    // Run may read m_answer and m_stop at once. With answer set to false the owner is registered
    // but leaves requests unanswered.
    explicit COwnerScope(bool answer) : m_answer(answer) {
        GetRequestBroker()->SetCallback(this);
        m_thread = std::thread([this] { Run(); });
    }
    // Withdraws the callback first, so the broker no longer points at this object, then stops the
    // polling thread and waits for it. The thread uses the members, so it must have ended before
    // they are destroyed.
    ~COwnerScope() {
        GetRequestBroker()->SetCallback(nullptr);
        m_stop = true;
        m_thread.join();
    }
    // Does nothing with the notice, because Run polls the broker every 5 ms anyway.
    bool NotifyRequestsChanged() override { return true; }

private:
    void Run() {
        while (!m_stop) {
            CUserRequest request;
            if (m_answer && GetRequestBroker()->FindRequest(request, kRequestCredentials)) {
                request.m_userName = "bob";
                request.m_password = "secret";
                request.m_taken = true;
                GetRequestBroker()->AnswerRequest(request);
            }
            SleepMilliseconds(5);
        }
    }
    bool m_answer;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

// The answer replaces both strings passed in, so "alice" becomes "bob". The log shows the user
// name but only stars for the password, and no question is left pending afterwards.
TEST_F(ProtocolSessionTest, PromptCredentialsAsksTheUser) {
    COwnerScope owner(true);
    std::string user = "alice";
    std::string password;
    EXPECT_EQ(m_session->PromptCredentials("ftp://host/", user, password, m_log), 0);
    EXPECT_EQ(user, "bob");
    EXPECT_EQ(password, "secret");
    EXPECT_EQ(m_log.Text(),
              "S:\tNeed user/pass - prompting...\r\nS:\tPrompt complete: user:bob, pass:****.\r\n");
    EXPECT_EQ(m_session->GetPendingQuestion(), 0u);
}

TEST_F(ProtocolSessionTest, CloseFromAnotherThreadCancelsThePrompt) {
    COwnerScope owner(false);
    // Written by the worker and read only after join, so it needs no lock.
    int32_t result = -1;
    std::thread worker([&] {
        std::string user;
        std::string password;
        result = m_session->PromptCredentials("ftp://host/", user, password, m_log);
    });
    int64_t start = GetMillisecondsSinceStart();
    // Waits until the prompt is really open, for 2 seconds at most. Closing earlier would not test
    // the cancelling of a question that is already waiting.
    while (m_session->GetPendingQuestion() == 0 && GetMillisecondsSinceStart() - start < 2000)
        SleepMilliseconds(5);
    EXPECT_NE(m_session->GetPendingQuestion(), 0u);
    start = GetMillisecondsSinceStart();
    // The owner doesn't answer in this test, so this call is what ends the worker's wait and lets
    // join return.
    m_session->Close();
    worker.join();
    EXPECT_LT(GetMillisecondsSinceStart() - start, 2000);
    EXPECT_EQ(result, 1);
    EXPECT_TRUE(m_log.Contains("S:\tPrompt canceled.\r\n"));
    EXPECT_EQ(m_session->GetPendingQuestion(), 0u);
}

} // namespace
} // namespace tollaven
