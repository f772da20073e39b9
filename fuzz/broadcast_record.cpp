// Hostile datagrams on a copy's broadcast socket: any process of the user can send one. Only a
// record of the exact size and magic with a known code may decode, and what decodes must encode
// back to the same bytes.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "platform/kernel/broadcast_bus.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const auto record = tollaven::DecodeBroadcast(bytes);
    if (!record)
        return 0;
    if (size != tollaven::kBroadcastRecordSize || !tollaven::IsKnownBroadcastCode(record->code))
        std::abort();
    const auto again = tollaven::EncodeBroadcast(*record);
    if (std::memcmp(again.data(), data, size) != 0)
        std::abort();
    return 0;
}
