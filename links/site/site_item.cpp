/*
 * Keeps a job's options in a property map, except that the ids below kSiteFilterIdCount are
 * answered from the link filter. The setters route those ids to the filter and convert between its
 * masks or flags and their text or number forms. "IgnoreEmpty" stays in the map and is copied to
 * the filter after each change. Saving writes the filter's texts into a copy of the map; loading
 * reads the map first and then applies its filter entries to the filter.
 */
#include "links/site/site_item.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "core/settings/app_settings.h"
#include "core/settings/setting_ids.h"
#include "core/settings/settings_store.h"
#include "core/tasks/singleton.h"
#include "core/text/number_parse.h"
#include "platform/kernel/archive.h"
#include "platform/kernel/ascii.h"
#include "platform/kernel/format.h"

namespace tollaven {
namespace {

// The option schema in its registration order, which is also the order of the text form.
const CSettingsRow kOptionRows[] = {
    {"URI", kSiteUri, kPropText, 0, ""},
    {"Name", kSiteName, kPropText, 0, ""},
    {"ID", kSiteId, kPropInt, 0, nullptr},
    {"EnablePOST", kSiteEnablePost, kPropInt, 0, nullptr},
    {"POSTData", kSitePostData, kPropText, 0, ""},
    {"UsePOSTFile", kSiteUsePostFile, kPropInt, 0, nullptr},
    {"POSTFilePath", kSitePostFilePath, kPropText, 0, ""},
    {"EnableReferrer", kSiteEnableReferrer, kPropInt, 0, nullptr},
    {"Referrer", kSiteReferrer, kPropText, 0, ""},
    {"EnableInclude", kSiteEnableInclude, kPropInt, 0, nullptr},
    {"Include", kSiteInclude, kPropText, 0, ""},
    {"EnableExclude", kSiteEnableExclude, kPropInt, 0, nullptr},
    {"Exclude", kSiteExclude, kPropText, 0, ""},
    {"Redirect", kSiteRedirect, kPropInt, 0, nullptr},
    {"Recursion", kSiteRecursion, kPropInt, 1, nullptr},
    {"IgnoreEmpty", kSiteIgnoreEmpty, kPropInt, 1, nullptr},
    {"FinishOnMaxRec", kSiteFinishOnMaxRec, kPropText, 0, "0"},
    {"GenericURL", kSiteGenericUrl, kPropInt, 1, nullptr},
    {"Residence", kSiteResidence, kPropText, 0, ""},
    {"Cache", kSiteCache, kPropInt, 0, nullptr},
    {"PreservePath", kSitePreservePath, kPropInt, 1, nullptr},
    {"PreserveHost", kSitePreserveHost, kPropInt, 1, nullptr},
    // Spelt as saved favourites have always spelt it.
    {"GetEmbeded", kSiteGetEmbedded, kPropInt, 0, nullptr},
    {"FilterTags", kSiteFilterKinds, kPropText, 0, "FFFFFFFF"},
    {"FilterProtocols", kSiteFilterProtocols, kPropText, 0, "00000002"},
    {"FilterCaseSens", kSiteFilterCaseSensitive, kPropText, 0, "0"},
    {"FilterIncludeEnable", kSiteFilterIncludeEnable, kPropText, 0, "0"},
    {"FilterExcludeEnable", kSiteFilterExcludeEnable, kPropText, 0, "0"},
    {"FilterInclude", kSiteFilterInclude, kPropText, 0, ""},
    {"FilterExclude", kSiteFilterExclude, kPropText, 0, ""},
    {"FilterExternal", kSiteFilterExternal, kPropText, 0, "0"},
};

class CSiteOptionSchema : public CSettingsSchema {
public:
    CSiteOptionSchema() { RegisterRows(kOptionRows); }
};

// With constinit the holder needs no run-time initialiser, so static constructors elsewhere can
// already ask for the schema.
constinit CLazySingleton<CSiteOptionSchema> g_optionSchema;

bool IsOptionId(uint16_t id) {
    return std::any_of(std::begin(kOptionRows), std::end(kOptionRows),
                       [id](const CSettingsRow& row) { return row.id == id; });
}

bool IsFilterId(uint16_t id) {
    // The filter ids are one run from 0; the save and load loops count through the same range.
    return id < kSiteFilterIdCount;
}

bool IsMaskListId(uint16_t id) {
    return id == kSiteFilterInclude || id == kSiteFilterExclude;
}

// Zeros, one 'x', zeros, then hexadecimal digits up to the first other character; the low 32
// bits of what they give.
uint32_t ParseHexMask(std::string_view text) {
    size_t at = 0;
    const auto skipZeros = [&] {
        while (at < text.size() && text[at] == '0')
            ++at;
    };
    skipZeros();
    // The 'x' is optional: "0x00000002" and "00000002" both arrive at the digit 2 and give the
    // mask 2.
    if (at < text.size() && (text[at] == 'x' || text[at] == 'X'))
        ++at;
    skipZeros();
    uint32_t mask = 0;
    // Each digit shifts the earlier ones up by 4 bits, so beyond eight the first are lost:
    // "123456789" gives 0x23456789. A text without hexadecimal digits gives 0, a mask that lets
    // nothing through.
    for (; at < text.size() && HexDigitValue(text[at]) >= 0; ++at)
        mask = (mask << 4) | static_cast<uint32_t>(HexDigitValue(text[at]));
    return mask;
}

// A text that is no number at all (empty included) turns the flag on.
bool ParseFlag(std::string_view text) {
    return ParseIntOr(text, -1) != 0;
}

// The reader is taken by value because the caller still has to load the map from the position
// examined here.
bool StartsWithEmptyTag(CArchiveReader archive) {
    constexpr char kEmptyTag[4] = {'M', 'D', 'S', 'E'};
    // With fewer than four bytes left the answer is no, and ReadBytes is never asked for more than
    // there is.
    if (archive.Remaining() < sizeof kEmptyTag)
        return false;
    return std::memcmp(archive.ReadBytes(sizeof kEmptyTag).data(), kEmptyTag, sizeof kEmptyTag) ==
           0;
}

} // namespace

const CSettingsSchema& GetSiteOptionSchema() {
    return *g_optionSchema.Get();
}

CSiteItem::CSiteItem(std::string_view uri) : CPropertyMap(false) {
    // SetDefaults also writes an empty URI, so it has to run before the given one is set.
    SetDefaults();
    SetURI(uri);
}

int32_t CSiteItem::AddRef() {
    // Relaxed order is enough: a new reference is taken through one that already exists, so only
    // the count itself must be atomic.
    return m_refCount.fetch_add(1, std::memory_order_relaxed) + 1;
}

int32_t CSiteItem::Release() {
    // The release half publishes this thread's writes, and the acquire half lets the last holder
    // see everyone's before it deletes. The result is kept in a local because the member is gone
    // after the delete.
    const int32_t count = m_refCount.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (count == 0)
        delete this;
    return count;
}

void CSiteItem::SetDefaults() {
    const CSettingsSchema& schema = GetSiteOptionSchema();
    for (int i = 0; i < schema.GetEntryCount(); ++i)
        CSettingsSchema::ApplyDefault(schema.GetEntry(i), *this);
    SetText(kSiteUri, "");
    // The application settings come after the schema loop because they override it: the generic
    // URL option has the schema default 1, which the user's setting replaces here.
    const CSettingsStore& settings = *GetSettingsStore();
    SetText(kSiteDestination, GetPropertyText(settings, kSettingDownloadFolder));
    SetInt(kSiteGenericUrl, settings.GetIntValue(kSettingEnableGenericUrls));
    m_replaceAnswer = 0;
}

int32_t CSiteItem::GetIntOption(uint16_t id) const {
    return GetIntValue(id);
}

std::string CSiteItem::GetTextOption(uint16_t id) const {
    return GetTextValue(id);
}

// --- The filter behind ids 0 to 7 ---

std::string CSiteItem::GetFilterText(uint16_t id) const {
    switch (id) {
    case kSiteFilterKinds:
        // Eight padded digits, the form ParseHexMask reads back: a mask of 2 gives "00000002".
        return FormatString("%.8X", m_filter.GetKindMask());
    case kSiteFilterProtocols:
        return FormatString("%.8X", m_filter.GetProtocolMask());
    case kSiteFilterInclude:
        return m_filter.GetIncludeMaskText();
    case kSiteFilterExclude:
        return m_filter.GetExcludeMaskText();
    default:
        return FormatString("%d", GetFilterInt(id));
    }
}

int32_t CSiteItem::GetFilterInt(uint16_t id) const {
    switch (id) {
    case kSiteFilterKinds:
        // The full mask 0xFFFFFFFF comes out as -1; SetFilterInt casts it back to the same bits.
        return static_cast<int32_t>(m_filter.GetKindMask());
    case kSiteFilterProtocols:
        return static_cast<int32_t>(m_filter.GetProtocolMask());
    case kSiteFilterCaseSensitive:
        return m_filter.IsCaseSensitive() ? 1 : 0;
    case kSiteFilterIncludeEnable:
        return m_filter.IsIncludeEnabled() ? 1 : 0;
    case kSiteFilterExcludeEnable:
        return m_filter.IsExcludeEnabled() ? 1 : 0;
    case kSiteFilterExternal:
        return m_filter.GetFollowExternal() ? 1 : 0;
    default:
        // The mask lists have no number.
        return 0;
    }
}

void CSiteItem::SetFilterText(uint16_t id, std::string_view text) {
    switch (id) {
    case kSiteFilterKinds:
        m_filter.SetKindMask(ParseHexMask(text));
        break;
    case kSiteFilterProtocols:
        m_filter.SetProtocolMask(ParseHexMask(text));
        break;
    case kSiteFilterInclude:
        m_filter.SetIncludeMaskText(text);
        break;
    case kSiteFilterExclude:
        m_filter.SetExcludeMaskText(text);
        break;
    // The ids left here are flags, stored as 0 or 1 whatever the number was: "7" turns one on and
    // reads back as "1".
    default:
        SetFilterInt(id, ParseFlag(text) ? 1 : 0);
        break;
    }
}

void CSiteItem::SetFilterInt(uint16_t id, int32_t value) {
    switch (id) {
    case kSiteFilterKinds:
        m_filter.SetKindMask(static_cast<uint32_t>(value));
        break;
    case kSiteFilterProtocols:
        m_filter.SetProtocolMask(static_cast<uint32_t>(value));
        break;
    case kSiteFilterCaseSensitive:
        m_filter.SetCaseSensitive(value != 0);
        break;
    case kSiteFilterIncludeEnable:
        m_filter.SetIncludeEnabled(value != 0);
        break;
    case kSiteFilterExcludeEnable:
        m_filter.SetExcludeEnabled(value != 0);
        break;
    case kSiteFilterExternal:
        m_filter.SetFollowExternal(value != 0);
        break;
    // The mask lists end here too: a number cannot set them, so they keep their masks.
    default:
        break;
    }
}

// The option lives in the map and the filter holds a copy, so this must follow every change of the
// entry, or the two disagree.
void CSiteItem::SyncIgnoreEmpty() {
    int32_t value = 0;
    CPropertyMap::GetInt(kSiteIgnoreEmpty, value);
    m_filter.SetIgnoreEmpty(value != 0);
}

bool CSiteItem::Has(uint16_t id) const {
    // Filter ids and schema options count as present even when the map has no entry for them.
    return IsFilterId(id) || IsOptionId(id) || CPropertyMap::Has(id);
}

bool CSiteItem::GetText(uint16_t id, std::string& out) const {
    if (!IsFilterId(id))
        return CPropertyMap::GetText(id, out);
    // Filter ids always have a text, so for them this cannot fail.
    out = GetFilterText(id);
    return true;
}

bool CSiteItem::GetInt(uint16_t id, int32_t& out) const {
    if (!IsFilterId(id))
        return CPropertyMap::GetInt(id, out);
    out = GetFilterInt(id);
    return true;
}

void CSiteItem::SetTextN(uint16_t id, const char* text, size_t length) {
    // A null pointer means an empty text whatever the length says; a view must not be built over
    // null with a length.
    SetText(id, text == nullptr ? std::string_view() : std::string_view(text, length));
}

void CSiteItem::SetText(uint16_t id, std::string_view text) {
    if (IsFilterId(id)) {
        SetFilterText(id, text);
        // Returning here keeps filter texts out of the map, so there is no second copy to go
        // stale.
        return;
    }
    CPropertyMap::SetText(id, text);
    if (id == kSiteIgnoreEmpty)
        SyncIgnoreEmpty();
}

void CSiteItem::SetInt(uint16_t id, int32_t value) {
    // A number for a filter id goes into the map as well, but GetText and GetInt answer those ids
    // from the filter, so the map's copy does not show. For a mask list the number reaches the map
    // alone.
    if (IsFilterId(id) && !IsMaskListId(id))
        SetFilterInt(id, value);
    CPropertyMap::SetInt(id, value);
    if (id == kSiteIgnoreEmpty)
        SyncIgnoreEmpty();
}

void CSiteItem::RemoveAll() {
    CPropertyMap::RemoveAll();
    // The filter's values are not map entries, so emptying the map would leave them standing.
    m_filter.Clear();
}

// --- The binary form ---

void CSiteItem::SerializeProperties(CArchiveWriter& archive) const {
    // A plain map, so that the filter's texts land in it as entries.
    CPropertyMap stored(*this);
    // This also replaces a number that SetInt left under a filter id, so the archive gets the
    // filter's current value.
    for (uint16_t id = 0; id < kSiteFilterIdCount; ++id)
        stored.SetText(id, GetFilterText(id));
    stored.Serialize(archive);
}

void CSiteItem::SerializeProperties(CArchiveReader& archive) {
    // Looked at before the load, which moves the reader past these bytes.
    const bool empty = StartsWithEmptyTag(archive);
    // Empties the map and the filter first (RemoveAll).
    CPropertyMap::Serialize(archive);
    if (empty)
        SetDefaults();
    else
        ApplyStoredFilter();
    // No option id carries the type mask, and emptying the filter has set it to all bits, so it is
    // set again on both paths.
    m_filter.SetTypeMask(kLinkFilterJobTypes);
}

void CSiteItem::ApplyStoredFilter() {
    for (uint16_t id = 0; id < kSiteFilterIdCount; ++id) {
        std::string text;
        int32_t number = 0;
        // The stored type picks the path: a text moves from the map to the filter, a number goes
        // through SetInt and stays in the map too. An id without an entry leaves the filter at the
        // value Clear gave it.
        switch (CPropertyMap::GetType(id)) {
        case kPropText:
            // Filter texts stand in the filter only, as when they are set in memory.
            CPropertyMap::GetText(id, text);
            // The text has been copied out by now, so the entry can go before the filter takes it.
            CPropertyMap::Remove(id);
            SetFilterText(id, text);
            break;
        case kPropInt:
            CPropertyMap::GetInt(id, number);
            SetInt(id, number);
            break;
        default:
            break;
        }
    }
    // "IgnoreEmpty" lies outside the loop's ids, and emptying the filter turned its copy off, so
    // the loaded value is passed on here.
    SyncIgnoreEmpty();
}

} // namespace tollaven
