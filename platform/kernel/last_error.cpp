/*
 * Keeps one number per thread, 0 until that thread sets it; reading does not clear it.
 */
#include "platform/kernel/last_error.h"

namespace tollaven {
namespace {

thread_local uint32_t t_lastError = 0;

} // namespace

uint32_t GetThreadLastError() {
    return t_lastError;
}

void SetThreadLastError(uint32_t error) {
    t_lastError = error;
}

} // namespace tollaven
