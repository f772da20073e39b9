#pragma once
// The reference-counted holder of a connection's socket. The deadline table names a socket by
// its handle, and a close through the handle reaches a call that waits on it in any thread.

#include <atomic>
#include <cstdint>

#include "platform/net/socket.h"

namespace tollaven {

class CSocketHandle {
public:
    // A handle without a socket, holding one reference.
    CSocketHandle() = default;
    CSocketHandle(const CSocketHandle&) = delete;
    CSocketHandle& operator=(const CSocketHandle&) = delete;

    int32_t AddRef();
    // Deletes the handle (closing its socket without a shutdown) at zero.
    int32_t Release();

    CSocket& GetSocket() { return m_socket; }
    bool IsValid() const { return m_socket.IsValid(); }
    // Ends the socket (graceful: the sending side is shut down first); a call waiting on it
    // in another thread returns at once.
    bool Close(bool graceful) { return m_socket.Close(graceful); }

protected:
    virtual ~CSocketHandle() = default;

private:
    std::atomic<int32_t> m_refCount{1};
    CSocket m_socket;
};

} // namespace tollaven
