// Shell items: the stored byte form, names and paths, symbolic links as shortcuts, and folder
// listings that never lead out of the folder through a link.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/base/result_code.h"
#include "core/shell/item_id_list.h"
#include "core/shell/shell_folder_items.h"
#include "core/shell/shortcut.h"
#include "tests/core/files/file_system_test_support.h"
#include "tests/core/settings/app_environment_test_support.h"

namespace tollaven {
namespace {

using testing::CScopedEnvironment;
using testing::CTempFolder;
using testing::WriteWholeFile;

TEST(ItemIdList, KeepsTheStoredByteFormAndRefusesBytesThatAreNone) {
    const CItemIdList list = CItemIdList::FromPath("/a/b");
    ASSERT_NE(list.GetBytes(), nullptr);
    // The item starts with its size in two bytes, low byte first, and the size counts those two: 2
    // + 4 path bytes = 6. Two zero bytes end the list, which makes 8 in all.
    EXPECT_EQ(*list.GetBytes(), (CItemIdBytes{6, 0, '/', 'a', '/', 'b', 0, 0}));
    EXPECT_EQ(list.GetSize(), 8u);
    EXPECT_TRUE(CItemIdList(*list.GetBytes()).IsEqual(list));

    // No list and an empty list are different states: the first has no bytes at all, the second is
    // a terminator alone, 2 bytes long.
    CItemIdList empty;
    EXPECT_EQ(empty.GetSize(), 0u);
    EXPECT_TRUE(empty.IsNull());
    empty.CreateEmpty();
    EXPECT_EQ(empty.GetSize(), 2u);
    EXPECT_TRUE(empty.IsEmpty());
    EXPECT_FALSE(empty.IsNull());

    const CItemIdBytes malformed[] = {
        {},                     // nothing at all
        {4, 0, '/', 'a'},       // no terminator
        {9, 0, '/', 'a', 0, 0}, // an item running past the end
        {1, 0, 0, 0},           // an item too small to hold its size
        {3, 0, '/', 0, 0, 'x'}, // bytes after the terminator
        {0},                    // half a terminator
    };
    for (const CItemIdBytes& bytes : malformed) {
        // Refused bytes leave a null list, not the items that could be read before the fault.
        EXPECT_TRUE(CItemIdList(bytes).IsNull()) << bytes.size();
    }
    EXPECT_TRUE(CItemIdList::FromPath("relative/x").IsNull());
    EXPECT_TRUE(CItemIdList::FromPath("").IsNull());
    // The path is 65536 bytes long, and with the two size bytes that is more than the 65535 a
    // two-byte size can state.
    EXPECT_TRUE(CItemIdList::FromPath("/" + std::string(0xFFFF, 'x')).IsNull());
}

TEST(ItemIdList, CopiesAppendsAndCompares) {
    CItemIdList list = CItemIdList::FromPath("/home/u");
    // The copy has to keep its own bytes, as the append below changes the list it was made from.
    const CItemIdList copy = list;
    list.Append(CItemIdList::FromPath("/Downloads"));
    // Appending adds the item without a second terminator: 10 bytes of "/Downloads" and 2 of size
    // make 12.
    EXPECT_EQ(list.GetSize(), copy.GetSize() + 12);
    std::string path;
    ASSERT_TRUE(list.GetItemPath(path));
    // The path is the text of the items put together, so the appended item has to bring its own
    // slash.
    EXPECT_EQ(path, "/home/u/Downloads");
    EXPECT_FALSE(list.IsEqual(copy));

    // Appending to no list makes one equal to what was appended.
    CItemIdList none;
    none.Append(copy);
    EXPECT_TRUE(none.IsEqual(copy));

    CItemIdList empty;
    empty.CreateEmpty();
    // IsEqual makes no difference between no list and an empty one, though IsNull does.
    EXPECT_TRUE(CItemIdList().IsEqual(empty));
    EXPECT_FALSE(empty.IsEqual(copy));
    list.Free();
    EXPECT_TRUE(list.IsNull());
    // The path still holds the text read above, so this also shows that a failed call clears it.
    EXPECT_FALSE(list.GetItemPath(path));
    EXPECT_TRUE(path.empty());
}

TEST(ItemIdList, DisplayNamesAreTheLastComponentOrTheRootsName) {
    CTempFolder home;
    // Both variables point into the temporary folder, so the desktop's place comes from the file
    // written below and not from the settings of whoever runs the test.
    CScopedEnvironment homeVariable("HOME", home.GetPath().c_str());
    CScopedEnvironment config("XDG_CONFIG_HOME", (home / ".config").c_str());
    std::filesystem::create_directories(home / ".config");
    WriteWholeFile(home / ".config/user-dirs.dirs", "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n");

    std::string path;
    ASSERT_TRUE(CItemIdList::Desktop().GetItemPath(path));
    // "$HOME" in the file is replaced by the home folder. The test does not create the desktop
    // folder, so its path is known without it existing.
    EXPECT_EQ(path, home / "Schreibtisch");
    struct SCase {
        CItemIdList list;
        std::string name;
    };
    // A path that is the desktop's gets the name "Desktop", not its last component "Schreibtisch".
    // A slash at the end changes neither that match nor the component taken from other paths.
    const SCase cases[] = {
        {CItemIdList::MyComputer(), "My Computer"},
        {CItemIdList::Desktop(), "Desktop"},
        {CItemIdList::FromPath(home / "Schreibtisch/"), "Desktop"},
        {CItemIdList::FromPath("/home/u/Downloads/"), "Downloads"},
        {CItemIdList::FromPath("/srv/a b.txt"), "a b.txt"},
    };
    for (const SCase& test : cases) {
        std::string name;
        EXPECT_TRUE(test.list.GetDisplayName(name));
        EXPECT_EQ(name, test.name);
    }
    std::string name = "stale";
    EXPECT_FALSE(CItemIdList().GetDisplayName(name));
    EXPECT_TRUE(name.empty());
}

// A folder with a sub-folder, a file, and links to a folder outside, to a file and to nothing.
class ShellFolder : public ::testing::Test {
protected:
    // The leading letters fix the order in which a sorted listing has to return the entries.
    ShellFolder() {
        std::filesystem::create_directories(folder / "b_folder");
        // Lies behind the link "a_outside", so it would turn up in a listing of the folder that
        // went through the link.
        std::filesystem::create_directories(outside / "secret");
        WriteWholeFile(folder / "c_file.txt", "x");
        std::filesystem::create_directory_symlink(outside.GetPath(), folder / "a_outside");
        std::filesystem::create_symlink(folder / "c_file.txt", folder / "d_file_link");
        // The target is never created, which leaves a link that leads nowhere.
        std::filesystem::create_symlink(folder / "gone", folder / "e_dangling");
    }

