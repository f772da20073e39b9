// A download job's options from arbitrary bytes, read both as the queue file's binary form and
// as the attribute text of a favourite. A refused binary form leaves an empty item with the
// default filter; an accepted one is written back to bytes that read back to the same bytes;
// the text form formats to a text that reads back to the same options; and the filter's texts
// of every loaded item set a fresh item's filter to the same texts.
#include "links/site/site_item.h"

#include <cstdint>
#include <string>
#include <string_view>

#include "core/settings/setting_ids.h"
#include "core/settings/settings_store.h"
#include "fuzz/fuzz_support.h"
#include "platform/kernel/archive.h"

using tollaven::CArchiveException;
using tollaven::CArchiveReader;
using tollaven::CArchiveWriter;
using tollaven::CSiteItem;
using tollaven::GetSiteOptionSchema;
using tollaven::kSiteFilterIdCount;
using tollaven::fuzzing::Require;

namespace {

// Releases the item with the scope.
class CSiteRef {
public:
    CSiteRef() : m_item(new CSiteItem()) {}
    ~CSiteRef() { m_item->Release(); }
    CSiteRef(const CSiteRef&) = delete;
    CSiteRef& operator=(const CSiteRef&) = delete;

    CSiteItem& operator*() const { return *m_item; }
    CSiteItem* operator->() const { return m_item; }

private:
    CSiteItem* m_item;
};

std::string Store(const CSiteItem& item) {
    std::string bytes;
    CArchiveWriter writer(bytes);
    item.SerializeProperties(writer);
    return bytes;
}

// Throws CArchiveException when the bytes are refused.
void Load(CSiteItem& item, std::string_view bytes) {
    CArchiveReader reader(bytes);
    item.SerializeProperties(reader);
}

std::string FilterTexts(const CSiteItem& item) {
    std::string texts;
    for (uint16_t id = 0; id < kSiteFilterIdCount; ++id)
        texts += item.GetTextOption(id) + '\n';
    return texts;
}

std::string TextForm(const CSiteItem& item) {
    std::string text;
    GetSiteOptionSchema().FormatValues(item, text);
    return text;
}

void CheckFilterTextsReadBack(const CSiteItem& item) {
    CSiteRef fresh;
    for (uint16_t id = 0; id < kSiteFilterIdCount; ++id)
        fresh->SetText(id, item.GetTextOption(id));
    Require(FilterTexts(*fresh) == FilterTexts(item));
    Require(fresh->GetFilter().GetIncludeMasks() == item.GetFilter().GetIncludeMasks());
    Require(fresh->GetFilter().GetExcludeMasks() == item.GetFilter().GetExcludeMasks());
}

void CheckBinaryForm(std::string_view input) {
    CSiteRef item;
    try {
        Load(*item, input);
    } catch (const CArchiveException&) {
        Require(item->GetType(tollaven::kSiteUri) == tollaven::kPropNone);
        Require(item->GetFilter().GetKindMask() == tollaven::kLinkFilterAllBits);
        Require(item->GetFilter().GetIncludeMasks().empty());
        return;
    }
    const std::string written = Store(*item);
    CSiteRef again;
    Load(*again, written);
    Require(Store(*again) == written);
    Require(FilterTexts(*again) == FilterTexts(*item));
    Require(again->GetFilter().GetTypeMask() == item->GetFilter().GetTypeMask());
    Require(again->GetFilter().GetIgnoreEmpty() == item->GetFilter().GetIgnoreEmpty());
    CheckFilterTextsReadBack(*item);
}

void CheckTextForm(std::string_view input) {
    CSiteRef item;
    GetSiteOptionSchema().ParseValues(input, *item, true);
    const std::string text = TextForm(*item);
    CSiteRef again;
    GetSiteOptionSchema().ParseValues(text, *again, false);
    Require(TextForm(*again) == text);
    Require(FilterTexts(*again) == FilterTexts(*item));
    Require(again->GetFilter().GetIgnoreEmpty() == item->GetFilter().GetIgnoreEmpty());
    CheckFilterTextsReadBack(*item);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // As loaded settings have it, so that a new item's "GenericURL" equals its default and a
    // text without the key reads back the same.
    tollaven::GetSettingsStore()->SetInt(tollaven::kSettingEnableGenericUrls, 1);
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    CheckBinaryForm(input);
    CheckTextForm(input);
    return 0;
}
