/*
 * Builds item id lists from paths and virtual names and turns them back into paths, display names,
 * icons and folders. Every way of filling m_bytes leaves it either unset or a well-formed list
 * with its terminator, and the readers rely on that instead of checking bounds again. OneItem
 * writes the byte form for the factories, and Append joins lists by replacing one terminator with
 * the other list's bytes. GetItemPath is the base on which the path, name, icon and folder queries
 * are built.
 */
#include "core/shell/item_id_list.h"

#include "core/files/file_system.h"
#include "core/files/file_system_internal.h"
#include "core/shell/icon_cache.h"
#include "core/shell/shell_namespace.h"
#include "core/shell/shortcut.h"
#include "platform/kernel/user_folders.h"

namespace tollaven {
namespace {

constexpr size_t kSizeField = 2;
constexpr size_t kMaxItemSize = 0xFFFF;

// Low byte first. The caller makes sure that at + 1 is still inside the bytes.
size_t ReadItemSize(const CItemIdBytes& bytes, size_t at) {
    return static_cast<size_t>(bytes[at]) | static_cast<size_t>(bytes[at + 1]) << 8;
}

// Whether the bytes are items ended by a terminator that is the last thing in them.
bool IsWellFormed(const CItemIdBytes& bytes) {
    size_t at = 0;
    while (at + kSizeField <= bytes.size()) {
        const size_t size = ReadItemSize(bytes, at);
        if (size == 0) {
            return at + kSizeField == bytes.size();
        }
        // The size counts its own two bytes, so 1 is impossible and would step into the middle of
        // the field. For "/tmp" the bytes are 6, 0, the four characters, 0, 0: the walk goes from
        // 0 to 6, finds size 0 there, and 6 + 2 matches the length 8.
        if (size < kSizeField || size > bytes.size() - at) {
            return false;
        }
        at += size;
    }
    return false;
}

// The items' texts in order.
template <typename TVisit>
void ForEachItem(const CItemIdBytes& bytes, TVisit visit) {
    // Has no bounds checks, so the bytes must have passed IsWellFormed or come from this class.
    // The views handed to visit point into them.
    size_t at = 0;
    for (size_t size; (size = ReadItemSize(bytes, at)) != 0; at += size) {
        visit(std::string_view(reinterpret_cast<const char*>(bytes.data()) + at + kSizeField,
                               size - kSizeField));
    }
}

std::string DesktopFolder() {
    std::string folder = GetXdgUserFolder("DESKTOP");
    if (folder.empty()) {
        folder = fs_detail::JoinPath(GetHomeFolder(), "Desktop");
    }
    return folder;
}

} // namespace

CItemIdList::CItemIdList(const CItemIdBytes& bytes) {
    if (IsWellFormed(bytes)) {
        m_bytes = bytes;
    }
}

CItemIdList CItemIdList::FromPath(std::string_view path) {
    if (path.empty() || path.front() != '/') {
        return {};
    }
    return OneItem(path);
}

CItemIdList CItemIdList::Desktop() {
    return FromPath(DesktopFolder());
}

CItemIdList CItemIdList::MyComputer() {
    return Virtual(kShellRootMyComputer);
}

CItemIdList CItemIdList::NetworkPlaces() {
    return Virtual(kShellRootNetworkPlaces);
}

CItemIdList CItemIdList::MyDocuments() {
    return FromPath(GetDocumentsFolder());
}

CItemIdList CItemIdList::Virtual(std::string_view name) {
    if (name.empty()) {
        return {};
    }
    // FromPath accepts only text that starts with '/', so the brackets can't be confused with a
    // path made there.
    return OneItem("<" + std::string(name) + ">");
}

std::string_view CItemIdList::GetVirtualName() const {
    if (IsEmpty()) {
        return {};
    }
    const size_t size = ReadItemSize(*m_bytes, 0);
    const std::string_view text(reinterpret_cast<const char*>(m_bytes->data()) + kSizeField,
                                size - kSizeField);
    // Three characters are the two brackets and at least one for the name, so "<>" is not a
    // virtual item. The returned view points into m_bytes and ends with any change to the list.
    if (text.size() < 3 || text.front() != '<' || text.back() != '>') {
        return {};
    }
    return text.substr(1, text.size() - 2);
}

CItemIdList CItemIdList::OneItem(std::string_view text) {
    CItemIdList list;
    // The stored size includes the size field, which leaves at most 65533 bytes of text.
    const size_t size = text.size() + kSizeField;
    if (size > kMaxItemSize) {
        return list;
    }
    CItemIdBytes bytes;
    bytes.reserve(size + kSizeField);
    bytes.push_back(static_cast<uint8_t>(size & 0xFF));
    bytes.push_back(static_cast<uint8_t>(size >> 8));
    bytes.insert(bytes.end(), text.begin(), text.end());
    bytes.push_back(0);
    bytes.push_back(0);
    list.m_bytes = std::move(bytes);
    return list;
}

bool CItemIdList::IsEmpty() const {
    return !m_bytes || ReadItemSize(*m_bytes, 0) == 0;
}

void CItemIdList::CreateEmpty() {
    // Two zero bytes are a terminator alone: the list is then empty but no longer null.
    m_bytes = CItemIdBytes{0, 0};
}

bool CItemIdList::Append(const CItemIdList& other) {
    if (!m_bytes) {
        CreateEmpty();
    }
    if (other.IsEmpty()) {
        return true;
    }
    // Both lists end with their terminator: ours goes, theirs stays.
    m_bytes->pop_back();
    m_bytes->pop_back();
    m_bytes->insert(m_bytes->end(), other.m_bytes->begin(), other.m_bytes->end());
    return true;
}

bool CItemIdList::IsEqual(const CItemIdList& other) const {
    if (IsEmpty() || other.IsEmpty()) {
        return IsEmpty() == other.IsEmpty();
    }
    // Compares the division into items too: "/a/b" as one item differs from "/a" followed by "b",
    // though both name the same path.
    return *m_bytes == *other.m_bytes;
}

bool CItemIdList::GetItemPath(std::string& path) const {
    path.clear();
    if (IsEmpty() || !GetVirtualName().empty()) {
        return false;
    }
    ForEachItem(*m_bytes, [&path](std::string_view item) {
        if (path.empty()) {
            path = item;
            return;
        }
        // Items after the first name what lies below it, whatever they start with.
        while (!item.empty() && item.front() == '/') {
            item.remove_prefix(1);
        }
        path = fs_detail::JoinPath(path, item);
    });
    return !path.empty();
}

bool CItemIdList::GetPath(std::string& path) const {
    if (!GetItemPath(path)) {
        return false;
    }
    // Only folder shortcuts are followed; for anything else the stored path is already the answer.
    if (!IsFolderShortcut(*this)) {
        return true;
    }
    std::string target;
    if (!ResolveShortcut(path, target)) {
        path.clear();
        return false;
    }
    path = std::move(target);
    return true;
}

bool CItemIdList::GetDisplayName(std::string& name) const {
    if (const std::string_view virtualName = GetVirtualName(); !virtualName.empty()) {
        name = virtualName;
        return true;
    }
    std::string path;
    if (!GetItemPath(path)) {
        name.clear();
        return false;
    }
    // Trailing separators go first, because the text after the last '/' would otherwise be empty
    // for a path like "/home/docs/".
    const std::string_view trimmed = fs_detail::CutTrailingSeparators(path);
    if (trimmed == "/") {
        name = "/";
    } else if (trimmed == fs_detail::CutTrailingSeparators(DesktopFolder())) {
        name = kShellRootDesktop;
    } else {
        name = trimmed.substr(trimmed.rfind('/') + 1);
    }
    return true;
}

int CItemIdList::GetSysIconIndex(bool open) const {
    std::string path;
    if (!GetItemPath(path)) {
        return -1;
    }
    // The last false makes the lookup examine the path on disk, so a path that no longer exists
    // gives -1.
    return GetFileIconIndex(path, false, open, false);
}

std::optional<std::string> CItemIdList::BindToFolder() const {
    std::string path;
    if (!GetItemPath(path) || !FolderExists(path)) {
        return std::nullopt;
    }
    // This is the path as stored, not the target that GetPath would give for a link.
    return path;
}

} // namespace tollaven
