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
#include <string>
#include <string_view>
#include <unordered_map>

namespace tollaven {

class CLinkItem;
class CSiteItem;

// The first candidate of the local file of the address `url` found at `level` by a job of
// `site`: under the job's destination (download kinds 4, 5, 6) or the cache folder (other
// kinds), always strictly inside that folder. Empty with `error` set when no such path exists;
// empty without error when the node keeps no file.
std::string MakeLocalFileName(const CSiteItem* site, std::string_view url, int32_t level,
                              int32_t& error);

// The size of the local file at `path`, -1 when there is none. A name with wildcards or a
// trailing separator finds the first file it matches as a mask.
int64_t GetLocalFileSize(const std::string& path);

struct SPreparedLocalFile {
    std::string url; // the address the name was made for
    int32_t level = 0;
    std::string path; // MakeLocalFileName's answer
    int32_t error = 0;
    int64_t size = -1; // of the file at `path`
};

class CPreparedLocalFiles {
public:
    // Names and looks up the local file of `node`, a new node with the address `url` at
    // `level`; takes no lock.
    void Prepare(const CLinkItem* node, const CSiteItem* site, std::string url, int32_t level);
    size_t GetCount() const { return m_files.size(); }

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
    std::unordered_map<const CLinkItem*, SPreparedLocalFile> m_files;
};

} // namespace tollaven
