#pragma once
// What the main view's tests and demo share: the view on a queue document whose project holds
// a site built in memory (no walk runs until a test lets it), a settings map of its own, a
// rate sampler on a clock the test moves, and a transfer manager that is never started.

#include <QTemporaryDir>
#include <memory>
#include <string>

#include "app/downloader_doc.h"
#include "core/settings/property_map.h"
#include "net/transfer/throughput_sampler.h"
#include "platform/window/frame_window.h"
#include "ui/main/main_view.h"

namespace tollaven {

class CLinkItem;
class CSiteItem;
class CTransferManager;

namespace testing {

class CViewBench {
public:
    CViewBench();
    ~CViewBench();
    CViewBench(const CViewBench&) = delete;
    CViewBench& operator=(const CViewBench&) = delete;

    // A node of `name` under `parent`, hung as a parse hangs it, with that status and local path.
    CLinkItem* Add(CLinkItem* parent, const std::string& name, int32_t type, int32_t status,
                   const std::string& localPath = {});
    // Makes the view as the body of a frame (sized, shown and active), with the frame's popups
    // of menu 143 for its context menus, and runs its initial update; `show` false leaves the
    // frame hidden.
    CDownloaderView& MakeView(int width = 1000, int height = 700, bool show = true);
    // Destroys the view as the window's close does.
    void CloseView() { m_view.reset(); }
    // The command's state, and running it, along the frame's route.
    bool IsEnabled(uint32_t id) const { return m_frame->QueryCommandState(id).IsEnabled(); }
    CCommandState State(uint32_t id) const { return m_frame->QueryCommandState(id); }
    bool Run(uint32_t id) { return m_frame->ExecuteCommand(id); }
    std::string QueuePath() const { return m_folder.filePath("queue.tvn").toStdString(); }
    std::string FilePath(const std::string& name) const {
        return m_folder.filePath(QString::fromStdString(name)).toStdString();
    }

    QTemporaryDir m_folder;
    CPropertyMap m_settings{true};
    int64_t m_second = 100;
    CThroughputSampler m_sampler{CThroughputSampler::kDefaultSlots, [this] { return m_second; }, 1};
    CTransferManager* m_manager;
    CDownloaderDoc m_document;
    CSiteItem* m_site = nullptr;
    CLinkItem* m_start = nullptr;
    std::unique_ptr<CFrameWindow> m_frame;
    std::unique_ptr<CDownloaderView> m_view;
};

} // namespace testing
} // namespace tollaven
