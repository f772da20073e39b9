#pragma once
// The one document of the main window: the transfer queue, that is the walker project with its
// walks. The document holds no data of its own. It owns the project for its whole life, stores
// it in and loads it from queue files, and empties it for a new document.
//
// A queue file is the only copy of the user's walks, so:
// - saving builds the file in memory and replaces the old one atomically: a failed or
//   interrupted save leaves the old file whole;
// - a file that did not load, or loaded only in part, is never written over: before the next
//   save to its path it is moved aside as "<name>.bad" (and when it cannot be moved, nothing is
//   saved there);
// - New and Open first save the current queue to its own path, since there is one project and
//   nothing else keeps the old walks; when that save fails and walks would be lost, they refuse.
//
// The user-interface thread calls everything here.

#include <string>
#include <vector>

#include "links/queue/walk_project_file.h"

namespace tollaven {

class CArchiveReader;
class CArchiveWriter;
class CWalkProject;
class IWalkReportSink;

class CDownloaderDoc {
public:
    CDownloaderDoc();
    // Stops the walker thread, waiting for it to end, before the project is released.
    ~CDownloaderDoc();
    CDownloaderDoc(const CDownloaderDoc&) = delete;
    CDownloaderDoc& operator=(const CDownloaderDoc&) = delete;

    CWalkProject* GetProject() const { return m_project; }

    // "Queue/TransferQueue.tvn" in the user data folder, with the folders made (0700) and an
    // empty file (the empty queue) where there was none; empty when there is no data folder.
    static std::string PrepareDefaultQueueFile();
    // The file a new queue is kept in: the default queue file while it holds no walk, else the
    // first of "TransferQueue(1).tvn", "TransferQueue(2).tvn" ... beside it that holds none (made
    // empty where missing). A file that holds walks is never chosen, so that the empty queue of
    // New is never saved over another queue. Empty when there is no such file.
    static std::string PrepareNewQueueFile();

    // New: saves the current queue, then stops and empties the project; the document has no
    // path afterwards. False (nothing changed) when the queue could not be saved.
    bool OnNewDocument();
    // Open: saves the current queue, then loads the file at `path`, which becomes the
    // document's path. An empty file is the empty queue; a file that does not load leaves the
    // project empty (GetLoadResult tells why). False, with nothing changed, when the current
    // queue could not be saved or the file cannot be read. The document's own file is not
    // read again.
    bool OnOpenDocument(const std::string& path);
    // Writes the queue to `path` (the document's path stays). False when nothing was written.
    bool OnSaveDocument(const std::string& path);
    // Saves to the document's path; false without one.
    bool DoFileSave();

    // The queue file's form, both ways (the project's own).
    void Serialize(CArchiveWriter& archive);
    EQueueFileLoad Serialize(CArchiveReader& archive);

    const std::string& GetPathName() const { return m_path; }
    void SetPathName(const std::string& path) { m_path = path; }
    bool IsModified() const { return m_modified; }
    void SetModifiedFlag(bool modified = true) { m_modified = modified; }
    // How the last Open went, for the main window to tell the user.
    EQueueFileLoad GetLoadResult() const { return m_loadResult; }

    // The report writer of the walker's report mode: "No report." at level 0 into `sink`,
    // when there is one.
    static void WriteNoReport(IWalkReportSink* sink);

private:
    // Saves the queue before New or Open replace it; false when walks would be lost.
    bool SaveBeforeReplacing();
    // Moves a file that failed to load aside before the first save over it; false when it is
    // still in the way.
    bool MoveFailedFileAside(const std::string& path);

    CWalkProject* m_project;
    std::string m_path;
    bool m_modified = false;
    EQueueFileLoad m_loadResult = EQueueFileLoad::kLoaded;
    // The path whose file did not load whole and is still there; empty when none.
    std::string m_failedPath;
    // Where saves build the file, in pieces that large trees are built in side by side; kept
    // between saves.
    std::vector<std::string> m_savePieces;
};

} // namespace tollaven
