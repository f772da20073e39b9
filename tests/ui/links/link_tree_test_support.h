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
#include "tests/ui/links/remote_test_node.h"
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
class CTreeTestProject {
public:
    CTreeTestProject() : m_site(new CSiteItem("http://127.0.0.1:9/")) {
        m_site->SetInt(kSiteDownloadKind, kDownloadKindSite);
        m_project->HoldWake(true);
        m_project->AddSite(m_site, false);
        m_start = m_project->FindItem(m_project->GetLastStartId(), false);
        m_start->SetType(kLinkTypeHtml);
        m_start->SetName("127.0.0.1");
        m_start->SetStatus(kLinkStatusParsed);
    }
    ~CTreeTestProject() {
        m_project->Close();
        m_project->Release();
        m_site->Release();
    }
    CTreeTestProject(const CTreeTestProject&) = delete;
    CTreeTestProject& operator=(const CTreeTestProject&) = delete;

    // A node of `name` under `parent`, one level deeper; the project holds it.
    CLinkItem* Add(CLinkItem* parent, const std::string& name, int32_t type = kLinkTypeHtml,
                   int32_t status = kLinkStatusParsed) {
        return AddRemoteTestNode(*m_project, m_site, parent, name, type, status);
    }

    CWalkProject* m_project = CWalkProject::Create();
    CSiteItem* m_site;
    CLinkItem* m_start = nullptr;
};

} // namespace tollaven::testing
