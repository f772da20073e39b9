#include "app/downloader_doc.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>

#include "core/files/failed_load_guard.h"
#include "core/files/file_identity.h"
#include "core/settings/app_identity.h"
#include "core/url/url_parts.h"
#include "links/walk/walk_project.h"
#include "platform/kernel/archive.h"
#include "platform/kernel/atomic_file.h"
#include "platform/kernel/posix_io.h"

namespace tollaven {
namespace {

constexpr const char* kDefaultQueueFile = "Queue/TransferQueue.tvn";
// How many numbered names New tries beside the default queue file.
constexpr int kNewQueueNames = 1000;
constexpr unsigned kQueueFileMode = 0600;
// How much more than twice what it held the last time a piece of the saved file may keep.
constexpr size_t kKeptSpareBytes = size_t{1} << 20;

// The same text, or another spelling of the same file ("dir/./q.tvn", a link to it): the
// document's file must be known however the user names it.
bool NamesSameFile(const std::string& a, const std::string& b) {
    return a == b || IsSameFile(a, b);
}

bool PathIsMissing(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) != 0 && errno == ENOENT;
}

// The bytes of a whole file, in a buffer that is not cleared first: a large queue's file would
// otherwise be written twice before it is read.
struct CFileBytes {
    std::unique_ptr<char[]> data;
    size_t size = 0;

    std::string_view View() const { return {data.get(), size}; }
};

// The whole regular file at `path`; nothing when it cannot be read. The bytes are read straight
// into a buffer sized as the file is; a file that grows meanwhile is read to its end.
std::optional<CFileBytes> ReadWholeFile(const std::string& path) {
    struct stat info {};
    const int handle = OpenRegularForReading(path, &info);
    if (handle < 0)
        return std::nullopt;
    std::optional<CFileBytes> bytes;
    // One byte more than the file, so that its end is seen without growing the buffer.
    size_t capacity = static_cast<size_t>(info.st_size) + 1;
    bytes.emplace();
    bytes->data = std::make_unique_for_overwrite<char[]>(capacity);
    for (;;) {
        if (bytes->size == capacity) {
            auto larger = std::make_unique_for_overwrite<char[]>(capacity * 2);
            std::memcpy(larger.get(), bytes->data.get(), bytes->size);
            bytes->data = std::move(larger);
            capacity *= 2;
        }
        const ssize_t got = ::read(handle, bytes->data.get() + bytes->size, capacity - bytes->size);
        if (got > 0) {
            bytes->size += static_cast<size_t>(got);
        } else if (got == 0) {
            break;
        } else if (errno != EINTR) {
            bytes.reset();
            break;
        }
    }
    ::close(handle);
    return bytes;
}

// What a queue without walks is saved as.
std::string EmptyQueueBytes() {
    CWalkProject* project = CWalkProject::Create();
    std::vector<std::string> pieces;
    CArchiveWriter writer(pieces);
    project->Serialize(writer);
    project->Stop();
    project->Release();
    std::string bytes;
    for (const std::string& piece : pieces)
        bytes += piece;
    return bytes;
}

// Made empty when missing (never truncated); true when the file there now holds no walk: made
// just now, empty, or the empty queue. A link or anything but a regular file holds walks as far
// as New knows.
bool TakeFileWithoutWalks(const std::string& path, std::string_view emptyQueue) {
    const int handle =
        ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, kQueueFileMode);
    if (handle >= 0) {
        ::close(handle);
        return true;
    }
    struct stat info {};
    if (errno != EEXIST || ::lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return false;
    if (info.st_size == 0)
        return true;
    if (static_cast<size_t>(info.st_size) != emptyQueue.size())
        return false;
    const std::optional<CFileBytes> bytes = ReadWholeFile(path);
    return bytes.has_value() && bytes->View() == emptyQueue;
}

} // namespace

CDownloaderDoc::CDownloaderDoc() : m_project(CWalkProject::Create()) {}

CDownloaderDoc::~CDownloaderDoc() {
    m_project->Stop();
    m_project->Release();
}

std::string CDownloaderDoc::PrepareDefaultQueueFile() {
    const std::string path = PrepareUserDataFile(kDefaultQueueFile);
    if (path.empty())
        return path;
    // Never truncates: a file that appeared meanwhile is kept.
    const int handle =
        ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, kQueueFileMode);
    if (handle >= 0)
        ::close(handle);
    return path;
}

