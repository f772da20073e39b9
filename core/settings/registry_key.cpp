/*
 * Turns typed values into registry bytes and back. The free functions check type and size on an
 * open key, and the integer, double and property value forms build on them. CRegistryKey owns one
 * open handle: Open or OpenFrom must succeed before its value calls can. Most of those calls go
 * through OnValueKey, which splits the name, opens or creates the subkey it carries, runs the
 * matching free function there and closes the subkey again. Deleting a tree and collecting values
 * from subkeys walk the registry one level at a time.
 */
#include "core/settings/registry_key.h"

#include <cstring>
#include <limits>
#include <vector>

#include "core/base/string_sink.h"

namespace tollaven {
namespace {

// The room for a subkey name when the key cannot tell its longest one.
constexpr size_t kUnknownSubkeyNameLength = 200;

// Succeeds only when the value exists with exactly the wanted type; nothing is converted. `value`
// may already be filled when the type check fails, so callers pass a local and copy out of it only
// after success.
bool QueryTyped(RegistryKey key, std::string_view name, uint32_t type, CRegistryValue& value) {
    return key != kNoRegistryKey && RegistryQueryValue(key, name, value) == kRegOk &&
           value.type == type;
}

bool SetTyped(RegistryKey key, std::string_view name, uint32_t type, const void* data,
              size_t size) {
    // The size is checked before the cast below, which would otherwise cut a length above 32 bits
    // down to its low part and store a truncated value as if it were complete.
    if (key == kNoRegistryKey || size > std::numeric_limits<uint32_t>::max())
        return false;
    return RegistrySetValue(key, name, type, data, static_cast<uint32_t>(size)) == kRegOk;
}

// Lowest byte first whatever the machine's own byte order: 0x0102 becomes 02 01 followed by six
// zero bytes. GetLittleEndian64 is the exact inverse, so the two must change together.
void PutLittleEndian64(uint64_t number, uint8_t* bytes) {
    for (int i = 0; i < 8; ++i)
        bytes[i] = static_cast<uint8_t>(number >> (8 * i));
}

uint64_t GetLittleEndian64(const uint8_t* bytes) {
    uint64_t number = 0;
    // Starts at the highest byte and shifts it up as lower ones join: for 02 01 00 00 00 00 00 00
    // the number stays 0 until i = 1 gives 1, then i = 0 gives 0x0102.
    for (int i = 7; i >= 0; --i)
        number = number << 8 | bytes[i];
    return number;
}

bool ReadBlobValue(RegistryKey key, std::string_view name, CPropValue& value) {
    CRegistryValue stored;
    // SetBlob is given a signed 32-bit length, so a longer value is refused here rather than
    // turned negative by the cast.
    if (!QueryTyped(key, name, kRegBinary, stored) ||
        stored.data.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max()))
        return false;
    value.SetBlob(stored.data.data(), static_cast<int32_t>(stored.data.size()));
    return true;
}

bool ReadDoubleValue(RegistryKey key, std::string_view name, CPropValue& value) {
    int64_t bits = 0;
    if (!RegReadInt64(key, name, bits))
        return false;
    double number = 0;
    // The eight bytes are the double's bit pattern, not a converted integer: 1.0 is held as
    // 0x3FF0000000000000. WriteRegistryValue makes the same copy in the other direction, so all
    // bits survive a round trip.
    std::memcpy(&number, &bits, sizeof(number));
    value.SetDouble(number);
    return true;
}

} // namespace

bool RegReadString(RegistryKey key, std::string_view name, std::string& text) {
    CRegistryValue value;
    if (!QueryTyped(key, name, kRegString, value))
        return false;
    if (value.data.empty())
        return true;
    // The text ends at the first zero, whether or not the stored bytes carry one.
    const char* begin = reinterpret_cast<const char*>(value.data.data());
    // The stored size bounds the search, so a value without a terminating zero is taken whole and
    // nothing beyond its bytes is read.
    text.assign(begin, ::strnlen(begin, value.data.size()));
    return true;
}

bool RegWriteString(RegistryKey key, std::string_view name, std::string_view text) {
    std::vector<uint8_t> bytes(text.begin(), text.end());
    // The added zero also gives an empty text one stored byte. It then reads back as an empty
    // string; with no bytes at all, RegReadString would leave the caller's old text in place.
    bytes.push_back(0);
    return SetTyped(key, name, kRegString, bytes.data(), bytes.size());
}

