#pragma once
// The local file of a remote link node, worked out apart from the node: its name under the
// job's folder and what is on disk there.
//
// Registering a new remote node (CLinkItem::RegisterInIndex) names its file and looks at it on
// disk, all under the item lock that the walker thread and every parse thread take all the
// time: naming costs thousands of instructions and the look a system call. So a parse thread
// names and looks up the files of its page's new links before it takes the lock, and shows them
// to its own registrations through a CPreparedLocalFiles::CScope. A registration takes a
// prepared name only for the node, address and level it was made for, and the prepared size
// only when the node is given that very file (another node may hold the name); otherwise it does
// the work itself, as it does on every other thread.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tollaven {

class CLinkItem;
class CSiteItem;

// Names the local files of the addresses a job of `site` finds. The job's settings are read
// once for a run of names (a page's links, a mask's addresses); each name is then the work of
// its address alone.
class CLocalFileNamer {
public:
    explicit CLocalFileNamer(const CSiteItem* site);

    // The first candidate of the local file of the address `url` found at `level`: under the
    // job's destination (download kinds 4, 5, 6) or the cache folder (other kinds), always
    // strictly inside that folder. Empty with `error` set when no such path exists; empty
    // without error when the node keeps no file.
    std::string MakeName(std::string_view url, int32_t level, int32_t& error) const;
    // Whether `path`, the local file stored with one of the job's addresses (a queue file's),
    // lies where the job keeps its files: strictly inside the folder MakeName names files in or
    // the cache folder, in normal form, so that no "." or ".." part leads out of them.
    bool HoldsStoredPath(std::string_view path) const;

private:
    std::string MakeRelativeName(std::string_view url) const;
    // The folder the job's files go into: the cache folder, the destination, or for a file or
    // page download whose destination names a file, the folder that holds it.
    std::string_view GetFolder() const;

    const CSiteItem* m_site;
    int32_t m_kind = 0;
    bool m_preservePath = false;
    bool m_preserveHost = false;
    // The cache folder, for the kinds that keep their files there.
    std::string m_cache;
    // The destination made absolute and normal; empty when it cannot be.
    std::string m_destination;
    // The destination is the download folder, taken for an empty or relative one.
    bool m_destinationIsFolder = false;
    // Whether the destination is an existing folder, once a name needed to know.
    enum class EDestinationState { kUnknown, kFolder, kNotFolder };
    mutable EDestinationState m_destinationState = EDestinationState::kUnknown;
    bool IsDestinationAFolder() const;
};

// CLocalFileNamer(site).MakeName(url, level, error), for a single name.
std::string MakeLocalFileName(const CSiteItem* site, std::string_view url, int32_t level,
                              int32_t& error);

// The size of the local file at `path`, -1 when there is none. A name with wildcards or a
// trailing separator finds the first file it matches as a mask.
int64_t GetLocalFileSize(const std::string& path);

// The texts are views into their CPreparedLocalFiles, valid while it is not prepared again.
struct SPreparedLocalFile {
    const CLinkItem* node = nullptr;
    std::string_view url; // the address the name was made for
    int32_t level = 0;
    std::string_view path; // MakeLocalFileName's answer
    int32_t error = 0;
    int64_t size = -1; // of the file at `path`
};

// A new node whose local file is to be prepared: its address and level.
struct SLocalFileQuery {
    const CLinkItem* node = nullptr;
    std::string url;
    int32_t level = 0;
};

class CPreparedLocalFiles {
public:
    CPreparedLocalFiles() = default;
    // A move makes the views again: a short text moves by copy, not with its buffer.
    CPreparedLocalFiles(CPreparedLocalFiles&& other) noexcept;
    CPreparedLocalFiles& operator=(CPreparedLocalFiles&& other) noexcept;
    CPreparedLocalFiles(const CPreparedLocalFiles&) = delete;
    CPreparedLocalFiles& operator=(const CPreparedLocalFiles&) = delete;

    // Names and looks up the local file of `node`, a new node with the address `url` at
    // `level`; takes no lock.
    void Prepare(const CLinkItem* node, const CSiteItem* site, std::string url, int32_t level);
    // The same for new nodes of one job, their files looked up as one run
    // (core/files/file_size_lookup.h); the queries are taken.
    void Prepare(const CSiteItem* site, std::vector<SLocalFileQuery>& queries);
    // Looks up, as one run, the files that remote `nodes` already name (a queue file keeps
    // their local paths): an opened queue registers every node, and most of those in a
    // folder that is not there, or not yet fetched, need not be asked of the disk one by one.
    void PrepareStored(std::span<CLinkItem* const> nodes);

    // What was prepared for `node` at `url` and `level`, or null.
    const SPreparedLocalFile* Find(const CLinkItem* node, std::string_view url,
                                   int32_t level) const;
    // The prepared file that registrations on the calling thread may take, or null.
    static const SPreparedLocalFile* FindForThisThread(const CLinkItem* node, std::string_view url,
                                                       int32_t level);

    // Shows the files to the registrations of the calling thread for the scope's life.
    class CScope {
    public:
        explicit CScope(const CPreparedLocalFiles& files);
        ~CScope();
        CScope(const CScope&) = delete;
        CScope& operator=(const CScope&) = delete;

    private:
        const CPreparedLocalFiles* m_outer;
    };

private:
    // In the order prepared, their texts kept one after another in m_text and their places
    // there in m_textAt (address, then name): a run of thousands costs no allocation apiece.
    std::vector<SPreparedLocalFile> m_files;
    std::string m_text;
    std::vector<std::pair<size_t, size_t>> m_textAt;
    // Registrations mostly ask for the nodes in the order prepared, each twice (its name, then
    // its size): the file last found and the one after it are looked at first. The object is
    // used by one thread only (CScope), so its look-ups may move these.
    mutable size_t m_lastFound = 0;
    // Indexes into m_files sorted by node, the last prepared first; made on the first look-up
    // out of order.
    mutable std::vector<std::pair<const CLinkItem*, uint32_t>> m_byNode;
    mutable bool m_indexed = false;

    // Appends a file without its views: m_text may still move while a run is added.
    void AddFile(const CLinkItem* node, int32_t level, std::string_view url, std::string_view path,
                 int32_t error);
    // Makes the views and looks up the sizes of the files added from index `from` on.
    void FinishRun(size_t from);
    // Points the texts of every file at their places in m_text.
    void MakeViews();
    // Looks up the sizes of the files prepared from index `from` on.
    void LookUpSizes(size_t from);
    // The file prepared last for `node`, through m_byNode.
    const SPreparedLocalFile* FindByNode(const CLinkItem* node) const;
};

} // namespace tollaven
