/*
 * A bare view over the document's project: start items and address checks go straight to the
 * project, and an accepted item shows only as a numbered row in the middle list. Closing marks the
 * document modified and saves it, once however often OnDestroy is called.
 */
#include "ui/main/plain_frame_view.h"

#include <QHBoxLayout>
#include <QListWidget>

#include "app/downloader_doc.h"
#include "links/walk/walk_project.h"

namespace tollaven {

CPlainFrameView::CPlainFrameView(CDownloaderDoc& document, QWidget* parent)
    : QWidget(parent), m_document(document) {
    auto* layout = new QHBoxLayout(this);
    // GetPane uses the role's value as an index into m_panes, so this order has to match
    // EViewPaneRole.
    const char* names[] = {"LinkTree", "LinkList", "Queue"};
    for (int index = 0; index < 3; ++index) {
        m_panes[index] = new QListWidget(this);
        m_panes[index]->setObjectName(QString::fromLatin1(names[index]));
        layout->addWidget(m_panes[index]);
    }
}

CPlainFrameView::~CPlainFrameView() = default;

std::unique_ptr<IFrameView> CPlainFrameView::Make(CDownloaderDoc& document, QWidget* parent) {
    return std::make_unique<CPlainFrameView>(document, parent);
}

void CPlainFrameView::OnInitialUpdate() {
    ++m_initialUpdates;
}

void CPlainFrameView::OnDestroy() {
    if (m_destroyed)
        return;
    m_destroyed = true;
    m_document.SetModifiedFlag();
    m_document.DoFileSave();
}

int CPlainFrameView::AddStartItem(CSiteItem* site) {
    const int added = m_document.GetProject()->AddSite(site, false);
    // A result of 0 adds no row; otherwise the rows are numbered from "1" by the current count
    // plus one.
    if (added != 0)
        m_panes[1]->addItem(QString::number(m_panes[1]->count() + 1));
    return added;
}

bool CPlainFrameView::IsNewStartUrl(std::string_view address) const {
    return m_document.GetProject()->IsNewStartUrl(address);
}

QWidget* CPlainFrameView::GetPane(EViewPaneRole role) const {
    return m_panes[static_cast<int>(role)];
}

} // namespace tollaven
