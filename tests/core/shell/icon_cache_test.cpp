// The icon cache over a fake icon source that counts what it is asked: the kinds table, one
// question per extension, and the same answers for threads asking at once.

#include <gtest/gtest.h>

#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "core/shell/icon_cache.h"
#include "core/url/link_type.h"
#include "platform/kernel/ascii.h"
#include "platform/kernel/file_icons.h"
#include "tests/core/files/file_system_test_support.h"

namespace tollaven {
namespace {

// The fixed icons stay clear of the 10 to 17 of the known extensions and of the 100 and up of
// invented ones, so an index in a failed check tells where the answer came from.
constexpr int kFolderIcon = 1;
constexpr int kOpenFolderIcon = 2;
constexpr int kGenericIcon = 5; // what a desktop shows for a type it does not know

// Knows a few extensions; every other file gets the generic icon, a refused name -1.
class CFakeIconSource : public IFileIcons {
public:
    int GetIconIndex(const std::string& path, EFileIconKind kind) override {
        // Two threads ask at once in the last test, and both the counts and the invented numbers
        // change while answering.
        std::lock_guard guard(m_lock);
        // Counted before the answer is chosen, so a refused name and a folder query count as
        // questions too.
        ++m_asked[path];
        if (kind != EFileIconKind::kFile) {
            return kind == EFileIconKind::kFolder ? kFolderIcon : kOpenFolderIcon;
        }
        if (m_refused.contains(path)) {
            return -1;
        }
        // The dot is looked for after the last slash, so a dot in a folder's name gives no
        // extension: "/a.b/c" ends up with an empty one and the generic icon.
        const size_t slash = path.rfind('/');
        const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
        const size_t dot = name.rfind('.');
        const std::string extension =
            dot == std::string::npos ? std::string() : ToAsciiLower(name.substr(dot + 1));
        // The extension is folded before the lookup, so the keys have to be lower case.
        static const std::map<std::string, int> kKnown = {{"htm", 10}, {"html", 10}, {"js", 11},
                                                          {"msg", 12}, {"png", 13},  {"zip", 14},
                                                          {"txt", 15}, {"mp3", 16},  {"avi", 17}};
        auto found = kKnown.find(extension);
        if (found != kKnown.end()) {
            return found->second;
        }
        // Other extensions the tests invent get icons of their own, numbered by first sight.
        if (extension.starts_with("x")) {
            // The size is taken before the insertion, and a second emplace of the same extension
            // keeps the first number: the first one seen gets 100, the next new one 101, and a
            // repeat its old number.
            return 100 +
                   static_cast<int>(m_invented.emplace(extension, m_invented.size()).first->second);
        }
        return kGenericIcon;
    }

    // Takes no lock, so names have to be refused before other threads start asking. The path must
    // be spelled just as the source will receive it, such as "sample.bad".
    void Refuse(const std::string& path) { m_refused.insert(path); }
    int Asked(const std::string& path) {
        std::lock_guard guard(m_lock);
        // A path nobody asked about gets an entry of zero here, so it reads as 0 questions.
        return m_asked[path];
    }

private:
    std::mutex m_lock;
    std::map<std::string, int> m_asked;
    std::map<std::string, size_t> m_invented;
    std::set<std::string> m_refused;
};

class IconCache : public ::testing::Test {
protected:
    IconCache() { SetFileIconSource(&source); }
    // The destructor's body runs before the members go, so the source is uninstalled while it
    // still exists.
    ~IconCache() override { SetFileIconSource(nullptr); }

