#pragma once
// What the link fuzz targets share: a job and a page node to collect links for, and the checks
// every collected node must pass.
#include <string>
#include <string_view>

#include "core/settings/setting_ids.h"
#include "core/settings/settings_store.h"
#include "fuzz/fuzz_support.h"
#include "links/extract/link_collector.h"
#include "links/remote/remote_link_item.h"
#include "links/site/site_item.h"
#include "links/tree/link_index.h"
#include "links/tree/link_item.h"

namespace tollaven::fuzzing {

inline constexpr std::string_view kLinkFuzzRoot = "/nonexistent-tollaven-fuzz";

// A job of one of the download kinds, and a page of it at `address`, level 0 or 1.
class CLinkFuzzPage {
public:
    CLinkFuzzPage(std::string_view address, uint8_t options) {
        const std::string root(kLinkFuzzRoot);
        GetSettingsStore()->SetText(kSettingDownloadFolder, root + "/downloads");
        GetSettingsStore()->SetText(kSettingCacheFolder, root + "/cache");
        const int32_t kinds[] = {kDownloadKindNone, kDownloadKindFile, kDownloadKindPage,
                                 kDownloadKindSite};
        m_site = new CSiteItem(address);
        m_site->SetInt(kSiteDownloadKind, kinds[options % 4]);
        m_site->SetText(kSiteDestination, root + "/dest");
        m_site->SetInt(kSiteRecursion, 1 + ((options >> 2) & 3));
        m_site->SetInt(kSiteGetEmbedded, (options >> 4) & 1);
        m_site->GetFilter().SetFollowExternal(((options >> 5) & 1) != 0);
        m_page = CRemoteLinkItem::Create(m_site, false, nullptr);
        m_page->SetUrl(address);
        m_page->SetLevel((options >> 6) & 1, (options >> 6) & 1);
        m_page->SetCategory((options >> 7) != 0 ? kLinkCategoryOtherSite : kLinkCategorySameSite);
        m_page->SetType(kLinkTypeHtml);
        m_index = CLinkIndex::Create();
    }
    ~CLinkFuzzPage() {
        m_index->Release();
        m_page->Release();
        m_site->Release();
    }
    CLinkFuzzPage(const CLinkFuzzPage&) = delete;
    CLinkFuzzPage& operator=(const CLinkFuzzPage&) = delete;

    CLinkItem* Page() { return m_page; }

    // Every node the collector made: a known status; Waiting only for an address the walk can
    // fetch or a local path on a local page; and the file a fetched node would be saved in lies
    // inside the job's folders.
    void CheckResults(CLinkCollector& collector) {
        for (CBaseDataItem* item : collector.TakeResults()) {
            auto* node = static_cast<CLinkItem*>(item);
            CheckNode(*node);
            node->Release();
        }
    }
    // The checks of CheckResults for one node of the page.
    void CheckNode(CLinkItem& node) {
        const int32_t status = node.GetStatus();
        Require(status > 0 && status < kLinkStatusCount);
        if (status != kLinkStatusWaiting)
            return;
        const int32_t protocol = node.GetProtocol();
        Require(protocol == kLinkProtocolHttp || protocol == kLinkProtocolFtp ||
                protocol == kLinkProtocolHttps ||
                (protocol == kLinkProtocolLocal && m_page->GetProtocol() == kLinkProtocolLocal));
        if (protocol != kLinkProtocolLocal) {
            node.RegisterInIndex(m_index);
            RequireInsideRoot(node.GetLocalPath());
        }
    }

private:
    static void RequireInsideRoot(const std::string& path) {
        if (path.empty())
            return; // nothing would be saved
        Require(path.starts_with(kLinkFuzzRoot) && path.size() > kLinkFuzzRoot.size() &&
                path[kLinkFuzzRoot.size()] == '/');
        Require(path.find("/../") == std::string::npos && !path.ends_with("/.."));
        Require(path.find("/./") == std::string::npos);
    }

    CSiteItem* m_site;
    CLinkItem* m_page;
    CLinkIndex* m_index;
};

} // namespace tollaven::fuzzing
