/*
 * Counts references atomically; the Release that brings the count to zero deletes the handle, so
 * callers must not touch it afterwards.
 */
#include "net/socket/socket_handle.h"

namespace tollaven {

int32_t CSocketHandle::AddRef() {
    return m_refCount.fetch_add(1, std::memory_order_relaxed) + 1;
}

int32_t CSocketHandle::Release() {
    int32_t count = m_refCount.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (count == 0)
        delete this;
    return count;
}

} // namespace tollaven
