#pragma once
// Typed values addressed by a path ("Connections/Max Connects"), so that the settings can be
// stored in the per-user settings store or in an XML tree with the same calls. Every operation
// returns true on success.

#include <cstdint>
#include <string>
#include <string_view>

namespace tollaven {

class IValueStore {
public:
    virtual ~IValueStore() = default;
    virtual bool ReadString(std::string_view name, std::string& value) = 0;
    virtual bool WriteString(std::string_view name, std::string_view value) = 0;
    virtual bool ReadDword(std::string_view name, uint32_t& value) = 0;
    virtual bool WriteDword(std::string_view name, uint32_t value) = 0;
    virtual bool ReadInt64(std::string_view name, int64_t& value) = 0;
    virtual bool WriteInt64(std::string_view name, int64_t value) = 0;
    virtual bool WriteBinary(std::string_view name, const void* data, uint32_t size) = 0;
    // `size` holds the room of `buffer` on entry and the bytes stored on return.
    virtual bool ReadBinary(std::string_view name, void* buffer, uint32_t& size) = 0;
    virtual bool GetBinarySize(std::string_view name, uint32_t& size) = 0;
    virtual bool DeleteKeyTree(std::string_view name) = 0;
};

} // namespace tollaven
