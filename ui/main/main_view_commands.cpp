// The view's item commands: each acts on the link tree or the link list, whichever holds the
// keyboard focus, and is disabled with the focus anywhere else. The image commands are the
// content pane's own and reach it only while it holds the focus.

#include <filesystem>

#include "app/downloader_doc.h"
#include "core/settings/property_map.h"
#include "core/settings/setting_ids.h"
#include "links/tree/link_item.h"
#include "links/walk/walk_project.h"
#include "res/resource_ids.h"
#include "ui/dialogs/link_properties_dlg.h"
#include "ui/dialogs/local_target_path.h"
#include "ui/links/link_tree_ctrl.h"
#include "ui/main/main_view.h"

namespace tollaven {
namespace {

// Pairs a command id with the list mode it selects. AddViewModeCommands makes one handler for each
// row, so a further row needs no new handler code.
struct SViewModeCommand {
    uint32_t id;
    int mode;
};

constexpr SViewModeCommand kViewModeCommands[] = {
    {kCommandViewLargeIcons, kLinkListLargeIcons},
    {kCommandViewSmallIcons, kLinkListSmallIcons},
    {kCommandViewListMode, kLinkListList},
    {kCommandViewDetails, kLinkListDetails},
    {kCommandViewThumbnails, kLinkListThumbnails},
    {kCommandViewThumbDetails, kLinkListThumbDetails},
};

bool IsLinkPane(EViewPane pane) {
    return pane == EViewPane::kTree || pane == EViewPane::kList;
}

} // namespace

// Runs from the view's constructor, before any pane exists, so the state lambdas test m_created
// before they touch a pane. linkPane asks only where the focus is; selection also wants something
// selected in that pane.
void CDownloaderView::AddItemCommands() {
    const auto linkPane = [this](CCommandState& state) {
        state.Enable(m_created && IsLinkPane(GetFocusedPane()));
    };
    const auto selection = [this](CCommandState& state) {
        state.Enable(m_created && HasSelection(GetFocusedPane()));
    };
    AddCommandHandler(
        kCommandDelete, [this] { RunDelete(); }, selection);
    AddCommandHandler(
        kCommandDownload,
        [this] { RunItemCommand(&CLinkTreeCtrl::DownloadSelected, &CLinkListCtrl::DownloadItems); },
        linkPane);
    AddCommandHandler(
        kCommandGetFileInfo,
        [this] {
            RunItemCommand(&CLinkTreeCtrl::FetchInfoSelected, &CLinkListCtrl::FetchInfoItems);
        },
        linkPane);
    AddCommandHandler(
        kCommandStop,
        [this] { RunItemCommand(&CLinkTreeCtrl::StopSelected, &CLinkListCtrl::StopItems); },
        [this](CCommandState& state) {
            const EViewPane pane = m_created ? GetFocusedPane() : EViewPane::kOther;
            state.Enable(
                (pane == EViewPane::kTree && m_tree->CanStop()) ||
                (pane == EViewPane::kList && HasSelection(pane) && m_list->CanStop(false)));
        });
    // Stops the whole project wherever the focus is, so it has no state lambda and tests only for
    // a project.
    AddCommandHandler(kCommandStopAll, [this] {
        if (m_project != nullptr)
            m_project->Stop();
    });
    AddCommandHandler(
        kCommandRefresh,
        [this] {
            // Does not go through RunItemCommand, so a refresh is not followed by an autosave.
            if (GetFocusedPane() == EViewPane::kTree)
                m_tree->RefreshSelected();
            else if (GetFocusedPane() == EViewPane::kList)
                m_list->RefreshItems(false);
        },
        linkPane);
    AddCommandHandler(
        kCommandProperties, [this] { RunProperties(); },
        [this](CCommandState& state) {
            const EViewPane pane = m_created ? GetFocusedPane() : EViewPane::kOther;
            state.Enable((pane == EViewPane::kTree && HasSelection(pane)) ||
                         (pane == EViewPane::kList && m_list->GetSelectedCount() == 1));
        });
    AddCommandHandler(
        kCommandSaveTo, [this] { RunSaveTo(); },
        [this](CCommandState& state) {
            const EViewPane pane = m_created ? GetFocusedPane() : EViewPane::kOther;
            // CanSaveTo fills these two, but only its answer matters here; RunSaveTo asks again
            // when it needs the values.
            bool multiple = false;
            std::string address;
            state.Enable((pane == EViewPane::kTree && m_tree->CanSaveTo(multiple, address)) ||
                         (pane == EViewPane::kList && HasSelection(pane) &&
                          m_list->CanSaveTo(false, multiple, address)));
        });
    // Makes the state lambda for commands on a single list item; with open true, CanOpen must
    // agree as well. The list must hold the focus, so both commands are off while the tree has it.
    const auto oneListItem = [this](bool open) {
        return [this, open](CCommandState& state) {
            const bool one = m_created && GetFocusedPane() == EViewPane::kList &&
                             m_list->GetSelectedCount() == 1;
            state.Enable(one && (!open || m_list->CanOpen(false)));
        };
    };
    AddCommandHandler(
        kCommandOpenItem, [this] { m_list->OpenItems(false, 1); }, oneListItem(true));
    AddCommandHandler(
        kCommandOpenContainingFolder, [this] { m_list->OpenContainingFolders(false, 1); },
        oneListItem(false));
}

void CDownloaderView::AddViewModeCommands() {
    AddCommandHandler(
        kCommandHideRepeatingLinks,
        [this] {
            // The new value is read from the list once and given to both panes, so they cannot end
            // up with opposite settings; the tree is refreshed after both have it.
            const bool on = !m_list->GetHideRepeating();
            m_tree->SetHideRepeating(on);
            m_list->SetHideRepeating(on);
            m_tree->Refresh(true);
        },
        [this](CCommandState& state) {
            state.Enable(m_created);
            state.SetCheck(m_created && m_list->GetHideRepeating() ? 1 : 0);
        });
    for (const SViewModeCommand& command : kViewModeCommands) {
        // The mode is copied into each lambda, because command is a reference that lives for one
        // turn of the loop while the handlers run long after it.
        AddCommandHandler(
            command.id, [this, mode = command.mode] { m_list->SetViewMode(mode); },
            [this, mode = command.mode](CCommandState& state) {
                state.Enable(m_created);
                state.SetRadio(m_created && m_list->GetViewMode() == mode);
            });
    }
    // Steps on from the current mode, so Details (3) is followed by 4, then 5, then 0. With no
    // state lambda to hold it back, it tests m_created itself.
    AddCommandHandler(kCommandViewList, [this] {
        if (m_created)
            m_list->SetViewMode(NextListViewMode(m_list->GetViewMode()));
    });
}

bool CDownloaderView::HasSelection(EViewPane pane) const {
    if (pane == EViewPane::kTree)
        return m_tree->GetSelectedLinkItem() != nullptr;
    if (pane == EViewPane::kList)
        return m_list->GetSelectedCount() != 0;
    return false;
}

// Takes the tree's and the list's form of one command as member pointers and calls the one for the
// focused pane. Their results are dropped, so Autosave runs even when nothing was affected; with
// the focus elsewhere the method returns before it.
void CDownloaderView::RunItemCommand(int (CLinkTreeCtrl::*treeCommand)(),
                                     int (CLinkListCtrl::*listCommand)(bool)) {
    const EViewPane pane = GetFocusedPane();
    if (pane == EViewPane::kTree)
        (m_tree->*treeCommand)();
    else if (pane == EViewPane::kList)
        (m_list->*listCommand)(false);
    else
        return;
    Autosave();
}

void CDownloaderView::RunDelete() {
    if (m_project == nullptr)
        return;
    std::vector<CLinkItem*> doomed;
    const EViewPane pane = GetFocusedPane();
    if (pane == EViewPane::kTree) {
        if (CLinkItem* item = m_tree->GetSelectedLinkItem()) {
            // The tree lends its pointer, while pointers from the list's GetLinkItem are released
            // below without an AddRef here. Adding one for the tree's item lets the loop release
            // every entry once.
            item->AddRef();
            doomed.push_back(item);
        }
    } else if (pane == EViewPane::kList) {
        for (int index : m_list->GetSelectedIndexes()) {
            if (CLinkItem* item = m_list->GetLinkItem(index))
                doomed.push_back(item);
        }
    }
    if (doomed.empty())
        return;
    // The items were all collected first, since a removal may upset the selection and the list's
    // indexes. The reference held on each keeps it valid until its turn, even if an earlier
    // removal took it along.
    for (CLinkItem* item : doomed) {
        m_project->RemoveItem(item);
        item->Release();
    }
    m_tree->Refresh(true);
    m_list->Refill(0, kRefillRebuild);
    Autosave();
}

void CDownloaderView::RunProperties() {
    CLinkItem* item = nullptr;
    if (GetFocusedPane() == EViewPane::kTree) {
        item = m_tree->GetSelectedLinkItem();
        if (item != nullptr)
            item->AddRef();
    } else if (GetFocusedPane() == EViewPane::kList) {
        item = m_list->GetFocusedLinkItem();
    }
    if (item == nullptr)
        return;
    CLinkPropertiesDlg dialog(this);
    // The dialog is filled before the item is released, so this method holds no reference while
    // the modal dialog runs.
    dialog.SetProperties(GetLinkProperties(*item));
    item->Release();
    dialog.DoModal();
}

// Asks CanSaveTo again, as the state lambda did, this time for the values that MakeLocalTargetPath
// needs. An empty target ends the command with nothing saved. For a single file, a chosen
// C:/dl/a.zip becomes the folder C:/dl/ before the pane gets it.
void CDownloaderView::RunSaveTo() {
    const EViewPane pane = GetFocusedPane();
    bool multiple = false;
    std::string address;
    if (!(pane == EViewPane::kTree && m_tree->CanSaveTo(multiple, address)) &&
        !(pane == EViewPane::kList && m_list->CanSaveTo(false, multiple, address)))
        return;
    std::string target = MakeLocalTargetPath(multiple, address, true, this, std::string(), true);
    if (target.empty())
        return;
    // The panes copy into a folder: a single file goes into the folder of the name chosen.
    if (!multiple)
        target = std::filesystem::path(target).parent_path().string() + "/";
    if (pane == EViewPane::kTree)
        m_tree->SaveTo(target, 0, nullptr);
    else
        m_list->SaveTo(false, target);
}

// Called after commands that may have changed the queue. A setting of 0 turns it off, and the
// queue is then written by OnDestroy at the latest.
void CDownloaderView::Autosave() {
    if (Settings().GetIntValue(kSettingAutosaveQueue) == 0)
        return;
    m_document.SetModifiedFlag();
    m_document.DoFileSave();
}

} // namespace tollaven