    CFakeIconSource source;
};

TEST_F(IconCache, ExtensionsAreFoldedAndAskedOnceEvenWhenRefused) {
    // Leading dots are dropped and case is folded, so the three spellings share one answer, asked
    // for under the made-up name "sample.html".
    EXPECT_EQ(GetExtensionIconIndex(".HTML"), 10);
    EXPECT_EQ(GetExtensionIconIndex("html"), 10);
    EXPECT_EQ(GetExtensionIconIndex("..Html"), 10);
    EXPECT_EQ(source.Asked("sample.html"), 1);

    source.Refuse("sample.bad");
    // A refusal is an answer like any other: the -1 is kept, and the second call does not ask
    // again.
    EXPECT_EQ(GetExtensionIconIndex("BAD"), -1);
    EXPECT_EQ(GetExtensionIconIndex("bad"), -1);
    EXPECT_EQ(source.Asked("sample.bad"), 1);

    // Nothing is left of "..." once its dots are dropped, so it counts as no extension, like the
    // empty string.
    EXPECT_EQ(GetExtensionIconIndex(""), kGenericIcon);
    EXPECT_EQ(GetExtensionIconIndex("..."), kGenericIcon);
    EXPECT_EQ(GetDefaultFileIconIndex(), kGenericIcon);
    EXPECT_EQ(GetFolderIconIndex(), kFolderIcon);
    EXPECT_EQ(GetFolderIconIndex(), kFolderIcon);
    // The folder icon is asked for with the path "/", and two calls make one question.
    EXPECT_EQ(source.Asked("/"), 1);
}

TEST_F(IconCache, KindsTable) {
    testing::CTempFolder folder;
    testing::WriteWholeFile(folder / "saved.txt", "x");
    // The source answers -1 for these two, but their rows expect the folder icon or the generic
    // one: a refusal falls back to an icon that can be drawn.
    source.Refuse("/srv/refused");
    source.Refuse("/srv/refused.txt");
    struct SCase {
        int kind;
        std::string name;
        bool useAttributes;
        int index;
    };
    // Some rows hold a trap. In "C:\\clips.zip\\clip.avi" the backslash separates too, so the
    // answer is 17 and not 14. The temporary folder's path gives the folder icon as a file kind
    // but the generic one as an FTP link, whose name is not looked up on the disk.
    const SCase cases[] = {
        {kLinkTypeFtpList, "", false, kFolderIcon},
        {kLinkTypeFtpList, "ftp://h/pub/a.zip", false, kFolderIcon},
        // Unknown and the address kinds draw the default icon, with a name or without.
        {kLinkTypeUnknown, "", false, kGenericIcon},
        {kLinkTypeUnknown, "http://h/page.htm", false, kGenericIcon},
        {kLinkTypeUrlList, "list.txt", true, kGenericIcon},
        {kLinkTypeHttpRedirect, "http://h/a.zip", true, kGenericIcon},
        {kLinkTypeForm, "http://h/a.htm", true, kGenericIcon},
        {kLinkTypeGenericUrl, "http://h/[1-9].png", true, kGenericIcon},
        {kLinkTypeAnchor, "", false, kGenericIcon},
        // Fixed extensions, whatever the name.
        {kLinkTypeHtml, "", false, 10},
        {kLinkTypeHtml, "http://h/index.php", false, 10},
        {kLinkTypeScript, "http://h/app.txt", false, 11},
        {kLinkTypeMailto, "mailto:a@b", false, 12},
        // Media by the extension of the name's last part.
        {kLinkTypeImage, "http://h/a.b/pic.PNG", false, 13},
        {kLinkTypeImage, "http://h/a.png/pic", false, kGenericIcon},
        {kLinkTypeImage, "", false, kGenericIcon},
        {kLinkTypeAudio, "song.mp3", false, 16},
        {kLinkTypeVideo, "C:\\clips.zip\\clip.avi", false, 17},
        {kLinkTypeArchive, "C:\\dl\\site.zip", false, 14},
        // Local folders: the folder icon unless the name says something else.
        {kLinkTypeLocalFolder, "", false, kFolderIcon},
        {kLinkTypeLocalFolder, "/home/u/Downloads", false, kFolderIcon},
        {kLinkTypeLocalFolder, "/srv/refused", false, kFolderIcon},
        {kLinkTypeLocalFolder, "/srv/backup.zip", false, 14},
        // Other kinds by the name, looked at when it exists, else by name alone.
        {kLinkTypeText, "notes.txt", true, 15},
        {kLinkTypeText, "", false, kGenericIcon},
        {kLinkTypeFile, folder / "saved.txt", false, 15},
        {kLinkTypeFile, folder / "missing.txt", false, 15},
        {kLinkTypeFile, folder.GetPath(), false, kFolderIcon},
        {kLinkTypeFile, "/srv/refused.txt", true, kGenericIcon},
        {kLinkTypeFile, "/srv/refused.txt", false, kGenericIcon},
        {kLinkTypeFtpLink, folder.GetPath(), false, kGenericIcon},
        {kLinkTypeFtpLink, "ftp://h/pub/a.zip", false, 14},
        {kLinkTypeVirtualFolder, "a.txt", true, 15},
        {25, "a.zip", true, 14},
    };
    // The rows share one source and one cache, so a row has to give the same index whether or not
    // an earlier row already asked for its extension.
    for (const SCase& test : cases) {
        EXPECT_EQ(GetItemIconIndex(test.kind, test.name, test.useAttributes), test.index)
            << GetLinkTypeName(test.kind) << " " << test.kind << " \"" << test.name << "\" "
            << test.useAttributes;
    }
}

// A plain TEST, since the fixture would install a source before the body runs.
TEST(IconCacheWithoutSource, AnswersMinusOneAndKeepsNothing) {
    EXPECT_EQ(GetExtensionIconIndex("html"), -1);
    EXPECT_EQ(GetItemIconIndex(kLinkTypeHtml, "", false), -1);
    EXPECT_EQ(GetFolderIconIndex(), -1);
    // What was answered without a source is not what a source later installed answers.
    CFakeIconSource source;
    SetFileIconSource(&source);
    EXPECT_EQ(GetExtensionIconIndex("html"), 10);
    EXPECT_EQ(GetFolderIconIndex(), kFolderIcon);
    // The source is local to this test and has to be uninstalled before it goes out of scope. The
    // checks above are EXPECTs, so a failed one still reaches this line.
    SetFileIconSource(nullptr);
}

TEST_F(IconCache, ThreadsAskingAtOnceGetTheSameIndexesAndEachExtensionIsAskedOnce) {
    std::vector<std::string> extensions;
    for (int i = 0; i < 50; ++i) {
        // Neighbours differ in case alone: 0 gives "X0", 1 gives "x0", 2 gives "X1". The 50
        // spellings make 25 extensions.
        extensions.push_back((i % 2 == 0 ? "X" : "x") + std::to_string(i / 2));
    }
    // Each thread writes to a vector of its own, sized beforehand, so the results need no lock.
    std::vector<int> forwards(extensions.size());
    std::vector<int> backwards(extensions.size());
    auto ask = [&extensions](std::vector<int>& out, bool reverse) {
        for (int round = 0; round < 20; ++round) {
            for (size_t i = 0; i < extensions.size(); ++i) {
                // One thread walks up and the other down, so each meets extensions the other has
                // asked for first as well as new ones.
                const size_t at = reverse ? extensions.size() - 1 - i : i;
                out[at] = GetItemIconIndex(kLinkTypeArchive, "a." + extensions[at], false);
            }
        }
    };
    std::thread first(ask, std::ref(forwards), false);
    std::thread second(ask, std::ref(backwards), true);
    first.join();
    second.join();
    // Every round overwrites the slots, so these are the answers of the last round.
    EXPECT_EQ(forwards, backwards);
    for (size_t i = 0; i < extensions.size(); ++i) {
        // The source sees the folded name, so both spellings of a pair look at the same count.
        EXPECT_EQ(source.Asked("sample." + ToAsciiLower(extensions[i])), 1) << extensions[i];
    }
    EXPECT_EQ(forwards[0], forwards[1]); // "X0" and "x0"
    // Slot 2 holds "X1", another extension, so it must have a number of its own.
    EXPECT_NE(forwards[0], forwards[2]);
}

} // namespace
} // namespace tollaven
