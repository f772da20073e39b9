#pragma once
// What a connection tells the transfer that uses it about the bytes it moves.

#include <cstdint>

namespace tollaven {

// Each call takes a byte count (1 or more) and the time of the step on the process's
// microsecond clock (GetMicrosecondsSinceStart), the counter the throughput samplers read.
// Every successful receive is reported twice: raw by the system call, then once more by
// Receive; sends likewise. Calls come on the transfer's own thread.
class ITrafficObserver {
public:
    virtual ~ITrafficObserver() = default;
    virtual void OnRawReceived(int32_t count, int64_t startTime) = 0;
    virtual void OnRawSent(int32_t count, int64_t startTime) = 0;
    virtual void OnReceived(int32_t count, int64_t startTime) = 0;
    virtual void OnSent(int32_t count, int64_t startTime) = 0;
};

} // namespace tollaven
