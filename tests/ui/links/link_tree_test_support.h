#pragma once
// What the link tree tests share: a walker project built in memory (no walk runs until a test
// lets it), nodes hung under pages as a parse hangs them, and a link list stand-in that records
// what the tree hands it.

#include <QElapsedTimer>
#include <string>
#include <vector>

#include "links/remote/remote_link_item.h"
#include "links/site/site_item.h"
#include "links/tree/link_item.h"
#include "links/walk/walk_project.h"
#include "ui/links/link_pane_partners.h"

namespace tollaven::testing {

class CRecordingListPartner : public ILinkListPartner {
public:
    struct SCall {
        uint32_t nodeId = 0;
        qint64 atMs = 0;
    };
    CRecordingListPartner() { m_clock.start(); }
    void SetCurrentNode(CLinkItem* node, int) override {
        m_calls.push_back({node != nullptr ? node->GetId() : 0u, m_clock.elapsed()});
    }
    void SelectAllAndFocus() override { ++m_selectAll; }
    qint64 Now() const { return m_clock.elapsed(); }

    std::vector<SCall> m_calls;
    int m_selectAll = 0;

private:
    QElapsedTimer m_clock;
};

// A project whose start item is the page "http://127.0.0.1:9/" (no walk runs: its thread is
// held), and nodes added under it as a page's parse adds them.
class CMemoryProject {
public:
    CMemoryProject() : m_site(new CSiteItem("http://127.0.0.1:9/")) {
        m_site->SetInt(kSiteDownloadKind, kDownloadKindSite);
        m_project->HoldWake(true);
        m_project->AddSite(m_site, false);
        m_start = m_project->FindItem(m_project->GetLastStartId(), false);
        m_start->SetType(kLinkTypeHtml);
        m_start->SetName("127.0.0.1");
        m_start->SetStatus(kLinkStatusParsed);
    }
    ~CMemoryProject() {
        m_project->Close();
        m_project->Release();
        m_site->Release();
    }
    CMemoryProject(const CMemoryProject&) = delete;
    CMemoryProject& operator=(const CMemoryProject&) = delete;

    // A node of `name` under `parent`, one level deeper; the project holds it.
    CLinkItem* Add(CLinkItem* parent, const std::string& name, int32_t type = kLinkTypeHtml,
                   int32_t status = kLinkStatusParsed) {
        const std::string url = "http://127.0.0.1:9/" + name;
        CRemoteLinkItem* child = CRemoteLinkItem::Create(m_site, false, m_project);
        child->SetUrl(url);
        child->SetName(name);
        child->SetUri(url);
        child->SetLevel(parent->GetLevel() + 1, parent->GetSiteLevel() + 1);
        child->SetCategory(kLinkCategorySameSite);
        child->SetType(type);
        child->SetStatus(kLinkStatusWaiting);
        const uint32_t id = child->GetId();
        CDataItemArray found{child};
        m_project->AddChildLinks(parent, found);
        CLinkItem* added = m_project->FindItem(id, false);
        added->SetStatus(status);
        return added;
    }

    CWalkProject* m_project = CWalkProject::Create();
    CSiteItem* m_site;
    CLinkItem* m_start = nullptr;
};

} // namespace tollaven::testing
