#include "tests/ui/main/main_view_test_support.h"

#include <QTest>

#include "core/url/link_type.h"
#include "links/base/link_status.h"
#include "links/remote/remote_link_item.h"
#include "links/site/site_item.h"
#include "links/tree/link_item.h"
#include "links/walk/walk_project.h"
#include "net/transfer/transfer_manager.h"
#include "platform/window/resource_loader.h"
#include "res/resource_ids.h"
#include "tests/qt_support/ui_driver.h"
#include "tests/ui/links/remote_test_node.h"

namespace tollaven::testing {

CViewBench::CViewBench()
    : m_manager(new CTransferManager()), m_site(new CSiteItem("http://127.0.0.1:9/")) {
    m_document.SetPathName(QueuePath());
    CWalkProject* project = m_document.GetProject();
    m_site->SetInt(kSiteDownloadKind, kDownloadKindSite);
    project->HoldWake(true);
    project->AddSite(m_site, false);
    m_start = project->FindItem(project->GetLastStartId(), false);
    m_start->SetType(kLinkTypeHtml);
    m_start->SetName("127.0.0.1");
    m_start->SetStatus(kLinkStatusParsed);
}

CViewBench::~CViewBench() {
    m_view.reset();
    m_frame.reset();
    m_document.GetProject()->Close();
    m_site->Release();
    m_manager->Release();
}

CLinkItem* CViewBench::Add(CLinkItem* parent, const std::string& name, int32_t type, int32_t status,
                           const std::string& localPath) {
    return AddRemoteTestNode(*m_document.GetProject(), m_site, parent, name, type, status,
                             localPath);
}

CDownloaderView& CViewBench::MakeView(int width, int height, bool show) {
    SMainViewServices services;
    services.settings = &m_settings;
    services.sampler = &m_sampler;
    services.manager = m_manager;
    m_frame = std::make_unique<CFrameWindow>(CResourceLoader::Program());
    m_view = std::make_unique<CDownloaderView>(m_document, services, m_frame.get());
    m_frame->setCentralWidget(m_view.get());
    m_frame->SetActiveView(m_view.get());
    m_view->SetPopupSource([frame = m_frame.get()](int index, QWidget* parent) {
        return frame->Resources().LoadPopupMenu(kMenuMain, index, parent, frame->Actions());
    });
    m_frame->resize(width, height);
    m_view->OnInitialUpdate();
    if (!show)
        return *m_view;
    m_frame->show();
    m_frame->activateWindow();
    (void)QTest::qWaitForWindowActive(m_frame.get());
    ProcessEvents();
    return *m_view;
}

} // namespace tollaven::testing
