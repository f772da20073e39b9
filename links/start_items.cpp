// The start node of a download job: a saved site item (".mlk") read first, a link list
// (".urls"), a local folder, or an address as it stands.
#include <string>

#include "core/files/file_system.h"
#include "core/files/find_file.h"
#include "core/files/local_file.h"
#include "core/tags/tag_node.h"
#include "core/tags/tag_parser.h"
#include "core/url/url_parts.h"
#include "links/remote_link_item.h"
#include "links/site_item.h"
#include "links/walk_project.h"
#include "platform/kernel/ascii.h"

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
    if (!file.Open(path, kOpenReadOnly | kOpenBinary) ||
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

} // namespace

CLinkItem* CWalkProject::CreateStartItems(CSiteItem* site, CDataItemArray& extra) {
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
    } else if (AddGeneratedChildren(start, site, extra)) {
        // A URL mask: the start node only holds the addresses it made.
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

bool CWalkProject::AddGeneratedChildren(CLinkItem*, CSiteItem*, CDataItemArray&) {
    return false;
}

} // namespace tollaven
