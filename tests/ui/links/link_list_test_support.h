#pragma once
// What the link list's tests, demos and bench share: a walker project held in memory (its
// thread never starts unless asked), nodes hung under its start node as a parse would, the list
// settings of a fresh installation, and a tree stand-in that records what the list asks of it.

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/settings/setting_ids.h"
#include "core/settings/settings_store.h"
#include "links/site/site_item.h"
#include "links/tree/link_item.h"
#include "links/walk/walk_project.h"
#include "ui/links/link_list_ctrl.h"
#include "ui/links/link_pane_partners.h"

namespace tollaven::testing {

// The list and thumbnail settings a fresh installation has, with the thumbnail box given.
inline void SetLinkListSettings(int width = 64, int height = 48, int border = 4) {
    CSettingsStore* store = GetSettingsStore();
    store->SetInt(kSettingThumbnailsWidth, width);
    store->SetInt(kSettingThumbnailsHeight, height);
    store->SetInt(kSettingThumbnailsBorderWidth, border);
    store->SetInt(kSettingThumbnailsBorderHeight, border);
    store->SetInt(kSettingThumbnailsSystemIcon, 1);
    store->SetInt(kSettingThumbnailsSystemIconInThumb, 1);
    store->SetInt(kSettingThumbnailsStateIcon, 0);
    store->SetInt(kSettingThumbnailsShowName, 1);
    store->SetInt(kSettingThumbnailsShowInfo, 1);
    store->SetInt(kSettingEnablePopupTips, 1);
}

// One node to hang under a page.
struct SLinkChild {
    std::string name;
    int32_t status = kLinkStatusWaiting;
    int32_t type = kLinkTypeFile;
    int64_t size = -1;
    double days = 0; // the date as days since 1899-12-30; 0 leaves it unset
    int32_t kind = 0;
};

// A walker project whose start node is `address`; its thread starts only through Walk.
class CMemoryProject {
public:
    explicit CMemoryProject(const std::string& address = "http://h.invalid/index.html",
                            bool hold = true)
        : m_folder(std::filesystem::temp_directory_path() /
                   ("tollaven-link-list-" + std::to_string(::getpid()) + "-" +
                    std::to_string(++Serial()))),
          m_project(CWalkProject::Create()) {
        std::filesystem::create_directories(m_folder);
        m_project->HoldWake(hold);
        m_site = new CSiteItem(address);
        m_site->SetInt(kSiteDownloadKind, kDownloadKindSite);
        m_site->SetText(kSiteDestination, m_folder.string());
        m_project->AddSite(m_site, false);
        m_start = m_project->FindStartItem(address, true);
    }
    ~CMemoryProject() {
        for (CLinkItem* item : m_held)
            item->Release();
        if (m_start != nullptr)
            m_start->Release();
        m_project->Close();
        m_project->Release();
        m_site->Release();
        std::filesystem::remove_all(m_folder);
    }
    CMemoryProject(const CMemoryProject&) = delete;
    CMemoryProject& operator=(const CMemoryProject&) = delete;

    CWalkProject* Get() const { return m_project; }
    CLinkItem* Start() const { return m_start; }
    const std::filesystem::path& Folder() const { return m_folder; }

    // Hangs the nodes under `page` in one go, as its parse would; the nodes stay held by this
    // object. Addresses are the page's folder and the name.
    std::vector<CLinkItem*> AddChildren(CLinkItem* page, const std::vector<SLinkChild>& children) {
        std::string base = page->GetAddress();
        base = base.substr(0, base.rfind('/') + 1);
        std::vector<CLinkItem*> nodes;
        CDataItemArray found;
        for (const SLinkChild& child : children) {
            auto* node = new CLinkItem(m_site, false);
            node->SetUrl(base + child.name);
            node->SetName(child.name);
            node->SetLevel(page->GetLevel() + 1, page->GetSiteLevel() + 1);
            node->SetType(child.type);
            node->SetStatus(child.status);
            if (child.size >= 0)
                node->SetSize(child.size, 0);
            if (child.days != 0)
                node->SetDate(CDateTime(child.days));
            if (child.kind != 0)
                node->SetLinkKind(child.kind);
            node->AddRef();
            m_held.push_back(node);
            nodes.push_back(node);
            found.push_back(node);
        }
        m_project->AddChildLinks(page, found);
        // Joining checks a node's file; the test's status is what the walk made of it since.
        for (size_t i = 0; i < nodes.size(); ++i)
            nodes[i]->SetStatus(children[i].status);
        return nodes;
    }

private:
    static int& Serial() {
        static int serial = 0;
        return serial;
    }

    std::filesystem::path m_folder;
    CWalkProject* m_project;
    CSiteItem* m_site = nullptr;
    CLinkItem* m_start = nullptr;
    std::vector<CLinkItem*> m_held;
};

// The tree beside the list: records what the list asks and, as the real tree does, hands the
// parent it selects to the list at once.
class CRecordingTree final : public ILinkTreePartner {
public:
    explicit CRecordingTree(CLinkListCtrl& list) : m_list(list) {}

    int SelectItemById(uint32_t nodeId) override {
        m_selected.push_back(nodeId);
        return 1;
    }
    int SelectParent() override {
        ++m_parentRequests;
        CLinkItem* node = m_list.GetCurrentNode();
        CBaseDataItem* parent = node != nullptr ? node->GetParent(true) : nullptr;
        if (parent == nullptr)
            return 0;
        m_list.SetCurrentNode(CLinkItem::FromItem(parent), 0);
        parent->Release();
        return 1;
    }

    std::vector<uint32_t> m_selected;
    int m_parentRequests = 0;

private:
    CLinkListCtrl& m_list;
};

} // namespace tollaven::testing
