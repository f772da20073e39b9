/*
 * Searches for one path, keeps a snapshot of what it found, and changes the found file's time or
 * mode. Find and FindExact store the path and the way to search, FindFirst drops the old snapshot,
 * and Describe fills a new one, directly or through FindByMask. The setters need a successful
 * search first: they act on the found path, then describe it again so that the getters show the
 * new state. The path queries and SetFileReadOnly wrap one temporary search, while SetFileLength
 * works on a descriptor of its own.
 */
#include "core/files/find_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "core/files/file_system_internal.h"

namespace tollaven {

namespace {

struct timespec TimeOf(const struct statx_timestamp& time) {
    struct timespec result {};
    result.tv_sec = static_cast<time_t>(time.tv_sec);
    result.tv_nsec = static_cast<long>(time.tv_nsec);
    return result;
}

bool HasMaskCharacters(std::string_view name) {
    return name.find_first_of("*?") != std::string_view::npos;
}

} // namespace

bool CFindFile::Find(std::string_view path) {
    // Without the cut, a file written as "a.txt/" would fail with ENOTDIR; with it, a.txt is
    // found.
    m_searchPath.assign(fs_detail::CutTrailingSeparators(path));
    m_exact = false;
    return FindFirst();
}

bool CFindFile::FindExact(std::string_view path) {
    m_searchPath.assign(fs_detail::CutTrailingSeparators(path));
    m_exact = true;
    return FindFirst();
}

bool CFindFile::FindFirst() {
    Close();
    if (m_searchPath.empty())
        return false;
    if (Describe(m_searchPath))
        return true;
    // errno is still the one statx left in Describe, so no other call may come between. Only a
    // missing name leads to the mask search: a file really named "a*" has been found already, and
    // a folder that refuses access ends the search.
    return errno == ENOENT && !m_exact && FindByMask();
}

void CFindFile::Close() {
    m_found = false;
    m_data = CFindData{};
    m_mode = 0;
    m_foundPath.clear();
}

bool CFindFile::Describe(const std::string& path) {
    struct statx info {};
    if (::statx(AT_FDCWD, path.c_str(), 0, STATX_BASIC_STATS | STATX_BTIME, &info) != 0)
        return false;
    struct stat modeOnly {};
    modeOnly.st_mode = info.stx_mode;
    m_mode = info.stx_mode;
    m_data.attributes = fs_detail::AttributesOf(modeOnly);
    m_data.lastWriteTime = TimeOf(info.stx_mtime);
    m_data.lastAccessTime = TimeOf(info.stx_atime);
    // stx_mask tells whether the file system supplied a birth time; a zero field alone would not.
    m_data.creationTime =
        (info.stx_mask & STATX_BTIME) ? TimeOf(info.stx_btime) : m_data.lastWriteTime;
    m_data.size = static_cast<int64_t>(info.stx_size);
    const size_t slash = path.rfind('/');
    m_data.name = slash == std::string::npos || path.size() == 1 ? path : path.substr(slash + 1);
    m_foundPath = path;
    m_found = true;
    return true;
}

bool CFindFile::FindByMask() {
    const size_t slash = m_searchPath.rfind('/');
    const std::string_view mask = slash == std::string::npos
                                      ? std::string_view(m_searchPath)
                                      : std::string_view(m_searchPath).substr(slash + 1);
    if (!HasMaskCharacters(mask))
        return false;
    const std::string folder = slash == std::string::npos ? std::string(".")
                               : slash == 0               ? std::string("/")
                                                          : m_searchPath.substr(0, slash);
    std::vector<fs_detail::CFolderEntry> entries;
    if (fs_detail::ReadFolderEntries(folder, true, mask, false, entries) != 0 || entries.empty())
        return false;
    const std::string found = slash == std::string::npos
                                  ? entries.front().name
                                  : fs_detail::JoinPath(folder, entries.front().name);
    return Describe(found);
}

bool CFindFile::IsDirectory() const {
    return m_found && (m_data.attributes & kFileAttributeDirectory) != 0;
}

int64_t CFindFile::GetLength() const {
    return m_found ? m_data.size : -1;
}

CDateTime CFindFile::GetModifiedTime() const {
    if (!m_found)
        return CDateTime(0.0, EDateTimeStatus::kInvalid);
    return fs_detail::LocalTimeOf(m_data.lastWriteTime);
}

void CFindFile::GetInfo(int64_t& size, CDateTime& modified, uint32_t& attributes) const {
    size = GetLength();
    modified = GetModifiedTime();
    attributes = m_found ? m_data.attributes : kInvalidFileAttributes;
}

bool CFindFile::SetModifiedTime(const CDateTime& localTime) {
    if (!m_found)
        return false;
    int64_t seconds = 0;
    if (!localTime.LocalToUtc().ToUnixSeconds(seconds))
        return false;
    struct timespec times[2] = {};
    // The access time is left as it is. The nanoseconds of the modified time stay zero, so it
    // lands on a whole second.
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_sec = static_cast<time_t>(seconds);
    if (::utimensat(AT_FDCWD, m_foundPath.c_str(), times, 0) != 0)
        return false;
    const std::string path = m_foundPath;
    return Describe(path);
}

bool CFindFile::SetReadOnly(bool readOnly) {
    if (!m_found)
        return false;
    const bool isReadOnly = (m_mode & S_IWUSR) == 0;
    if (isReadOnly == readOnly)
        return true;
    // The two directions are not mirror images: read-only takes write permission from everyone,
    // clearing gives it back to the owner alone. 0664 becomes 0444 and then 0644.
    const mode_t mode = readOnly ? (m_mode & 07777 & ~mode_t{0222}) : ((m_mode & 07777) | S_IWUSR);
    if (::chmod(m_foundPath.c_str(), mode) != 0)
        return false;
    const std::string path = m_foundPath;
    return Describe(path);
}

CDateTime GetPathModifiedTime(std::string_view path) {
    CFindFile find;
    find.Find(path);
    return find.GetModifiedTime();
}

CDateTime LocalTimeOfFileTime(const struct timespec& time) {
    return fs_detail::LocalTimeOf(time);
}

int64_t GetPathSize(std::string_view path) {
    CFindFile find;
    find.Find(path);
    return find.GetLength();
}

bool GetPathInfo(std::string_view path, int64_t& size, CDateTime& modified, uint32_t& attributes) {
    CFindFile find;
    const bool found = find.Find(path);
    find.GetInfo(size, modified, attributes);
    return found;
}

bool SetFileReadOnly(std::string_view path, bool readOnly) {
    CFindFile find;
    // A folder is never changed here: opening a file for writing clears the mark first, and a
    // read-only folder standing at that path must stay read-only (the open then fails on it).
    return find.FindExact(path) && !find.IsDirectory() && find.SetReadOnly(readOnly);
}

bool SetFileLength(std::string_view path, int64_t size) {
    if (path.empty() || size < 0)
        return false;
    const std::string name(path);
    // O_CREAT without O_TRUNC makes a missing file but keeps the bytes of an existing one up to
    // the new length.
    const int descriptor = ::open(name.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (descriptor < 0)
        return false;
    struct stat info {};
    bool ok = ::fstat(descriptor, &info) == 0;
    if (ok && info.st_size != size) {
        int result;
        do {
            result = ::ftruncate(descriptor, static_cast<off_t>(size));
        } while (result != 0 && errno == EINTR);
        ok = result == 0 && ::fstat(descriptor, &info) == 0 && info.st_size == size;
    }
    // close may change errno, so the value of a failed step is kept for the caller.
    const int error = errno;
    ::close(descriptor);
    errno = error;
    return ok;
}

} // namespace tollaven
