/*
 * Supplies the folders behind the shell's named roots and translates between root names and item
 * lists. The "My Computer" listing starts with the root folder, adds the home folder and then the
 * mount table's entries, which ParseMountTable splits into fields and filters for device file
 * systems. The table's path is the one piece of state, shared by the whole process behind a lock.
 */
#include "core/shell/shell_namespace.h"

#include <fstream>
#include <iterator>
#include <mutex>

#include "core/files/file_system_internal.h"
#include "platform/kernel/user_folders.h"

namespace tollaven {
namespace {

// Guards g_mountTable. MountTablePath returns a copy, so the table is read without the lock held.
std::mutex g_mountTableLock;
std::string g_mountTable = kDefaultMountTable;

std::string MountTablePath() {
    std::lock_guard<std::mutex> lock(g_mountTableLock);
    return g_mountTable;
}

// The fields of /proc/self/mounts write blanks, tabs, newlines and '\' as three octal digits.
std::string DecodeMountField(std::string_view field) {
    std::string out;
    for (size_t i = 0; i < field.size(); ++i) {
        // The first digit stops at 3 because \377 is the largest byte. "\040" gives 0 * 64 + 4 * 8
        // + 0 = 32, a blank; a backslash without three such digits after it is copied as it
        // stands.
        if (field[i] == '\\' && i + 3 < field.size() && field[i + 1] >= '0' &&
            field[i + 1] <= '3' && field[i + 2] >= '0' && field[i + 2] <= '7' &&
            field[i + 3] >= '0' && field[i + 3] <= '7') {
            out.push_back(static_cast<char>((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 +
                                            (field[i + 3] - '0')));
            i += 3;
        } else {
            out.push_back(field[i]);
        }
    }
    return out;
}

// Cuts the first field off the line, so that the next call gives the following one; empty once the
// line is used up.
std::string_view NextField(std::string_view& line) {
    const size_t start = line.find_first_not_of(" \t");
    if (start == std::string_view::npos) {
        line = {};
        return {};
    }
    line.remove_prefix(start);
    const size_t end = std::min(line.find_first_of(" \t"), line.size());
    const std::string_view field = line.substr(0, end);
    line.remove_prefix(end);
    return field;
}

} // namespace

void SetShellMountTable(std::string path) {
    std::lock_guard<std::mutex> lock(g_mountTableLock);
    g_mountTable = std::move(path);
}

std::string GetDocumentsFolder() {
    std::string folder = GetXdgUserFolder("DOCUMENTS");
    if (folder.empty())
        folder = fs_detail::JoinPath(GetHomeFolder(), "Documents");
    return folder;
}

std::vector<std::string> ParseMountTable(std::string_view text) {
    std::vector<std::string> folders;
    while (!text.empty()) {
        const size_t end = std::min(text.find('\n'), text.size());
        std::string_view line = text.substr(0, end);
        text.remove_prefix(std::min(end + 1, text.size()));
        const std::string_view source = NextField(line);
        const std::string mountPoint = DecodeMountField(NextField(line));
        // A line "/dev/sda1 /media/My\040Disk ext4 rw" gives "/media/My Disk", while one whose
        // source is "proc" is dropped.
        if (source.substr(0, 5) == "/dev/" && !mountPoint.empty() && mountPoint.front() == '/')
            folders.push_back(mountPoint);
    }
    return folders;
}

std::vector<std::string> ListComputerFolders() {
    std::vector<std::string> folders{"/"};
    const auto add = [&folders](std::string folder) {
        // Trailing separators go first, so that "/data/" and "/data" count as one folder below.
        folder = std::string(fs_detail::CutTrailingSeparators(folder));
        if (folder.empty() || folder.front() != '/')
            return;
        // The first mention keeps its place: a home folder that is also a mount point stays ahead
        // of the other mounts.
        for (const std::string& known : folders) {
            if (known == folder)
                return;
        }
        folders.push_back(std::move(folder));
    };
    add(GetHomeFolder());
    // A table that cannot be opened reads as empty text, which leaves the folders added so far.
    std::ifstream file(MountTablePath(), std::ios::binary);
    const std::string table((std::istreambuf_iterator<char>(file)),
                            std::istreambuf_iterator<char>());
    for (std::string& folder : ParseMountTable(table))
        add(std::move(folder));
    return folders;
}

CItemIdList GetShellRoot(std::string_view name) {
    if (name == kShellRootDesktop)
        return CItemIdList::Desktop();
    if (name == kShellRootMyComputer)
        return CItemIdList::MyComputer();
    if (name == kShellRootMyDocuments)
        return CItemIdList::MyDocuments();
    if (name == kShellRootNetworkPlaces)
        return CItemIdList::NetworkPlaces();
    return {};
}

std::string_view GetSpecialFolderName(const CItemIdList& item) {
    if (item.IsEqual(CItemIdList::MyComputer()))
        return kShellRootMyComputer;
    if (item.IsEqual(CItemIdList::NetworkPlaces()))
        return kShellRootNetworkPlaces;
    if (item.IsEqual(CItemIdList::MyDocuments()))
        return kShellRootMyDocuments;
    return {};
}

} // namespace tollaven
