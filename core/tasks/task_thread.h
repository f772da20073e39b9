#pragma once
// Threads of their own for tasks started without a pool. Each runs one job at the lowest
// priority and ends; ended threads are joined when the next one starts and at exit, so none is
// detached and none is joined by itself.

#include <sys/types.h>

namespace tollaven {

// The kernel id of the new thread, 0 when the system refuses one.
pid_t StartTaskThread(void (*procedure)(void* parameter), void* parameter);

} // namespace tollaven
