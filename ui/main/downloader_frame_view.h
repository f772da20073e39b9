#pragma once
// The main window's real view: CDownloaderView with its panes, as the frame sees it. Its
// context menus are popups of the frame's menu, whose commands take the frame's route.

#include "ui/main/frame_view.h"

namespace tollaven {

class CDownloaderView;

class CDownloaderFrameView : public IFrameView {
public:
    // `parent` is the frame; the view becomes its child.
    CDownloaderFrameView(CDownloaderDoc& document, QWidget* parent);
    ~CDownloaderFrameView() override;
    CDownloaderFrameView(const CDownloaderFrameView&) = delete;
    CDownloaderFrameView& operator=(const CDownloaderFrameView&) = delete;

    static std::unique_ptr<IFrameView> Make(CDownloaderDoc& document, QWidget* parent);

    QWidget* GetWidget() const override;
    CCommandTarget* GetCommandTarget() const override;
    void OnInitialUpdate() override;
    void OnDestroy() override;
    int AddStartItem(CSiteItem* site) override;
    bool IsNewStartUrl(std::string_view address) const override;
    QWidget* GetPane(EViewPaneRole role) const override;

    CDownloaderView& GetView() const { return *m_view; }

private:
    CDownloaderView* m_view;
};

} // namespace tollaven
