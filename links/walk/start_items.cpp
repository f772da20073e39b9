// The start node of a download job: a saved site item (".mlk") read first, a link list
// (".urls"), a local folder, or an address as it stands.
#include <cinttypes>
#include <cstdint>
#include <string>

#include "core/files/file_system.h"
#include "core/files/find_file.h"
#include "core/files/local_file.h"
#include "core/tags/tag_node.h"
#include "core/tags/tag_parser.h"
#include "core/url/url_mask.h"
#include "core/url/url_parts.h"
#include "links/remote/remote_link_item.h"
#include "links/site/site_item.h"
#include "links/walk/mask_children.h"
#include "links/walk/walk_project.h"
#include "platform/kernel/ascii.h"
#include "platform/kernel/format.h"

namespace tollaven {
namespace {

bool HasExtension(std::string_view path, std::string_view extension) {
    return EqualsNoCase(FindPathExtension(path), extension);
}

// Reads the site item saved in a favourite file into `site`; false when the file cannot be
// read or is too large to be one.
bool ReadSavedSiteItem(const std::string& path, CSiteItem& site) {
    if (GetPathSize(path) > static_cast<int64_t>(kMaxSiteXmlBytes))
        return false;
    CLocalFile file;
    std::string text;
    if (!file.Open(path, kOpenReadOnly | kOpenBinary | kOpenRegularOnly) ||
        !file.ReadAll(text, static_cast<int64_t>(kMaxSiteXmlBytes)))
        return false;
    CTagNode document;
    CTagParser(ETagParseMode::kXml).ParseText(document, text, nullptr);
    site.ReadXml(document);
    return true;
}

// The local file a start address names, or "" for an address that is not local.
std::string LocalPathOf(CSiteItem* site) {
    CLinkItem* probe = new CLinkItem(site, true);
    std::string path = probe->GetProtocol() == kLinkProtocolLocal ? probe->GetLocalPath() : "";
    probe->Release();
    return path;
}

// How many addresses the groups of a mask would give, counted group by group (saturating); 0
// for a text with a malformed group.
uint64_t CountMaskAddresses(std::string_view text) {
    uint64_t count = 1;
    bool groups = false;
    for (size_t open = text.find('<'); open != std::string_view::npos;
         open = text.find('<', open + 1)) {
        const size_t close = text.find('>', open + 1);
        if (close == std::string_view::npos)
            return 0;
        CUrlMaskGroup group;
        if (!group.Parse(text.substr(open + 1, close - open - 1)))
            return 0;
        const uint64_t values = group.GetCount();
        count = values != 0 && count > UINT64_MAX / values ? UINT64_MAX : count * values;
        groups = true;
        open = close;
    }
    return groups ? count : 0;
}

} // namespace

CLinkItem* CWalkProject::CreateStartItems(CSiteItem* site,
                                          std::unique_ptr<CMaskChildren>& children) {
    if (site == nullptr)
        return nullptr;
    const std::string saved = LocalPathOf(site);
    if (!saved.empty() && HasExtension(saved, ".mlk") && FileExists(saved) &&
        !ReadSavedSiteItem(saved, *site))
        return nullptr;
    if (site->GetTextOption(kSiteUri).empty())
        return nullptr;

    CRemoteLinkItem* start = CRemoteLinkItem::Create(site, true, this);
    start->SetLevel(0, 0);
    start->SetCategory(kLinkCategorySameSite);
    start->SetStatus(kLinkStatusWaiting);
    const std::string local =
        start->GetProtocol() == kLinkProtocolLocal ? start->GetLocalPath() : std::string();
    if (!local.empty() && HasExtension(local, ".urls") && FileExists(local)) {
        start->SetType(kLinkTypeUrlList);
    } else if (IsUrlMask(start, site, children)) {
        // A URL mask: the start node only holds the addresses it makes.
    } else if (!local.empty() && FolderExists(local)) {
        start->SetType(kLinkTypeLocalFolder);
        start->SetDate(GetPathModifiedTime(local));
    }
    // Any job that downloads fetches its start address whole.
    if (site->GetIntOption(kSiteDownloadKind) != kDownloadKindNone &&
        start->GetType() != kLinkTypeGenericUrl)
        start->ChangeFlags(kLinkItemFullDownload, 0);
    return start;
}

bool CWalkProject::IsUrlMask(CLinkItem* start, CSiteItem* site,
                             std::unique_ptr<CMaskChildren>& children) {
    if (site->GetIntOption(kSiteGenericUrl) == 0)
        return false;
    const std::string uri = site->GetTextOption(kSiteUri);
    auto made = std::make_unique<CMaskChildren>(site, this);
    const int32_t parsed = made->Parse(uri);
    if (parsed != 1) {
        // A mask refused only for its size still says what it was, not a literal address.
        const uint64_t count = CountMaskAddresses(uri);
        if (parsed != 0 || count <= CUrlMask::kMaxUrls)
            return false;
        start->SetType(kLinkTypeGenericUrl);
        start->SetStatus(kLinkStatusParsed);
        start->SetNote(FormatString("%" PRIu64 " addresses left out: a mask makes at most %" PRIu64
                                    " addresses.",
                                    count, CUrlMask::kMaxUrls));
        return true;
    }
    start->SetType(kLinkTypeGenericUrl);
    start->SetStatus(kLinkStatusParsed);
    children = std::move(made);
    return true;
}

} // namespace tollaven
