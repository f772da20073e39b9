/*
 * Lists, walks, empties and removes folders on top of ReadFolderEntries. EnumerateFolder handles
 * one level, while WalkFolderTree and EmptyFolder go deeper with a stack of frames, each holding a
 * folder's path, a list read once and the index of the next item. Going down pushes a frame, and a
 * frame with nothing left is popped. RemoveFolder refuses links, makes the folder writable, has
 * EmptyFolder clear it and then deletes the folder itself.
 */
#include "core/files/folder_walk.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "core/base/result_code.h"
#include "core/files/file_system.h"
#include "core/files/file_system_internal.h"

namespace tollaven {

namespace {

using fs_detail::CFolderEntry;
using fs_detail::JoinPath;

bool IsStopped(IStopSignal* stop) {
    return stop != nullptr && stop->IsStopRequested();
}

// One folder of a walk in progress. Walks keep their own stack, so the depth of a folder tree
// never reaches the depth of the call stack.
struct CWalkFrame {
    std::string path;
    std::vector<CFolderEntry> entries;
    size_t next = 0;
};

bool PassesFilter(const CFolderEntry& entry, const CFileMaskList* filter, bool filterFolders) {
    // Unless filterFolders is set, folders pass unchecked, so that with "*.txt" a folder "docs" is
    // still walked for the files in it.
    if (filter == nullptr || (entry.isFolder && !filterFolders))
        return true;
    return filter->Match(entry.name, false);
}

void Report(IFolderEntryReceiver& receiver, const CFolderEntry& entry, const std::string& folder) {
    receiver.AddFolderEntry(entry.name, static_cast<int64_t>(entry.info.st_size),
                            fs_detail::AttributesOf(entry.info),
                            fs_detail::LocalTimeOf(entry.info.st_mtim),
                            entry.isFolder ? kFolderEntryFolder : kFolderEntryFile, folder);
}

// One level of an emptying. Its files are gone by the time the frame is pushed, so only sub-folder
// names are left to handle.
struct CEmptyFrame {
    std::string path;
    std::vector<std::string> folders;
    size_t next = 0;
};

// Lists one folder for EmptyFolder, deletes its files and remembers its sub-folders.
bool BeginEmptying(const std::string& path, bool followFolder, std::string_view mask,
                   bool recursive, std::vector<CEmptyFrame>& stack) {
    std::vector<CFolderEntry> entries;
    const int error = fs_detail::ReadFolderEntries(path, followFolder, mask, false, entries);
    if (error != 0) {
        errno = error;
        return false;
    }
    CEmptyFrame frame{path, {}, 0};
    for (const CFolderEntry& entry : entries) {
        // A link to a folder has isFolder false, so it goes as a file does and its target is not
        // entered.
        if (!entry.isFolder) {
            if (!ForceDeleteFile(JoinPath(path, entry.name)))
                return false;
        } else if (recursive) {
            frame.folders.push_back(entry.name);
        }
    }
    stack.push_back(std::move(frame));
    return true;
}

// A folder that is about to go must let its entries be deleted.
void ClearFolderReadOnly(const std::string& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode))
        fs_detail::ClearReadOnlyOf(path, info);
}

} // namespace

int32_t EnumerateFolder(std::string_view folder, IStringSink* files, IStringSink* folders,
                        std::string_view mask, bool fullPaths) {
    if ((files == nullptr && folders == nullptr) || folder.empty())
        return kResultEmptyParameter;
    std::vector<CFolderEntry> entries;
    const int error = fs_detail::ReadFolderEntries(std::string(folder), true, mask, false, entries);
    if (error != 0)
        return fs_detail::ListingErrorToResult(error);
    for (const CFolderEntry& entry : entries) {
        IStringSink* sink = entry.isFolder ? folders : files;
        if (sink == nullptr)
            continue;
        const bool goOn =
            fullPaths ? sink->Add(JoinPath(folder, entry.name)) : sink->Add(entry.name);
        // A sink that has had enough is not a failure, so the result is still kResultOk.
        if (!goOn)
            break;
    }
    return kResultOk;
}

