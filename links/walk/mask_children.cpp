/*
 * Turns the addresses of a URL mask into child nodes, run by run. The constructor works out the
 * status, flags and referrer that the children share. Parse has to come before the first MakeRun,
 * which counts the addresses, and MakeRun is then repeated until IsDone.
 */
#include "links/walk/mask_children.h"

#include "core/files/file_system.h"
#include "core/files/find_file.h"
#include "links/remote/remote_link_item.h"
#include "links/site/site_item.h"

namespace tollaven {

CMaskChildren::CMaskChildren(CSiteItem* site, ILinkProject* project)
    : m_site(site), m_project(project) {
    const int32_t kind = site->GetIntOption(kSiteDownloadKind);
    // A file or page download has a recursion of 1: its addresses would all stop at Max
    // recursion and nothing would be fetched.
    const bool fetchAll = kind == kDownloadKindFile || kind == kDownloadKindPage ||
                          site->GetIntOption(kSiteRecursion) >= 2;
    m_status = fetchAll ? kLinkStatusWaiting : kLinkStatusMaxRecursion;
    // With a kind of none and a recursion of 2 or more, children wait but do not get the full
    // download flag.
    m_flags = fetchAll && kind != kDownloadKindNone ? kLinkItemFullDownload : 0;
    if (site->GetIntOption(kSiteEnableReferrer) != 0)
        m_referrer = site->GetTextOption(kSiteReferrer);
}

void CMaskChildren::MakeRun(size_t most, bool stopped, CDataItemArray& nodes,
                            std::vector<SLocalFileQuery>& queries) {
    if (!m_counted) {
        m_left = m_mask.GetUrlCount();
        m_counted = true;
    }
    // The shared status is not changed, so a later run without the stop makes Waiting children
    // again.
    const int32_t status =
        stopped && m_status == kLinkStatusWaiting ? kLinkStatusStopped : m_status;
    for (size_t made = 0; made < most && !m_done; ++made) {
        if (m_mask.GetNextUrl(m_address) != 1) {
            m_done = true;
            break;
        }
        // Counting down sets the end along with the last child: five addresses in runs of two give
        // 2, 2 and 1, and the third run already reports done.
        m_done = --m_left == 0;
        CLinkItem::CNewFields fields;
        fields.uri = m_address;
        fields.name = m_address;
        fields.SetAddress(m_address);
        fields.referrer = m_referrer;
        fields.level = 1;
        fields.siteLevel = 1;
        fields.category = kLinkCategorySameSite;
        fields.status = status;
        fields.flags = m_flags;
        CLinkItem* child = CRemoteLinkItem::Create(m_site, false, m_project);
        // An address that yields no URL is tried as a local folder.
        if (fields.url.empty()) {
            if (FolderExists(fields.localPath)) {
                fields.type = kLinkTypeLocalFolder;
                child->SetDate(GetPathModifiedTime(fields.localPath));
            }
        } else if (CLinkItem::IsIndexableAs(status, fields.type)) {
            // The query is built before FillNew takes the fields over.
            queries.push_back({child, fields.url, fields.level});
        }
        child->FillNew(std::move(fields));
        nodes.push_back(child);
    }
}

} // namespace tollaven