bool RegReadDword(RegistryKey key, std::string_view name, uint32_t& number) {
    CRegistryValue value;
    if (!QueryTyped(key, name, kRegDword, value) || value.data.size() != 4)
        return false;
    // Little-endian again: 05 01 00 00 gives 5 + 256 = 261. Only the top byte needs the cast,
    // because a byte promotes to a signed int and a value of 0x80 or more shifted by 24 would not
    // fit in one.
    number = value.data[0] | value.data[1] << 8 | value.data[2] << 16 |
             static_cast<uint32_t>(value.data[3]) << 24;
    return true;
}

bool RegWriteDword(RegistryKey key, std::string_view name, uint32_t number) {
    const CRegistryValue value = CRegistryValue::FromDword(number);
    return SetTyped(key, name, kRegDword, value.data.data(), value.data.size());
}

bool RegReadInt64(RegistryKey key, std::string_view name, int64_t& number) {
    CRegistryValue value;
    if (!QueryTyped(key, name, kRegBinary, value) || value.data.size() != 8)
        return false;
    number = static_cast<int64_t>(GetLittleEndian64(value.data.data()));
    return true;
}

bool RegWriteInt64(RegistryKey key, std::string_view name, int64_t number) {
    uint8_t bytes[8];
    PutLittleEndian64(static_cast<uint64_t>(number), bytes);
    return SetTyped(key, name, kRegBinary, bytes, sizeof(bytes));
}

// `size` is the buffer's capacity on entry and the value's length on success. With a capacity of
// 16, a 10-byte value is copied and `size` becomes 10, while a 20-byte value fails and `size`
// stays 16. A null buffer is accepted only for a value of zero length, and the copy is skipped
// then.
bool RegReadBinary(RegistryKey key, std::string_view name, void* buffer, uint32_t& size) {
    CRegistryValue value;
    if (!QueryTyped(key, name, kRegBinary, value) || value.data.size() > size ||
        (buffer == nullptr && !value.data.empty()))
        return false;
    if (!value.data.empty())
        std::memcpy(buffer, value.data.data(), value.data.size());
    size = static_cast<uint32_t>(value.data.size());
    return true;
}

bool RegWriteBinary(RegistryKey key, std::string_view name, const void* data, uint32_t size) {
    if (data == nullptr && size > 0)
        return false;
    return SetTyped(key, name, kRegBinary, data, size);
}

bool RegQueryBinarySize(RegistryKey key, std::string_view name, uint32_t& size) {
    CRegistryValue value;
    if (!QueryTyped(key, name, kRegBinary, value))
        return false;
    size = static_cast<uint32_t>(value.data.size());
    return true;
}

// `value` selects the format by the type it already holds, so the caller must give it a type
// first. It is set only after the read has succeeded, which keeps its earlier content on failure.
bool ReadRegistryValue(RegistryKey key, std::string_view name, CPropValue& value) {
    switch (value.GetType()) {
    case kPropInt: {
        uint32_t number = 0;
        if (!RegReadDword(key, name, number))
            return false;
        // The cast restores the sign that WriteRegistryValue folded into the unsigned number: -1
        // is stored as 0xFFFFFFFF and comes back as -1.
        value.SetInt(static_cast<int32_t>(number));
        return true;
    }
    case kPropInt64: {
        int64_t number = 0;
        if (!RegReadInt64(key, name, number))
            return false;
        value.SetInt64(number);
        return true;
    }
    case kPropDouble:
        return ReadDoubleValue(key, name, value);
    case kPropText: {
        std::string text;
        // Starts from the current text because RegReadString succeeds without touching its output
        // when the stored value has no bytes. Starting from an empty string would wipe the current
        // text in that case.
        value.ToText(text, false);
        if (!RegReadString(key, name, text))
            return false;
        value.SetText(text);
        return true;
    }
    case kPropBlob:
        return ReadBlobValue(key, name, value);
    default:
        return false;
    }
}

bool WriteRegistryValue(RegistryKey key, std::string_view name, const CPropValue& value) {
    int32_t number = 0;
    int64_t wide = 0;
    double real = 0;
    std::string text;
    switch (value.GetType()) {
    case kPropInt:
        value.ToInt(number, false);
        return RegWriteDword(key, name, static_cast<uint32_t>(number));
    case kPropInt64:
        value.ToInt64(wide, false);
        return RegWriteInt64(key, name, wide);
    case kPropDouble:
        value.ToDouble(real, false);
        std::memcpy(&wide, &real, sizeof(wide));
        return RegWriteInt64(key, name, wide);
    case kPropText:
        value.ToText(text, false);
        return RegWriteString(key, name, text);
    case kPropBlob: {
        const auto bytes = value.GetBlob();
        // Goes straight to SetTyped, which takes a size_t and checks it, instead of narrowing the
        // length to the 32 bits that RegWriteBinary accepts.
        return SetTyped(key, name, kRegBinary, bytes.data(), bytes.size());
    }
    default:
        return false;
    }
}

