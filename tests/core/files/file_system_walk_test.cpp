/*
 * Checks the listing of one folder, the walk through a tree, and the emptying and removal of
 * folders, above all that links are treated as entries and never entered. The walk and listing
 * tests share a fixture tree with known names, modes and links, and gather results through small
 * receivers that copy what they are given or ask for a stop. The removal tests build their own
 * trees and then look at what is left. Where a folder must be closed to the caller, the call runs
 * through RunUnprivileged and a number comes back, with the expected outcome compared outside.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "core/files/file_system.h"
#include "core/files/find_file.h"
#include "core/files/folder_walk.h"
#include "tests/core/files/file_system_test_support.h"

namespace tollaven {
namespace {

using testing::CTempFolder;
using testing::WriteWholeFile;
using Names = std::vector<std::string>;

// Keeps the strings it is given in their order of arrival, and can ask the sender to stop.
class CVectorSink : public IStringSink {
public:
    explicit CVectorSink(size_t stopAfter = SIZE_MAX) : m_stopAfter(stopAfter) {}
    void Clear() override { m_items.clear(); }
    bool Add(std::string_view text) override {
        m_items.emplace_back(text);
        // The string is stored before the limit is checked. With a limit of 2 the first Add
        // answers 1 < 2, true, and the second 2 < 2, false, so two strings are kept.
        return m_items.size() < m_stopAfter;
    }
    // These tests only fill the sink, so it has nothing to hand out and answers as if at its end.
    bool GetNext(std::string& text) override {
        text.clear();
        return false;
    }
    int GetCount() override { return static_cast<int>(m_items.size()); }
    const Names& Items() const { return m_items; }

private:
    Names m_items;
    size_t m_stopAfter;
};

struct CEntry {
    std::string name;
    int64_t size;
    uint32_t attributes;
    CDateTime modified;
    int kind;
    std::string folder;
};

// Copies each reported entry, turning the views into strings so that they can be read after the
// walk has ended.
class CEntryRecorder : public IFolderEntryReceiver {
public:
    void AddFolderEntry(std::string_view name, int64_t size, uint32_t attributes,
                        const CDateTime& modified, int kind, std::string_view folder) override {
        m_entries.push_back(
            {std::string(name), size, attributes, modified, kind, std::string(folder)});
    }
    // Gives paths relative to the root, which must come without a slash at its end. With root
    // /tmp/r, an entry e.bin in /tmp/r/z/deeper becomes /z/deeper/e.bin, and an entry directly in
    // the root becomes /name.
    Names Paths(const std::string& root) const {
        Names paths;
        for (const CEntry& entry : m_entries)
            paths.push_back(entry.folder.substr(root.size()) + "/" + entry.name);
        return paths;
    }
    std::vector<CEntry> m_entries;
};

// Asks for a stop once the receiver has seen a number of entries.
class CStopAfter : public IStopSignal, public IFolderEntryReceiver {
public:
    // One object is passed as both receiver and stop signal: each entry lowers m_left, and the
    // signal is raised once it reaches 0. A count of 0 therefore asks for a stop from the start.
    explicit CStopAfter(int count) : m_left(count) {}
    bool IsStopRequested() override { return m_left <= 0; }
    void AddFolderEntry(std::string_view, int64_t, uint32_t, const CDateTime&, int,
                        std::string_view) override {
        --m_left;
        ++m_seen;
    }
    int m_left;
    int m_seen = 0;
};

// A fatal check leaves only this helper, not the test that called it. The umask may take bits from
// the mode, so a test that needs an exact mode sets it again with chmod.
void MakeFolder(const std::string& path, mode_t mode = 0755) {
    ASSERT_EQ(::mkdir(path.c_str(), mode), 0) << path;
}

// The target is stored as written, so a relative one is resolved from the folder that holds the
// link.
void MakeLink(const std::string& target, const std::string& path) {
    ASSERT_EQ(::symlink(target.c_str(), path.c_str()), 0) << path;
}

// Each entry of the tree serves a case: a.TXT for case in masks, noext for a name without a dot,
// m.txt for a folder whose name looks like a file's, and c.doc for the read-only attribute.
class FolderWalk : public ::testing::Test {
protected:
    void SetUp() override {
        WriteWholeFile(m_folder / "b.txt", "bb");
        WriteWholeFile(m_folder / "a.TXT", "a");
        WriteWholeFile(m_folder / "c.doc", "ccc");
        WriteWholeFile(m_folder / "noext", "");
        MakeFolder(m_folder / "z");
        MakeFolder(m_folder / "m.txt");
        WriteWholeFile(m_folder / "z/inner.txt", "12345");
        MakeFolder(m_folder / "z/deeper");
        WriteWholeFile(m_folder / "z/deeper/e.bin", "e");
        // This link leads back to z and the next one to the root of the tree, so a walk that
        // followed links would go in circles.
        MakeLink(".", m_folder / "z/loop");
        MakeLink("..", m_folder / "z/up");
        ASSERT_EQ(::chmod((m_folder / "c.doc").c_str(), 0444), 0);
    }

    CTempFolder m_folder;
};

// The empty mask and "*.*" take every name, even noext without a dot, and masks ignore case. Names
// are expected in sorted order, whatever order the system lists them in.
TEST_F(FolderWalk, EnumerateSortsAndFiltersByMask) {
    const struct {
        const char* mask;
        Names files;
        Names folders;
    } cases[] = {
        {"*", {"a.TXT", "b.txt", "c.doc", "noext"}, {"m.txt", "z"}},
        {"*.*", {"a.TXT", "b.txt", "c.doc", "noext"}, {"m.txt", "z"}},
        {"", {"a.TXT", "b.txt", "c.doc", "noext"}, {"m.txt", "z"}},
        {"*.txt", {"a.TXT", "b.txt"}, {"m.txt"}},
        {"?.TxT", {"a.TXT", "b.txt"}, {"m.txt"}},
        {"*o*", {"c.doc", "noext"}, {}},
        {"*.none", {}, {}},
    };
    for (const auto& c : cases) {
        CVectorSink files, folders;
        EXPECT_EQ(EnumerateFolder(m_folder.GetPath(), &files, &folders, c.mask, false), 0);
        EXPECT_EQ(files.Items(), c.files) << c.mask;
        EXPECT_EQ(folders.Items(), c.folders) << c.mask;
    }
    CVectorSink full;
    // The last argument asks for full paths instead of bare names. The slash at the end of the
    // folder must not show up doubled in them, and the list that is not wanted may be null.
    EXPECT_EQ(ListFolder(m_folder.GetPath() + "/", nullptr, &full, "*", true), 0);
    EXPECT_EQ(full.Items(), (Names{m_folder / "m.txt", m_folder / "z"}));

    // Links inside a folder are listed as files.
    CVectorSink innerFiles, innerFolders;
    EXPECT_EQ(EnumerateFolder(m_folder / "z", &innerFiles, &innerFolders, "*", false), 0);
    EXPECT_EQ(innerFiles.Items(), (Names{"inner.txt", "loop", "up"}));
    EXPECT_EQ(innerFolders.Items(), (Names{"deeper"}));
}

TEST_F(FolderWalk, EnumerateStopsWhenTheSinkSaysSo) {
    // The two names kept are the first in sorted order, so sorting comes before the sink is
    // filled. A stop by the sink still gives result 0.
    CVectorSink files(2);
    EXPECT_EQ(EnumerateFolder(m_folder.GetPath(), &files, nullptr, "*", false), 0);
    EXPECT_EQ(files.Items(), (Names{"a.TXT", "b.txt"}));
}

TEST_F(FolderWalk, EnumerateResultCodes) {
    CVectorSink sink;
    // 106 answers a path that is missing or is no folder, 101 a call without any sink or without a
    // path. None of them may put anything in the sink.
    EXPECT_EQ(EnumerateFolder(m_folder / "missing", &sink, nullptr, "*", false), 106);
    EXPECT_EQ(EnumerateFolder(m_folder / "b.txt", &sink, nullptr, "*", false), 106);
    EXPECT_EQ(EnumerateFolder(m_folder.GetPath(), nullptr, nullptr, "*", false), 101);
    EXPECT_EQ(EnumerateFolder("", &sink, nullptr, "*", false), 101);
    EXPECT_TRUE(sink.Items().empty());

    const std::string closed = m_folder / "closed";
    // Mode 0 closes the folder to ordinary users but not to root, hence the unprivileged call
    // below, which expects 108.
    MakeFolder(closed, 0);
    const int answer = testing::RunUnprivileged([&] {
        CVectorSink files;
        return EnumerateFolder(closed, &files, nullptr, "*", false) == 108 ? 0 : 1;
    });
    EXPECT_EQ(answer, 0);
}

TEST_F(FolderWalk, WalkReportsEveryEntryAndNeverFollowsLinks) {
    CEntryRecorder recorder;
    const std::string root = m_folder.GetPath();
    // The slashes at the end of the root must not reach the reported folders, because Paths cuts
    // off the root without them.
    EXPECT_EQ(WalkFolderTree(root + "//", &recorder, true, nullptr, false, nullptr), 0);
    // Names are sorted within each folder, and a folder comes right before its own content: /z,
    // then /z/deeper with e.bin, then /z/inner.txt.
    EXPECT_EQ(recorder.Paths(root),
              (Names{"/a.TXT", "/b.txt", "/c.doc", "/m.txt", "/noext", "/z", "/z/deeper",
                     "/z/deeper/e.bin", "/z/inner.txt", "/z/loop", "/z/up"}));
    for (const CEntry& entry : recorder.m_entries) {
        const std::string path = entry.folder + "/" + entry.name;
        struct stat info {};
        // lstat describes the link and not its target, and so must the walk: the size of a link is
        // the length of its target text, 1 for "." and 2 for "..".
        ASSERT_EQ(::lstat(path.c_str(), &info), 0);
        // Only real folders count as folders; a link is reported as a file even when it leads to a
        // folder.
        EXPECT_EQ(entry.kind, S_ISDIR(info.st_mode) ? kFolderEntryFolder : kFolderEntryFile);
        EXPECT_EQ(entry.size, info.st_size) << path;
        if (S_ISLNK(info.st_mode))
            EXPECT_EQ(entry.attributes, kFileAttributeReparsePoint) << path;
        else
            EXPECT_EQ(entry.modified, GetPathModifiedTime(path)) << path;
    }
    // The indexes follow the order checked above: 0 is a.TXT, 1 is b.txt, 2 is c.doc with mode
    // 0444, and 3 is the folder m.txt.
    EXPECT_EQ(recorder.m_entries[2].attributes, kFileAttributeReadOnly);
    EXPECT_EQ(recorder.m_entries[1].attributes, kFileAttributeNormal);
    EXPECT_EQ(recorder.m_entries[3].attributes, kFileAttributeDirectory);
    EXPECT_TRUE(recorder.m_entries[0].modified.IsValid());

    CEntryRecorder flat;
    // Without recursion the folders m.txt and z are still reported, but not entered.
    EXPECT_EQ(WalkFolderTree(root, &flat, false, nullptr, false, nullptr), 0);
    EXPECT_EQ(flat.Paths(root), (Names{"/a.TXT", "/b.txt", "/c.doc", "/m.txt", "/noext", "/z"}));
}

TEST_F(FolderWalk, WalkFilter) {
    const std::string root = m_folder.GetPath();
    const CFileMaskList filter("*.txt", "", ';');
    CEntryRecorder files;
    // With false before the stop signal the filter holds for files only: z and z/deeper are
    // reported and entered without matching. The links count as files here and drop out together
    // with e.bin.
    EXPECT_EQ(WalkFolderTree(root, &files, true, &filter, false, nullptr), 0);
    EXPECT_EQ(files.Paths(root),
              (Names{"/a.TXT", "/b.txt", "/m.txt", "/z", "/z/deeper", "/z/inner.txt"}));
    CEntryRecorder both;
    // With true folders must match as well. z does not, so it is neither reported nor entered, and
    // inner.txt is missing although its own name fits.
    EXPECT_EQ(WalkFolderTree(root, &both, true, &filter, true, nullptr), 0);
    EXPECT_EQ(both.Paths(root), (Names{"/a.TXT", "/b.txt", "/m.txt"}));
}

TEST_F(FolderWalk, WalkStops) {
    CStopAfter already(0);
    // A stop that is already requested ends the walk before its first entry, with result 1.
    EXPECT_EQ(WalkFolderTree(m_folder.GetPath(), &already, true, nullptr, false, &already), 1);
    EXPECT_EQ(already.m_seen, 0);
    // The third entry brings m_left to 0, and the walk must notice that before it reports a
    // fourth.
    CStopAfter three(3);
    EXPECT_EQ(WalkFolderTree(m_folder.GetPath(), &three, true, nullptr, false, &three), 1);
    EXPECT_EQ(three.m_seen, 3);
}

TEST_F(FolderWalk, WalkResultCodes) {
    CEntryRecorder recorder;
    // A missing path and a path to a file give 101 here, where EnumerateFolder answers 106.
    EXPECT_EQ(WalkFolderTree(m_folder / "missing", &recorder, true, nullptr, false, nullptr), 101);
    EXPECT_EQ(WalkFolderTree(m_folder / "b.txt", &recorder, true, nullptr, false, nullptr), 101);
    EXPECT_EQ(WalkFolderTree("", &recorder, true, nullptr, false, nullptr), 101);
    EXPECT_EQ(WalkFolderTree(m_folder.GetPath(), nullptr, true, nullptr, false, nullptr), 101);
    EXPECT_TRUE(recorder.m_entries.empty());

    // A folder that may not be read fails the walk; a sub-folder that may not be read is skipped.
    const std::string closed = m_folder / "z/closed";
    MakeFolder(closed, 0);
    const std::string root = m_folder.GetPath();
    const int answer = testing::RunUnprivileged([&] {
        CEntryRecorder inner;
        if (WalkFolderTree(closed, &inner, true, nullptr, false, nullptr) != 108)
            return 1;
        CEntryRecorder all;
        if (WalkFolderTree(root, &all, true, nullptr, false, nullptr) != 0)
            return 2;
        // Twelve are the eleven entries of the fixture plus z/closed itself, which is reported
        // although its content cannot be read.
        return all.m_entries.size() == 12 ? 0 : 3;
    });
    EXPECT_EQ(answer, 0);
}

TEST(FolderRemoval, LinksInsideAFolderBeingRemovedAreNeverFollowed) {
    CTempFolder folder;
    const std::string outside = folder / "outside";
    MakeFolder(outside);
    WriteWholeFile(outside + "/keep.txt", "precious");
    const std::string victim = folder / "victim";
    MakeFolder(victim);
    MakeFolder(victim + "/sub");
    // The links cover a folder outside, a file outside, the folder itself and a way back up.
    // Removal must delete the links, so the content of outside has to survive.
    MakeLink(outside, victim + "/sub/to-folder");
    MakeLink(outside + "/keep.txt", victim + "/to-file");
    MakeLink(".", victim + "/loop");
    MakeLink(victim, victim + "/sub/back");
    WriteWholeFile(victim + "/sub/file", "x");

    EXPECT_TRUE(RemoveFolder(victim, "*"));
    EXPECT_FALSE(PathExists(victim, false));
    EXPECT_EQ(testing::ReadWholeFile(outside + "/keep.txt"), "precious");
}

TEST(FolderRemoval, ALinkNamedForRemovalIsRefused) {
    CTempFolder folder;
    MakeFolder(folder / "real");
    WriteWholeFile(folder / "real/file", "x");
    MakeLink(folder / "real", folder / "link");
    // The refusal leaves both sides alone: the link still stands, and so does the file behind it.
    EXPECT_FALSE(RemoveFolder(folder / "link", "*"));
    EXPECT_TRUE(testing::IsRegularFile(folder / "real/file"));
    EXPECT_TRUE(testing::IsSymbolicLink(folder / "link"));
    EXPECT_FALSE(RemoveFolder(folder / "missing", "*"));
    EXPECT_FALSE(RemoveFolder("", "*"));
}

TEST(FolderRemoval, EmptyFolderByMaskAndDepth) {
    CTempFolder folder;
    const std::string root = folder / "root";
    MakeFolder(root);
    WriteWholeFile(root + "/a.tmp", "");
    WriteWholeFile(root + "/b.keep", "");
    MakeFolder(root + "/sub.tmp");
    WriteWholeFile(root + "/sub.tmp/c.tmp", "");
    MakeFolder(root + "/other");
    WriteWholeFile(root + "/other/d.tmp", "");

    // Without recursion only files directly in the root are deleted. sub.tmp fits the mask but is
    // a folder, so it stays with its content.
    EXPECT_TRUE(EmptyFolder(root, "*.tmp", false));
    EXPECT_FALSE(PathExists(root + "/a.tmp", false));
    EXPECT_TRUE(PathExists(root + "/b.keep", false));
    EXPECT_TRUE(PathExists(root + "/sub.tmp/c.tmp", false));

    EXPECT_TRUE(EmptyFolder(root, "*.none", true)); // nothing matched is no failure
    // With recursion a folder is taken only if its own name fits the mask: sub.tmp goes together
    // with c.tmp, while other is not entered and keeps d.tmp.
    EXPECT_TRUE(EmptyFolder(root, "*.tmp", true));
    EXPECT_FALSE(PathExists(root + "/sub.tmp", false));
    EXPECT_TRUE(PathExists(root + "/other/d.tmp", false)); // "other" does not match the mask

    EXPECT_TRUE(EmptyFolder(root, "*", true));
    CVectorSink files, folders;
    EXPECT_EQ(EnumerateFolder(root, &files, &folders, "*", false), 0);
    EXPECT_EQ(files.GetCount() + folders.GetCount(), 0);
    // Emptying never takes the folder itself, not even with the mask "*".
    EXPECT_TRUE(PathExists(root, false));
    EXPECT_FALSE(EmptyFolder(folder / "missing", "*", true));
}

TEST(FolderRemoval, ReadOnlyEntriesAreRemoved) {
    CTempFolder folder;
    const std::string root = folder / "root";
    MakeFolder(root);
    MakeFolder(root + "/ro");
    WriteWholeFile(root + "/ro/file", "x");
    ASSERT_EQ(::chmod((root + "/ro/file").c_str(), 0444), 0);
    // The modes are set once the content is in place, since a folder with 0555 takes no new
    // entries from an ordinary user. Deleting needs write permission on the containing folder too,
    // so the removal has to give that back first.
    ASSERT_EQ(::chmod((root + "/ro").c_str(), 0555), 0);
    ASSERT_EQ(::chmod(root.c_str(), 0555), 0);
    ASSERT_EQ(::chmod(folder.GetPath().c_str(), 0755), 0);
    EXPECT_TRUE(RemoveFolder(root, "*"));
    EXPECT_FALSE(PathExists(root, false));
}

TEST(FolderRemoval, TheFirstFailureEndsTheRemoval) {
    CTempFolder folder;
    const std::string root = folder / "root";
    MakeFolder(root, 0777);
    MakeFolder(root + "/a");
    WriteWholeFile(root + "/a/f", "x");
    MakeFolder(root + "/b", 0777);
    WriteWholeFile(root + "/b/g", "x");
    // Sets the full mode again because the umask may have cut it in mkdir. Root and b are then
    // open to everyone, which leaves a as the only obstacle.
    ASSERT_EQ(::chmod(root.c_str(), 0777), 0);
    ASSERT_EQ(::chmod((root + "/b").c_str(), 0777), 0);
    // Not even its owner may list "a" (clearing read-only adds only the write permission).
    ASSERT_EQ(::chmod((root + "/a").c_str(), 0), 0);
    const int answer = testing::RunUnprivileged([&] { return RemoveFolder(root, "*") ? 1 : 0; });
    EXPECT_EQ(answer, 0);
    // Opens the folder again, because the check on a/f has to pass through it.
    ASSERT_EQ(::chmod((root + "/a").c_str(), 0755), 0);
    EXPECT_TRUE(testing::IsRegularFile(root + "/a/f"));
    // Anyone could have deleted b/g, so its survival shows that the removal ended at a and did not
    // move on to b.
    EXPECT_TRUE(testing::IsRegularFile(root + "/b/g"));
}

} // namespace
} // namespace tollaven