int32_t ListFolder(std::string_view folder, IStringSink* files, IStringSink* folders,
                   std::string_view mask, bool fullPaths) {
    return EnumerateFolder(folder, files, folders, mask, fullPaths);
}

int32_t WalkFolderTree(std::string_view folder, IFolderEntryReceiver* receiver, bool recursive,
                       const CFileMaskList* filter, bool filterFolders, IStopSignal* stop) {
    if (IsStopped(stop))
        return kResultStopped;
    const std::string root(fs_detail::CutTrailingSeparators(folder));
    if (receiver == nullptr || root.empty() || !FolderExists(root))
        return kResultEmptyParameter;
    std::vector<CWalkFrame> stack(1);
    stack.back().path = root;
    const int error = fs_detail::ReadFolderEntries(root, true, "*", true, stack.back().entries);
    if (error != 0)
        return fs_detail::ListingErrorToResult(error);
    while (!stack.empty() && !IsStopped(stop)) {
        // The reference holds only until the stack grows or shrinks. The entry is therefore moved
        // out, and the child is built in full before push_back, after which frame is not used
        // again.
        CWalkFrame& frame = stack.back();
        if (frame.next == frame.entries.size()) {
            stack.pop_back();
            continue;
        }
        const CFolderEntry entry = std::move(frame.entries[frame.next++]);
        if (!PassesFilter(entry, filter, filterFolders))
            continue;
        Report(*receiver, entry, frame.path);
        if (!recursive || !entry.isFolder)
            continue;
        CWalkFrame child{JoinPath(frame.path, entry.name), {}, 0};
        // An unreadable sub-folder is only skipped, whereas an unreadable root ends the walk with
        // a code. The sub-folder's own entry has been reported by then.
        if (fs_detail::ReadFolderEntries(child.path, false, "*", true, child.entries) == 0)
            stack.push_back(std::move(child));
    }
    return IsStopped(stop) ? kResultStopped : kResultOk;
}

bool EmptyFolder(std::string_view folder, std::string_view mask, bool recursive) {
    if (folder.empty())
        return false;
    std::vector<CEmptyFrame> stack;
    if (!BeginEmptying(std::string(folder), true, mask, recursive, stack))
        return false;
    while (!stack.empty()) {
        CEmptyFrame& frame = stack.back();
        if (frame.next < frame.folders.size()) {
            // The path is built and next advanced before BeginEmptying pushes, since the push may
            // move the frames in memory.
            const std::string sub = JoinPath(frame.path, frame.folders[frame.next++]);
            ClearFolderReadOnly(sub);
            if (!BeginEmptying(sub, false, mask, recursive, stack))
                return false;
            continue;
        }
        const std::string path = std::move(frame.path);
        // With f/a/b the frames are f, a, b: b is removed first, then a. When f is popped the
        // stack is empty, so f itself stays.
        stack.pop_back();
        // Every frame but the first is a sub-folder, and goes once it is empty.
        if (!stack.empty() && ::rmdir(path.c_str()) != 0)
            return false;
    }
    return true;
}

bool RemoveFolder(std::string_view folder, std::string_view mask) {
    // The cut matters for links to folders: lstat of "link/" would look through the link and
    // report a folder, while "link" reports the link itself.
    const std::string path(fs_detail::CutTrailingSeparators(folder));
    struct stat info {};
    if (path.empty() || ::lstat(path.c_str(), &info) != 0)
        return false;
    if (!S_ISDIR(info.st_mode)) {
        errno = S_ISLNK(info.st_mode) ? ELOOP : ENOTDIR;
        return false;
    }
    // Deleting entries needs write permission on the folder that holds them, so this comes before
    // the emptying.
    fs_detail::ClearReadOnlyOf(path, info);
    return EmptyFolder(path, mask, true) && ::rmdir(path.c_str()) == 0;
}

} // namespace tollaven
