#pragma once
// The main frame's tests: a view that records the walks it is given instead of starting them,
// and a frame made over it with every desktop service answered by the test.

#include <QHBoxLayout>
#include <QListWidget>
#include <QMenu>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/downloader_doc.h"
#include "links/site/site_item.h"
#include "platform/window/command_target.h"
#include "ui/main/frame_view.h"
#include "ui/main/main_frame.h"

namespace tollaven::testing {

class CRecordingView : public QWidget, public CCommandTarget, public IFrameView {
public:
    explicit CRecordingView(QWidget* parent) : QWidget(parent) {
        auto* layout = new QHBoxLayout(this);
        // The loop variable is a reference to the pointer, so the assignment fills m_panes itself.
        for (QListWidget*& pane : m_panes) {
            pane = new QListWidget(this);
            layout->addWidget(pane);
        }
    }
    // Gives back the references taken in AddStartItem, one for each stored entry.
    ~CRecordingView() override {
        for (CSiteItem* site : m_sites)
            site->Release();
    }

    QWidget* GetWidget() const override { return const_cast<CRecordingView*>(this); }
    CCommandTarget* GetCommandTarget() const override { return const_cast<CRecordingView*>(this); }
    void OnInitialUpdate() override { ++m_initialUpdates; }
    void OnDestroy() override { ++m_destroyed; }
    // Takes its own reference, so the site stays valid for the test after the caller lets go. A
    // repeated address is stored again and still returns 1.
    int AddStartItem(CSiteItem* site) override {
        site->AddRef();
        m_sites.push_back(site);
        m_starts.insert(site->GetTextOption(kSiteUri));
        return 1;
    }
    // Plain text comparison: the same address with an added slash counts as new.
    bool IsNewStartUrl(std::string_view address) const override {
        return !m_starts.contains(std::string(address));
    }
    // The role's number is the index, so it has to lie between 0 and 2.
    QWidget* GetPane(EViewPaneRole role) const override { return m_panes[static_cast<int>(role)]; }

    const std::vector<CSiteItem*>& Sites() const { return m_sites; }
    int InitialUpdates() const { return m_initialUpdates; }
    int Destroyed() const { return m_destroyed; }

private:
    QListWidget* m_panes[3] = {};
    std::vector<CSiteItem*> m_sites;
    std::set<std::string> m_starts;
    int m_initialUpdates = 0;
    int m_destroyed = 0;
};

// A frame over a recording view; menus shown are recorded, not run.
class CTestFrame {
public:
    // runMenu and openUrl are always replaced; other services, such as a broker, pass through as
    // given.
    explicit CTestFrame(SMainFrameServices services = {}) {
        services.runMenu = [this](QMenu& menu, const QPoint&) {
            m_menus.push_back(&menu);
            // Read while the menu is being shown and stored at the same index as the menu.
            m_defaultActions.push_back(menu.defaultAction());
        };
        services.openUrl = [this](const std::string& url) { m_opened.push_back(url); };
        m_frame = std::make_unique<CMainFrame>(
            m_document,
            [this](CDownloaderDoc&, QWidget* parent) {
                auto view = std::make_unique<CRecordingView>(parent);
                // The frame gets the ownership; this pointer only observes.
                m_view = view.get();
                return view;
            },
            std::move(services));
    }

    CMainFrame& Frame() { return *m_frame; }
    CRecordingView& View() { return *m_view; }
    const std::vector<std::string>& Opened() const { return m_opened; }
    const std::vector<QAction*>& DefaultActions() const { return m_defaultActions; }
    size_t MenusShown() const { return m_menus.size(); }

private:
    CDownloaderDoc m_document;
    CRecordingView* m_view = nullptr;
    std::vector<QMenu*> m_menus;
    std::vector<QAction*> m_defaultActions;
    std::vector<std::string> m_opened;
    // Declared last and so destroyed first, while the document and the lists its callbacks write
    // to still exist.
    std::unique_ptr<CMainFrame> m_frame;
};

} // namespace tollaven::testing
