#pragma once
// A lock file that one running copy holds for its whole life (flock, exclusive, never waited
// for). The kernel drops the lock when the copy ends in any way, a crash included, so a dead
// copy never keeps the next one from starting.

#include <string>

namespace tollaven {

enum class ELockResult {
    kTaken, // this copy holds it now
    kHeldByOther,
    kFailed, // the file could not be opened
};

class CInstanceLock {
public:
    CInstanceLock() = default;
    ~CInstanceLock() { Release(); }
    CInstanceLock(const CInstanceLock&) = delete;
    CInstanceLock& operator=(const CInstanceLock&) = delete;

    // Opens (creating, 0600) and locks `path`. Taking a lock already held here answers kTaken.
    ELockResult Take(const std::string& path);
    // Drops the lock; the file stays (removing it would race with a copy taking it).
    void Release();
    bool IsHeld() const { return m_fd >= 0; }

private:
    int m_fd = -1;
};

} // namespace tollaven
