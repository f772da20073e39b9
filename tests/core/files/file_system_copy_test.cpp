/*
 * Exercises copying, moving, unique naming, resizing and looking up of local files against a real
 * file system. Each test builds a small tree in a temporary folder, makes the call, and then
 * inspects both the source and the target, because a refused operation has to leave the two as
 * they were. Links, modes and times are read back through system calls and helpers, so the results
 * do not rest only on the functions being tested.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "core/files/file_copy.h"
#include "core/files/file_system.h"
#include "core/files/find_file.h"
#include "core/files/folder_walk.h"
#include "tests/core/files/file_system_test_support.h"

namespace tollaven {
namespace {

using testing::CTempFolder;
using testing::ReadWholeFile;
using testing::WriteWholeFile;

// Uses lstat, so a symbolic link is described itself and not what it points to. The check is an
// EXPECT because a fatal one can return only from a void function; on failure the result is all
// zeros.
struct stat StatOf(const std::string& path) {
    struct stat info {};
    EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
    return info;
}

// A failed ASSERT leaves only this helper. The calling test goes on and fails at its own later
// checks.
void MakeFolder(const std::string& path) {
    ASSERT_EQ(::mkdir(path.c_str(), 0755), 0) << path;
}

// Lists the direct entries of a folder, files and folders together, since the same sink is passed
// for both arguments. Tests compare the result with a whole list, so a leftover entry shows up as
// well as a missing one.
std::vector<std::string> NamesIn(const std::string& folder) {
    class CSink : public IStringSink {
    public:
        void Clear() override {}
        // True is returned for every name, so that the listing is not cut short.
        bool Add(std::string_view text) override {
            names.emplace_back(text);
            return true;
        }
        bool GetNext(std::string&) override { return false; }
        int GetCount() override { return static_cast<int>(names.size()); }
        std::vector<std::string> names;
    } sink;
    EnumerateFolder(folder, &sink, &sink, "*", false);
    return sink.names;
}

TEST(CopyLocalFile, CopiesContentModeAndTime) {
    CTempFolder folder;
    const std::string source = folder / "source.bin";
    // The term i * 7 alone repeats every 256 bytes, so a block copied from 65536 bytes away would
    // look right. The term i / 1000 differs by 65 or 66 over that distance and reveals it.
    std::string data(3 << 20, '\0');
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<char>(i * 7 + i / 1000);
    WriteWholeFile(source, data);
    ASSERT_EQ(::chmod(source.c_str(), 0640), 0);
    // The first entry is the access time and the second the modification time. They differ so that
    // a copy which mixes them up is noticed.
    const struct timespec times[2] = {{1000000000, 0}, {1200000000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, source.c_str(), times, 0), 0);

    // Neither "new" nor "folders" exists yet, so the copy has to create the folders on the way to
    // its target.
    const std::string target = folder / "new/folders/target.bin";
    ASSERT_TRUE(CopyLocalFile(source, target));
    EXPECT_EQ(ReadWholeFile(target), data);
    EXPECT_EQ(StatOf(target).st_mode & 0777, 0640u);
    EXPECT_EQ(StatOf(target).st_mtim.tv_sec, 1200000000);
    EXPECT_EQ(ReadWholeFile(source), data);
}

// A target that exists in any form refuses the copy, and a source that cannot be copied must not
// leave an empty target behind.
TEST(CopyLocalFile, NeverReplacesAndLeavesNothingBehindOnFailure) {
    CTempFolder folder;
    WriteWholeFile(folder / "source", "new");
    WriteWholeFile(folder / "existing", "old");
    EXPECT_FALSE(CopyLocalFile(folder / "source", folder / "existing"));
    EXPECT_EQ(ReadWholeFile(folder / "existing"), "old");

    ASSERT_EQ(::symlink("nowhere", (folder / "dangling").c_str()), 0);
    // The link itself occupies the name. Following it would create "nowhere", a file the caller
    // never asked for.
    EXPECT_FALSE(CopyLocalFile(folder / "source", folder / "dangling"));
    EXPECT_FALSE(PathExists(folder / "nowhere", false));

    MakeFolder(folder / "dir");
    // A folder is not a file to copy, and it must be refused before the target is created.
    EXPECT_FALSE(CopyLocalFile(folder / "dir", folder / "dir-copy"));
    EXPECT_FALSE(CopyLocalFile(folder / "missing", folder / "missing-copy"));
    EXPECT_FALSE(PathExists(folder / "dir-copy", false));
    EXPECT_FALSE(PathExists(folder / "missing-copy", false));
    EXPECT_FALSE(CopyLocalFile("", folder / "x"));
    EXPECT_FALSE(CopyLocalFile(folder / "source", ""));
}

// The same rule of never replacing holds for files, folders and links, so each refusal is followed
// by a look at both sides.
TEST(MoveLocalFile, RenamesButNeverReplaces) {
    CTempFolder folder;
    WriteWholeFile(folder / "a", "A");
    ASSERT_EQ(::chmod((folder / "a").c_str(), 0444), 0);
    ASSERT_TRUE(MoveLocalFile(folder / "a", folder / "b"));
    EXPECT_FALSE(PathExists(folder / "a", false));
    EXPECT_EQ(ReadWholeFile(folder / "b"), "A");
    EXPECT_NE(StatOf(folder / "b").st_mode & S_IWUSR, 0u); // read-only cleared

    WriteWholeFile(folder / "c", "C");
    EXPECT_FALSE(MoveLocalFile(folder / "b", folder / "c"));
    EXPECT_EQ(ReadWholeFile(folder / "b"), "A");
    EXPECT_EQ(ReadWholeFile(folder / "c"), "C");

    MakeFolder(folder / "d1");
    MakeFolder(folder / "d2");
    WriteWholeFile(folder / "d1/x", "x");
    // A plain POSIX rename may replace an empty folder such as d2, so the refusal cannot be left
    // to the system call.
    EXPECT_FALSE(MoveLocalFile(folder / "d1", folder / "d2"));
    EXPECT_FALSE(MoveLocalFile(folder / "b", folder / "d2"));
    EXPECT_TRUE(testing::IsRegularFile(folder / "d1/x"));
    // A slash after the source name is accepted and does not change what is moved.
    EXPECT_TRUE(MoveLocalFile(folder / "d1/", folder / "d3"));
    EXPECT_TRUE(testing::IsRegularFile(folder / "d3/x"));

    EXPECT_FALSE(MoveLocalFile(folder / "missing", folder / "e"));
    EXPECT_FALSE(MoveLocalFile("", folder / "e"));

    // A link moves as itself.
    ASSERT_EQ(::symlink("c", (folder / "link").c_str()), 0);
    // The link's target is the relative name "c" in the same folder. Moving must take the link and
    // leave that file alone.
    EXPECT_TRUE(MoveLocalFile(folder / "link", folder / "moved-link"));
    EXPECT_TRUE(testing::IsSymbolicLink(folder / "moved-link"));
    EXPECT_EQ(ReadWholeFile(folder / "c"), "C");
}

// The system refuses to rename a folder into its own subfolder. The folder therefore has to step
// aside under a free name next to it, so that a new Site/Mirror can be made to receive it. Here
// Site_0 is already taken and must be passed over untouched.
TEST(MoveLocalFile, AFolderMovesIntoItsOwnSubFolderThroughAFreeName) {
    CTempFolder folder;
    const std::string source = folder / "Site";
    MakeFolder(source);
    WriteWholeFile(source + "/page.htm", "page");
    WriteWholeFile(folder / "Site_0", "taken"); // the first intermediate name is a file
    ASSERT_TRUE(MoveLocalFile(source, source + "/Mirror/Site"));
    EXPECT_EQ(ReadWholeFile(source + "/Mirror/Site/page.htm"), "page");
    EXPECT_EQ(ReadWholeFile(folder / "Site_0"), "taken");
    // The path keeps its case: no "site_0" or left-over "Site_1".
    EXPECT_EQ(NamesIn(folder.GetPath()), (std::vector<std::string>{"Site", "Site_0"}));
}

// When the last step fails (here: a name longer than any file system takes), the folder is back
// where it was, whole, and nothing made on the way is left.
TEST(MoveLocalFile, AFailedMoveIntoItsOwnSubFolderIsUndoneWhole) {
    // Usual Linux file systems allow 255 bytes in a name, so 300 fail only at the final name,
    // after the folders before it could be made.
    const std::string tooLong(300, 'n');
    // The cases differ in what has to be undone: no folder in between, one, or three. The path
    // through page.htm uses the name of a file in the source as a folder on the way, which must
    // not get in the way of bringing that file back.
    for (const std::string& below : {"/" + tooLong, "/Mirror/" + tooLong, "/page.htm/x/" + tooLong,
                                     "/Mirror/deeper/still/" + tooLong}) {
        CTempFolder folder;
        const std::string source = folder / "Site";
        MakeFolder(source);
        WriteWholeFile(source + "/page.htm", "page");
        EXPECT_FALSE(MoveLocalFile(source, source + below)) << below;
        EXPECT_EQ(NamesIn(folder.GetPath()), (std::vector<std::string>{"Site"})) << below;
        // The exact list shows that no folder made for the target, such as Mirror, is left inside
        // the source.
        EXPECT_EQ(NamesIn(source), (std::vector<std::string>{"page.htm"})) << below;
        EXPECT_EQ(ReadWholeFile(source + "/page.htm"), "page") << below;
    }
}

// As text, "b" begins "bc/x", but the path is inside the source only if a separator follows the
// prefix. Taking it for a subfolder would start the detour through another name and create "bc".
TEST(MoveLocalFile, APrefixWithoutASeparatorIsNotInsideTheSource) {
    CTempFolder folder;
    MakeFolder(folder / "b");
    // "bc" does not exist and a plain rename does not create it.
    EXPECT_FALSE(MoveLocalFile(folder / "b", folder / "bc/x"));
    EXPECT_FALSE(PathExists(folder / "bc", false));
    EXPECT_TRUE(FolderExists(folder / "b"));
    MakeFolder(folder / "bc");
    // With the parent in place the same call is an ordinary rename and succeeds.
    EXPECT_TRUE(MoveLocalFile(folder / "b", folder / "bc/x"));
    EXPECT_TRUE(FolderExists(folder / "bc/x"));
}

// A rename cannot cross from one file system to another, so a file has to be copied and its source
// removed. Folders are not moved this way and stay where they are.
TEST(MoveLocalFile, FilesMoveAcrossFileSystemsFoldersDoNot) {
    CTempFolder folder;
    const std::string mount = folder / "other";
    MakeFolder(mount);
    testing::CSmallFileSystem fileSystem;
    std::string why;
    if (!fileSystem.Mount(mount, 1 << 20, why))
        TOLLAVEN_SKIP_OR_FAIL(why);
    WriteWholeFile(folder / "file", "content");
    EXPECT_TRUE(MoveLocalFile(folder / "file", mount + "/file"));
    EXPECT_FALSE(PathExists(folder / "file", false));
    EXPECT_EQ(ReadWholeFile(mount + "/file"), "content");

    WriteWholeFile(folder / "again", "new");
    // The rule of never replacing holds here too, and the source must not be removed when the copy
    // is refused.
    EXPECT_FALSE(MoveLocalFile(folder / "again", mount + "/file"));
    EXPECT_EQ(ReadWholeFile(mount + "/file"), "content");
    EXPECT_EQ(ReadWholeFile(folder / "again"), "new");

    MakeFolder(folder / "dir");
    EXPECT_FALSE(MoveLocalFile(folder / "dir", mount + "/dir"));
    EXPECT_TRUE(FolderExists(folder / "dir"));
    EXPECT_FALSE(PathExists(mount + "/dir", false));
}

// A number in brackets at the end of the stem is replaced, not extended, and the search takes the
// lowest free number in the range. For "file.txt" from 1 to 5, (1) and (2) exist, so the result is
// "file(3).txt"; with the range 1 to 2 nothing is free and the result is empty.
TEST(MakeUniqueFileName, FirstFreeNumberedName) {
    CTempFolder folder;
    const std::string base = folder.GetPath() + "/";
    WriteWholeFile(base + "file(1).txt", "");
    WriteWholeFile(base + "file(2).txt", "");
    WriteWholeFile(base + "noext(1)", "");
    // A link that leads nowhere still occupies its name, so "link" gets 2 and not 1.
    ASSERT_EQ(::symlink("nowhere", (base + "link(1)").c_str()), 0);
    // The dot in this folder's name must not be taken for the start of an extension when
    // "dir.d/name" is numbered.
    MakeFolder(base + "dir.d");
    // Bounds given the wrong way round, 5 and 1, cover the same range. Only digits count as a
    // number, so "a(b)" and "x()" keep their brackets, while "(4).txt" loses its whole stem and
    // becomes "(1).txt".
    const struct {
        std::string name;
        int first, last;
        std::string expected;
    } cases[] = {
        {"file.txt", 1, 5, "file(3).txt"},     {"file(3).txt", 1, 5, "file(3).txt"},
        {"file(7).txt", 5, 1, "file(3).txt"},  {"file.txt", 1, 2, ""},
        {"noext", 1, 3, "noext(2)"},           {"link", 1, 3, "link(2)"},
        {"dir.d/name", 1, 1, "dir.d/name(1)"}, {"a(b).txt", 1, 1, "a(b)(1).txt"},
        {"x().txt", 1, 1, "x()(1).txt"},       {"(4).txt", 1, 1, "(1).txt"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MakeUniqueFileName(base + c.name, c.first, c.last),
                  c.expected.empty() ? "" : base + c.expected)
            << c.name;
    EXPECT_EQ(MakeUniqueFileName("", 1, 3), "");
}

TEST(SetFileLength, CutsExtendsAndCreates) {
    CTempFolder folder;
    const std::string path = folder / "ten";
    // The cases run in order on one file, each starting from the size the last one left: 10, 4,
    // 100, 100, 0. The negative size is refused and leaves the 0.
    const struct {
        int64_t size;
        bool ok;
        int64_t expected;
    } cases[] = {{4, true, 4}, {100, true, 100}, {100, true, 100}, {0, true, 0}, {-1, false, 0}};
    WriteWholeFile(path, "0123456789");
    for (const auto& c : cases) {
        EXPECT_EQ(SetFileLength(path, c.size), c.ok) << c.size;
        EXPECT_EQ(StatOf(path).st_size, c.expected) << c.size;
    }
    WriteWholeFile(path, "0123456789");
    ASSERT_TRUE(SetFileLength(path, 12));
    // Growing from 10 to 12 adds two zero bytes. The explicit length keeps them in the expected
    // string, which would otherwise end at the first.
    EXPECT_EQ(ReadWholeFile(path), std::string("0123456789\0\0", 12));
    EXPECT_TRUE(SetFileLength(folder / "created", 5));
    EXPECT_EQ(StatOf(folder / "created").st_size, 5);
    EXPECT_FALSE(SetFileLength("", 5));
    // A missing file is created, but missing folders above it are not.
    EXPECT_FALSE(SetFileLength(folder / "no/such/folder", 5));
}

TEST(FindFile, DescribesFilesAndFolders) {
    CTempFolder folder;
    const std::string path = folder / "data.log";
    WriteWholeFile(path, "12345");
    CFindFile find;
    ASSERT_TRUE(find.Find(path));
    EXPECT_FALSE(find.IsDirectory());
    EXPECT_EQ(find.GetLength(), 5);
    EXPECT_EQ(find.GetFindData().name, "data.log");
    EXPECT_EQ(find.GetFindData().attributes, kFileAttributeNormal);
    // The file system counts seconds in UTC while the lookup answers in local time, so the
    // expected value is converted before comparing.
    const CDateTime expected = CDateTime::FromUnixSeconds(StatOf(path).st_mtim.tv_sec).UtcToLocal();
    EXPECT_EQ(find.GetModifiedTime(), expected);

    int64_t size = 0;
    CDateTime modified;
    uint32_t attributes = 0;
    ASSERT_TRUE(GetPathInfo(path, size, modified, attributes));
    EXPECT_EQ(size, 5);
    EXPECT_EQ(modified, expected);
    EXPECT_EQ(attributes, kFileAttributeNormal);
    EXPECT_EQ(GetPathSize(path), 5);
    EXPECT_EQ(GetPathModifiedTime(path), expected);

    // Slashes at the end are ignored and the folder itself is found.
    ASSERT_TRUE(find.Find(folder.GetPath() + "//"));
    EXPECT_TRUE(find.IsDirectory());
    EXPECT_EQ(find.GetFindData().attributes, kFileAttributeDirectory);

    // A mask finds the first match in name order.
    WriteWholeFile(folder / "b.log", "");
    // Both data.log and b.log match. The file data.log was created first, so finding b.log shows
    // that the name decides.
    ASSERT_TRUE(find.Find(folder / "*.log"));
    EXPECT_EQ(find.GetFindData().name, "b.log");
    EXPECT_EQ(find.GetFoundPath(), folder / "b.log");
}

// Without a result the getters answer with values no real entry has, -1, an invalid time and
// invalid attributes, and the setters refuse because there is no path to act on.
TEST(FindFile, NothingFound) {
    CTempFolder folder;
    CFindFile find;
    EXPECT_FALSE(find.Find(folder / "missing"));
    EXPECT_FALSE(find.Find(""));
    EXPECT_EQ(find.GetLength(), -1);
    EXPECT_FALSE(find.GetModifiedTime().IsValid());
    int64_t size = 0;
    CDateTime modified;
    uint32_t attributes = 0;
    // The variables start with 0, so the checks below show that they are overwritten even though
    // nothing was found.
    find.GetInfo(size, modified, attributes);
    EXPECT_EQ(size, -1);
    EXPECT_FALSE(modified.IsValid());
    EXPECT_EQ(attributes, kInvalidFileAttributes);
    EXPECT_FALSE(find.SetModifiedTime(CDateTime::FromParts(2000, 1, 1, 0, 0, 0)));
    EXPECT_FALSE(find.SetReadOnly(true));
    EXPECT_FALSE(GetPathInfo(folder / "missing", size, modified, attributes));
    EXPECT_EQ(size, -1);
    EXPECT_EQ(GetPathSize(folder / "missing"), -1);
    EXPECT_FALSE(SetFileReadOnly(folder / "missing", true));
}

TEST(FindFile, SetsTimesAndReadOnly) {
    CTempFolder folder;
    const std::string path = folder / "file";
    WriteWholeFile(path, "x");
    CFindFile find;
    ASSERT_TRUE(find.Find(path));
    const CDateTime when = CDateTime::FromParts(2010, 7, 15, 13, 45, 30);
    ASSERT_TRUE(find.SetModifiedTime(when));
    // No new search is made in between, so the setter has to refresh the result it holds as well
    // as the file.
    EXPECT_EQ(find.GetModifiedTime(), when);
    int64_t seconds = 0;
    // The time given is local, and the file must carry the matching UTC seconds.
    ASSERT_TRUE(when.LocalToUtc().ToUnixSeconds(seconds));
    EXPECT_EQ(StatOf(path).st_mtim.tv_sec, seconds);
    EXPECT_EQ(GetPathModifiedTime(path), when);
    // A time marked invalid is refused, even though its numeric value of 0.0 could be converted.
    EXPECT_FALSE(find.SetModifiedTime(CDateTime(0.0, EDateTimeStatus::kInvalid)));

    ASSERT_TRUE(find.SetReadOnly(true));
    EXPECT_EQ(StatOf(path).st_mode & 0222, 0u);
    // The held attributes change along with the mode on disk, again without another search.
    EXPECT_EQ(find.GetFindData().attributes, kFileAttributeReadOnly);
    ASSERT_TRUE(SetFileReadOnly(path, false));
    EXPECT_NE(StatOf(path).st_mode & S_IWUSR, 0u);
    ASSERT_TRUE(SetFileReadOnly(path, false)); // no change needed

    // A name with mask characters is a name, not a search.
    ASSERT_TRUE(SetFileReadOnly(path, true));
    // As a mask, "fi*" would match "file" and clear its mark. The call must fail and leave that
    // file read-only.
    EXPECT_FALSE(SetFileReadOnly(folder / "fi*", false));
    EXPECT_EQ(StatOf(path).st_mode & 0222, 0u);
}

} // namespace
} // namespace tollaven
