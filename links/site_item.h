#pragma once
// The options of one download job: start address, POST body, download kind, destination
// folder and the rest, in a sparse property map under 16-bit ids. Every link tree node of the
// job holds a reference. The map has no lock of its own: the options are set before a walk
// starts and only read while it runs.

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/settings/property_map.h"

namespace tollaven {

// The ids of the options that the link tree reads.
enum ESiteOption : uint16_t {
    kSiteUri = 100,
    kSiteName = 101,
    kSiteDestination = 102, // the local folder (or, for a file download, file) of the job
    kSitePreservePath = 104,
    kSiteEnablePost = 105,
    kSitePostData = 106,
    kSiteUsePostFile = 107,
    kSitePostFilePath = 108,
    kSiteReferrer = 110,
    kSiteDownloadKind = 119,
    kSitePreserveHost = 123,
};

// Values of kSiteDownloadKind.
enum EDownloadKind : int32_t {
    kDownloadKindNone = 0,
    kDownloadKindLocalCheck = 2, // nodes are checked against the local copy, not fetched
    kDownloadKindMyComputer = 3,
    kDownloadKindFile = 4,
    kDownloadKindPage = 5,
    kDownloadKindSite = 6,
};

class CSiteItem : public CPropertyMap {
public:
    // A reference count of 1 and the start address `uri`.
    explicit CSiteItem(std::string_view uri = {});

    int32_t AddRef();
    // Deletes the item when the count reaches 0.
    int32_t Release();

    void SetURI(std::string_view uri) { SetText(kSiteUri, uri); }

    // An option's value; 0 or "" when it is not set.
    int32_t GetIntOption(uint16_t id) const;
    std::string GetTextOption(uint16_t id) const;

protected:
    ~CSiteItem() override = default;

private:
    std::atomic<int32_t> m_refCount{1};
};

} // namespace tollaven