std::string CDownloaderDoc::PrepareNewQueueFile() {
    const std::string first = PrepareDefaultQueueFile();
    if (first.empty())
        return first;
    const std::string emptyQueue = EmptyQueueBytes();
    const std::filesystem::path folder = std::filesystem::path(first).parent_path();
    std::string name = std::filesystem::path(first).filename().string();
    for (int tried = 0; tried < kNewQueueNames; ++tried) {
        const std::string path = (folder / name).string();
        if (TakeFileWithoutWalks(path, emptyQueue))
            return path;
        name = NextNumberedFileName(name);
    }
    return {};
}

bool CDownloaderDoc::OnNewDocument() {
    if (!SaveBeforeReplacing())
        return false;
    m_project->Close();
    std::vector<std::string>().swap(m_savePieces);
    m_path.clear();
    m_modified = false;
    m_loadResult = EQueueFileLoad::kLoaded;
    return true;
}

bool CDownloaderDoc::OnOpenDocument(const std::string& path) {
    // The queue of this file is the one open: reading the file again would bring back what it
    // held before the walks of this run.
    if (!m_path.empty() && NamesSameFile(path, m_path))
        return true;
    // Read before anything changes, so that an unreadable file leaves the queue as it was.
    std::optional<CFileBytes> bytes = ReadWholeFile(path);
    if (!bytes.has_value() || !SaveBeforeReplacing())
        return false;
    if (bytes->size == 0) {
        m_project->Close();
        m_loadResult = EQueueFileLoad::kLoaded;
    } else {
        CArchiveReader reader(bytes->View());
        // The file goes once its trees are built, before the index is.
        m_loadResult = m_project->Serialize(reader, [&bytes] { bytes.reset(); });
    }
    m_failedPath.clear();
    if (IsQueueFileLoss(m_loadResult)) {
        m_failedPath = path;
        std::fprintf(stderr, "Tollaven: the queue \"%s\" could not be read whole\n", path.c_str());
    }
    m_path = path;
    m_modified = false;
    return true;
}

bool CDownloaderDoc::OnSaveDocument(const std::string& path) {
    if (!MoveFailedFileAside(path))
        return false;
    // The pieces stay from one save to the next: fresh ones as large as a big queue's file cost
    // a page fault for every 4 KiB built into them, which took longer than building them.
    CArchiveWriter writer(m_savePieces);
    Serialize(writer);
    // A queue that shrank much lets the room it no longer needs go.
    for (std::string& piece : m_savePieces) {
        if (piece.capacity() > 2 * piece.size() + kKeptSpareBytes)
            piece.shrink_to_fit();
    }
    int error = 0;
    if (!WriteFileAtomically(path, m_savePieces, kQueueFileMode, &error)) {
        std::fprintf(stderr, "Tollaven: could not save the queue \"%s\" (errno %d)\n", path.c_str(),
                     error);
        return false;
    }
    m_modified = false;
    return true;
}

bool CDownloaderDoc::DoFileSave() {
    return !m_path.empty() && OnSaveDocument(m_path);
}

void CDownloaderDoc::Serialize(CArchiveWriter& archive) {
    m_project->Serialize(archive);
}

EQueueFileLoad CDownloaderDoc::Serialize(CArchiveReader& archive) {
    return m_project->Serialize(archive);
}

void CDownloaderDoc::WriteNoReport(IWalkReportSink* sink) {
    if (sink != nullptr)
        sink->WriteLine(0, "No report.");
}

bool CDownloaderDoc::SaveBeforeReplacing() {
    if (!m_path.empty() && OnSaveDocument(m_path))
        return true;
    // Nothing is lost when there is nothing to save.
    return m_project->GetItems(nullptr, nullptr) == 0;
}

bool CDownloaderDoc::MoveFailedFileAside(const std::string& path) {
    if (m_failedPath.empty() || !NamesSameFile(m_failedPath, path))
        return true;
    std::string movedTo;
    if (!PathIsMissing(path)) {
        if (!MoveAsideAsBad(path, &movedTo)) {
            std::fprintf(stderr,
                         "Tollaven: the queue \"%s\" did not load whole and could not be moved "
                         "aside; it is not saved over\n",
                         path.c_str());
            return false;
        }
        std::fprintf(stderr, "Tollaven: the queue \"%s\" that did not load is kept as \"%s\"\n",
                     path.c_str(), movedTo.c_str());
    }
    m_failedPath.clear();
    return true;
}

} // namespace tollaven
