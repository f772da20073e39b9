/*
 * Tests the local file class through real files, pipes, devices and entries under /proc, along
 * with the translation of errno values into result codes. Most tests open a file in a temporary
 * folder, do a few operations and compare the return values, the last error and the file on disk.
 * Data is read in three ways, by Read, ReadAll and ReadLine, which share one file position.
 * Closing has effects of its own: it can change the mode and the time of the file, and it leaves
 * facts about the closed file behind.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "core/files/errno_result.h"
#include "core/files/local_file.h"
#include "tests/core/files/file_system_test_support.h"

namespace tollaven {
namespace {

using testing::CTempFolder;
using testing::ReadWholeFile;
using testing::WriteWholeFile;

// Several errno values share one code: ENOENT and ENOTDIR both mean not found, and EACCES, EPERM
// and EROFS all mean read-only. EIO ends up with the invalid parameters, like EINVAL and
// ENAMETOOLONG.
TEST(ErrnoToResultCode, MapsTheNumbersCallersKnow) {
    const struct {
        int error;
        EResultCode expected;
    } cases[] = {
        {0, kResultOk},
        {ENOENT, kResultNotFound},
        {ENOTDIR, kResultNotFound},
        {EBADF, kResultInvalidHandle},
        {EACCES, kResultReadOnly},
        {EPERM, kResultReadOnly},
        {EROFS, kResultReadOnly},
        {EEXIST, kResultAlreadyExists},
        {EINVAL, kResultInvalidParameter},
        {EMFILE, kResultNoMoreHandles},
        {ENOSPC, kResultNoDiskSpace},
        {EDQUOT, kResultNoDiskSpace},
        {ENAMETOOLONG, kResultInvalidParameter},
        {EIO, kResultInvalidParameter},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ErrnoToResultCode(c.error), c.expected) << "errno " << c.error;
}

TEST(LocalFile, ClosedFileFailsEveryOperation) {
    CLocalFile file;
    char byte = 0;
    // Starts with content to show that ReadAll empties its output even when it fails.
    std::string text = "x";
    EXPECT_EQ(file.Read(&byte, 1), -1);
    EXPECT_EQ(file.Write(&byte, 1), -1);
    EXPECT_EQ(file.Seek(0, 0), -1);
    EXPECT_EQ(file.GetPosition(), -1);
    EXPECT_EQ(file.GetLength(), -1);
    EXPECT_FALSE(file.ReadAll(text, -1));
    EXPECT_TRUE(text.empty());
    EXPECT_FALSE(file.ReadLine(text));
    EXPECT_EQ(file.GetLastError(), kResultInvalidHandle);
    // Closing a file that was never opened is no failure.
    EXPECT_TRUE(file.Close());
}

TEST(LocalFile, OpenTranslatesTheStoredFlags) {
    CTempFolder folder;
    const std::string path = folder / "a.bin";
    CLocalFile file;
    EXPECT_FALSE(file.Open(path, kOpenBinary | kOpenReadOnly));
    EXPECT_EQ(file.GetLastError(), kResultNotFound);

    // The same object is opened again and again in this test, without a Close in between.
    ASSERT_TRUE(file.Open(path, kOpenBinary | kOpenCreate | kOpenReadWrite));
    EXPECT_EQ(file.GetShareMode(), kShareDenyNone);
    EXPECT_EQ(file.Write("hello", 5), 5);
    // Five bytes are written, so reading from position 1 gives four, "ello", although eight were
    // asked for, and leaves the position at 5. The zeroed buffer ends the string.
    EXPECT_EQ(file.SeekTo(1), 1);
    char buffer[8] = {};
    EXPECT_EQ(file.Read(buffer, 8), 4);
    EXPECT_STREQ(buffer, "ello");
    EXPECT_EQ(file.GetPosition(), 5);
    EXPECT_EQ(file.SeekToEnd(), 5);
    // Origin 1 counts from the current position: 5 - 2 = 3. Origin 7 below does not exist and is
    // refused.
    EXPECT_EQ(file.Seek(-2, 1), 3);
    EXPECT_EQ(file.GetLength(), 5);
    EXPECT_EQ(file.Seek(0, 7), -1);
    EXPECT_EQ(file.GetLastError(), kResultInvalidParameter);

    EXPECT_FALSE(file.Open(path, kOpenCreate | kOpenExclusive | kOpenWriteOnly));
    EXPECT_EQ(file.GetLastError(), kResultAlreadyExists);
    // A failed open leaves the object closed; the file it held before is not kept.
    EXPECT_FALSE(file.IsOpen());

    ASSERT_TRUE(file.Open(path, kOpenTruncate | kOpenWriteOnly));
    EXPECT_EQ(file.GetLength(), 0);

    // The system's own O_CREAT (0x40) is not one of ours: refused rather than misread.
    EXPECT_FALSE(file.Open(path, 0x40 | kOpenWriteOnly));
    EXPECT_EQ(file.GetLastError(), kResultInvalidParameter);
    // Write-only and read-write exclude each other, so asking for both is refused.
    EXPECT_FALSE(file.Open(path, kOpenWriteOnly | kOpenReadWrite));
}

// Content is read only from regular files: a pipe with no writer, a folder or a device is
// refused at once, and the flag means nothing for a file opened to write.
TEST(LocalFile, RegularOnlyRefusesWhatIsNoFileWithoutWaiting) {
    CTempFolder folder;
    const std::string regular = folder / "page.html";
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // file is opened.
    std::ofstream(regular) << "text";
    const std::string pipe = folder / "pipe.html";
    // A plain open of a pipe for reading waits until a writer comes. None ever does here, so an
    // open that waited would hang the test.
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    // The last two rows use a proper regular file and still fail: the flag is accepted only
    // together with read-only access. A missing file keeps its own code, not found.
    const struct {
        std::string path;
        int32_t flags;
        int32_t error; // 0: opens
    } cases[] = {
        {regular, kOpenReadOnly, 0},
        {pipe, kOpenReadOnly, kResultInvalidParameter},
        {folder.GetPath(), kOpenReadOnly, kResultInvalidParameter},
        {"/dev/null", kOpenReadOnly, kResultInvalidParameter},
        {folder / "missing.html", kOpenReadOnly, kResultNotFound},
        {regular, kOpenWriteOnly, kResultInvalidParameter},
        {regular, kOpenReadWrite, kResultInvalidParameter},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path + " " + std::to_string(c.flags));
        CLocalFile file;
        EXPECT_EQ(file.Open(c.path, c.flags | kOpenRegularOnly), c.error == 0);
        if (c.error != 0) {
            EXPECT_EQ(file.GetLastError(), c.error);
            continue;
        }
        std::string text;
        EXPECT_TRUE(file.ReadAll(text, -1));
        EXPECT_EQ(text, "text");
    }
}

TEST(LocalFile, PathLimitIsTheSystems) {
    CTempFolder folder;
    CLocalFile file;
    // Longer than the old 260-character limit is fine.
    const std::string longName(250, 'n');
    ASSERT_EQ(::mkdir((folder / longName).c_str(), 0755), 0);
    // Each name stays below the usual limit of 255 bytes for one name, while the two together
    // already make 451 characters with the slash between them.
    const std::string deep = folder / longName + "/" + std::string(200, 'f');
    EXPECT_GT(deep.size(), 260u);
    EXPECT_TRUE(file.Open(deep, kOpenCreate | kOpenWriteOnly));

    // PATH_MAX counts the terminating NUL, so a path of PATH_MAX characters is one too long.
    EXPECT_FALSE(file.Open(std::string(PATH_MAX, 'a'), kOpenReadOnly));
    EXPECT_EQ(file.GetLastError(), kResultInvalidParameter);
}

TEST(LocalFile, CreateModeIsHonoured) {
    CTempFolder folder;
    CLocalFile file;
    // The third argument is the mode of a newly created file. Group and others must get nothing,
    // whatever the default would be.
    ASSERT_TRUE(file.Open(folder / "secret", kOpenCreate | kOpenWriteOnly, 0600));
    file.Close();
    struct stat info {};
    ASSERT_EQ(::stat((folder / "secret").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST(LocalFile, CloseAfterReadWriteClearsReadOnlyAndStampsTheCloseTime) {
    CTempFolder folder;
    const std::string path = folder / "stamped";
    CLocalFile file;
    // The mode 0444 applies to later opens; the descriptor that creates the file may still write.
    // The close then has to add the owner's write permission.
    ASSERT_TRUE(file.Open(path, kOpenCreate | kOpenReadWrite, 0444));
    EXPECT_EQ(file.Write("x", 1), 1);
    const CDateTime when = CDateTime::FromParts(2001, 2, 3, 4, 5, 6);
    file.SetCloseTime(when);
    EXPECT_TRUE(file.Close());
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_NE(info.st_mode & S_IWUSR, 0u);
    int64_t expected = 0;
    // The close time is given in local time while the file system keeps UTC seconds, so it is
    // converted before the comparison.
    ASSERT_TRUE(when.LocalToUtc().ToUnixSeconds(expected));
    EXPECT_EQ(info.st_mtim.tv_sec, expected);

    // A read-only open changes nothing, and a cleared close time is not applied.
    ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
    ASSERT_TRUE(file.Open(path, kOpenReadOnly));
    file.SetCloseTime(CDateTime::FromParts(1999, 1, 1, 0, 0, 0));
    file.Close();
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0444u);
    EXPECT_EQ(info.st_mtim.tv_sec, expected);
    // Makes the file writable again, since an ordinary owner could not open it for read and write
    // at 0444.
    ASSERT_EQ(::chmod(path.c_str(), 0644), 0);
    ASSERT_TRUE(file.Open(path, kOpenReadWrite));
    file.SetCloseTime(CDateTime::FromParts(1999, 1, 1, 0, 0, 0));
    // Clearing must win over the time just set. Nothing is written in this round either, so the
    // file keeps its stamp from 2001.
    file.ClearCloseTime();
    file.Close();
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mtim.tv_sec, expected);
}

// The facts that a close hands on are the ones a look at the closed file gives; where the close
// changed the time after its look, the time is not handed on.
TEST(LocalFile, TheCloseHandsOnTheFactsOfTheClosedFile) {
    CTempFolder folder;
    WriteWholeFile(folder / "old", "12345");
    const CDateTime when = CDateTime::FromParts(2001, 2, 3, 4, 5, 6);
    // A file created by this open keeps its time known even when stamped, while an existing one
    // loses it. Both "old" rows use the same file, which grows by three bytes each time, from 5 to
    // 8 and then to 11.
    const struct {
        const char* name;
        int32_t flags;
        bool stamped;
        bool timeKnown;
    } cases[] = {
        {"new", kOpenCreate | kOpenExclusive | kOpenReadWrite | kOpenAppend, true, true},
        {"new unstamped", kOpenCreate | kOpenExclusive | kOpenReadWrite, false, true},
        {"old", kOpenReadWrite | kOpenAppend, true, false},
        {"old", kOpenReadWrite | kOpenAppend, false, true},
    };
    for (const auto& c : cases) {
        const std::string path = folder / c.name;
        CLocalFile file;
        ASSERT_TRUE(file.Open(path, c.flags)) << c.name;
        EXPECT_EQ(file.Write("abc", 3), 3) << c.name;
        if (c.stamped)
            file.SetCloseTime(when);
        EXPECT_TRUE(file.Close()) << c.name;
        struct stat info {};
        ASSERT_EQ(::stat(path.c_str(), &info), 0) << c.name;
        const SClosedFileFacts& facts = file.GetClosedFacts();
        EXPECT_EQ(facts.length, static_cast<int64_t>(info.st_size)) << c.name;
        EXPECT_EQ(facts.timeKnown, c.timeKnown) << c.name;
        if (facts.timeKnown) {
            // Compares the nanoseconds as well, so a time rounded to seconds would not pass.
            EXPECT_EQ(facts.modified.tv_sec, info.st_mtim.tv_sec) << c.name;
            EXPECT_EQ(facts.modified.tv_nsec, info.st_mtim.tv_nsec) << c.name;
        }
    }
    // A device keeps its times, and its length is what a look at it gives.
    CLocalFile device;
    ASSERT_TRUE(device.Open("/dev/null", kOpenReadWrite));
    device.SetCloseTime(when);
    EXPECT_TRUE(device.Close());
    EXPECT_EQ(device.GetClosedFacts().length, 0);
    // The device existed before and a close time was set, so the time is not handed on, as in the
    // stamped "old" row.
    EXPECT_FALSE(device.GetClosedFacts().timeKnown);
}

TEST(LocalFile, ReadAllReplacesNulBytes) {
    CTempFolder folder;
    const std::string path = folder / "nul";
    // The length is given because the literal would otherwise end at its first NUL.
    WriteWholeFile(path, std::string("a\0b\0\0c", 6));
    // A limit of -1 reads to the end, and a limit beyond the end is no error. Skipping 2 starts at
    // "b"; skipping all 6 bytes gives an empty text and still succeeds.
    const struct {
        int64_t skip;
        int64_t limit;
        const char* expected;
    } cases[] = {
        {0, -1, "a?b??c"}, {0, 3, "a?b"}, {0, 0, ""},
        {2, -1, "b??c"},   {6, -1, ""},   {0, 100, "a?b??c"},
    };
    for (const auto& c : cases) {
        CLocalFile file;
        ASSERT_TRUE(file.Open(path, kOpenBinary));
        file.SeekTo(c.skip);
        // Old content must be replaced, not added to.
        std::string out = "old";
        EXPECT_TRUE(file.ReadAll(out, c.limit));
        EXPECT_EQ(out, c.expected) << c.skip << " " << c.limit;
    }
}

// Entries under /proc report a length of 0 although they have content, so ReadAll must read until
// the end and not trust the length.
TEST(LocalFile, ReadAllReadsFilesThatReportNoLength) {
    CLocalFile file;
    ASSERT_TRUE(file.Open("/proc/self/status", kOpenReadOnly));
    std::string out;
    EXPECT_TRUE(file.ReadAll(out, -1));
    EXPECT_NE(out.find("Name:"), std::string::npos);
}

TEST(LocalFile, ReadAllReadsLargeFilesAndPipesWhole) {
    CTempFolder folder;
    const std::string path = folder / "large";
    // The size, 204817 bytes, is no round block size, and the NUL bytes sit at the start, at 70000
    // and at the very end, so the replacement is checked well beyond the beginning.
    std::string content(200 * 1024 + 17, 'x');
    content[0] = content[70000] = content.back() = '\0';
    WriteWholeFile(path, content);
    std::string expected = content;
    expected[0] = expected[70000] = expected.back() = '?';
    // The limit of 100000 takes in the NUL at 70000 and cuts off the one at the end.
    for (const int64_t limit : {int64_t{-1}, int64_t{100000}}) {
        CLocalFile file;
        ASSERT_TRUE(file.Open(path, kOpenBinary));
        std::string out;
        EXPECT_TRUE(file.ReadAll(out, limit));
        EXPECT_EQ(out, limit < 0 ? expected : expected.substr(0, 100000)) << limit;
    }
    // A pipe gives what it has so far: its reads end short long before its end.
    const std::string fifo = folder / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Opening a pipe waits for the other side, so the writer needs a thread of its own; on one
    // thread the first open would never return.
    std::thread writer([&] {
        const int out = ::open(fifo.c_str(), O_WRONLY);
        ASSERT_GE(out, 0);
        EXPECT_EQ(::write(out, "one", 3), 3);
        // The pause lets the reader meet a short read after "one". ReadAll must carry on until a
        // read gives nothing, which happens once the writer has closed.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_EQ(::write(out, "two", 3), 3);
        ::close(out);
    });
    CLocalFile pipe;
    ASSERT_TRUE(pipe.Open(fifo, kOpenReadOnly));
    std::string out;
    EXPECT_TRUE(pipe.ReadAll(out, -1));
    writer.join();
    EXPECT_EQ(out, "onetwo");
    // A file under /proc reports no length and gives at most a page a read.
    std::ifstream symbols("/proc/kallsyms", std::ios::binary);
    const std::string listed{std::istreambuf_iterator<char>(symbols), {}};
    // A listing that is short or cannot be read would not need several reads, so the check is left
    // out then.
    if (listed.size() > 16 * 1024) {
        CLocalFile proc;
        ASSERT_TRUE(proc.Open("/proc/kallsyms", kOpenReadOnly));
        EXPECT_TRUE(proc.ReadAll(out, -1));
        EXPECT_EQ(out.size(), listed.size());
    }
}

TEST(LocalFile, ReadLineTable) {
    const std::string longLine = std::string(300, 'L') + "\n";
    // A line keeps its ending, "\r\n" included, and a last line without one is still returned. NUL
    // becomes 0x01 and 0xFF becomes 0x02. "\n\n" holds two lines and an empty file none. The rows
    // of 300 and 128 characters must come back in one piece.
    const struct {
        std::string content;
        std::vector<std::string> lines;
    } cases[] = {
        {"one\ntwo\n", {"one\n", "two\n"}},
        {"one\ntwo", {"one\n", "two"}},
        {"crlf\r\nkept\r\n", {"crlf\r\n", "kept\r\n"}},
        {longLine + "short\n", {longLine, "short\n"}},
        {std::string(128, 'x') + "\n", {std::string(128, 'x') + "\n"}},
        {std::string("n\0l\xff\n", 5), {"n\x01l\x02\n"}},
        {"\n\n", {"\n", "\n"}},
        {"", {}},
    };
    CTempFolder folder;
    for (const auto& c : cases) {
        const std::string path = folder / "lines";
        WriteWholeFile(path, c.content);
        CLocalFile file;
        ASSERT_TRUE(file.Open(path, kOpenBinary));
        std::vector<std::string> lines;
        std::string line;
        while (file.ReadLine(line))
            lines.push_back(line);
        EXPECT_EQ(lines, c.lines);
        // The call that finds no further line also clears the text, so the last line does not
        // linger.
        EXPECT_TRUE(line.empty());
    }
}

TEST(LocalFile, ReadLineLeavesThePositionBehindTheLine) {
    CTempFolder folder;
    const std::string path = folder / "mixed";
    WriteWholeFile(path, "first\nrest");
    CLocalFile file;
    ASSERT_TRUE(file.Open(path, kOpenBinary));
    std::string line;
    ASSERT_TRUE(file.ReadLine(line));
    // "first\n" is six bytes. However far ReadLine reads ahead, the position must be right behind
    // the line, so that the Read below starts at "rest".
    EXPECT_EQ(file.GetPosition(), 6);
    char buffer[8] = {};
    EXPECT_EQ(file.Read(buffer, 8), 4);
    EXPECT_STREQ(buffer, "rest");
}

// Linux answers every write to /dev/full with ENOSPC, so a full disk can be tested without filling
// one.
TEST(LocalFile, FullDeviceReportsNoSpace) {
    CLocalFile file;
    ASSERT_TRUE(file.Open("/dev/full", kOpenWriteOnly));
    EXPECT_EQ(file.Write("data", 4), -1);
    EXPECT_EQ(file.GetLastError(), kResultNoDiskSpace);
}

TEST(LocalFile, PermissionErrorsAsAnUnprivilegedUser) {
    CTempFolder folder;
    const std::string readOnly = folder / "read-only";
    WriteWholeFile(readOnly, "x");
    ASSERT_EQ(::chmod(readOnly.c_str(), 0444), 0);
    const std::string closed = folder / "closed";
    // Mode 0 also takes away the right to pass through the folder, so nothing inside can be
    // reached or created.
    ASSERT_EQ(::mkdir(closed.c_str(), 0), 0);
    const std::string inside = closed + "/file";

    // The number tells which step went wrong: 1 for writing to a read-only file, 2 for reading it,
    // 3 for creating a file in the closed folder. Both refusals must give the same code,
    // kResultReadOnly.
    const int answer = testing::RunUnprivileged([&] {
        CLocalFile file;
        if (file.Open(readOnly, kOpenWriteOnly) || file.GetLastError() != kResultReadOnly)
            return 1;
        if (!file.Open(readOnly, kOpenReadOnly))
            return 2;
        if (file.Open(inside, kOpenCreate | kOpenWriteOnly) ||
            file.GetLastError() != kResultReadOnly)
            return 3;
        return 0;
    });
    EXPECT_EQ(answer, 0);
}

} // namespace
} // namespace tollaven
