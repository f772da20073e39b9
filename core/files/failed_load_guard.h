#pragma once
// Keeps a data file that could not be read from being replaced by the empty store its failed
// load left behind. The owner notes each load; before each save it asks whether the save may
// go ahead. A store unchanged since the failed load must not be saved over the file, which may
// still be worth something to its owner; a store that changed since moves the file aside as
// "<path>.bad" first, so neither is lost. Once the file is gone from the path (its owner moved
// it aside at start-up), saves go ahead. It has no lock: its owner holds its own around it.

#include <cstdint>
#include <string>

namespace tollaven {

// Renames the file to "<path>.bad", or to the first free "<path>(n).bad" when that is taken;
// nothing is ever replaced. False when it could not be moved.
bool MoveAsideAsBad(const std::string& path, std::string* movedTo = nullptr);

class CFailedLoadGuard {
public:
    // After a load of `path`: `failed` when a file was there and could not be read, with the
    // store's change stamp right after that load.
    void NoteLoad(const std::string& path, bool failed, uint32_t stamp);
    // Before a save to `path` of a store whose change stamp is `stamp`: false when the save must
    // not happen (unchanged since the failed load, or the file could not be moved aside).
    bool PrepareSave(const std::string& path, uint32_t stamp);

private:
    std::string m_failedPath; // empty when the last load succeeded or found no file
    uint32_t m_failedStamp = 0;
};

} // namespace tollaven
