#pragma once
// The program's two views of one monotonic clock:
// - a 32-bit millisecond tick for change stamps and the time-outs of waits (it wraps after
//   49.7 days, so compare ticks by difference, never by order);
// - 64-bit milliseconds since the process started for deadlines, speeds and delays (never wraps).

#include <cstdint>

namespace tollaven {

uint32_t GetTickCount32();
// The change stamp that follows `previous`: the tick now, or `previous` + 1 when the clock has
// not moved past it, so stamps only ever grow (by difference, across the wrap).
uint32_t NextChangeStamp(uint32_t previous);
int64_t GetMillisecondsSinceStart();

// Microseconds since the process started, for rate measurements finer than a millisecond.
int64_t GetMicrosecondsSinceStart();

void SleepMilliseconds(uint32_t milliseconds);

} // namespace tollaven
