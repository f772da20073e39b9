/*
 * Adapts CDownloaderView to the interface that the frame works with. Calls go on to one view
 * object, which serves both as the widget and as the command target; under a frame window the
 * constructor also gives it a source for its context menus.
 */
#include "ui/main/downloader_frame_view.h"

#include <QMenu>

#include "platform/window/frame_window.h"
#include "platform/window/resource_loader.h"
#include "res/resource_ids.h"
#include "ui/links/link_list_ctrl.h"
#include "ui/links/link_tree_ctrl.h"
#include "ui/main/main_view.h"
#include "ui/queue/queue_list_ctrl.h"

namespace tollaven {

CDownloaderFrameView::CDownloaderFrameView(CDownloaderDoc& document, QWidget* parent)
    : m_view(new CDownloaderView(document, {}, parent)) {
    auto* frame = dynamic_cast<CFrameWindow*>(parent);
    if (frame == nullptr)
        return;
    // The lambda keeps the bare frame pointer, so the view must not ask for a popup once the frame
    // is gone.
    m_view->SetPopupSource([frame](int popupIndex, QWidget* owner) -> QMenu* {
        QMenu* menu =
            frame->Resources().LoadPopupMenu(kMenuMain, popupIndex, owner, frame->Actions());
        if (menu != nullptr)
            frame->TrackMenu(menu);
        return menu;
    });
}

CDownloaderFrameView::~CDownloaderFrameView() {
    // Deleting the widget also takes it out of its Qt parent's children, so the parent does not
    // delete it again. This object must therefore go before the parent destroys its children.
    delete m_view;
}

std::unique_ptr<IFrameView> CDownloaderFrameView::Make(CDownloaderDoc& document, QWidget* parent) {
    return std::make_unique<CDownloaderFrameView>(document, parent);
}

QWidget* CDownloaderFrameView::GetWidget() const {
    return m_view;
}

CCommandTarget* CDownloaderFrameView::GetCommandTarget() const {
    return m_view;
}

void CDownloaderFrameView::OnInitialUpdate() {
    m_view->OnInitialUpdate();
}

void CDownloaderFrameView::OnDestroy() {
    m_view->OnDestroy();
}

int CDownloaderFrameView::AddStartItem(CSiteItem* site) {
    return m_view->AddStartItem(site);
}

bool CDownloaderFrameView::IsNewStartUrl(std::string_view address) const {
    return m_view->IsNewStartUrl(address);
}

QWidget* CDownloaderFrameView::GetPane(EViewPaneRole role) const {
    switch (role) {
    case EViewPaneRole::kLinkTree:
        return m_view->GetLinkTree();
    case EViewPaneRole::kLinkList:
        return m_view->GetLinkList();
    case EViewPaneRole::kQueue:
        return m_view->GetQueueList();
    }
    return nullptr;
}

} // namespace tollaven
