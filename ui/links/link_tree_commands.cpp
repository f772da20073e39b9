// What the link tree does to its selected node: the item commands, activation, copying the
// address and the node's local files.
#include <QDialog>

#include "core/tasks/delayed_message_service.h"
#include "links/tree/copy_items_job.h"
#include "links/tree/link_item.h"
#include "links/walk/walk_project.h"
#include "platform/window/clipboard_text.h"
#include "ui/links/link_tree_ctrl.h"

namespace tollaven {

// Returns the selected node with an added reference that the caller must release, or null without
// a selection. The reference keeps the node alive while a command runs.
CLinkItem* CLinkTreeCtrl::TakeSelected() const {
    CLinkItem* item = GetSelectedLinkItem();
    if (item != nullptr) {
        item->AddRef();
    }
    return item;
}

// Shared course of the four item commands: the command gets the selected node, and only a positive
// result counts as done. The project is then woken and the row redrawn; otherwise the answer is 0
// and nothing is touched.
template <typename Command>
int CLinkTreeCtrl::RunOnSelected(Command command) {
    if (m_project == nullptr) {
        return 0;
    }
    CLinkItem* item = TakeSelected();
    if (item == nullptr) {
        return 0;
    }
    const int32_t done = command(*item);
    item->Release();
    if (done <= 0) {
        return 0;
    }
    m_project->Wake();
    // The item has been released by now, so the id is asked of the selection again.
    RefreshItem(GetSelectedId());
    return 1;
}

int CLinkTreeCtrl::DownloadSelected() {
    return RunOnSelected([](CLinkItem& item) { return item.Download(); });
}

int CLinkTreeCtrl::FetchInfoSelected() {
    return RunOnSelected([](CLinkItem& item) { return item.GetInfo(); });
}

int CLinkTreeCtrl::RefreshSelected() {
    return RunOnSelected([](CLinkItem& item) { return item.Reprocess(); });
}

int CLinkTreeCtrl::StopSelected() {
    return RunOnSelected([](CLinkItem& item) { return item.StopProcessing(); });
}

bool CLinkTreeCtrl::CanDownload() const {
    const CLinkItem* item = GetSelectedLinkItem();
    return item != nullptr && item->CanFetch();
}

bool CLinkTreeCtrl::CanFetchInfo() const {
    const CLinkItem* item = GetSelectedLinkItem();
    return item != nullptr && item->CanDownload();
}

bool CLinkTreeCtrl::CanStop() const {
    const CLinkItem* item = GetSelectedLinkItem();
    return item != nullptr && item->CanStop();
}

// The out parameters are written only when the answer is true. `multiple` is set for FTP listings
// and local folders.
bool CLinkTreeCtrl::CanSaveTo(bool& multiple, std::string& address) const {
    const CLinkItem* item = GetSelectedLinkItem();
    if (item == nullptr || !item->HasLocalContent()) {
        return false;
    }
    const int32_t type = item->GetType();
    multiple = type == kLinkTypeFtpList || type == kLinkTypeLocalFolder;
    address = item->GetAddress();
    return true;
}

// Only one copy runs at a time: a second call returns 0 while a job exists.
int CLinkTreeCtrl::SaveTo(const std::string& folder, uint32_t, QDialog* dialog) {
    if (m_copyJob != nullptr || folder.empty()) {
        return 0;
    }
    CLinkItem* item = TakeSelected();
    if (item == nullptr) {
        return 0;
    }
    CLinkItem* const nodes[] = {item};
    m_copyJob = new CCopyItemsJob(nodes, folder, nullptr);
    item->Release();
    // A job that did not start is removed at once, as a leftover pointer would make each later
    // call return 0.
    if (!m_copyJob->Start()) {
        delete m_copyJob;
        m_copyJob = nullptr;
        return 0;
    }
    // The dialog must be stored and the first poll posted before exec(), which blocks here until
    // OnCopyPoll closes the dialog. Without a dialog the call returns while the job still runs.
    m_copyDialog = dialog;
    m_copyPollMessage.Post(100, GetHandle(), kLinkTreeCopyPollMessage, 0, 0, true);
    if (dialog != nullptr) {
        dialog->exec();
    }
    return 1;
}

// Posts itself again until the job has ended or was asked to stop, then cleans up. The dialog
// closes with 1 for a finished copy and 2 for a stopped one.
void CLinkTreeCtrl::OnCopyPoll() {
    if (m_copyJob == nullptr) {
        return;
    }
    int ended = 0;
    // Tested first, so a stopped job that is no longer running still reports 2.
    if (m_copyJob->IsStopRequested()) {
        ended = 2;
    } else if (!m_copyJob->IsRunning()) {
        ended = 1;
    }
    if (ended == 0) {
        m_copyPollMessage.Post(100, GetHandle(), kLinkTreeCopyPollMessage, 0, 0, true);
        return;
    }
    // A job that was only asked to stop may still be running, so it is stopped before it is
    // deleted.
    m_copyJob->Stop();
    delete m_copyJob;
    m_copyJob = nullptr;
    if (m_copyDialog != nullptr) {
        m_copyDialog->done(ended);
    }
}

bool CLinkTreeCtrl::CopyAddress() {
    const CLinkItem* item = GetSelectedLinkItem();
    return item != nullptr && SetClipboardText(item->GetAddress());
}

// Tries one action by the node's state: an available node is reprocessed, a fetchable one
// downloaded, and a duplicate leads to its primary. The reference is held throughout because that
// last step moves the selection.
bool CLinkTreeCtrl::ActivateSelected(bool byEnter) {
    CLinkItem* item = TakeSelected();
    if (item == nullptr) {
        return false;
    }
    int done = 0;
    if (item->IsAvailable()) {
        done = RefreshSelected();
    } else if (item->CanFetch()) {
        done = DownloadSelected();
    } else if (CLinkItem* primary = item->GetPrimary(); primary != item) {
        // -1, where an ancestor was selected because the primary is gone, counts as handled too.
        done = SelectItemById(primary->GetId()) != 0 ? 1 : 0;
    }
    // Enter on a fetched node that nothing else took opens or closes it.
    const int32_t status = item->GetStatus();
    const QModelIndex index = currentIndex();
    if (done == 0 && byEnter && (status == kLinkStatusParsed || status == kLinkStatusDownloaded) &&
        m_model->hasChildren(index)) {
        setExpanded(index, !isExpanded(index));
        done = 1;
    }
    const bool handled = done != 0;
    item->Release();
    return handled;
}

} // namespace tollaven
