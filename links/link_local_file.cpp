#include "links/link_local_file.h"

#include <sys/stat.h>

#include "core/files/find_file.h"

namespace tollaven {
namespace {

// The prepared files of the calling thread's scope; null outside one.
thread_local const CPreparedLocalFiles* t_prepared = nullptr;

} // namespace

int64_t GetLocalFileSize(const std::string& path) {
    // Two searches for one character each: find_first_of would search the pair once for every
    // character of the path.
    if (path.find('*') != std::string::npos || path.find('?') != std::string::npos ||
        path.ends_with('/') || path.ends_with('\\'))
        return GetPathSize(path);
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? static_cast<int64_t>(info.st_size) : -1;
}

void CPreparedLocalFiles::Prepare(const CLinkItem* node, const CSiteItem* site, std::string url,
                                  int32_t level) {
    SPreparedLocalFile file;
    file.path = MakeLocalFileName(site, url, level, file.error);
    // Only a file on disk has a size; a registration finds nothing else either.
    if (file.path.starts_with('/'))
        file.size = GetLocalFileSize(file.path);
    file.url = std::move(url);
    file.level = level;
    m_files.insert_or_assign(node, std::move(file));
}

const SPreparedLocalFile* CPreparedLocalFiles::Find(const CLinkItem* node, std::string_view url,
                                                    int32_t level) const {
    const auto found = m_files.find(node);
    if (found == m_files.end() || found->second.url != url || found->second.level != level)
        return nullptr;
    return &found->second;
}

const SPreparedLocalFile*
CPreparedLocalFiles::FindForThisThread(const CLinkItem* node, std::string_view url, int32_t level) {
    return t_prepared != nullptr ? t_prepared->Find(node, url, level) : nullptr;
}

CPreparedLocalFiles::CScope::CScope(const CPreparedLocalFiles& files) : m_outer(t_prepared) {
    t_prepared = &files;
}

CPreparedLocalFiles::CScope::~CScope() {
    t_prepared = m_outer;
}

} // namespace tollaven
