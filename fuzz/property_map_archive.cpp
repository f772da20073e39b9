// Loads arbitrary bytes as a property map's archive form, as a queue file's site item would be.
// A load either fails with an archive error and leaves the map empty, or gives a map whose
// stored form loads back to the same stored form.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/settings/property_map.h"
#include "platform/kernel/archive.h"

using tollaven::CArchiveException;
using tollaven::CArchiveReader;
using tollaven::CArchiveWriter;
using tollaven::CPropertyMap;

namespace {

void Check(bool condition) {
    if (!condition)
        std::abort();
}

std::vector<uint8_t> Store(const CPropertyMap& map) {
    std::vector<uint8_t> bytes;
    CArchiveWriter writer(bytes);
    map.Serialize(writer);
    return bytes;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CPropertyMap map;
    map.SetInt(1, 1);
    CArchiveReader reader(data, size);
    try {
        map.Serialize(reader);
    } catch (const CArchiveException&) {
        Check(!map.Has(1) && Store(map).size() == 4);
        return 0;
    }
    const std::vector<uint8_t> stored = Store(map);
    CPropertyMap again;
    CArchiveReader storedReader(stored);
    again.Serialize(storedReader);
    Check(storedReader.IsAtEnd());
    Check(Store(again) == stored);
    // Every value reads in every form without trouble.
    for (uint16_t id = 0; id < 16; ++id) {
        std::string text;
        int64_t wide = 0;
        int32_t number = 0;
        again.GetText(id, text);
        again.GetInt64(id, wide);
        again.GetInt(id, number);
        again.AddInt(id, 1);
    }
    return 0;
}
