#pragma once
// The simplest view a main window can have: the document's project without the link panes,
// three empty focusable panes where the tree, the list and the queue go, and the queue saved
// when the window closes. The frame's tests use it, so they depend on nothing but the frame.

#include <memory>

#include "platform/window/command_target.h"
#include "ui/main/frame_view.h"

class QListWidget;

namespace tollaven {

class CPlainFrameView : public QWidget, public CCommandTarget, public IFrameView {
public:
    CPlainFrameView(CDownloaderDoc& document, QWidget* parent);
    ~CPlainFrameView() override;

    static std::unique_ptr<IFrameView> Make(CDownloaderDoc& document, QWidget* parent);

    QWidget* GetWidget() const override { return const_cast<CPlainFrameView*>(this); }
    CCommandTarget* GetCommandTarget() const override { return const_cast<CPlainFrameView*>(this); }
    void OnInitialUpdate() override;
    void OnDestroy() override;
    int AddStartItem(CSiteItem* site) override;
    bool IsNewStartUrl(std::string_view address) const override;
    QWidget* GetPane(EViewPaneRole role) const override;

    int GetInitialUpdates() const { return m_initialUpdates; }

private:
    CDownloaderDoc& m_document;
    QListWidget* m_panes[3] = {};
    int m_initialUpdates = 0;
    bool m_destroyed = false;
};

} // namespace tollaven
