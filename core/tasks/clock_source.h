#pragma once
// Milliseconds since the process started, behind an interface so that retry deadlines and
// delayed messages can be driven by a test clock instead of real waiting.

#include <cstdint>

namespace tollaven {

class IClockSource {
public:
    virtual ~IClockSource() = default;
    virtual int64_t GetMillisecondsSinceStart() = 0;
};

// The process's monotonic clock (platform/kernel/clock.h); never destroyed.
IClockSource& GetSystemClockSource();

} // namespace tollaven
