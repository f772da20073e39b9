#pragma once
// The keys and values of one registry hive held in memory. Key and value names compare
// without regard to ASCII letter case and keep the spelling they were created with; subkeys
// and values are kept in that case-folded order, which is also the enumeration order.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tollaven {

// Value types, numbered as the stored file's "hex(N)" form numbers them.
enum ERegistryType : uint32_t {
    kRegNone = 0,
    kRegString = 1, // UTF-8 text followed by its terminating zero
    kRegBinary = 3,
    kRegDword = 4, // 4 bytes, little-endian
};

// Limits on names and nesting, so that hostile stored files stay cheap to hold and walk.
inline constexpr size_t kMaxRegistryKeyNameLength = 255;
inline constexpr size_t kMaxRegistryValueNameLength = 16383;
inline constexpr size_t kMaxRegistryKeyDepth = 512;

struct CRegistryValue {
    uint32_t type = kRegNone;
    std::vector<uint8_t> data;

    static CRegistryValue FromString(std::string_view text);
    static CRegistryValue FromDword(uint32_t number);
    static CRegistryValue FromBytes(uint32_t type, const void* data, size_t size);

    bool operator==(const CRegistryValue& other) const = default;
};

struct CNoCaseLess {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const;
};

// A key path as its names, root first.
using RegistryPath = std::vector<std::string>;

// Splits "a\\b\\c" at '\\' into `path` (empty parts are skipped). False for a name that is too
// long or holds a control character, or a path deeper than the limit.
bool SplitRegistryPath(std::string_view text, RegistryPath& path);
// A value name may be empty (the key's default value) but holds no CR, LF or NUL, which the
// stored line form could not carry.
bool IsValidRegistryValueName(std::string_view name);

class CRegistryTreeKey {
public:
    using Values = std::map<std::string, CRegistryValue, CNoCaseLess>;
    using Subkeys = std::map<std::string, std::unique_ptr<CRegistryTreeKey>, CNoCaseLess>;

    const Values& GetValues() const { return m_values; }
    const Subkeys& GetSubkeys() const { return m_subkeys; }

    const CRegistryValue* FindValue(std::string_view name) const;
    // Replaces the value of that name (keeping the first spelling of the name) or adds it.
    void SetValue(std::string_view name, CRegistryValue value);
    CRegistryTreeKey* FindSubkey(std::string_view name) const;
    CRegistryTreeKey* AddSubkey(std::string_view name, bool* created);
    bool RemoveSubkey(std::string_view name);

private:
    Values m_values;
    Subkeys m_subkeys;
};

class CRegistryTree {
public:
    CRegistryTree() = default;
    CRegistryTree(CRegistryTree&&) = default;
    CRegistryTree& operator=(CRegistryTree&&) = default;

    CRegistryTreeKey& GetRoot() { return *m_root; }
    const CRegistryTreeKey& GetRoot() const { return *m_root; }
    // Null when a key of the path is missing. The empty path is the root.
    CRegistryTreeKey* FindKey(const RegistryPath& path) const;
    // Makes every missing key of the path; `created` tells whether the last one was made.
    CRegistryTreeKey* CreateKey(const RegistryPath& path, bool* created);
    // Removes the key with everything under it; false for the root or a missing key.
    bool DeleteKey(const RegistryPath& path);
    bool IsEmpty() const;

private:
    std::unique_ptr<CRegistryTreeKey> m_root = std::make_unique<CRegistryTreeKey>();
};

// One change made to a hive and not yet saved. Saving replays the changes, in order, on the
// tree read back from the file, so changes that another process saved meanwhile survive.
struct CRegistryChange {
    enum EKind { kCreateKey, kSetValue, kDeleteKey };
    EKind kind = kCreateKey;
    RegistryPath path;
    std::string name;
    CRegistryValue value;
};

void ApplyRegistryChange(CRegistryTree& tree, const CRegistryChange& change);

} // namespace tollaven
