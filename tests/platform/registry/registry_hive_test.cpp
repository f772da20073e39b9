/*
 * Exercises CRegistryHive, which keeps a tree of keys and values in memory and saves it to a text
 * file on Flush. Several hives on one file stand for separate running copies: each has its own
 * pending changes, which Flush and Refresh lay over what the file holds by then. Other tests cover
 * cut-off, foreign and unreadable files, hives without a file, and threads and processes that save
 * at once. Saved results are mainly read through a fresh hive, so that the file is checked and not
 * the writer's memory.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/registry/registry_hive.h"
#include "registry_test_support.h"

namespace tollaven {
namespace {

using testing::CRegistryFolder;
using testing::ReadWholeFile;
using testing::WriteWholeFile;

// Key names from the root downwards. The root's own name is left out of a path, though the file
// writes it in front as HKEY_CURRENT_USER.
const RegistryPath kSettings = {"Software", "KARSENT Software", "Tollaven", "Settings"};

void SetDword(CRegistryHive& hive, const RegistryPath& path, const std::string& name,
              uint32_t number) {
    // Passing true below creates the key when it is missing; whether it was new does not matter
    // here.
    bool created = false;
    ASSERT_EQ(hive.OpenKey(path, true, created), kRegOk);
    ASSERT_EQ(hive.SetValue(path, name, CRegistryValue::FromDword(number)), kRegOk);
}

// The value as a number; -1 when it is missing.
int64_t GetDword(CRegistryHive& hive, const RegistryPath& path, const std::string& name) {
    CRegistryValue value;
    if (hive.QueryValue(path, name, value) != kRegOk || value.data.size() != 4)
        return -1;
    // Joins four bytes, lowest first: 0C 00 00 00 gives 12. The top byte is widened to 64 bits
    // before the shift, so 0xFFFFFFFF reads as 4294967295 and cannot be mistaken for the -1 of a
    // missing value.
    return value.data[0] | value.data[1] << 8 | value.data[2] << 16 |
           static_cast<int64_t>(value.data[3]) << 24;
}

// Counts direct entries, folders included, without going deeper. It throws when the folder does
// not exist.
int CountFilesIn(const std::string& folder) {
    int count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder))
        ++count;
    return count;
}

class RegistryHiveTest : public ::testing::Test {
protected:
    // Has to stay ahead of m_file, whose initializer uses it, because members are initialized in
    // the order of their declaration.
    CRegistryFolder m_folder;
    // A folder that does not exist yet, so that saving has to make it.
    std::string m_file = m_folder / "config/KARSENT Software/Tollaven/registry.reg";
};

TEST_F(RegistryHiveTest, SavesPrivatelyAndReadsBack) {
    {
        // The second argument makes a hive read-only when true; false lets it be changed and
        // saved.
        CRegistryHive hive(m_file, false);
        SetDword(hive, kSettings, "Max Connects", 12);
        EXPECT_TRUE(hive.HasPendingChanges());
        EXPECT_EQ(hive.Flush(), kRegOk);
        EXPECT_FALSE(hive.HasPendingChanges());
    }
    struct stat info {};
    ASSERT_EQ(::stat(m_file.c_str(), &info), 0);
    // The mask removes the file type bits. What is left must give access to the owner alone: 0600
    // for the file, and 0700 for a folder that the save had to make.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat((m_folder / "config/KARSENT Software").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    CRegistryHive again(m_file, false);
    // Saved as "Max Connects" and asked for in small letters, since names match in any case.
    EXPECT_EQ(GetDword(again, kSettings, "max connects"), 12);
    // Only the file and its lock file: no temporary file stays behind.
    EXPECT_EQ(CountFilesIn(m_folder / "config/KARSENT Software/Tollaven"), 2);
}

TEST_F(RegistryHiveTest, TwoCopiesKeepEachOthersChanges) {
    CRegistryHive first(m_file, false);
    CRegistryHive second(m_file, false);
    // Both read the (missing) file before either saves.
    EXPECT_EQ(GetDword(first, kSettings, "a"), -1);
    EXPECT_EQ(GetDword(second, kSettings, "a"), -1);

    SetDword(first, kSettings, "a", 1);
    SetDword(first, kSettings, "shared", 1);
    ASSERT_EQ(first.Flush(), kRegOk);
    // second still knows nothing of what first saved. Its flush has to merge its two changes into
    // the file as it is by then: a=1 stays, b=2 is added, and shared goes from 1 to 2. Writing out
    // its own memory alone would lose a.
    SetDword(second, kSettings, "b", 2);
    SetDword(second, kSettings, "shared", 2);
    ASSERT_EQ(second.Flush(), kRegOk);

    CRegistryHive reader(m_file, false);
    EXPECT_EQ(GetDword(reader, kSettings, "a"), 1);
    EXPECT_EQ(GetDword(reader, kSettings, "b"), 2);
    EXPECT_EQ(GetDword(reader, kSettings, "shared"), 2); // the later save wins
    // The second copy now holds the merged state too.
    EXPECT_EQ(GetDword(second, kSettings, "a"), 1);
}

TEST_F(RegistryHiveTest, RefreshTakesInOtherSavesUnderPendingChanges) {
    CRegistryHive mine(m_file, false);
    SetDword(mine, kSettings, "mine", 1);
    {
        CRegistryHive other(m_file, false);
        SetDword(other, kSettings, "theirs", 2);
        SetDword(other, kSettings, "mine", 99);
        ASSERT_EQ(other.Flush(), kRegOk);
    }
    // The file now holds theirs=2 and mine=99. Refresh takes in both and lays the pending mine=1
    // on top, so the unsaved change hides the 99.
    mine.Refresh();
    EXPECT_EQ(GetDword(mine, kSettings, "theirs"), 2);
    EXPECT_EQ(GetDword(mine, kSettings, "mine"), 1); // not yet saved, still ours
}

TEST_F(RegistryHiveTest, DeletedKeysStayDeletedAfterAMerge) {
    CRegistryHive hive(m_file, false);
    SetDword(hive, kSettings, "x", 1);
    SetDword(hive, {"Other"}, "y", 1);
    ASSERT_EQ(hive.Flush(), kRegOk);
    EXPECT_EQ(hive.DeleteKey({"Software"}), kRegAccessDenied); // it has subkeys
    EXPECT_EQ(hive.DeleteKey({"Other"}), kRegOk);
    // The deletion is a pending change like any other. The file still holds Other when this flush
    // merges, so a key that was merely dropped from memory would come back.
    ASSERT_EQ(hive.Flush(), kRegOk);
    CRegistryHive reader(m_file, false);
    bool created = false;
    EXPECT_EQ(reader.OpenKey({"other"}, false, created), kRegNotFound);
    EXPECT_EQ(GetDword(reader, kSettings, "x"), 1);
}

TEST_F(RegistryHiveTest, CutOffFileLoadsWhatItCanAndKeepsItAtTheNextSave) {
    std::filesystem::create_directories(std::filesystem::path(m_file).parent_path());
    // The last line stops after three of the eight digits that a saved number has and lacks its
    // line end, as a write broken off halfway would leave it.
    WriteWholeFile(m_file, "REGEDIT4\r\n\r\n"
                           "[HKEY_CURRENT_USER\\Software\\KARSENT Software\\Tollaven\\Settings]\r\n"
                           "\"first\"=dword:00000001\r\n"
                           "\"second\"=\"two\"\r\n"
                           "\"third\"=dword:000");
    CRegistryHive hive(m_file, false);
    EXPECT_EQ(GetDword(hive, kSettings, "first"), 1);
    EXPECT_EQ(GetDword(hive, kSettings, "third"), -1);
    EXPECT_TRUE(hive.GetLoadReport().cutOff);

    // This save starts from what could be loaded, so first and second have to survive next to
    // fourth. The new text is whole, which is why the reader reports no cut.
    SetDword(hive, kSettings, "fourth", 4);
    ASSERT_EQ(hive.Flush(), kRegOk);
    CRegistryHive reader(m_file, false);
    EXPECT_EQ(GetDword(reader, kSettings, "first"), 1);
    EXPECT_EQ(GetDword(reader, kSettings, "fourth"), 4);
    CRegistryValue second;
    ASSERT_EQ(reader.QueryValue(kSettings, "second", second), kRegOk);
    EXPECT_EQ(second, CRegistryValue::FromString("two"));
    EXPECT_FALSE(reader.GetLoadReport().cutOff);
}

TEST_F(RegistryHiveTest, FileThatCannotBeReadIsNeverSavedOver) {
    // A folder where the file should be: opening works, reading fails.
    std::filesystem::create_directories(m_file);
    CRegistryHive hive(m_file, false);
    SetDword(hive, kSettings, "x", 1);
    // The failed read does not stop SetDword; it comes out here. Treating the unreadable file as
    // an empty one would save over data nobody has seen, so the flush gives up and the change
    // stays pending.
    EXPECT_EQ(hive.Flush(), kRegReadFault);
    EXPECT_TRUE(hive.HasPendingChanges());
    EXPECT_TRUE(std::filesystem::is_directory(m_file));
    // Once the file can be read the pending change is saved.
    std::filesystem::remove(m_file);
    // The same hive reads the path again at this flush, so the earlier failure does not stick to
    // it.
    EXPECT_EQ(hive.Flush(), kRegOk);
    CRegistryHive reader(m_file, false);
    EXPECT_EQ(GetDword(reader, kSettings, "x"), 1);
}

TEST_F(RegistryHiveTest, ForeignFileIsMovedAsideNotLost) {
    std::filesystem::create_directories(std::filesystem::path(m_file).parent_path());
    WriteWholeFile(m_file, "not a registry file\n");
    CRegistryHive hive(m_file, false);
    // This sets a foreign file apart from a damaged registry file. There is nothing in it to
    // merge, so its content ends up unchanged under the added ending ".bad" while the new file
    // takes the name.
    EXPECT_FALSE(hive.GetLoadReport().isRegistryText);
    SetDword(hive, kSettings, "x", 1);
    ASSERT_EQ(hive.Flush(), kRegOk);
    EXPECT_EQ(ReadWholeFile(m_file + ".bad"), "not a registry file\n");
    CRegistryHive reader(m_file, false);
    EXPECT_EQ(GetDword(reader, kSettings, "x"), 1);
}

TEST_F(RegistryHiveTest, ReadOnlyAndMemoryHives) {
    // Given no file name, a hive works in memory only. A read-only one answers a lookup with
    // kRegNotFound but refuses to create or set anything with kRegAccessDenied.
    CRegistryHive readOnly(std::string(), true);
    bool created = false;
    EXPECT_EQ(readOnly.OpenKey({"SOFTWARE"}, false, created), kRegNotFound);
    EXPECT_EQ(readOnly.OpenKey({"SOFTWARE"}, true, created), kRegAccessDenied);
    EXPECT_EQ(readOnly.SetValue({}, "x", CRegistryValue::FromDword(1)), kRegAccessDenied);

    CRegistryHive memory(std::string(), false);
    SetDword(memory, {"A"}, "x", 1);
    // There is no file to write, and that counts as success, so callers need no special case for a
    // memory hive.
    EXPECT_EQ(memory.Flush(), kRegOk);
    EXPECT_EQ(GetDword(memory, {"A"}, "x"), 1);
    // A line feed in a name is refused as soon as the value is set, not first when the hive is
    // saved.
    EXPECT_EQ(memory.SetValue({"A"}, "bad\nname", CRegistryValue::FromDword(1)),
              kRegInvalidParameter);
}

TEST_F(RegistryHiveTest, EnumeratesAndDescribesKeys) {
    CRegistryHive hive(std::string(), false);
    bool created = false;
    // Created out of order, because EnumKey has to list the names sorted.
    for (const char* name : {"beta", "Alpha", "gamma"})
        ASSERT_EQ(hive.OpenKey({"K", name}, true, created), kRegOk);
    ASSERT_EQ(hive.SetValue({"K"}, "longer name", CRegistryValue::FromString("abc")), kRegOk);
    std::vector<std::string> names;
    std::string name;
    // The end is found by asking: indexes 0 to 2 give names, and 3 gives kRegNoMoreItems.
    for (uint32_t index = 0; hive.EnumKey({"K"}, index, name) == kRegOk; ++index)
        names.push_back(name);
    EXPECT_EQ(names, (std::vector<std::string>{"Alpha", "beta", "gamma"}));
    EXPECT_EQ(hive.EnumKey({"K"}, 3, name), kRegNoMoreItems);
    CRegistryKeyInfo info;
    ASSERT_EQ(hive.QueryInfo({"K"}, info), kRegOk);
    EXPECT_EQ(info.subkeyCount, 3u);
    // "Alpha" and "gamma" have 5 letters each. Name lengths leave out a terminating zero, while
    // the data length below includes it.
    EXPECT_EQ(info.longestSubkeyName, 5u);
    EXPECT_EQ(info.valueCount, 1u);
    EXPECT_EQ(info.longestValueName, 11u);
    EXPECT_EQ(info.longestData, 4u); // "abc" and its terminating zero
}

// Several threads of one process change and save one hive at once.
TEST_F(RegistryHiveTest, ThreadsShareOneHive) {
    CRegistryHive hive(m_file, false);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&hive, t] {
            for (int i = 0; i < 20; ++i) {
                // Each thread has a key of its own, T0 to T3, so no thread overwrites another's
                // values and all 4 x 20 = 80 must be in the file at the end. What they share is
                // the hive and its saving.
                const RegistryPath path = {"T" + std::to_string(t)};
                bool created = false;
                // Results are not checked inside the threads; a call that failed shows up as a
                // missing value in the reader below.
                hive.OpenKey(path, true, created);
                hive.SetValue(path, "v" + std::to_string(i), CRegistryValue::FromDword(i));
                hive.Flush();
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    CRegistryHive reader(m_file, false);
    for (int t = 0; t < 4; ++t) {
        for (int i = 0; i < 20; ++i)
            EXPECT_EQ(GetDword(reader, {"T" + std::to_string(t)}, "v" + std::to_string(i)), i);
    }
}

// Two processes save different values at the same time, each many times: both keep all of
// their values.
TEST_F(RegistryHiveTest, TwoProcessesSavingAtOnceBothKeepTheirValues) {
    constexpr int kProcesses = 2;
    constexpr int kValues = 40;
    // The pipe is a starting gate. Nothing is ever written to it: each child blocks in read until
    // the last write end is closed, and both then go on together.
    int start[2];
    ASSERT_EQ(::pipe(start), 0);
    std::vector<pid_t> children;
    for (int p = 0; p < kProcesses; ++p) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(start[1]);
            // The child has just closed its copy of the write end. If it kept that open, its own
            // read would never see the end of the pipe.
            char go = 0;
            // 0 bytes is the expected end of the pipe. Another result becomes exit status 10, and
            // the loop below then does nothing.
            int status = ::read(start[0], &go, 1) == 0 ? 0 : 10;
            {
                // The inner block destroys the hive before _exit, which runs no destructors. _exit
                // in turn keeps the child out of the remaining tests and the exit work of the
                // parent's test program.
                CRegistryHive hive(m_file, false);
                const RegistryPath path = {"Process " + std::to_string(p)};
                for (int i = 0; i < kValues && status == 0; ++i) {
                    bool created = false;
                    if (hive.OpenKey(path, true, created) != kRegOk ||
                        hive.SetValue(path, "v" + std::to_string(i),
                                      CRegistryValue::FromDword(i)) != kRegOk ||
                        hive.Flush() != kRegOk)
                        status = 1;
                }
            }
            ::_exit(status);
        }
        children.push_back(child);
    }
    ::close(start[0]);
    ::close(start[1]); // both children start now
    for (const pid_t child : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0);
    }
    CRegistryHive reader(m_file, false);
    for (int p = 0; p < kProcesses; ++p) {
        for (int i = 0; i < kValues; ++i)
            EXPECT_EQ(GetDword(reader, {"Process " + std::to_string(p)}, "v" + std::to_string(i)),
                      i);
    }
    // A skipped line would show that the two writers had mixed their texts in the file.
    EXPECT_EQ(reader.GetLoadReport().skippedLines, 0);
}

} // namespace
} // namespace tollaven
