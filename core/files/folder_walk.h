#pragma once
// Listing, walking, emptying and removing local folders.
//
// Entries come in name order (byte order), so folder nodes and their tests do not depend on
// the order a file system happens to keep. A symbolic link inside a folder is reported as a
// file with kFileAttributeReparsePoint and is never descended into or looked through: a link
// loop cannot make a walk endless, and removing a folder never deletes what a link in it
// points to. The folder a caller names may itself be reached through a link.
//
// Masks are '*' and '?' patterns, ASCII case folded; "*.*" and "*" match every name.

#include <cstdint>
#include <string_view>

#include "core/base/stop_signal.h"
#include "core/base/string_sink.h"
#include "core/files/file_mask_list.h"
#include "platform/kernel/date_time.h"

namespace tollaven {

enum EFolderEntryKind : int {
    kFolderEntryFolder = 1,
    kFolderEntryFile = 2,
};

// Receives the entries of a folder walk.
class IFolderEntryReceiver {
public:
    virtual ~IFolderEntryReceiver() = default;
    // `modified` is a local date-and-time; `folder` the path of the folder holding the entry.
    virtual void AddFolderEntry(std::string_view name, int64_t size, uint32_t attributes,
                                const CDateTime& modified, int kind, std::string_view folder) = 0;
};

// Hands the names (or, with `fullPaths`, the paths) of the folder's entries that match the mask
// to the sinks: folders to `folders`, everything else to `files`; either sink may be null. A
// sink that answers false ends the listing. 0; 101 without a sink or folder; 106 when the folder
// does not exist, 108 when it may not be read, 1010 for any other failure. A mask that matches
// nothing is not a failure.
int32_t EnumerateFolder(std::string_view folder, IStringSink* files, IStringSink* folders,
                        std::string_view mask, bool fullPaths);
// The same, for callers that collect a folder's lists.
int32_t ListFolder(std::string_view folder, IStringSink* files, IStringSink* folders,
                   std::string_view mask, bool fullPaths);

// Calls the receiver for every entry of the folder (and, with `recursive`, of its sub-folders,
// each right after the entry of its folder). With a filter a file is passed only when the filter
// matches its name (letters in either case), a folder only when `filterFolders` is set and it
// matches; an entry that is not passed is neither reported nor walked. Sub-folders that cannot be
// read are skipped. 1 when stopped (also before anything is done), 101 without a receiver or when
// the path is not a folder, the listing codes of EnumerateFolder when the folder cannot be read,
// else 0.
int32_t WalkFolderTree(std::string_view folder, IFolderEntryReceiver* receiver, bool recursive,
                       const CFileMaskList* filter, bool filterFolders, IStopSignal* stop);

// Deletes the files of the folder that match the mask and, with `recursive`, removes the
// matching sub-folders with everything in them. Stops at the first failure; true when all went.
bool EmptyFolder(std::string_view folder, std::string_view mask, bool recursive);
// Empties the folder recursively and removes it. A symbolic link is refused, not followed.
bool RemoveFolder(std::string_view folder, std::string_view mask);

} // namespace tollaven
