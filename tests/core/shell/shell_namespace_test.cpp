// The shell namespace over a fake home: "My Computer" lists the root, the home folder and the
// device mounts each once, "Desktop" lists the special folders before its own entries and
// "Network Places" lists nothing.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/base/result_code.h"
#include "core/shell/shell_folder_items.h"
#include "core/shell/shell_namespace.h"
#include "tests/support/fake_shell_namespace.h"

namespace tollaven {
namespace {

struct SListed {
    std::string name;
    std::string path; // empty for a virtual item
    uint32_t attributes;
    bool operator==(const SListed&) const = default;
};

class CListing : public IShellItemReceiver {
public:
    bool AddShellItem(const CItemIdList& item, std::string_view name,
                      uint32_t attributes) override {
        std::string path;
        // The result is not looked at: a virtual item has no path, and the string then stays
        // empty, as the expected rows have it.
        item.GetItemPath(path);
        items.push_back({std::string(name), path, attributes});
        return true;
    }
    std::vector<SListed> items;
};

// A virtual folder lacks the file system flag; that and the empty path mark it in the expected
// rows.
constexpr uint32_t kVirtualFolder = kShellItemFolder;
constexpr uint32_t kFolder = kShellItemFolder | kShellItemFileSystem;
constexpr uint32_t kFile = kShellItemFileSystem;

TEST(ShellNamespace, FoldersListTheirItems) {
    // Has to come before the rows, because their lists and paths are taken from the fake home.
    testing::CFakeShellNamespace fake;
    const std::string& home = fake.Home();
    // The order of the expected items counts too. Under "My Computer" an item's name is its full
    // path, while the desktop's own entries go by their last component.
    struct {
        const char* folder;
        CItemIdList list;
        std::vector<SListed> expected;
    } const cases[] = {
        {"My Computer",
         CItemIdList::MyComputer(),
         {{"/", "/", kFolder},
          {home, home, kFolder},
          {"/mnt/data", "/mnt/data", kFolder},
          {"/mnt/with blank", "/mnt/with blank", kFolder}}},
        {"Desktop",
         CItemIdList::Desktop(),
         {{"My Computer", "", kVirtualFolder},
          {"My Documents", fake.Documents(), kFolder},
          {"Network Places", "", kVirtualFolder},
          {"file.txt", fake.Desktop() + "/file.txt", kFile},
          {"folder", fake.Desktop() + "/folder", kFolder}}},
        {"Network Places", CItemIdList::NetworkPlaces(), {}},
        {"My Documents", CItemIdList::MyDocuments(), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder);
        CListing listing;
        EXPECT_EQ(EnumShellFolderItems(c.list, true, true, listing, nullptr), kResultOk);
        EXPECT_EQ(listing.items, c.expected);
        // The row's name has to lead back to the same list, so names and lists are checked against
        // each other.
        EXPECT_EQ(GetShellRoot(c.folder).IsEqual(c.list), true);
    }
    CListing unknown;
    // A virtual folder with an unknown name is an error, unlike "Network Places", which is known
    // and lists nothing with an ok result.
    EXPECT_EQ(EnumShellFolderItems(CItemIdList::Virtual("Printers"), true, true, unknown, nullptr),
              kResultEmptyParameter);
}

TEST(ShellNamespace, SpecialFoldersAreKnownByTheirLists) {
    testing::CFakeShellNamespace fake;
    // The special name and the display name can differ: the documents folder is shown as
    // "Dokumente" but known as "My Documents". The desktop has a display name and no special one,
    // and so does the root.
    struct {
        CItemIdList list;
        std::string special, display;
    } const cases[] = {
        {CItemIdList::MyComputer(), "My Computer", "My Computer"},
        {CItemIdList::NetworkPlaces(), "Network Places", "Network Places"},
        {CItemIdList::FromPath(fake.Documents()), "My Documents", "Dokumente"},
        {CItemIdList::FromPath("/"), "", "/"},
        {CItemIdList::Desktop(), "", "Desktop"},
    };
    for (const auto& c : cases) {
        std::string display;
        EXPECT_TRUE(c.list.GetDisplayName(display));
        EXPECT_EQ(display, c.display);
        EXPECT_EQ(GetSpecialFolderName(c.list), c.special) << display;
        std::string path;
        // A list has either a virtual name or a file path: "My Computer" fails to give a path,
        // while "/" gives one and has no virtual name.
        EXPECT_EQ(c.list.GetItemPath(path), c.list.GetVirtualName().empty()) << display;
    }
}

} // namespace
} // namespace tollaven
