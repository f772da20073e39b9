// A favourite file from arbitrary bytes, read through the archive into a new site item. Input
// beyond the size limit is refused and changes nothing; anything else gives an item whose
// favourite, read into another new item, writes the same bytes again.
#include <cstdint>
#include <string>
#include <string_view>

#include "core/settings/setting_ids.h"
#include "core/settings/settings_store.h"
#include "fuzz/fuzz_support.h"
#include "links/site/site_item.h"
#include "platform/kernel/archive.h"

using tollaven::CArchiveException;
using tollaven::CArchiveReader;
using tollaven::CArchiveWriter;
using tollaven::CSiteItem;
using tollaven::fuzzing::Require;

namespace {

std::string Store(const CSiteItem& item) {
    std::string bytes;
    CArchiveWriter writer(bytes);
    item.Serialize(writer);
    return bytes;
}

// Throws CArchiveException when the bytes are refused.
void Load(CSiteItem& item, std::string_view bytes) {
    CArchiveReader reader(bytes);
    item.Serialize(reader);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // As loaded settings have it, so that a new item's "GenericURL" equals its default.
    tollaven::GetSettingsStore()->SetInt(tollaven::kSettingEnableGenericUrls, 1);
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    CSiteItem* item = new CSiteItem();
    const std::string defaults = Store(*item);
    try {
        Load(*item, input);
    } catch (const CArchiveException&) {
        Require(Store(*item) == defaults);
        item->Release();
        return 0;
    }
    const std::string written = Store(*item);
    CSiteItem* again = new CSiteItem();
    Load(*again, written);
    Require(Store(*again) == written);
    again->Release();
    item->Release();
    return 0;
}
