/*
 * Holds keys as nested sorted maps in which each key owns its subkeys, so removing a key frees the
 * whole branch. Path text is split and checked first; the resulting names are then walked from the
 * root to find, create or delete a key. Recorded changes are replayed through these same tree
 * operations. Nothing here locks, so callers must keep other threads out.
 */
#include "platform/registry/registry_tree.h"

#include <cstring>

#include "platform/kernel/ascii.h"

namespace tollaven {
namespace {

bool HasLineBreakOrZero(std::string_view name) {
    // The length 3 is given because a plain literal would end at its zero byte and zeros would go
    // unnoticed.
    return name.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

bool IsValidKeyName(std::string_view name) {
    if (name.size() > kMaxRegistryKeyNameLength)
        return false;
    for (const char c : name) {
        // Without the cast, UTF-8 bytes from 0x80 up would be negative where char is signed, and
        // would be refused as control characters.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            return false;
    }
    return true;
}

} // namespace

CRegistryValue CRegistryValue::FromString(std::string_view text) {
    CRegistryValue value = FromBytes(kRegString, text.data(), text.size());
    value.data.push_back(0);
    return value;
}

CRegistryValue CRegistryValue::FromDword(uint32_t number) {
    // Built with shifts, so the order is the same on any machine: 10 gives 0a 00 00 00.
    const uint8_t bytes[4] = {static_cast<uint8_t>(number), static_cast<uint8_t>(number >> 8),
                              static_cast<uint8_t>(number >> 16),
                              static_cast<uint8_t>(number >> 24)};
    return FromBytes(kRegDword, bytes, sizeof(bytes));
}

CRegistryValue CRegistryValue::FromBytes(uint32_t type, const void* data, size_t size) {
    CRegistryValue value;
    value.type = type;
    // With size 0 `data` is not touched and may be null.
    if (size > 0) {
        value.data.resize(size);
        std::memcpy(value.data.data(), data, size);
    }
    return value;
}

bool CNoCaseLess::operator()(std::string_view a, std::string_view b) const {
    return CompareNoCase(a, b) < 0;
}

bool SplitRegistryPath(std::string_view text, RegistryPath& path) {
    // Collected aside so that `path` keeps its old content when a name is refused.
    RegistryPath parts;
    while (!text.empty()) {
        const size_t end = text.find('\\');
        const std::string_view name = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (name.empty())
            continue;
        // Tested before adding, so 512 names pass and the 513th fails.
        if (!IsValidKeyName(name) || parts.size() == kMaxRegistryKeyDepth)
            return false;
        parts.emplace_back(name);
    }
    path = std::move(parts);
    return true;
}

bool IsValidRegistryValueName(std::string_view name) {
    return name.size() <= kMaxRegistryValueNameLength && !HasLineBreakOrZero(name);
}

const CRegistryValue* CRegistryTreeKey::FindValue(std::string_view name) const {
    const auto found = m_values.find(name);
    return found == m_values.end() ? nullptr : &found->second;
}

void CRegistryTreeKey::SetValue(std::string_view name, CRegistryValue value) {
    const auto found = m_values.find(name);
    // Assigned in place because emplace would leave an existing entry unchanged.
    if (found != m_values.end())
        found->second = std::move(value);
    else
        m_values.emplace(std::string(name), std::move(value));
}

CRegistryTreeKey* CRegistryTreeKey::FindSubkey(std::string_view name) const {
    const auto found = m_subkeys.find(name);
    return found == m_subkeys.end() ? nullptr : found->second.get();
}

CRegistryTreeKey* CRegistryTreeKey::AddSubkey(std::string_view name, bool* created) {
    auto found = m_subkeys.find(name);
    const bool isNew = found == m_subkeys.end();
    if (isNew)
        found = m_subkeys.emplace(std::string(name), std::make_unique<CRegistryTreeKey>()).first;
    if (created != nullptr)
        *created = isNew;
    // Adding more subkeys does not move this key, so the pointer holds until the key or one above
    // it is removed.
    return found->second.get();
}

bool CRegistryTreeKey::RemoveSubkey(std::string_view name) {
    const auto found = m_subkeys.find(name);
    if (found == m_subkeys.end())
        return false;
    m_subkeys.erase(found);
    return true;
}

CRegistryTreeKey* CRegistryTree::FindKey(const RegistryPath& path) const {
    CRegistryTreeKey* key = m_root.get();
    for (const std::string& name : path) {
        key = key->FindSubkey(name);
        if (key == nullptr)
            return nullptr;
    }
    return key;
}

CRegistryTreeKey* CRegistryTree::CreateKey(const RegistryPath& path, bool* created) {
    // Checked before the walk, so a refused path leaves no half-made keys behind.
    if (path.size() > kMaxRegistryKeyDepth)
        return nullptr;
    CRegistryTreeKey* key = m_root.get();
    bool made = false;
    for (const std::string& name : path)
        key = key->AddSubkey(name, &made);
    if (created != nullptr)
        *created = made;
    return key;
}

bool CRegistryTree::DeleteKey(const RegistryPath& path) {
    if (path.empty())
        return false;
    // For a path of one name this is empty, and FindKey then returns the root as the parent.
    const RegistryPath parentPath(path.begin(), path.end() - 1);
    CRegistryTreeKey* parent = FindKey(parentPath);
    return parent != nullptr && parent->RemoveSubkey(path.back());
}

bool CRegistryTree::IsEmpty() const {
    return m_root->GetValues().empty() && m_root->GetSubkeys().empty();
}

void ApplyRegistryChange(CRegistryTree& tree, const CRegistryChange& change) {
    switch (change.kind) {
    case CRegistryChange::kCreateKey:
        tree.CreateKey(change.path, nullptr);
        break;
    case CRegistryChange::kSetValue:
        // Creates the key again if it has gone from the tree read back, so the value is not lost.
        // A path that is too deep gives null and the change is dropped.
        if (CRegistryTreeKey* key = tree.CreateKey(change.path, nullptr))
            key->SetValue(change.name, change.value);
        break;
    case CRegistryChange::kDeleteKey:
        // The result is ignored, as a key that is already gone needs no deleting.
        tree.DeleteKey(change.path);
        break;
    }
}

} // namespace tollaven
