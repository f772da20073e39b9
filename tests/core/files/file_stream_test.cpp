/*
 * Checks a buffered file stream by comparing what its methods return with what the file system
 * shows for the same path. Tests work in a temporary folder of their own, fill files with seeded
 * pseudo-random bytes or short literals, drive the stream through open, write or read, and close,
 * and then read the file back by a separate helper. Looking at the length on disk or the file
 * position between those calls shows which bytes are still held in memory. The later tests make
 * the flush or the open fail, by a full device, a tiny mounted file system or missing permissions,
 * and check that the stream reports the error without losing or repeating bytes.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <limits>
#include <random>
#include <string>
#include <vector>

#include "core/files/file_stream.h"
#include "tests/core/files/file_system_test_support.h"

namespace tollaven {
namespace {

using testing::CTempFolder;
using testing::ReadWholeFile;
using testing::WriteWholeFile;

// The standard fixes the sequence of mt19937 for a given seed, so a failing run can be repeated
// with the same bytes. Each byte is the low eight bits of one generated number, zero bytes
// included.
std::string MakeData(size_t size, uint32_t seed) {
    std::mt19937 random(seed);
    std::string data(size, '\0');
    for (char& c : data)
        c = static_cast<char>(random());
    return data;
}

// Compares large contents without printing them.
::testing::AssertionResult SameBytes(const std::string& actual, const std::string& expected) {
    // Contents of equal value end here, so the search below runs only when something differs.
    if (actual == expected)
        return ::testing::AssertionSuccess();
    size_t at = 0;
    // Both lengths bound the search. If one string is the start of the other, it stops at the
    // shorter length: "abc" against "abcd" reports 3.
    while (at < actual.size() && at < expected.size() && actual[at] == expected[at])
        ++at;
    return ::testing::AssertionFailure() << actual.size() << " bytes instead of " << expected.size()
                                         << ", first difference at " << at;
}

// Asks the file system and not the stream, so bytes still in the stream's buffer are not counted.
// A path that cannot be looked at gives -1, which no real file length can equal.
int64_t LengthOnDisk(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? static_cast<int64_t>(info.st_size) : -1;
}

// Bytes are followed from the buffer to the disk by measuring the file before and after the close.
// In the last case 655 pieces make 65500 bytes, still below 65536, and piece 656 brings the total
// to 65600, which is flushed whole. The other 34400 bytes reach the file only at the close.
TEST(FileStream, WritesReachTheFileWhenTheBufferFillsOrTheStreamCloses) {
    const struct {
        const char* name;
        size_t pieceSize;
        size_t pieces;
        int64_t onDiskBeforeClose;
    } cases[] = {
        {"ten bytes stay buffered", 10, 1, 0},
        {"one large write goes at once", 70000, 1, 70000},
        {"small writes flush at 64 KiB", 100, 1000, 65600},
    };
    for (const auto& c : cases) {
        CTempFolder folder;
        const std::string path = folder / "out";
        const std::string data = MakeData(c.pieceSize * c.pieces, 1);
        CFileStream stream;
        ASSERT_TRUE(stream.Open(path, kFileStreamWrite, -1)) << c.name;
        EXPECT_EQ(stream.GetMode(), kFileStreamWrite);
        // The pieces are consecutive slices of one source string, so a lost, repeated or swapped
        // piece shows up in the final comparison.
        for (size_t i = 0; i < c.pieces; ++i) {
            ASSERT_EQ(
                stream.Write(data.data() + i * c.pieceSize, static_cast<int32_t>(c.pieceSize)),
                static_cast<int32_t>(c.pieceSize));
        }
        // This has to be measured before Close, which writes out whatever is left and would make
        // every case look the same.
        EXPECT_EQ(LengthOnDisk(path), c.onDiskBeforeClose) << c.name;
        EXPECT_TRUE(stream.Close());
        EXPECT_EQ(stream.GetMode(), kFileStreamClosed);
        EXPECT_TRUE(SameBytes(ReadWholeFile(path), data)) << c.name;
    }
}

// Piece sizes from 1 to 100000 fall on both sides of the 64 KiB buffer, so buffered and large
// transfers follow one another in an unplanned order over 3 MiB.
TEST(FileStream, RandomPiecesWrittenAndReadBackMatchTheSource) {
    CTempFolder folder;
    const std::string path = folder / "random";
    const std::string data = MakeData(3 << 20, 2);
    std::mt19937 random(3);
    std::uniform_int_distribution<int32_t> writeSize(1, 100000);
    {
        CFileStream stream;
        ASSERT_TRUE(stream.Open(path, kFileStreamWrite, -1));
        for (size_t done = 0; done < data.size();) {
            // The last piece is cut to what remains, otherwise the write would read past the end
            // of the source.
            const int32_t piece = static_cast<int32_t>(
                std::min<size_t>(static_cast<size_t>(writeSize(random)), data.size() - done));
            ASSERT_EQ(stream.Write(data.data() + done, piece), piece);
            done += static_cast<size_t>(piece);
        }
        // The length is asked while the stream is open and must count the bytes still buffered as
        // well as those on disk.
        EXPECT_EQ(stream.GetLength(), static_cast<int64_t>(data.size()));
    } // the destructor closes
    EXPECT_TRUE(SameBytes(ReadWholeFile(path), data));

    CFileStream stream;
    ASSERT_TRUE(stream.Open(path, kFileStreamRead, -1));
    std::string back;
    std::vector<char> buffer(100000);
    for (;;) {
        // The largest random size equals the size of the buffer, so a read cannot run past it. A
        // read may return fewer bytes than asked for, and only 0 means the end.
        const int32_t count = stream.Read(buffer.data(), writeSize(random));
        // A failure gives a negative count, which must stop the test before the cast to size_t
        // turns it into a huge length.
        ASSERT_GE(count, 0);
        if (count == 0)
            break;
        back.append(buffer.data(), static_cast<size_t>(count));
    }
    EXPECT_TRUE(SameBytes(back, data));
}

// With 200000 bytes the single reads cross a 64 KiB boundary three times, at 65536, 131072 and
// 196608, where a refill could drop or repeat a byte.
TEST(FileStream, OneByteReadsSeeEveryByte) {
    CTempFolder folder;
    const std::string path = folder / "bytes";
    const std::string data = MakeData(200000, 4);
    WriteWholeFile(path, data);
    CFileStream stream;
    ASSERT_TRUE(stream.Open(path, kFileStreamRead, -1));
    std::string back;
    char byte = 0;
    while (stream.Read(&byte, 1) == 1)
        back += byte;
    EXPECT_TRUE(SameBytes(back, data));
}

TEST(FileStream, ReadTable) {
    CTempFolder folder;
    const std::string path = folder / "five";
    WriteWholeFile(path, "12345");
    // The offset -1 reads from the start, like 0. An offset equal to the length, 5, still opens
    // and gives an empty read, while 6 lies past the end and is refused, as is any other negative
    // value tried here.
    const struct {
        int64_t offset;
        bool opens;
        const char* content;
    } cases[] = {
        {-1, true, "12345"}, {0, true, "12345"}, {2, true, "345"},
        {5, true, ""},       {6, false, ""},     {-2, false, ""},
    };
    for (const auto& c : cases) {
        CFileStream stream;
        ASSERT_EQ(stream.Open(path, kFileStreamRead, c.offset), c.opens) << c.offset;
        if (!c.opens) {
            EXPECT_EQ(stream.GetMode(), kFileStreamClosed);
            continue;
        }
        char buffer[10] = {};
        const int32_t count = stream.Read(buffer, 10);
        EXPECT_EQ(std::string(buffer, static_cast<size_t>(count)), c.content);
        // A second read at the end gives 0 and not an error, so callers can loop until they see
        // it.
        EXPECT_EQ(stream.Read(buffer, 10), 0);
    }
}

// Reading ahead leaves the file's own position beyond the byte the caller has reached. Seeking and
// asking for the length must work from the caller's position, and the next read must continue from
// there.
TEST(FileStream, SeekAndLengthWhileReadingGiveTheReadAheadBack) {
    CTempFolder folder;
    const std::string path = folder / "seek";
    const std::string data = MakeData(100000, 5);
    WriteWholeFile(path, data);
    CFileStream stream;
    ASSERT_TRUE(stream.Open(path, kFileStreamRead, -1));
    char byte = 0;
    ASSERT_EQ(stream.Read(&byte, 1), 1);
    EXPECT_EQ(stream.GetFile().GetPosition(), 65536); // read ahead
    // A seek of nothing from the current place tells the position: 1, the bytes handed out, and
    // not the 65536 already fetched.
    EXPECT_EQ(stream.Seek(0, kSeekFromCurrent), 1);
    EXPECT_EQ(stream.GetLength(), 100000);
    ASSERT_EQ(stream.Read(&byte, 1), 1);
    EXPECT_EQ(byte, data[1]);
    // The target is 100000 - 10 = 99990. It lies beyond the first 64 KiB, so the bytes read ahead
    // cannot serve the next read.
    EXPECT_EQ(stream.Seek(-10, kSeekFromEnd), 99990);
    ASSERT_EQ(stream.Read(&byte, 1), 1);
    EXPECT_EQ(byte, data[99990]);
    EXPECT_TRUE(stream.Close());
    EXPECT_EQ(stream.Seek(0, 0), -1);
}

// A stream open for writing refuses both Seek and Read with -1. The "abc" in the buffer must
// survive the refusals, and "def" must follow it directly.
TEST(FileStream, SeekWhileWritingFailsAndChangesNothing) {
    CTempFolder folder;
    const std::string path = folder / "noseek";
    CFileStream stream;
    ASSERT_TRUE(stream.Open(path, kFileStreamWrite, -1));
    EXPECT_EQ(stream.Write("abc", 3), 3);
    EXPECT_EQ(stream.Seek(0, kSeekFromStart), -1);
    EXPECT_EQ(stream.Write("def", 3), 3);
    char byte = 0;
    EXPECT_EQ(stream.Read(&byte, 1), -1);
    EXPECT_TRUE(stream.Close());
    EXPECT_EQ(ReadWholeFile(path), "abcdef");
}

// The offset decides where a resumed write begins. With -1 it goes to the end, 4 cuts the file to
// "0123" first, and 13 extends the ten bytes with three zeros, so that two more make 15. The
// explicit 15 in the table is needed because a plain literal would end at its first zero byte.
TEST(FileStream, WriteOffsetsResumeCutOrExtendTheFile) {
    const struct {
        int64_t offset;
        std::string expected;
    } cases[] = {
        {-1, "0123456789++"},
        {4, "0123++"},
        {0, "++"},
        {10, "0123456789++"},
        {13, std::string("0123456789\0\0\0++", 15)},
    };
    for (const auto& c : cases) {
        CTempFolder folder;
        const std::string path = folder / "resume";
        WriteWholeFile(path, "0123456789");
        CFileStream stream;
        ASSERT_TRUE(stream.Open(path, kFileStreamWrite, c.offset)) << c.offset;
        // The position is checked before anything is written, so it is the expected length without
        // the two bytes of "++".
        EXPECT_EQ(stream.GetFile().GetPosition(), static_cast<int64_t>(c.expected.size()) - 2);
        EXPECT_EQ(stream.Write("++", 2), 2);
        EXPECT_TRUE(stream.Close());
        EXPECT_EQ(ReadWholeFile(path), c.expected) << c.offset;
    }
}

// One stream object is opened again and again here, so each open also has to start clean after the
// previous file.
TEST(FileStream, WriteOpenCreatesClearsReadOnlyAndHonoursTheMode) {
    CTempFolder folder;
    CFileStream stream;
    ASSERT_TRUE(stream.Open(folder / "secret", kFileStreamWrite, 0, 0600));
    stream.Close();
    struct stat info {};
    ASSERT_EQ(::stat((folder / "secret").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    const std::string readOnly = folder / "read-only";
    WriteWholeFile(readOnly, "old");
    ASSERT_EQ(::chmod(readOnly.c_str(), 0444), 0);
    // The file's mode is 0444, yet the open succeeds and -1 keeps the old bytes: "old" becomes
    // "old+".
    ASSERT_TRUE(stream.Open(readOnly, kFileStreamWrite, -1));
    EXPECT_EQ(stream.Write("+", 1), 1);
    EXPECT_TRUE(stream.Close());
    EXPECT_EQ(ReadWholeFile(readOnly), "old+");

    // A read-only folder standing where the file should be is refused and left as it was.
    const std::string lockedFolder = folder / "locked";
    ASSERT_EQ(::mkdir(lockedFolder.c_str(), 0555), 0);
    EXPECT_FALSE(stream.Open(lockedFolder, kFileStreamWrite, -1));
    ASSERT_EQ(::stat(lockedFolder.c_str(), &info), 0);
    // Any attempt to make the path writable before noticing that it is a folder would show here as
    // a changed mode.
    EXPECT_EQ(info.st_mode & 0777, 0555u);
}

// Appending tells whether the open made the file, and the length it reports before the first
// write is the file's, then follows the writes.
TEST(FileStream, OpenToAppendTellsWhetherItMadeTheFile) {
    CTempFolder folder;
    const std::string readOnly = folder / "read-only";
    WriteWholeFile(folder / "old", "abc");
    WriteWholeFile(readOnly, "ro");
    ASSERT_EQ(::chmod(readOnly.c_str(), 0444), 0);
    ASSERT_EQ(::mkdir((folder / "folder").c_str(), 0755), 0);
    const struct {
        const char* name;
        bool opens;
        bool created;
        int64_t length;
        std::string after; // the file after "+" is appended
    } cases[] = {
        {"new", true, true, 0, "+"},           {"old", true, false, 3, "abc+"},
        {"read-only", true, false, 2, "ro+"},  {"folder", false, false, -1, ""},
        {"missing/new", false, false, -1, ""},
    };
    for (const auto& c : cases) {
        const std::string path = folder / c.name;
        CFileStream stream;
        // Making the file alone refuses whatever is there, and leaves it as it was.
        if (!c.created) {
            // OpenNew is tried only where nothing should be created. For "new" it would make the
            // file itself, and the open below would then rightly answer that the file was already
            // there.
            EXPECT_FALSE(stream.OpenNew(path)) << c.name;
            EXPECT_EQ(stream.GetLength(), -1) << c.name;
        }
        // Starting from the opposite of the expected answer proves that the call sets the flag,
        // also when it fails.
        bool created = !c.created;
        EXPECT_EQ(stream.OpenToAppend(path, created), c.opens) << c.name;
        EXPECT_EQ(created, c.created) << c.name;
        EXPECT_EQ(stream.GetLength(), c.length) << c.name;
        if (!c.opens)
            continue;
        EXPECT_EQ(stream.Write("+", 1), 1) << c.name;
        EXPECT_EQ(stream.GetLength(), c.length + 1) << c.name;
        EXPECT_TRUE(stream.Close()) << c.name;
        EXPECT_EQ(ReadWholeFile(path), c.after) << c.name;
    }
    // Neither kind of open may create the parent folder of "missing/new".
    EXPECT_FALSE(::access((folder / "missing").c_str(), F_OK) == 0);
}

// A stream that keeps its buffer from file to file carries no byte of one file into the next,
// whether the last one was written, read in part, or held more than the kept room.
TEST(FileStream, AKeptBufferCarriesNothingIntoTheNextFile) {
    CTempFolder folder;
    CFileStream stream;
    stream.SetKeepsBuffer(true);
    // This is 1000 bytes more than the kept room, so the second file needs a larger buffer, and
    // the one-byte file after it must not bring any of it along.
    const std::string big(CFileStream::kKeptBufferLimit + 1000, 'b');
    WriteWholeFile(folder / "read", "0123456789");
    const struct {
        const char* name;
        std::string data;
    } files[] = {{"one", "first"}, {"two", big}, {"three", "x"}, {"four", "fourth file"}};
    for (const auto& file : files) {
        ASSERT_TRUE(stream.OpenNew(folder / file.name)) << file.name;
        EXPECT_EQ(stream.Write(file.data.data(), static_cast<int32_t>(file.data.size())),
                  static_cast<int32_t>(file.data.size()));
        ASSERT_TRUE(stream.Close()) << file.name;
        EXPECT_EQ(ReadWholeFile(folder / file.name), file.data) << file.name;
        char head[3] = {};
        // Starting at 2 and taking three bytes leaves "56789" unread, which the next file must not
        // receive.
        ASSERT_TRUE(stream.Open(folder / "read", kFileStreamRead, 2));
        EXPECT_EQ(stream.Read(head, 3), 3);
        EXPECT_EQ(std::string(head, 3), "234");
        EXPECT_TRUE(stream.Close());
    }
}

// Each refused open leaves the stream closed and usable for the next attempt. The calls at the end
// then run on a stream with no file and must answer -1.
TEST(FileStream, BadModesAndPathsFail) {
    CTempFolder folder;
    CFileStream stream;
    EXPECT_FALSE(stream.Open("", kFileStreamWrite, -1));
    EXPECT_FALSE(stream.Open(folder / "x", 2, -1));
    EXPECT_FALSE(stream.Open(folder / "missing", kFileStreamRead, -1));
    EXPECT_EQ(stream.GetLastError(), kResultNotFound);
    EXPECT_FALSE(stream.Open(folder / "x", kFileStreamWrite, -5));
    EXPECT_EQ(stream.Flush(), -1);
    EXPECT_EQ(stream.GetLength(), -1);
    EXPECT_EQ(stream.Write("a", 1), -1);
}

// Joining a write to bytes already buffered needs a buffer beyond what a 32-bit index holds:
// refused before anything is allocated or read, and the stream stays usable.
TEST(FileStream, AWriteTheBufferCannotHoldIsRefused) {
    CTempFolder folder;
    CFileStream stream;
    ASSERT_TRUE(stream.Open(folder / "huge", kFileStreamWrite, -1));
    const char small[4] = {'a', 'b', 'c', 'd'};
    EXPECT_EQ(stream.Write(small, 4), 4);
    // The array holds only 4 bytes, so the refusal has to come before the data is touched. The 4
    // buffered bytes and this size add up to 2147483551, still below the largest int32_t, so a
    // check of the plain sum alone would not refuse it.
    EXPECT_EQ(stream.Write(small, std::numeric_limits<int32_t>::max() - 100), -1);
    EXPECT_EQ(stream.GetLastError(), kResultInvalidParameter);
    EXPECT_EQ(stream.Write(small, 4), 4);
    EXPECT_TRUE(stream.Close());
    EXPECT_EQ(ReadWholeFile(folder / "huge"), "abcdabcd");
}

// Turning buffering off writes out what was held, and from then on the length on disk follows each
// write at once. The setting outlasts a new Open: reading 2 bytes from offset 1 leaves the file at
// 3, with no read ahead.
TEST(FileStream, UnbufferedStreamsGoStraightToTheFile) {
    CTempFolder folder;
    const std::string path = folder / "direct";
    CFileStream stream;
    ASSERT_TRUE(stream.Open(path, kFileStreamWrite, -1));
    EXPECT_EQ(stream.Write("ab", 2), 2);
    ASSERT_TRUE(stream.SetBuffered(false));
    EXPECT_EQ(LengthOnDisk(path), 2);
    EXPECT_EQ(stream.Write("cd", 2), 2);
    EXPECT_EQ(LengthOnDisk(path), 4);
    ASSERT_TRUE(stream.Open(path, kFileStreamRead, 1));
    char buffer[4] = {};
    EXPECT_EQ(stream.Read(buffer, 2), 2);
    EXPECT_EQ(stream.GetFile().GetPosition(), 3);
    EXPECT_EQ(std::string(buffer, 2), "bc");
}

// On Linux every write to /dev/full fails for lack of space. Ten bytes fit in the buffer and
// succeed; the next write has to reach the device and fails, and so does the close, which is the
// caller's last chance to learn of it.
TEST(FileStream, FullDeviceFailsTheFlush) {
    CFileStream stream;
    ASSERT_TRUE(stream.Open("/dev/full", kFileStreamWrite, -1));
    const std::string data = MakeData(70000, 6);
    EXPECT_EQ(stream.Write(data.data(), 10), 10);
    EXPECT_EQ(stream.Write(data.data(), 70000), -1);
    EXPECT_EQ(stream.GetLastError(), kResultNoDiskSpace);
    EXPECT_EQ(stream.Flush(), -1); // still buffered, still failing
    EXPECT_FALSE(stream.Close());
}

// A full disk cuts a flush short. The bytes that did reach the file must not stay there, or the
// retry (appending) would write them twice. Small pieces fail in a flush of the buffer, large
// ones in the write that skips it.
TEST(FileStream, ShortWriteOnAFullDiskNeverDuplicatesBytes) {
    for (const size_t piece : {size_t{1460}, size_t{70000}}) {
        CTempFolder folder;
        const std::string mount = folder / "small";
        ASSERT_EQ(::mkdir(mount.c_str(), 0755), 0);
        testing::CSmallFileSystem fileSystem;
        std::string why;
        if (!fileSystem.Mount(mount, 256 * 1024, why))
            TOLLAVEN_SKIP_OR_FAIL(why);

        const std::string filler = mount + "/filler";
        WriteWholeFile(filler, MakeData(150 * 1024, 7));
        const std::string path = mount + "/download";
        // The source is four times the size of the whole file system, so the loop below must meet
        // a failure before it runs out of data.
        const std::string data = MakeData(1 << 20, 8);
        CFileStream stream;
        ASSERT_TRUE(stream.Open(path, kFileStreamWrite, -1));
        size_t accepted = 0;
        bool failed = false;
        while (accepted + piece <= data.size() && !failed) {
            // After the filler at most 106 KiB, or 108544 bytes, can be free. Pieces of 1460 flush
            // at 65700 bytes, so a second flush would need 131400; two pieces of 70000 would need
            // 140000.
            failed = stream.Write(data.data() + accepted, static_cast<int32_t>(piece)) < 0;
            accepted += piece; // taken into the buffer either way
        }
        ASSERT_TRUE(failed) << piece;
        EXPECT_EQ(stream.GetLastError(), kResultNoDiskSpace);
        const int64_t onDisk = LengthOnDisk(path);
        EXPECT_LT(onDisk, static_cast<int64_t>(accepted));
        // The file position must agree with the length after the failure, so that the retry
        // continues exactly behind the bytes that stayed.
        EXPECT_EQ(stream.GetFile().GetPosition(), onDisk);
        EXPECT_TRUE(SameBytes(ReadWholeFile(path), data.substr(0, static_cast<size_t>(onDisk))))
            << piece;

        // Removing the filler makes room, and the same stream then finishes its pending bytes
        // without being given them again.
        ASSERT_EQ(::unlink(filler.c_str()), 0);
        EXPECT_GT(stream.Flush(), 0);
        EXPECT_TRUE(stream.Close());
        EXPECT_TRUE(SameBytes(ReadWholeFile(path), data.substr(0, accepted))) << piece;
    }
}

TEST(FileStream, PermissionErrorsAsAnUnprivilegedUser) {
    CTempFolder folder;
    const std::string closed = folder / "closed";
    ASSERT_EQ(::mkdir(closed.c_str(), 0555), 0);
    const std::string path = closed + "/file";
    // The answer tells which check failed: 1 if the open succeeded, 2 if it failed with another
    // error than the expected one.
    const int answer = testing::RunUnprivileged([&] {
        CFileStream stream;
        if (stream.Open(path, kFileStreamWrite, -1))
            return 1;
        return stream.GetLastError() == kResultReadOnly ? 0 : 2;
    });
    EXPECT_EQ(answer, 0);

    // A read-only file of the user's own refuses the open until its mark is cleared; it then
    // opens, keeps its bytes and stays writable.
    const std::string open = folder / "open";
    ASSERT_EQ(::mkdir(open.c_str(), 0777), 0);
    // The mode given to mkdir is reduced by the umask, while chmod sets it exactly. The other user
    // needs the write bit to create a file here.
    ASSERT_EQ(::chmod(open.c_str(), 0777), 0);
    const std::string readOnly = open + "/read-only";
    const int reopened = testing::RunUnprivileged([&] {
        // The file is made inside the unprivileged run so that this user owns it, as only the
        // owner or a privileged user may change its mode.
        WriteWholeFile(readOnly, "old");
        if (::chmod(readOnly.c_str(), 0444) != 0)
            return 1;
        CFileStream stream;
        if (!stream.Open(readOnly, kFileStreamWrite, -1) || stream.Write("+", 1) != 1 ||
            !stream.Close())
            return 2;
        struct stat info {};
        // The write bit must still be set after the close, so the mark is cleared for good and not
        // just for the open.
        if (::stat(readOnly.c_str(), &info) != 0 || (info.st_mode & S_IWUSR) == 0)
            return 3;
        return ReadWholeFile(readOnly) == "old+" ? 0 : 4;
    });
    EXPECT_EQ(reopened, 0);
}

} // namespace
} // namespace tollaven