// A name made only of backslashes is refused like an empty one, since it has no key name in it.
// The walk recurses once per level and is not undone on failure: subkeys deleted before the one
// that failed stay deleted.
bool DeleteRegistryKeyTree(RegistryKey parent, std::string_view subkey) {
    if (parent == kNoRegistryKey || subkey.find_first_not_of('\\') == std::string_view::npos)
        return false;
    RegistryKey key = kNoRegistryKey;
    if (RegistryOpenKey(parent, subkey, kRegKeyAllAccess, key) != kRegOk)
        return false;
    // Always the first subkey: the list shrinks as they go. A subkey that cannot be deleted
    // ends the walk instead of being tried for ever.
    bool deleted = true;
    std::string child;
    while (deleted && RegistryEnumKey(key, 0, child) == kRegOk)
        deleted = DeleteRegistryKeyTree(key, child);
    // The handle is closed on both outcomes and before the key itself is deleted, so no handle
    // opened here outlives the key.
    RegistryCloseKey(key);
    return deleted && RegistryDeleteKey(parent, subkey) == kRegOk;
}

void SplitRegistryValuePath(std::string_view name, std::string_view& subkey,
                            std::string_view& valueName) {
    // Only the last separator counts, and the two kinds may be mixed: "A/B\C" gives subkey "A/B"
    // and value "C". "/C" gives an empty subkey, and "Misc/" an empty value name. Both results are
    // views into `name` and must not outlive it.
    const size_t separator = name.find_last_of("\\/");
    if (separator == std::string_view::npos) {
        subkey = {};
        valueName = name;
        return;
    }
    subkey = name.substr(0, separator);
    valueName = name.substr(separator + 1);
}

CRegistryKey::~CRegistryKey() {
    Close();
}

// Whatever was open is closed even if the new open fails, and the members are set only on success,
// so after kOpenFailed the object is closed.
int CRegistryKey::Open(std::string_view path, bool readOnly, RegistryKey parent) {
    Close();
    if (parent == kNoRegistryKey)
        return kOpenFailed;
    RegistryKey key = kNoRegistryKey;
    int result = kOpenFailed;
    if (RegistryOpenKey(parent, path, readOnly ? kRegKeyRead : kRegKeyAllAccess, key) == kRegOk) {
        result = kOpened;
    } else if (!readOnly) {
        bool created = false;
        // `created` tells a new key from one that was there after all, for which the answer is
        // kOpened even though the first attempt to open it failed.
        if (RegistryCreateKey(parent, path, kRegKeyAllAccess, key, &created) == kRegOk)
            result = created ? kCreated : kOpened;
    }
    if (result != kOpenFailed) {
        m_key = key;
        m_parent = parent;
        m_path = path;
    }
    return result;
}

int CRegistryKey::OpenFrom(std::string_view path, bool readOnly, const CRegistryKey& other) {
    return Open(path, readOnly, other.m_key);
}

void CRegistryKey::Close() {
    // A handle equal to the parent's belongs to the caller and is only forgotten here, never
    // closed. Resetting the members makes a second Close, such as the destructor's, harmless.
    if (m_key != kNoRegistryKey && m_key != m_parent)
        RegistryCloseKey(m_key);
    m_key = kNoRegistryKey;
    m_parent = kNoRegistryKey;
    m_path.clear();
}

template <typename Operation>
bool CRegistryKey::OnValueKey(std::string_view name, bool write, Operation&& operation) {
    if (m_key == kNoRegistryKey)
        return false;
    std::string_view subkey;
    std::string_view valueName;
    SplitRegistryValuePath(name, subkey, valueName);
    // Without a subkey the operation runs on the object's own handle, which must stay open. Only a
    // handle opened below is closed after the operation, whether that succeeded or not.
    if (subkey.empty())
        return operation(m_key, valueName);
    RegistryKey key = kNoRegistryKey;
    const int32_t status = write ? RegistryCreateKey(m_key, subkey, kRegKeyAllAccess, key, nullptr)
                                 : RegistryOpenKey(m_key, subkey, kRegKeyRead, key);
    if (status != kRegOk)
        return false;
    const bool done = operation(key, valueName);
    RegistryCloseKey(key);
    return done;
}

