#pragma once
// Shell items: the folders and files a shell view lists, each named by an item id list. The
// list keeps the byte form that data items store (items that each start with their 16-bit size,
// ended by a zero size), so nodes keep and compare it as plain bytes. Here an item holds an
// absolute UTF-8 path; a list made by Append holds more items, which name the path below the
// first one. A virtual item, a folder outside the file system, holds its name in angle brackets
// ("<My Computer>") and has no path. The shell roots are "Desktop" (the user's desktop folder),
// "My Computer" and "Network Places" (virtual) and "My Documents" (the documents folder).

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/items/data_item.h"

namespace tollaven {

inline constexpr char kShellRootDesktop[] = "Desktop";
inline constexpr char kShellRootMyComputer[] = "My Computer";

class CItemIdList {
public:
    // No list.
    CItemIdList() = default;
    // The list stored as these bytes; no list when they do not form one (sizes that run past
    // the end, an item too small to hold its size, no terminator).
    explicit CItemIdList(const CItemIdBytes& bytes);

    // A list of one item for an absolute path; no list for a relative or empty path or one too
    // long for an item.
    static CItemIdList FromPath(std::string_view path);
    // The user's desktop folder (the XDG one, else ~/Desktop) and the root folder.
    static CItemIdList Desktop();
    static CItemIdList MyComputer();
    static CItemIdList NetworkPlaces();
    static CItemIdList MyDocuments();
    // A list of one virtual item of that name.
    static CItemIdList Virtual(std::string_view name);

    void Free() { m_bytes.reset(); }
    bool IsNull() const { return !m_bytes.has_value(); }
    // Null, or a list without items.
    bool IsEmpty() const;
    // The name of the virtual item the list starts with; empty for any other list.
    std::string_view GetVirtualName() const;
    // Bytes including the two-byte terminator: 2 for an empty list, 0 for no list.
    size_t GetSize() const { return m_bytes ? m_bytes->size() : 0; }
    // Null for no list.
    const CItemIdBytes* GetBytes() const { return m_bytes ? &*m_bytes : nullptr; }

    // Makes an empty list.
    void CreateEmpty();
    // Adds the other list's items after ours (making an empty list first when there is none);
    // false when the result would not fit the byte form.
    bool Append(const CItemIdList& other);
    // Both without items, or the same bytes.
    bool IsEqual(const CItemIdList& other) const;

    // The path the items name, as stored (a link stays a link); false for an empty list and a
    // virtual item.
    bool GetItemPath(std::string& path) const;
    // The file-system path of the item: a link to a folder gives the folder it leads to.
    // False for an empty list and for a link to a folder that no longer resolves.
    bool GetPath(std::string& path) const;
    // The name a view shows: the name of a virtual item, "Desktop" for the desktop folder, the
    // path of the root folder, else the last component.
    bool GetDisplayName(std::string& name) const;
    // The index of the item's icon in the file-type icons (the open-folder picture with
    // `open`); -1 when there is none.
    int GetSysIconIndex(bool open = false) const;
    // The folder to list when the item is a folder (a link to one included); nothing else.
    std::optional<std::string> BindToFolder() const;

private:
    // A list of one item holding the text; no list when it is too long for an item.
    static CItemIdList OneItem(std::string_view text);

    std::optional<CItemIdBytes> m_bytes;
};

} // namespace tollaven
