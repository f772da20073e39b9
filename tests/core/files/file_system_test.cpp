/*
 * Exercises path checks, folder creation, file deletion and the lookup of system paths against a
 * real file system. Each test builds its entries in its own temporary folder with plain POSIX
 * calls, runs the function under test, and often looks at the outcome with lstat, stat or access,
 * so that the code being tested does not judge itself. The test that depends on permissions makes
 * its calls through RunUnprivileged, since root passes over mode bits, and gets one number back: 0
 * when both calls were refused, another value for the call that was not.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <latch>
#include <thread>
#include <vector>

#include "core/files/file_system.h"
#include "core/files/find_file.h"
#include "tests/core/files/file_system_test_support.h"

namespace tollaven {
namespace {

using testing::CTempFolder;
using testing::WriteWholeFile;

// Uses lstat, so a link to a folder does not count as a folder here.
bool IsFolderOnDisk(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Sets an environment variable for the life of the object.
class CScopedEnvironment {
public:
    // Only the pointer to the name is kept, so the name must outlive the object; the tests pass
    // literals. The old value is copied, because the pointer from getenv need not survive the
    // setenv below.
    CScopedEnvironment(const char* name, const char* value) : m_name(name) {
        const char* old = std::getenv(name);
        // Tells an unset variable from an empty one: a variable that was "" is set back to "", one
        // that was missing is removed again.
        m_had = old != nullptr;
        if (m_had)
            m_old = old;
        // A null value stands for a variable that must be missing during the scope.
        if (value != nullptr)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    ~CScopedEnvironment() {
        if (m_had)
            ::setenv(m_name, m_old.c_str(), 1);
        else
            ::unsetenv(m_name);
    }

private:
    const char* m_name;
    bool m_had = false;
    std::string m_old;
};

TEST(FileSystem, ExistenceTests) {
    CTempFolder folder;
    WriteWholeFile(folder / "file.txt", "x");
    ASSERT_EQ(::mkdir((folder / "sub").c_str(), 0755), 0);
    ASSERT_EQ(::symlink("sub", (folder / "link-to-sub").c_str()), 0);
    ASSERT_EQ(::symlink("nowhere", (folder / "dangling").c_str()), 0);
    // path0 and path1 are the answers expected from PathExists with false and true as its second
    // argument. Only with true is the last name a mask: "*.txt" finds file.txt and "*.doc" finds
    // nothing. A dangling link exists as a path but is neither a file nor a folder.
    const struct {
        std::string path;
        bool path0, path1, file, folder;
    } cases[] = {
        {folder / "file.txt", true, true, true, false},
        {folder / "sub", true, true, false, true},
        {folder / "sub/", true, true, false, true},
        {folder / "link-to-sub", true, true, false, true},
        {folder / "dangling", true, true, false, false},
        {folder / "missing", false, false, false, false},
        {folder / "*.txt", false, true, false, false},
        {folder / "f?le.*", false, true, false, false},
        {folder / "*.doc", false, false, false, false},
        {"", false, false, false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PathExists(c.path, false), c.path0) << c.path;
        EXPECT_EQ(PathExists(c.path, true), c.path1) << c.path;
        EXPECT_EQ(FileExists(c.path), c.file) << c.path;
        EXPECT_EQ(FolderExists(c.path), c.folder) << c.path;
    }
}

TEST(FileSystem, CreateFolderPathMakesEveryLevel) {
    CTempFolder folder;
    const std::string deep = folder / "a/b/c";
    EXPECT_TRUE(CreateFolderPath(deep + "/"));
    EXPECT_TRUE(IsFolderOnDisk(deep));
    EXPECT_TRUE(CreateFolderPath(deep)); // already there
    // Doubled slashes count as one, and a/b stands already, so only d is new.
    EXPECT_TRUE(CreateFolderPath(folder / "a//b//d"));
    EXPECT_TRUE(IsFolderOnDisk(folder / "a/b/d"));
    EXPECT_TRUE(CreateFolderPath("/"));
    EXPECT_FALSE(CreateFolderPath(""));

    // A level that exists as a file stops the walk before the next level.
    WriteWholeFile(folder / "x", "file");
    EXPECT_FALSE(CreateFolderPath(folder / "x/y/z"));
    EXPECT_FALSE(IsFolderOnDisk(folder / "x/y"));
    // Success means that a folder stands at the path, so a file there is a failure even though the
    // path exists.
    EXPECT_FALSE(CreateFolderPath(folder / "x"));

    // A link to a folder is a level that stands.
    ASSERT_EQ(::symlink("a", (folder / "l").c_str()), 0);
    // The link target "a" is relative to the folder that holds the link, so the new level appears
    // as a/new.
    EXPECT_TRUE(CreateFolderPath(folder / "l/new"));
    EXPECT_TRUE(IsFolderOnDisk(folder / "a/new"));
}

TEST(FileSystem, CreateParentFolders) {
    CTempFolder folder;
    // The last name is taken as the file's: p and p/q are made, file.bin is not.
    EXPECT_TRUE(CreateParentFolders(folder / "p/q/file.bin"));
    EXPECT_TRUE(IsFolderOnDisk(folder / "p/q"));
    EXPECT_FALSE(IsFolderOnDisk(folder / "p/q/file.bin"));
    // A name without a slash has no parent to make, which counts as success and leaves nothing in
    // the current folder.
    EXPECT_TRUE(CreateParentFolders("bare-name.txt"));
    EXPECT_FALSE(::access("bare-name.txt", F_OK) == 0);
}

// When several threads make the same level, one mkdir wins and the others get EEXIST. The losers
// must take that as a level that stands and go on to the next.
TEST(FileSystem, ThreadsCreatingOnePathAllSucceed) {
    for (int round = 0; round < 20; ++round) {
        CTempFolder folder;
        const std::string path = folder / "one/two/three/four/five";
        constexpr int kThreads = 8;
        // Holds every thread until the eighth has arrived, so that the calls overlap as closely as
        // possible.
        std::latch start(kThreads);
        std::atomic<int> succeeded{0};
        std::vector<std::thread> threads;
        for (int i = 0; i < kThreads; ++i) {
            threads.emplace_back([&] {
                start.arrive_and_wait();
                if (CreateFolderPath(path))
                    ++succeeded;
            });
        }
        for (std::thread& thread : threads)
            thread.join();
        // The fatal check comes after the joins: returning from the test with a joinable thread
        // would end the whole program.
        ASSERT_EQ(succeeded.load(), kThreads) << "round " << round;
        EXPECT_TRUE(IsFolderOnDisk(path));
    }
}

TEST(FileSystem, ForceDeleteFile) {
    CTempFolder folder;
    const std::string readOnly = folder / "ro";
    WriteWholeFile(readOnly, "x");
    ASSERT_EQ(::chmod(readOnly.c_str(), 0444), 0);
    EXPECT_TRUE(ForceDeleteFile(readOnly));
    EXPECT_FALSE(PathExists(readOnly, false));

    // The link goes; the read-only file it points to keeps its mode and stays.
    const std::string target = folder / "target";
    WriteWholeFile(target, "keep");
    ASSERT_EQ(::chmod(target.c_str(), 0444), 0);
    ASSERT_EQ(::symlink(target.c_str(), (folder / "link").c_str()), 0);
    EXPECT_TRUE(ForceDeleteFile(folder / "link"));
    // Looks at the link itself; a check that follows links would still find the target.
    EXPECT_FALSE(testing::IsSymbolicLink(folder / "link"));
    struct stat info {};
    ASSERT_EQ(::stat(target.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0444u);

    // A missing file is reported as a failure, and so are an empty path and a folder.
    EXPECT_FALSE(ForceDeleteFile(folder / "missing"));
    EXPECT_FALSE(ForceDeleteFile(""));
    ASSERT_EQ(::mkdir((folder / "dir").c_str(), 0755), 0);
    EXPECT_FALSE(ForceDeleteFile(folder / "dir"));
}

TEST(FileSystem, ForceDeleteFileAsAnUnprivilegedUser) {
    CTempFolder folder;
    const std::string closed = folder / "closed";
    ASSERT_EQ(::mkdir(closed.c_str(), 0755), 0);
    WriteWholeFile(closed + "/file", "x");
    // Without write permission on the folder its entries can be neither removed nor added,
    // whatever the mode of the file inside.
    ASSERT_EQ(::chmod(closed.c_str(), 0555), 0);
    // Gives 1 if the file could be deleted, 2 if a folder could be made, and 0 if both were
    // refused.
    const int answer = testing::RunUnprivileged([&] {
        if (ForceDeleteFile(closed + "/file"))
            return 1;
        return CreateFolderPath(closed + "/sub") ? 2 : 0;
    });
    EXPECT_EQ(answer, 0);
    EXPECT_TRUE(testing::IsRegularFile(closed + "/file"));
}

TEST(FileSystem, PathsOfTheSystem) {
    // Trailing slashes are dropped, except that the root keeps its only one.
    EXPECT_EQ(GetLongPath("/a/b//"), "/a/b");
    EXPECT_EQ(GetLongPath("/"), "/");
    {
        // The block ends the override before the next one begins, so each case starts from the
        // real environment.
        CScopedEnvironment temp("TMPDIR", "/var/tmp/");
        EXPECT_EQ(GetTempFolder(), "/var/tmp");
    }
    {
        CScopedEnvironment temp("TMPDIR", nullptr);
        EXPECT_EQ(GetTempFolder(), "/tmp");
    }
    const std::string program = GetProgramFilePath();
    ASSERT_FALSE(program.empty());
    EXPECT_EQ(program.front(), '/');
    EXPECT_TRUE(FileExists(program));
    // A null module stands for the program itself.
    EXPECT_EQ(GetModuleFilePath(nullptr), program);
    const std::string folder = GetProgramFolder();
    // Skips exactly one character after the folder, so this holds only if the folder is a prefix
    // of the program path and has no slash at its end.
    EXPECT_EQ(folder + "/" + program.substr(folder.size() + 1), program);
    EXPECT_TRUE(FolderExists(folder));
    EXPECT_EQ(GetModuleFolder(nullptr), folder);
    // Backslashes become slashes and a leading "./" goes, while an absolute path is returned
    // unchanged.
    EXPECT_EQ(MakeProgramPath("res\\icons/a.png"), folder + "/res/icons/a.png");
    EXPECT_EQ(MakeProgramPath("./data"), folder + "/data");
    EXPECT_EQ(MakeProgramPath("/etc/hosts"), "/etc/hosts");

    SharedLibraryHandle library = OpenSharedLibrary("libz.so.1");
    // Must be fatal: a null handle would ask about the program instead of the library.
    ASSERT_NE(library, nullptr);
    EXPECT_NE(GetModuleFilePath(library).find("libz.so"), std::string::npos);
    EXPECT_TRUE(FolderExists(GetModuleFolder(library)));
    CloseSharedLibrary(library);
}

} // namespace
} // namespace tollaven
