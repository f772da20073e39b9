#include "links/link_local_file.h"

#include <algorithm>

#include "core/files/file_size_lookup.h"
#include "core/files/find_file.h"

namespace tollaven {
namespace {

// The prepared files of the calling thread's scope; null outside one.
thread_local const CPreparedLocalFiles* t_prepared = nullptr;

// A name with wildcards or a trailing separator, which finds the first file it matches.
bool IsFileMask(const std::string& path) {
    // Two searches for one character each: find_first_of would search the pair once for every
    // character of the path.
    return path.find('*') != std::string::npos || path.find('?') != std::string::npos ||
           path.ends_with('/') || path.ends_with('\\');
}

} // namespace

int64_t GetLocalFileSize(const std::string& path) {
    if (IsFileMask(path))
        return GetPathSize(path);
    return GetFileSizeAt(path);
}

void CPreparedLocalFiles::Prepare(const CLinkItem* node, const CSiteItem* site, std::string url,
                                  int32_t level) {
    std::vector<SLocalFileQuery> queries;
    queries.push_back({node, std::move(url), level});
    Prepare(site, queries);
}

void CPreparedLocalFiles::Prepare(const CSiteItem* site, std::vector<SLocalFileQuery>& queries) {
    const CLocalFileNamer namer(site);
    const size_t before = m_files.size();
    m_files.reserve(before + queries.size());
    // Plain paths are looked up as one run when there are enough of them to gain by it; only a
    // file on disk has a size, and a registration finds nothing else either.
    const bool asRun = queries.size() >= kMinNamesForListing;
    std::vector<std::string_view> run;
    std::vector<size_t> runAt;
    for (SLocalFileQuery& query : queries) {
        SPreparedLocalFile& file = m_files.emplace_back();
        file.node = query.node;
        file.level = query.level;
        file.path = namer.MakeName(query.url, query.level, file.error);
        file.url = std::move(query.url);
        if (!file.path.starts_with('/'))
            continue;
        if (asRun && !IsFileMask(file.path)) {
            runAt.push_back(m_files.size() - 1);
            run.push_back(file.path);
        } else {
            file.size = GetLocalFileSize(file.path);
        }
    }
    queries.clear();
    std::vector<int64_t> sizes(run.size(), -1);
    GetFileSizes(run, sizes);
    for (size_t i = 0; i < run.size(); ++i)
        m_files[runAt[i]].size = sizes[i];
    for (size_t i = before; i < m_files.size(); ++i)
        m_byNode.emplace_back(m_files[i].node, static_cast<uint32_t>(i));
    // A node prepared again keeps what was prepared last: the highest index sorts first.
    const auto order = [](const auto& a, const auto& b) {
        return a.first != b.first ? a.first < b.first : a.second > b.second;
    };
    // Nodes made one after another mostly come in address order already.
    if (!std::is_sorted(m_byNode.begin(), m_byNode.end(), order))
        std::sort(m_byNode.begin(), m_byNode.end(), order);
    m_byNode.erase(std::unique(m_byNode.begin(), m_byNode.end(),
                               [](const auto& a, const auto& b) { return a.first == b.first; }),
                   m_byNode.end());
}

const SPreparedLocalFile* CPreparedLocalFiles::Find(const CLinkItem* node, std::string_view url,
                                                    int32_t level) const {
    const auto found =
        std::lower_bound(m_byNode.begin(), m_byNode.end(), node,
                         [](const auto& entry, const CLinkItem* key) { return entry.first < key; });
    if (found == m_byNode.end() || found->first != node)
        return nullptr;
    const SPreparedLocalFile& file = m_files[found->second];
    return file.url == url && file.level == level ? &file : nullptr;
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
