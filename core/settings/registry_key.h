#pragma once
// Typed access to the per-user registry (platform/registry/registry.h): free functions over an
// open key, and CRegistryKey, the value store over one key, so that settings reach the registry
// with the same calls that reach an XML tree.
//
// Every operation answers true on success and leaves its outputs untouched on failure.
// Value names may carry a subkey: "Misc\\Max MRU Size" and "Misc/Max MRU Size" both name the
// value "Max MRU Size" of the subkey "Misc" (split at the last '\\' or '/').

#include <cstdint>
#include <string>
#include <string_view>

#include "core/base/value_store.h"
#include "core/settings/prop_value.h"
#include "platform/registry/registry.h"

namespace tollaven {

class IStringSink;

// A string value (its text up to the terminating zero). A value stored without any byte reads
// as success and leaves `text` as it was.
bool RegReadString(RegistryKey key, std::string_view name, std::string& text);
bool RegWriteString(RegistryKey key, std::string_view name, std::string_view text);
// A 32-bit value of the number type, exactly 4 bytes.
bool RegReadDword(RegistryKey key, std::string_view name, uint32_t& number);
bool RegWriteDword(RegistryKey key, std::string_view name, uint32_t number);
// A binary value of exactly 8 bytes, little-endian.
bool RegReadInt64(RegistryKey key, std::string_view name, int64_t& number);
bool RegWriteInt64(RegistryKey key, std::string_view name, int64_t number);
// A binary value that fits `size` bytes; `size` becomes its length.
bool RegReadBinary(RegistryKey key, std::string_view name, void* buffer, uint32_t& size);
bool RegWriteBinary(RegistryKey key, std::string_view name, const void* data, uint32_t size);
bool RegQueryBinarySize(RegistryKey key, std::string_view name, uint32_t& size);

// By the value's type: int as a 32-bit number, int64 and double as 8 binary bytes, text as a
// string, blob as binary bytes of its length. Reading fills `value` as the type it holds on
// entry. Other types fail.
bool ReadRegistryValue(RegistryKey key, std::string_view name, CPropValue& value);
bool WriteRegistryValue(RegistryKey key, std::string_view name, const CPropValue& value);

// Deletes the subkey with everything under it, depth first. An empty subkey fails (it would
// name the parent itself).
bool DeleteRegistryKeyTree(RegistryKey parent, std::string_view subkey);

// Splits a value name at its last '\\' or '/' into the subkey (empty when there is none or the
// separator comes first) and the value name.
void SplitRegistryValuePath(std::string_view name, std::string_view& subkey,
                            std::string_view& valueName);

class CRegistryKey : public IValueStore {
public:
    // What Open did.
    enum EOpenResult { kOpenFailed = 0, kCreated = 1, kOpened = 2 };

    CRegistryKey() = default;
    ~CRegistryKey() override;
    CRegistryKey(const CRegistryKey&) = delete;
    CRegistryKey& operator=(const CRegistryKey&) = delete;

    // Closes first. Read-only: opens an existing key for reading. Otherwise opens it for
    // reading and writing, creating it (and the keys above it) when missing.
    int Open(std::string_view path, bool readOnly, RegistryKey parent);
    // The same under another open key.
    int OpenFrom(std::string_view path, bool readOnly, const CRegistryKey& other);
    // Closing a key opened directly under a root saves what was changed through it.
    void Close();
    bool IsOpen() const { return m_key != kNoRegistryKey; }
    RegistryKey GetHandle() const { return m_key; }
    const std::string& GetPath() const { return m_path; }

    // IValueStore. Reads open a named subkey read-only; writes create it when missing.
    bool ReadString(std::string_view name, std::string& value) override;
    bool WriteString(std::string_view name, std::string_view value) override;
    bool ReadDword(std::string_view name, uint32_t& value) override;
    bool WriteDword(std::string_view name, uint32_t value) override;
    bool ReadInt64(std::string_view name, int64_t& value) override;
    bool WriteInt64(std::string_view name, int64_t value) override;
    bool WriteBinary(std::string_view name, const void* data, uint32_t size) override;
    bool ReadBinary(std::string_view name, void* buffer, uint32_t& size) override;
    // On this key itself: the name is not split.
    bool GetBinarySize(std::string_view name, uint32_t& size) override;
    // Deletes the subkey tree under this key.
    bool DeleteKeyTree(std::string_view name) override;

    bool ReadValue(std::string_view name, CPropValue& value);
    bool WriteValue(std::string_view name, const CPropValue& value);

    // The name of subkey `index`. `longest` holds the longest subkey name length when known
    // (negative: asked here with QueryInfo); a name longer than that fails.
    bool EnumSubkey(uint32_t index, std::string& name, int32_t& longest);
    bool QueryInfo(CRegistryKeyInfo& info);
    // Opens `path` under `root` into this key and, for every subkey in order, adds the string
    // value `valueName` to `sink` when the subkey has it. Stops with false at the first subkey
    // that cannot be opened; true when every one was visited.
    bool CollectSubkeyValues(IStringSink& sink, RegistryKey root, std::string_view path,
                             std::string_view valueName);

private:
    // Runs `operation` on the key that `name` addresses with the bare value name.
    template <typename Operation>
    bool OnValueKey(std::string_view name, bool write, Operation&& operation);

    RegistryKey m_key = kNoRegistryKey;
    RegistryKey m_parent = kNoRegistryKey; // not owned
    std::string m_path;
};

} // namespace tollaven
