/*
 * Works out the paths and sizes of nodes' local files ahead of time and answers look-ups for them.
 * Prepare names files through CLocalFileNamer, while PrepareStored takes the paths the nodes
 * already have; both append through AddFile and end with FinishRun, which must run before any
 * look-up. Find tries the files near its last hit, then the sorted index. CScope publishes one
 * object through a thread-local pointer, which FindForThisThread reads.
 */
#include "links/tree/link_local_file.h"

#include <algorithm>

#include "core/files/file_size_lookup.h"
#include "core/files/find_file.h"
#include "links/tree/link_item.h"

namespace tollaven {
namespace {

// The prepared files of the calling thread's scope; null outside one.
thread_local const CPreparedLocalFiles* t_prepared = nullptr;

// A name with wildcards or a trailing separator, which finds the first file it matches.
bool IsFileMask(std::string_view path) {
    // Two searches for one character each: find_first_of would search the pair once for every
    // character of the path.
    return path.find('*') != std::string_view::npos || path.find('?') != std::string_view::npos ||
           path.ends_with('/') || path.ends_with('\\');
}

} // namespace

int64_t GetLocalFileSize(const std::string& path) {
    // LookUpSizes makes the same test, so that masks stay out of its batched run.
    if (IsFileMask(path))
        return GetPathSize(path);
    return GetFileSizeAt(path);
}

// Each call remakes the views of all files held so far, so many nodes are better passed together
// to the overload below.
void CPreparedLocalFiles::Prepare(const CLinkItem* node, const CSiteItem* site, std::string url,
                                  int32_t level) {
    std::vector<SLocalFileQuery> queries;
    queries.push_back({node, std::move(url), level});
    Prepare(site, queries);
}

void CPreparedLocalFiles::Prepare(const CSiteItem* site, std::vector<SLocalFileQuery>& queries) {
    const CLocalFileNamer namer(site);
    // Files from earlier calls stay; this index marks where the new run starts, so that only new
    // files are looked up on disk.
    const size_t before = m_files.size();
    m_files.reserve(before + queries.size());
    m_textAt.reserve(before + queries.size());
    for (SLocalFileQuery& query : queries) {
        // Starts at zero for each query, so one address's failure cannot carry over to the next.
        int32_t error = 0;
        const std::string path = namer.MakeName(query.url, query.level, error);
        // A failed name is stored too, with its error, so Find can hand back the failure instead
        // of null.
        AddFile(query.node, query.level, query.url, path, error);
    }
    // AddFile has copied the addresses into m_text, so the queries are no longer needed.
    queries.clear();
    FinishRun(before);
}

void CPreparedLocalFiles::PrepareStored(std::span<CLinkItem* const> nodes) {
    const size_t before = m_files.size();
    for (const CLinkItem* node : nodes) {
        if (node->GetProtocol() == kLinkProtocolLocal)
            continue;
        const std::string url = node->GetUrl();
        const std::string path = node->GetLocalPath();
        if (url.empty() || path.empty())
            continue;
        AddFile(node, node->GetLevel(), url, path, 0);
    }
    FinishRun(before);
}

void CPreparedLocalFiles::AddFile(const CLinkItem* node, int32_t level, std::string_view url,
                                  std::string_view path, int32_t error) {
    SPreparedLocalFile& file = m_files.emplace_back();
    file.node = node;
    file.level = level;
    file.error = error;
    // Must come before the appends, since it takes the current length as the start. With m_text
    // empty and an address of 20 characters, the pair is (0, 20); a path of 9 makes the next file
    // start at 29.
    m_textAt.emplace_back(m_text.size(), m_text.size() + url.size());
    m_text.append(url);
    m_text.append(path);
}

void CPreparedLocalFiles::FinishRun(size_t from) {
    // The views are made once the texts no longer move.
    MakeViews();
    // Needs the views made just above, because it reads each path through them.
    LookUpSizes(from);
    // An index built earlier lacks the new files, so the next FindByNode must build it again.
    m_indexed = false;
}

CPreparedLocalFiles::CPreparedLocalFiles(CPreparedLocalFiles&& other) noexcept {
    *this = std::move(other);
}

// A CScope keeps an object's address, so a scope open on `other` goes on showing `other`, which is
// empty afterwards.
CPreparedLocalFiles& CPreparedLocalFiles::operator=(CPreparedLocalFiles&& other) noexcept {
    m_files = std::move(other.m_files);
    m_text = std::move(other.m_text);
    m_textAt = std::move(other.m_textAt);
    m_lastFound = other.m_lastFound;
    m_byNode = std::move(other.m_byNode);
    m_indexed = other.m_indexed;
    MakeViews();
    // A moved-from container may hold anything, so the source is emptied explicitly to keep its
    // files, places and index in step.
    other.m_files.clear();
    other.m_text.clear();
    other.m_textAt.clear();
    other.m_byNode.clear();
    other.m_lastFound = 0;
    other.m_indexed = false;
    return *this;
}

void CPreparedLocalFiles::MakeViews() {
    const std::string_view text = m_text;
    for (size_t i = 0; i < m_files.size(); ++i) {
        // A path ends where the next file's address starts, and the last one at the end of m_text.
        // Places (0, 20) and (29, 50) give the first path characters 20 to 28.
        const size_t end = i + 1 < m_textAt.size() ? m_textAt[i + 1].first : m_text.size();
        m_files[i].url = text.substr(m_textAt[i].first, m_textAt[i].second - m_textAt[i].first);
        m_files[i].path = text.substr(m_textAt[i].second, end - m_textAt[i].second);
    }
}

void CPreparedLocalFiles::LookUpSizes(size_t from) {
    // Plain paths are looked up as one run when there are enough of them to gain by it; only a
    // file on disk has a size, and a registration finds nothing else either.
    const bool asRun = m_files.size() - from >= kMinNamesForListing;
    std::vector<std::string_view> run;
    std::vector<size_t> runAt;
    for (size_t i = from; i < m_files.size(); ++i) {
        const std::string_view path = m_files[i].path;
        // A path that is empty or not absolute keeps the size -1 it was created with.
        if (!path.starts_with('/'))
            continue;
        if (asRun && !IsFileMask(path)) {
            // Remembers where each batched path came from, since skipped files and masks make the
            // positions differ: if file 11 is skipped, run[1] may belong to file 12.
            runAt.push_back(i);
            run.push_back(path);
        } else {
            m_files[i].size = GetLocalFileSize(std::string(path));
        }
    }
    std::vector<int64_t> sizes(run.size(), -1);
    GetFileSizes(run, sizes);
    for (size_t i = 0; i < run.size(); ++i)
        m_files[runAt[i]].size = sizes[i];
}

const SPreparedLocalFile* CPreparedLocalFiles::FindByNode(const CLinkItem* node) const {
    if (!m_indexed) {
        m_byNode.clear();
        m_byNode.reserve(m_files.size());
        for (size_t i = 0; i < m_files.size(); ++i)
            m_byNode.emplace_back(m_files[i].node, static_cast<uint32_t>(i));
        // For equal nodes the higher index sorts first, so the search below lands on the latest: a
        // node prepared as files 3 and 7 yields 7.
        std::sort(m_byNode.begin(), m_byNode.end(), [](const auto& a, const auto& b) {
            return a.first != b.first ? a.first < b.first : a.second > b.second;
        });
        m_indexed = true;
    }
    const auto found =
        std::lower_bound(m_byNode.begin(), m_byNode.end(), node,
                         [](const auto& entry, const CLinkItem* key) { return entry.first < key; });
    // The search gives the first entry not below the key, which for an absent node is another
    // node's entry or the end.
    return found != m_byNode.end() && found->first == node ? &m_files[found->second] : nullptr;
}

const SPreparedLocalFile* CPreparedLocalFiles::Find(const CLinkItem* node, std::string_view url,
                                                    int32_t level) const {
    const SPreparedLocalFile* file = nullptr;
    // Looks at two files at most: after a hit on file 4, a repeated request finds 4 again and the
    // next node finds 5. A hit through the index leaves m_lastFound where it was.
    for (size_t i = m_lastFound; i < m_files.size() && i <= m_lastFound + 1; ++i) {
        if (m_files[i].node == node) {
            file = &m_files[i];
            m_lastFound = i;
            break;
        }
    }
    // Out of order, or a node prepared again for another address or level.
    if (file == nullptr || file->url != url || file->level != level)
        file = FindByNode(node);
    // The index yields only the node's latest file, so the address and level are checked again; a
    // mismatch counts as not prepared.
    if (file == nullptr || file->url != url || file->level != level)
        return nullptr;
    return file;
}

const SPreparedLocalFile*
CPreparedLocalFiles::FindForThisThread(const CLinkItem* node, std::string_view url, int32_t level) {
    return t_prepared != nullptr ? t_prepared->Find(node, url, level) : nullptr;
}

// Only the address is kept, so `files` must outlive the scope and stay in place.
CPreparedLocalFiles::CScope::CScope(const CPreparedLocalFiles& files) : m_outer(t_prepared) {
    t_prepared = &files;
}

CPreparedLocalFiles::CScope::~CScope() {
    // Restores the enclosing scope's files, or null. Nested scopes must therefore end in reverse
    // order, on the thread that opened them.
    t_prepared = m_outer;
}

} // namespace tollaven
