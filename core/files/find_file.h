#pragma once
// Sizes, times and attributes of local paths, and cutting a file to a length.
//
// Attributes keep the numbers that stored files and views use: a folder has
// kFileAttributeDirectory, a path whose owner may not write it kFileAttributeReadOnly, a symbolic
// link seen in a folder listing kFileAttributeReparsePoint, anything else kFileAttributeNormal.
// Linux keeps no creation time that can be set, so "creation and modified time" means the modified
// time.

#include <sys/types.h>

#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>

#include "platform/kernel/date_time.h"

namespace tollaven {

constexpr uint32_t kFileAttributeReadOnly = 0x1;
constexpr uint32_t kFileAttributeDirectory = 0x10;
constexpr uint32_t kFileAttributeNormal = 0x80;
constexpr uint32_t kFileAttributeReparsePoint = 0x400;
constexpr uint32_t kInvalidFileAttributes = 0xFFFFFFFF;

struct CFindData {
    uint32_t attributes = kInvalidFileAttributes;
    struct timespec creationTime {}; // birth time where the file system keeps one, else modified
    struct timespec lastAccessTime {};
    struct timespec lastWriteTime {};
    int64_t size = -1;
    std::string name;
};

// One search for a path. A symbolic link is looked through to what it names. When nothing has
// that name and the last component holds '*' or '?', the first entry of the folder (in name
// order) that matches it as a mask is found instead.
class CFindFile {
public:
    // Stores the path without trailing '/' and searches it; true when found.
    bool Find(std::string_view path);
    // The same for exactly that name: '*' and '?' are ordinary characters of Linux names, and a
    // file that a mask matches is some other file.
    bool FindExact(std::string_view path);
    // Searches the stored path again, the way it was searched first.
    bool FindFirst();
    void Close();
    bool IsFound() const { return m_found; }

    bool IsDirectory() const;
    // -1 when nothing was found.
    int64_t GetLength() const;
    // The modified time as a local date-and-time; not valid when nothing was found.
    CDateTime GetModifiedTime() const;
    // Size, modified time and attributes at once; -1, a date that is not valid and
    // kInvalidFileAttributes when nothing was found.
    void GetInfo(int64_t& size, CDateTime& modified, uint32_t& attributes) const;

    // Sets the found file's modified time from a local date-and-time and searches again.
    // False when nothing was found or the time cannot be converted or set.
    bool SetModifiedTime(const CDateTime& localTime);
    // Sets or clears the read-only attribute when it differs, and searches again.
    bool SetReadOnly(bool readOnly);

    const CFindData& GetFindData() const { return m_data; }
    // The path that was found: the stored path, or its folder and the matching name.
    const std::string& GetFoundPath() const { return m_foundPath; }

private:
    bool Describe(const std::string& path);
    bool FindByMask();

    CFindData m_data;
    mode_t m_mode = 0;
    bool m_found = false;
    bool m_exact = false;
    std::string m_searchPath;
    std::string m_foundPath;
};

CDateTime GetPathModifiedTime(std::string_view path);
// A file time as the local date-and-time (whole seconds) that a search reports for it.
CDateTime LocalTimeOfFileTime(const struct timespec& time);
// -1 when the path is not found.
int64_t GetPathSize(std::string_view path);
// False (with -1, a date that is not valid and kInvalidFileAttributes) when not found.
bool GetPathInfo(std::string_view path, int64_t& size, CDateTime& modified, uint32_t& attributes);
// False when nothing has exactly that name (no mask search), when it is a folder (left as it is)
// or its mode cannot be changed.
bool SetFileReadOnly(std::string_view path, bool readOnly);
// Cuts or extends the file (creating it when missing) to exactly `size` bytes; an extended part
// reads as zeros. True when the file has that size afterwards.
bool SetFileLength(std::string_view path, int64_t size);

} // namespace tollaven
