#pragma once
// The calling thread's last error number. Operations that answer only success or failure (the
// security provider's client, for one) leave the reason here, and the caller reads it on the
// same thread before anything else can overwrite it.

#include <cstdint>

namespace tollaven {

uint32_t GetThreadLastError();
void SetThreadLastError(uint32_t error);

} // namespace tollaven
