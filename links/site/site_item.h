#pragma once
// The options of one download job: start address, POST body, recursion depth, download kind,
// destination folder and the walk filter, in a sparse property map under 16-bit ids named by
// the option schema. Every link tree node of the job holds a reference. The map has no lock of
// its own: the options are set before a walk starts and only read while it runs.
//
// Ids 0 to 7 are the walk filter's fields, not map entries: their getters read the filter and
// a text store changes only the filter (an int store also keeps the value in the map). The
// binary form therefore writes the filter's current values beside the map's own entries, so
// that a resumed walk keeps the filter it was started with.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/settings/property_map.h"
#include "core/settings/settings_schema.h"
#include "links/site/link_filter.h"

namespace tollaven {

class CArchiveReader;
class CArchiveWriter;
class CTagNode;

// The ids of a site item's options.
enum ESiteOption : uint16_t {
    kSiteFilterKinds = 0,     // link kind mask, "%.8X"
    kSiteFilterProtocols = 1, // URL scheme mask, "%.8X"
    kSiteFilterCaseSensitive = 2,
    kSiteFilterInclude = 3, // include masks joined by ';'
    kSiteFilterIncludeEnable = 4,
    kSiteFilterExclude = 5, // exclude masks joined by ';'
    kSiteFilterExcludeEnable = 6,
    kSiteFilterExternal = 7, // follow links to other sites
    kSiteUri = 100,
    kSiteName = 101,
    kSiteDestination = 102, // the local folder (or, for a file download, file); no key
    kSiteResidence = 103,
    kSitePreservePath = 104,
    kSiteEnablePost = 105,
    kSitePostData = 106,
    kSiteUsePostFile = 107,
    kSitePostFilePath = 108,
    kSiteEnableReferrer = 109,
    kSiteReferrer = 110,
    kSiteEnableInclude = 111,
    kSiteInclude = 112,
    kSiteEnableExclude = 113,
    kSiteExclude = 114,
    kSiteRedirect = 115,
    kSiteRecursion = 116,
    kSiteId = 117,
    kSiteIgnoreEmpty = 118,  // also the walk filter's flag
    kSiteDownloadKind = 119, // EDownloadKind; no key
    kSiteFinishOnMaxRec = 120,
    kSiteGenericUrl = 121,
    kSiteCache = 122,
    kSitePreserveHost = 123,
    kSiteGetEmbedded = 124,
};
// Ids below this one address the walk filter.
constexpr uint16_t kSiteFilterIdCount = 8;

// Values of kSiteDownloadKind.
enum EDownloadKind : int32_t {
    kDownloadKindNone = 0,
    kDownloadKindLocalCheck = 2, // nodes are checked against the local copy, not fetched
    kDownloadKindMyComputer = 3,
    kDownloadKindFile = 4,
    kDownloadKindPage = 5,
    kDownloadKindSite = 6,
};

// The most XML text a site item reads from an archive: a favourite holds one element of a few
// dozen short attributes, so anything near this size is not one.
inline constexpr size_t kMaxSiteXmlBytes = size_t{1} << 20;

// The keys, types and defaults of the options, as favourites write them. Made on first use
// and freed at exit.
const CSettingsSchema& GetSiteOptionSchema();

class CSiteItem : public CPropertyMap {
public:
    // A reference count of 1, the defaults (SetDefaults) and the start address `uri`.
    explicit CSiteItem(std::string_view uri = {});

    int32_t AddRef();
    // Deletes the item when the count reaches 0.
    int32_t Release();

    // Every option's default, the destination from "Misc/Download Folder", "GenericURL" from
    // "Misc/Enable Generic URLs", an empty start address and no remembered replace answer.
    void SetDefaults();
    void SetURI(std::string_view uri) { SetText(kSiteUri, uri); }

    // An option's value; 0 or "" when it is not set.
    int32_t GetIntOption(uint16_t id) const;
    std::string GetTextOption(uint16_t id) const;

    // The walk filter. Its type mask has no option id: the start of a job sets it here. Its
    // ignore-empty flag follows "IgnoreEmpty"; set that through SetInt.
    const CLinkFilter& GetFilter() const { return m_filter; }
    CLinkFilter& GetFilter() { return m_filter; }

    // The replace answer that holds for every file of the walk (0: ask each time). Written by
    // the walker thread only.
    int32_t GetReplaceAnswer() const { return m_replaceAnswer; }
    void SetReplaceAnswer(int32_t answer) { m_replaceAnswer = answer; }

    // The binary form of the queue file: the map's archive form with the filter's ids 0 to 7
    // as text entries. Loading re-applies the ids 0 to 7 it finds, gives the filter the type
    // mask of every job, and turns an empty item ("MDSE") into one with the defaults. A broken
    // input throws CArchiveException and leaves the map empty.
    void SerializeProperties(CArchiveWriter& archive) const;
    void SerializeProperties(CArchiveReader& archive);

    // The XML form of favourites (".mlk" files). WriteXml adds the declaration and the
    // "Favorite" element, whose one "Item" carries every option that differs from its default
    // as an attribute. ReadXml takes the options from the "Item" of a parsed document through
    // this item's own setters (so the filter keys reach the filter); a document without it
    // changes nothing, and options it does not name keep their values.
    void WriteXml(CTagNode& root) const;
    void ReadXml(const CTagNode& root);
    // The framework's serialise slot carries the same XML text, without a length prefix:
    // storing writes it, loading parses everything the archive has left. More than
    // kMaxSiteXmlBytes throws CArchiveException (kTooLarge) and leaves the item unchanged.
    // The queue file's binary form is SerializeProperties.
    void Serialize(CArchiveWriter& archive) const override;
    void Serialize(CArchiveReader& archive) override;

    // Every id with a schema row counts as present, so that the text form writes an option
    // whose value 0 the sparse map does not hold.
    bool Has(uint16_t id) const override;
    bool GetText(uint16_t id, std::string& out) const override;
    bool GetInt(uint16_t id, int32_t& out) const override;
    void SetTextN(uint16_t id, const char* text, size_t length) override;
    void SetText(uint16_t id, std::string_view text) override;
    void SetInt(uint16_t id, int32_t value) override;
    // Also gives the filter its defaults back.
    void RemoveAll() override;

protected:
    ~CSiteItem() override = default;

private:
    std::string GetFilterText(uint16_t id) const;
    int32_t GetFilterInt(uint16_t id) const;
    void SetFilterText(uint16_t id, std::string_view text);
    void SetFilterInt(uint16_t id, int32_t value);
    void SyncIgnoreEmpty();
    void ApplyStoredFilter();

    std::atomic<int32_t> m_refCount{1};
    CLinkFilter m_filter;
    int32_t m_replaceAnswer = 0;
};

} // namespace tollaven
