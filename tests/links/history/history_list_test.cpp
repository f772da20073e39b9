/*
 * Tests the list of recent entries: how entries are added and ordered, how the list becomes an XML
 * file and returns from it, and what remains after failed, cut short or simultaneous saves.
 * Entries and Fill convert between a list and a vector with the newest entry first, so the tests
 * can compare plain vectors. Saving and loading must use the same attribute name, since entries
 * under another name are skipped. Tests that touch the disk work in their own temporary folder.
 * The last test covers the line stream on its own.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/settings/app_identity.h"
#include "core/text/string_sinks.h"
#include "links/history/history_file_stream.h"
#include "links/history/history_list.h"
#include "tests/links/support/link_test_support.h"
#include "tests/support/unprivileged.h"
#include "tests/support/whole_file.h"

namespace tollaven {
namespace {

using testing::CTempFolder;

// Enumerate hands over the newest entry first, so index 0 is the one added last.
std::vector<std::string> Entries(const CHistoryList& list) {
    std::vector<std::string> entries;
    CStringArraySink sink(entries);
    list.Enumerate(sink);
    return entries;
}

// Add puts an entry in front, so the vector is walked from its end: for b, a it adds a and then b,
// which leaves b first. Texts that differ only in case would merge here, because the flag passed
// is true.
void Fill(CHistoryList& list, const std::vector<std::string>& newestFirst) {
    for (auto it = newestFirst.rbegin(); it != newestFirst.rend(); ++it)
        list.Add(*it, true, 1000);
}

// Serves both as the expected output of a save and as input that loads as the single entry "a".
constexpr char kOneEntryFile[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<History>\r\n"
                                 "  X-History\r\n  <Item URI=\"a\">Item 1</Item>\r\n</History>\r\n";

TEST(HistoryList, FileIsByteExact) {
    CHistoryList list;
    list.Add("a", true, 50);
    EXPECT_EQ(list.FormatFile(kAddressHistoryAttribute), kOneEntryFile);

    // The new entry becomes Item 1 and moves "a" to Item 2, since the numbers follow the position
    // in the list. The argument of FormatFile picks the attribute name, here w in place of URI.
    list.Add("b&<\">", true, 50);
    EXPECT_EQ(list.FormatFile(kFindHistoryAttribute),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<History>\r\n  X-History\r\n"
              "  <Item w=\"b&amp;&lt;&quot;&gt;\">Item 1</Item>\r\n"
              "  <Item w=\"a\">Item 2</Item>\r\n</History>\r\n");

    // An element whose only child is text stands on one line.
    CHistoryList empty;
    EXPECT_EQ(empty.FormatFile(kAddressHistoryAttribute),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<History>X-History</History>\r\n");
}

TEST(HistoryList, EntriesRoundTripByteForByte) {
    CTempFolder folder("history-roundtrip");
    const std::string path = folder.Path() + "/History.xml";
    // Each text is one that careless escaping or trimming would alter. The last already looks
    // escaped, so it returns intact only if its ampersands are escaped on saving and decoded just
    // once on loading.
    const std::vector<std::string> entries = {
        "http://h/a?b=1&c=2",
        "say \"hi\" <b>bold</b> it's",
        "caf\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC",
        "two  blanks\tand a tab",
        "line one\r\nline two\nline three",
        "&amp; stays &amp;",
    };
    CHistoryList saved;
    Fill(saved, entries);
    ASSERT_TRUE(saved.SaveToPath(path, kAddressHistoryAttribute));
    CHistoryList loaded;
    ASSERT_TRUE(loaded.LoadFromPath(path, kAddressHistoryAttribute));
    EXPECT_EQ(Entries(loaded), entries);
    // The mask also covers the set-id and sticky bits, so the mode has to be exactly 0600.
    EXPECT_EQ(std::filesystem::status(path).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

// What a file gives: every "Item" anywhere, every attribute of the list's name (any case) in
// file order, values trimmed, blank ones dropped.
TEST(HistoryList, LoadTakesEveryMatchingAttribute) {
    // The reader is more lenient than a standard XML parser, which would reject the repeated URI
    // in the first case. Text that is not markup gives an empty list, not an error.
    struct {
        const char* what;
        const char* text;
        std::vector<std::string> entries;
    } const cases[] = {
        {"several attributes",
         "<History><Item URI=\"a\" uri=\"b\" w=\"x\" URI='c'>1</Item></History>",
         {"a", "b", "c"}},
        {"trimmed and blank",
         "<History><Item URI=\"  a \"/><Item URI=\"   \"></Item>"
         "<Item URI=\"\"></Item><Item>no attribute</Item></History>",
         {"a"}},
        {"nested and unrooted",
         "<Item URI=\"a\"><Other><Item URI=\"b\"></Item></Other></Item>",
         {"a", "b"}},
        {"not xml", "\x01\x02 plain text <<< >", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CHistoryList list;
        // This entry is missing from every expected result: ParseFile replaces the contents, even
        // when it finds nothing.
        list.Add("old", true, 50);
        list.ParseFile(c.text, kAddressHistoryAttribute);
        EXPECT_EQ(Entries(list), c.entries);
    }
}

TEST(HistoryList, AddKeepsTheMostRecentFirst) {
    CHistoryList list;
    Fill(list, {"b", "a"});
    const uint32_t stamp = list.GetStamp();
    // With true, the search for an older copy ignores case, so "A" replaces "a" and brings its own
    // spelling to the front. With false, further down, the two count as different and both stay.
    list.Add("A", true, 50);
    EXPECT_EQ(Entries(list), (std::vector<std::string>{"A", "b"}));
    // The list still has two entries, so its size would not reveal the change; the stamp does.
    EXPECT_GT(list.GetStamp(), stamp);
    list.Add("a", false, 50);
    EXPECT_EQ(Entries(list), (std::vector<std::string>{"a", "A", "b"}));
    list.Add("", true, 50);
    EXPECT_EQ(Entries(list).size(), 3u);

    CHistoryList full;
    for (int i = 1; i <= 50; ++i)
        full.Add(std::to_string(i), true, 50);
    // The 51st entry exceeds the limit of 50 and pushes out the oldest, "1", which leaves "51"
    // down to "2".
    full.Add("51", true, 50);
    const std::vector<std::string> entries = Entries(full);
    ASSERT_EQ(entries.size(), 50u);
    EXPECT_EQ(entries.front(), "51");
    EXPECT_EQ(entries.back(), "2");

    // A limit of 0 removes everything, including the entry just added.
    full.Add("x", true, 0);
    EXPECT_TRUE(Entries(full).empty());
}

// An index past either end falls back to list 0 and does not fail, so a wrong index ends up
// sharing that list.
TEST(HistoryList, RegistryTakesOutOfRangeIndexAsZero) {
    EXPECT_EQ(GetHistoryList(12), GetHistoryList(0));
    EXPECT_EQ(GetHistoryList(-1), GetHistoryList(0));
    EXPECT_NE(GetHistoryList(1), GetHistoryList(0));
    EXPECT_EQ(GetHistoryList(9), GetHistoryList(9));
}

// Save and Load by name go to the user's data folder, made private when missing.
TEST(HistoryList, SavesIntoThePrivateDataFolder) {
    CTempFolder folder("history-data");
    const std::string dataFolder = folder.Path() + "/share/Company/Product";
    GetAppIdentity()->SetValue(kIdentityUserDataFolder, dataFolder);
    CHistoryList saved;
    saved.Add("a", true, 50);
    // Results are kept in variables until the identity value has been reset. A failing ASSERT
    // leaves the test at once and would otherwise let later tests run with this folder still set.
    const bool ok = saved.Save(kAddressHistoryFile, kAddressHistoryAttribute);
    CHistoryList loaded;
    const bool loadedOk = loaded.Load(kAddressHistoryFile, kAddressHistoryAttribute);
    GetAppIdentity()->SetValue(kIdentityUserDataFolder, "");
    ASSERT_TRUE(ok);
    EXPECT_TRUE(loadedOk);
    EXPECT_EQ(testing::ReadWholeFile(dataFolder + "/History.xml"), kOneEntryFile);
    EXPECT_EQ(Entries(loaded), Entries(saved));
    struct stat info {};
    // st_mode also carries the file type; masking with 07777 leaves the permission, set-id and
    // sticky bits, which must be exactly 0700.
    ASSERT_EQ(::stat(dataFolder.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0700u);
}

// A file that cannot be read as a history leaves the list as it was.
TEST(HistoryList, UnreadableFileLeavesTheList) {
    CTempFolder folder("history-unreadable");
    const std::string big = folder.Path() + "/big.xml";
    // The file starts with a valid history and is padded past the limit, so only its size can make
    // the load fail.
    testing::WriteWholeFile(big,
                            std::string(kOneEntryFile) + std::string(kMaxHistoryFileBytes, ' '));
    // On Linux a folder can be opened for reading and fails only when it is read, so it covers a
    // later point of failure than the missing file does.
    const std::string paths[] = {folder.Path() + "/missing.xml", big, folder.Path()};
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        CHistoryList list;
        list.Add("kept", true, 50);
        EXPECT_FALSE(list.LoadFromPath(path, kAddressHistoryAttribute));
        EXPECT_EQ(Entries(list), std::vector<std::string>{"kept"});
    }
}

// A file cut short gives what it holds before the cut and reports the load as failed, so that
// the caller keeps the file.
TEST(HistoryList, FileCutShortGivesItsFirstEntriesAndFails) {
    CTempFolder folder("history-cut");
    const std::string path = folder.Path() + "/History.xml";
    const std::string whole = std::string(kOneEntryFile);
    // Cuts the text after "</His", five characters into the closing tag. The Item before it is
    // complete, so its entry is still delivered.
    testing::WriteWholeFile(path, whole.substr(0, whole.find("</History>") + 5));
    CHistoryList list;
    EXPECT_FALSE(list.LoadFromPath(path, kAddressHistoryAttribute));
    EXPECT_EQ(Entries(list), std::vector<std::string>{"a"});
    // The same text uncut loads without failure, so the missing end alone caused the result above.
    testing::WriteWholeFile(path, whole);
    EXPECT_TRUE(list.LoadFromPath(path, kAddressHistoryAttribute));
}

TEST(HistoryList, FailedSaveKeepsTheOldFile) {
    CTempFolder folder("history-failed");
    const std::string path = folder.Path() + "/History.xml";
    testing::WriteWholeFile(path, kOneEntryFile);
    CHistoryList list;
    list.Add(std::string(4096, 'x'), true, 50);

    // A folder its user may not write into.
    ::chmod(folder.Path().c_str(), 0555);
    // Root is not bound by permission bits, so the save has to run as an ordinary user to be
    // refused.
    const int written =
        testing::RunUnprivileged([&] { return list.SaveToPath(path, "URI") ? 1 : 0; });
    ::chmod(folder.Path().c_str(), 0755);
    EXPECT_EQ(written, 0);
    EXPECT_EQ(testing::ReadWholeFile(path), kOneEntryFile);

    // A disk that runs out of room halfway.
    const std::string small = folder.Path() + "/small";
    std::filesystem::create_directory(small);
    testing::CSmallFileSystem fileSystem;
    std::string why;
    // Mounting can fail on the machine at hand, and the rest of the test has no meaning without
    // the small disk.
    if (!fileSystem.Mount(small, 64 * 1024, why))
        TOLLAVEN_SKIP_OR_FAIL(why);
    const std::string smallPath = small + "/History.xml";
    testing::WriteWholeFile(smallPath, kOneEntryFile);
    // Fifty entries of at least 4097 bytes come to more than 204,000 bytes, over three times the
    // 65,536 asked for, so the new file cannot fit.
    for (int i = 0; i < 50; ++i)
        list.Add(std::to_string(i) + std::string(4096, 'y'), true, 50);
    EXPECT_FALSE(list.SaveToPath(smallPath, kAddressHistoryAttribute));
    CHistoryList loaded;
    // The old file must still load completely, which rules out a save that empties the target
    // before the new text is fully written.
    ASSERT_TRUE(loaded.LoadFromPath(smallPath, kAddressHistoryAttribute));
    EXPECT_EQ(Entries(loaded), std::vector<std::string>{"a"});
    // A failed save leaves the list in memory untouched, so the caller can try again.
    EXPECT_EQ(Entries(list).size(), 50u);
}

// Two running copies saving at once leave one whole list, never a mix.
TEST(HistoryList, ConcurrentSavesLeaveOneWholeList) {
    CTempFolder folder("history-concurrent");
    const std::string path = folder.Path() + "/History.xml";
    // The lists differ in every text and in length, so a file mixed from both would equal neither.
    const std::vector<std::string> lists[2] = {
        {"first-1", "first-2", "first-3"},
        {"second-1", "second-2", "second-3", "second-4"},
    };
    pid_t children[2];
    for (int which = 0; which < 2; ++which) {
        children[which] = ::fork();
        ASSERT_GE(children[which], 0);
        // The child must end inside this block. _exit keeps it from going on through the loop and
        // forking again, and from flushing output buffers copied from the parent.
        if (children[which] == 0) {
            CHistoryList list;
            Fill(list, lists[which]);
            bool ok = true;
            // SaveToPath stands to the left of the &&, so later rounds still save after a failure,
            // while ok stays false and reaches the parent as exit code 1.
            for (int round = 0; round < 200; ++round)
                ok = list.SaveToPath(path, kAddressHistoryAttribute) && ok;
            ::_exit(ok ? 0 : 1);
        }
    }
    for (pid_t child : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    CHistoryList loaded;
    ASSERT_TRUE(loaded.LoadFromPath(path, kAddressHistoryAttribute));
    const std::vector<std::string> entries = Entries(loaded);
    // Either process may finish last, so both results are right.
    EXPECT_TRUE(entries == lists[0] || entries == lists[1]);
    // No temporary file is left behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()),
                            std::filesystem::directory_iterator()),
              1);
}

TEST(HistoryFileStream, WritesWithSuffixAndReadsLines) {
    CTempFolder folder("history-stream");
    const std::string path = folder.Path() + "/lines.txt";
    {
        // The suffix is added after each Write, yet the count returned leaves it out: "one\r"
        // returns 4 although 5 bytes reach the file.
        CHistoryFileStream stream("\n");
        ASSERT_TRUE(stream.Open(path, kOpenWriteOnly | kOpenCreate | kOpenTruncate));
        for (const std::string_view line : {"one\r", "", "two"})
            EXPECT_EQ(stream.Write(line.data(), static_cast<int32_t>(line.size())),
                      static_cast<int32_t>(line.size()));
        // The explicit length keeps the zero byte and the b after it; without it the string would
        // end at "a".
        const std::string nul("a\0b", 3);
        stream.Write(nul.data(), 3);
        const std::string longLine(250, 'z');
        stream.Write(longLine.data(), 250);
        char unused = 0;
        EXPECT_EQ(stream.Read(&unused, 1), 0);
        EXPECT_EQ(stream.Seek(0, kSeekFromStart), -1);
    }
    // The length 14 is needed because of the embedded zero byte: 5 bytes for "one\r\n", 1 for the
    // empty line, 4 for "two\n" and 4 for "a\0b\n".
    EXPECT_EQ(testing::ReadWholeFile(path),
              std::string("one\r\n\ntwo\na\0b\n", 14) + std::string(250, 'z') + "\n");

    CHistoryFileStream stream;
    ASSERT_TRUE(stream.Open(path, kOpenReadOnly));
    std::vector<std::string> lines;
    std::string line;
    // The return value ends the loop, not an empty text, so the blank second line is collected
    // like the others.
    while (stream.ReadLine(line))
        lines.push_back(line);
    // Reading is not an exact mirror of writing: the carriage return before the line break is
    // dropped and the zero byte comes back as #. The 250-character line returns in one piece.
    EXPECT_EQ(lines, (std::vector<std::string>{"one", "", "two", "a#b", std::string(250, 'z')}));
}

} // namespace
} // namespace tollaven