bool CRegistryKey::ReadString(std::string_view name, std::string& value) {
    return OnValueKey(name, false, [&](RegistryKey key, std::string_view valueName) {
        return RegReadString(key, valueName, value);
    });
}

bool CRegistryKey::WriteString(std::string_view name, std::string_view value) {
    return OnValueKey(name, true, [&](RegistryKey key, std::string_view valueName) {
        return RegWriteString(key, valueName, value);
    });
}

bool CRegistryKey::ReadDword(std::string_view name, uint32_t& value) {
    return OnValueKey(name, false, [&](RegistryKey key, std::string_view valueName) {
        return RegReadDword(key, valueName, value);
    });
}

bool CRegistryKey::WriteDword(std::string_view name, uint32_t value) {
    return OnValueKey(name, true, [&](RegistryKey key, std::string_view valueName) {
        return RegWriteDword(key, valueName, value);
    });
}

bool CRegistryKey::ReadInt64(std::string_view name, int64_t& value) {
    return OnValueKey(name, false, [&](RegistryKey key, std::string_view valueName) {
        return RegReadInt64(key, valueName, value);
    });
}

bool CRegistryKey::WriteInt64(std::string_view name, int64_t value) {
    return OnValueKey(name, true, [&](RegistryKey key, std::string_view valueName) {
        return RegWriteInt64(key, valueName, value);
    });
}

bool CRegistryKey::WriteBinary(std::string_view name, const void* data, uint32_t size) {
    return OnValueKey(name, true, [&](RegistryKey key, std::string_view valueName) {
        return RegWriteBinary(key, valueName, data, size);
    });
}

// A read opens its subkey read-only: a failed read changes nothing, not even by leaving an
// empty key behind.
bool CRegistryKey::ReadBinary(std::string_view name, void* buffer, uint32_t& size) {
    return OnValueKey(name, false, [&](RegistryKey key, std::string_view valueName) {
        return RegReadBinary(key, valueName, buffer, size);
    });
}

bool CRegistryKey::GetBinarySize(std::string_view name, uint32_t& size) {
    return RegQueryBinarySize(m_key, name, size);
}

bool CRegistryKey::DeleteKeyTree(std::string_view name) {
    return DeleteRegistryKeyTree(m_key, name);
}

bool CRegistryKey::ReadValue(std::string_view name, CPropValue& value) {
    return OnValueKey(name, false, [&](RegistryKey key, std::string_view valueName) {
        return ReadRegistryValue(key, valueName, value);
    });
}

bool CRegistryKey::WriteValue(std::string_view name, const CPropValue& value) {
    return OnValueKey(name, true, [&](RegistryKey key, std::string_view valueName) {
        return WriteRegistryValue(key, valueName, value);
    });
}

// `longest` carries the limit between calls, so a caller that starts with -1 pays for QueryInfo
// once. If that query fails it stays negative, the fixed room applies and the next call asks
// again. With a limit of 12, a name of 13 characters fails and `name` is unchanged.
bool CRegistryKey::EnumSubkey(uint32_t index, std::string& name, int32_t& longest) {
    if (m_key == kNoRegistryKey)
        return false;
    size_t room = kUnknownSubkeyNameLength;
    if (longest < 0) {
        CRegistryKeyInfo info;
        if (QueryInfo(info))
            longest = static_cast<int32_t>(info.longestSubkeyName);
    }
    if (longest >= 0)
        room = static_cast<size_t>(longest);
    std::string found;
    if (RegistryEnumKey(m_key, index, found) != kRegOk || found.size() > room)
        return false;
    name = std::move(found);
    return true;
}

bool CRegistryKey::QueryInfo(CRegistryKeyInfo& info) {
    return m_key != kNoRegistryKey && RegistryQueryInfoKey(m_key, info) == kRegOk;
}

bool CRegistryKey::CollectSubkeyValues(IStringSink& sink, RegistryKey root, std::string_view path,
                                       std::string_view valueName) {
    // This object stays open on `path` after the call, because each subkey is opened through its
    // handle during the walk.
    if (Open(path, true, root) == kOpenFailed)
        return false;
    std::string name;
    int32_t longest = -1;
    for (uint32_t index = 0; EnumSubkey(index, name, longest); ++index) {
        CRegistryKey subkey;
        if (subkey.OpenFrom(name, true, *this) == kOpenFailed)
            return false;
        // A fresh string for each subkey keeps the text of the previous one from being added again
        // when a value is stored without any bytes.
        std::string text;
        if (RegReadString(subkey.GetHandle(), valueName, text))
            sink.Add(text);
    }
    return true;
}

} // namespace tollaven
