// The archive form of a property map, kept byte for byte as queue files have always held it.
#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <utility>

#include "core/settings/property_map.h"
#include "platform/kernel/archive.h"

namespace tollaven {
namespace {

constexpr char kFullTag[4] = {'M', 'D', 'S', 'A'};
constexpr char kEmptyTag[4] = {'M', 'D', 'S', 'E'};
// An entry takes at least its 16-bit id and its type byte.
constexpr size_t kMinEntryBytes = 3;

void WriteValue(CArchiveWriter& archive, const CPropValue& value) {
    int32_t number = 0;
    int64_t wide = 0;
    double real = 0.0;
    std::string text;
    switch (value.GetType()) {
    case kPropInt:
        value.ToInt(number, false);
        archive.WriteInt32(number);
        break;
    case kPropInt64:
        value.ToInt64(wide, false);
        archive.WriteInt64(wide);
        break;
    case kPropDouble:
        value.ToDouble(real, false);
        archive.WriteDouble(real);
        break;
    case kPropText:
        value.ToText(text, false);
        archive.WriteString(text);
        break;
    case kPropBlob:
        archive.WriteInt32(static_cast<int32_t>(value.GetBlob().size()));
        archive.WriteBytes(value.GetBlob());
        break;
    default:
        // Date-times carry no payload in this form; no map operation stores one, so none
        // reaches a file.
        break;
    }
}

int32_t ReadNonNegative(CArchiveReader& archive, const char* what) {
    const size_t start = archive.Position();
    const int32_t value = archive.ReadInt32();
    if (value < 0)
        throw CArchiveException(EArchiveError::kBadFormat, std::string("negative ") + what +
                                                               " at offset " +
                                                               std::to_string(start));
    return value;
}

// Reads the payload that `type` announces into `value`. Type bytes 0 and 6 carry nothing and
// leave the value as it was; unknown types above 6 carry a 4-byte int.
void ReadValue(CArchiveReader& archive, uint8_t type, CPropValue& value) {
    switch (type) {
    case 0:
    case kPropDateTime:
        break;
    case kPropInt64:
        value.SetInt64(archive.ReadInt64());
        break;
    case kPropDouble:
        value.SetDouble(archive.ReadDouble());
        break;
    case kPropText:
        value.SetText(archive.ReadString());
        break;
    case kPropBlob: {
        const int32_t length = ReadNonNegative(archive, "blob length");
        std::span<const uint8_t> bytes = archive.ReadBytes(static_cast<size_t>(length));
        value.SetBlob(bytes.data(), length);
        break;
    }
    default:
        value.SetInt(archive.ReadInt32());
        break;
    }
}

} // namespace

void CPropertyMap::Serialize(CArchiveWriter& archive) const {
    CLockScope lock(*this);
    if (m_entries.empty()) {
        archive.WriteBytes(kEmptyTag, sizeof kEmptyTag);
        return;
    }
    archive.WriteBytes(kFullTag, sizeof kFullTag);
    archive.WriteCount(m_entries.size());
    for (const auto& [id, value] : m_entries) {
        archive.WriteUInt16(id);
        archive.WriteUInt8(static_cast<uint8_t>(value.GetType()));
        WriteValue(archive, value);
    }
}

void CPropertyMap::Serialize(CArchiveReader& archive) {
    RemoveAll();
    const size_t tagSize = std::min<size_t>(sizeof kFullTag, archive.Remaining());
    std::span<const uint8_t> tag = archive.ReadBytes(tagSize);
    if (tagSize < sizeof kFullTag || std::memcmp(tag.data(), kFullTag, sizeof kFullTag) != 0)
        return;
    LoadEntries(archive);
}

void CPropertyMap::LoadEntries(CArchiveReader& archive) {
    const int32_t count = ReadNonNegative(archive, "entry count");
    archive.CheckCountFits(static_cast<uint64_t>(count), kMinEntryBytes);
    // Read aside and taken over whole, so that a map never holds half of a broken archive.
    // Written maps hold their ids in ascending order, so each value goes at the end; ids out
    // of order (only a damaged or made-up file) are gathered in a tree instead, so that
    // inserting them one by one never costs the square of their count.
    Entries loaded;
    std::map<uint16_t, CPropValue> outOfOrder;
    bool inOrder = true;
    for (int32_t i = 0; i < count; ++i) {
        const uint16_t id = archive.ReadUInt16();
        const uint8_t type = archive.ReadUInt8();
        if (inOrder && !loaded.empty() && id < loaded.GetLastId()) {
            inOrder = false;
            for (auto& [heldId, value] : loaded)
                outOfOrder.emplace_hint(outOfOrder.end(), heldId, std::move(value));
            loaded.clear();
        }
        CPropValue& value = inOrder
                                ? loaded.FindOrAdd(id, CPropValue::FromInt(0))
                                : outOfOrder.try_emplace(id, CPropValue::FromInt(0)).first->second;
        ReadValue(archive, type, value);
    }
    for (auto& [id, value] : outOfOrder)
        loaded.AppendAbove(id, std::move(value));
    CLockScope lock(*this);
    m_entries = std::move(loaded);
}

} // namespace tollaven
