#pragma once
// Reading what a peer sent through a connection, for tests.

#include <cstddef>
#include <cstdint>
#include <string>

#include "net/socket/connection.h"

namespace tollaven::testing {

// Receives until `count` bytes came or the stream ended or failed; what came.
inline std::string ReceiveText(CConnection& connection, size_t count) {
    std::string text;
    char buffer[64];
    while (text.size() < count) {
        const int32_t got = connection.Receive(buffer, sizeof(buffer));
        if (got <= 0)
            break;
        text.append(buffer, static_cast<size_t>(got));
    }
    return text;
}

} // namespace tollaven::testing