    CTempFolder folder;
    CTempFolder outside;
};

TEST_F(ShellFolder, SymbolicLinksAreTheShortcuts) {
    struct SCase {
        std::string name;
        bool folderShortcut;
        std::string target; // empty: does not resolve
    };
    const SCase cases[] = {
        {"a_outside", true, outside.GetPath()},
        {"d_file_link", false, folder / "c_file.txt"},
        {"e_dangling", false, ""},
        {"b_folder", false, ""},
        {"c_file.txt", false, ""},
    };
    for (const SCase& test : cases) {
        SCOPED_TRACE(test.name);
        const CItemIdList item = CItemIdList::FromPath(folder / test.name);
        EXPECT_EQ(IsFolderShortcut(item), test.folderShortcut);
        std::string target = "stale";
        // A row without a target expects both a false result and a cleared string, which is why
        // the string starts as "stale".
        EXPECT_EQ(ResolveShortcut(folder / test.name, target), !test.target.empty());
        EXPECT_EQ(target, test.target);
        // Only a folder shortcut stands for the folder it leads to.
        std::string path;
        ASSERT_TRUE(item.GetPath(path));
        // GetPath follows a link to a folder, while GetItemPath below keeps the link's own path.
        // The link to a file resolves as a shortcut, yet GetPath leaves it as it is.
        EXPECT_EQ(path, test.folderShortcut ? test.target : folder / test.name);
        ASSERT_TRUE(item.GetItemPath(path));
        EXPECT_EQ(path, folder / test.name);
    }
}

// Receiver and stop signal in one object, so that the signal can depend on how many items have
// arrived.
class CCollector : public IShellItemReceiver, public IStopSignal {
public:
    struct SItem {
        std::string name;
        uint32_t attributes;
        std::string path;
        bool operator==(const SItem&) const = default;
    };

