#pragma once
// What a session tells the transfer that uses it about the progress of a download or upload:
// positions and totals in bytes, -1 for a total that is not known. The transfer task's progress
// object implements it; calls come on the transfer's own thread.

#include <cstdint>

namespace tollaven {

class ITransferProgress {
public:
    virtual ~ITransferProgress() = default;
    // The transfer starts at `position` (a resume offset) towards `total`.
    virtual void Begin(int64_t position, int64_t total) = 0;
    virtual void SetPosition(int64_t position, int64_t total) = 0;
    virtual void Update(int64_t position) = 0;
    virtual void SetTotal(int64_t total) = 0;
    virtual void Advance(int64_t delta) = 0;
    // Called while nothing moves, so that the figures can age.
    virtual void Tick() = 0;
};

} // namespace tollaven