    bool AddShellItem(const CItemIdList& item, std::string_view name,
                      uint32_t attributes) override {
        std::string path;
        item.GetItemPath(path);
        items.push_back({std::string(name), attributes, path});
        // The item is stored before the answer, so the one that ends the listing is kept. With the
        // default limit the answer stays true.
        return items.size() != stopAnswerAfter;
    }
    // This is the outside signal, apart from the receiver's own answer: the two end a listing with
    // different results.
    bool IsStopRequested() override { return items.size() >= stopAfter; }

    std::vector<SItem> items;
    size_t stopAfter = SIZE_MAX;
    size_t stopAnswerAfter = SIZE_MAX;
};

TEST_F(ShellFolder, ListsEntriesWithoutLookingThroughLinks) {
    constexpr uint32_t kFile = kShellItemFileSystem;
    constexpr uint32_t kFolder = kShellItemFileSystem | kShellItemFolder;
    // A link carries no folder flag even when it leads to a folder.
    constexpr uint32_t kLink = kShellItemFileSystem | kShellItemLink;
    const CItemIdList list = CItemIdList::FromPath(folder.GetPath());

    CCollector all;
    EXPECT_EQ(EnumShellFolderItems(list, true, true, all, &all), kResultOk);
    const std::vector<CCollector::SItem> expected = {
        {"a_outside", kLink, folder / "a_outside"},
        {"b_folder", kFolder, folder / "b_folder"},
        {"c_file.txt", kFile, folder / "c_file.txt"},
        {"d_file_link", kLink, folder / "d_file_link"},
        {"e_dangling", kLink, folder / "e_dangling"},
    };
    // The vectors are compared in order, so the entries have to arrive sorted by name.
    EXPECT_EQ(all.items, expected);

    CCollector folders;
    EXPECT_EQ(EnumShellFolderItems(list, true, false, folders, nullptr), kResultOk);
    ASSERT_EQ(folders.items.size(), 1u);
    // Asking for folders alone leaves "a_outside" out, since a link counts among the other
    // entries.
    EXPECT_EQ(folders.items[0].name, "b_folder");
    CCollector others;
    EXPECT_EQ(EnumShellFolderItems(list, false, true, others, nullptr), kResultOk);
    // The file and the three links; with the one folder above, the two halves make up the full
    // five.
    EXPECT_EQ(others.items.size(), 4u);
}

TEST_F(ShellFolder, StopsWhenAskedAndReportsWhatCannotBeListed) {
    const CItemIdList list = CItemIdList::FromPath(folder.GetPath());
    CCollector stopped;
    stopped.stopAfter = 1;
    // A stop signal ends the listing with a result of its own. It is seen after the first item,
    // before a second is handed over.
    EXPECT_EQ(EnumShellFolderItems(list, true, true, stopped, &stopped), kResultStopped);
    EXPECT_EQ(stopped.items.size(), 1u);

    CCollector refused;
    refused.stopAnswerAfter = 2;
    // A receiver that wants no more items is no failure: the result stays ok, and the second item,
    // whose answer was false, is still in the list.
    EXPECT_EQ(EnumShellFolderItems(list, true, true, refused, nullptr), kResultOk);
    EXPECT_EQ(refused.items.size(), 2u);

    struct SCase {
        CItemIdList item;
        int32_t result;
    };
    CItemIdList empty;
    empty.CreateEmpty();
    // A folder that is missing is told apart from an item that is no folder: a file, an empty list
    // and no list share the other result.
    const SCase cases[] = {
        {CItemIdList::FromPath(folder / "missing"), kResultNotFound},
        {CItemIdList::FromPath(folder / "c_file.txt"), kResultEmptyParameter},
        {empty, kResultEmptyParameter},
        {CItemIdList(), kResultEmptyParameter},
    };
    for (const SCase& test : cases) {
        CCollector none;
        EXPECT_EQ(EnumShellFolderItems(test.item, true, true, none, nullptr), test.result);
        // A listing that fails must not have handed over anything first.
        EXPECT_TRUE(none.items.empty());
    }
    // A link to a folder is listed, never opened, but named as a folder of its own it is.
    CCollector inside;
    EXPECT_EQ(EnumShellFolderItems(CItemIdList::FromPath(folder / "a_outside"), true, true, inside,
                                   nullptr),
              kResultOk);
    ASSERT_EQ(inside.items.size(), 1u);
    // The path keeps the link's name as it was asked for and does not switch to the folder the
    // link leads to.
    EXPECT_EQ(inside.items[0].path, folder / "a_outside/secret");
}

} // namespace
} // namespace tollaven
