// The link list's commands and input: the item commands of the main view, activation by Enter
// or a double click, the keys of the pane, range selection by rectangles in the icon modes,
// the drag of local files, the copy of addresses and "Save to..." on the copy worker.

#include <QAbstractItemView>
#include <QApplication>
#include <QDialog>
#include <QDrag>
#include <QKeyEvent>
#include <QListView>
#include <QMimeData>
#include <QMouseEvent>
#include <filesystem>

#include "core/shell/shell_execute.h"
#include "core/url/file_kind.h"
#include "links/tree/copy_items_job.h"
#include "links/tree/link_item.h"
#include "links/walk/walk_project.h"
#include "platform/window/clipboard_text.h"
#include "platform/window/drop_files.h"
#include "platform/window/modal_stack.h"
#include "ui/links/link_list_ctrl.h"
#include "ui_263_copy_local_files.h"

namespace tollaven {

namespace {

// Gives back the references taken by CommandItems. An item may be destroyed here, so its pointer
// must not be followed afterwards.
void ReleaseAll(const std::vector<CLinkItem*>& items) {
    for (CLinkItem* item : items)
        item->Release();
}

bool IsContainerType(int32_t type) {
    switch (type) {
    case kLinkTypeHtml:
    case kLinkTypeUrlList:
    case kLinkTypeFtpList:
    case kLinkTypeLocalFolder:
    case kLinkTypeHttpRedirect:
    case kLinkTypeForm:
    case kLinkTypeGenericUrl:
    case kLinkTypeVirtualFolder:
        return true;
    default:
        return false;
    }
}

bool IsFetched(int32_t status) {
    return status == kLinkStatusParsed || status == kLinkStatusDownloaded;
}

// Runs `operation` on each node and counts those that accepted.
template <typename TOperation>
int CountAccepted(const std::vector<CLinkItem*>& items, TOperation operation) {
    // The references in `items` are used up here, and the caller must not release them again. An
    // operation accepts by returning a value above 0.
    int accepted = 0;
    for (CLinkItem* item : items)
        accepted += operation(*item) > 0 ? 1 : 0;
    ReleaseAll(items);
    return accepted;
}

// The list's own progress dialog of "Save to...".
class CCopyLocalFilesDialog final : public QDialog {
public:
    explicit CCopyLocalFilesDialog(QWidget* parent) : QDialog(parent) { m_ui.setupUi(this); }

private:
    Ui::CopyLocalFilesDialog m_ui;
};

} // namespace

// The caller owns one reference to each item returned. It is taken on top of the walk's own, which
// VisitCommandItems drops after each row.
std::vector<CLinkItem*> CLinkListCtrl::CommandItems(bool all) const {
    std::vector<CLinkItem*> items;
    VisitCommandItems(all, [&](CLinkItem& item) {
        item.AddRef();
        items.push_back(&item);
        return true;
    });
    return items;
}

bool CLinkListCtrl::VisitCommandItems(bool all,
                                      const std::function<bool(CLinkItem&)>& visit) const {
    // Without a project nothing is visited and the walk counts as complete, so CommandItems comes
    // back empty and AnyCommandItem false.
    if (m_project == nullptr)
        return true;
    // A row without an item is passed over and does not end the walk. The item's reference lasts
    // only for the visit, so a visitor that keeps the pointer has to take its own.
    const auto visitRow = [&](int row) {
        CLinkItem* item = GetLinkItem(row);
        if (item == nullptr)
            return true;
        const bool goOn = visit(*item);
        item->Release();
        return goOn;
    };
    if (all) {
        for (int row = 0; row < static_cast<int>(m_ids.size()); ++row) {
            if (!visitRow(row))
                return false;
        }
        return true;
    }
    for (int row : GetSelectedIndexes()) {
        if (!visitRow(row))
            return false;
    }
    return true;
}

// The test is turned round twice: a passing item makes the visitor return false, which ends the
// walk, and that false becomes true here. If the second of three rows passes, the third is not
// looked at; with no rows the result is false.
bool CLinkListCtrl::AnyCommandItem(bool all, const std::function<bool(CLinkItem&)>& test) const {
    // Stops at the first node that passes: a test of the command states with 100 000 rows chosen
    // looks at one node, not at every one.
    return !VisitCommandItems(all, [&](CLinkItem& item) { return !test(item); });
}

int CLinkListCtrl::DownloadItems(bool all) {
    const int count =
        CountAccepted(CommandItems(all), [](CLinkItem& item) { return item.Download(); });
    // A count above 0 also shows that m_project is set, because CommandItems yields nothing
    // without a project.
    if (count > 0)
        m_project->Wake();
    return count;
}

int CLinkListCtrl::FetchInfoItems(bool all) {
    const int count =
        CountAccepted(CommandItems(all), [](CLinkItem& item) { return item.GetInfo(); });
    if (count > 0)
        m_project->Wake();
    return count;
}

int CLinkListCtrl::RefreshItems(bool all) {
    const int count =
        CountAccepted(CommandItems(all), [](CLinkItem& item) { return item.Reprocess(); });
    if (count > 0)
        m_project->Wake();
    return count;
}

int CLinkListCtrl::StopItems(bool all) {
    const int count =
        CountAccepted(CommandItems(all), [](CLinkItem& item) { return item.StopProcessing(); });
    // The project is woken even when no item accepted the stop, so the pointer needs its own test
    // here.
    if (m_project != nullptr)
        m_project->Wake();
    return count;
}

bool CLinkListCtrl::CanDownload(bool all) const {
    return AnyCommandItem(all, [](CLinkItem& item) { return item.CanFetch(); });
}

bool CLinkListCtrl::CanFetchInfo(bool all) const {
    return AnyCommandItem(all, [](CLinkItem& item) { return item.CanDownload(); });
}

bool CLinkListCtrl::CanStop(bool all) const {
    return AnyCommandItem(all, [](CLinkItem& item) { return item.CanStop(); });
}

bool CLinkListCtrl::CanOpen(bool all) const {
    // The same condition decides in OpenItems which items are opened; the two have to change
    // together.
    return AnyCommandItem(all, [](CLinkItem& item) {
        return item.GetShellItemId() != nullptr || IsFetched(item.GetStatus());
    });
}

bool CLinkListCtrl::HasLocalPath(bool all) const {
    return AnyCommandItem(all, [](CLinkItem& item) { return !item.GetLocalPath().empty(); });
}

// `most` limits the successful openings, not the attempts: with a limit of 2 and a first item that
// fails to open, the second and third are still tried.
int CLinkListCtrl::OpenItems(bool all, int most) {
    const std::vector<CLinkItem*> items = CommandItems(all);
    int opened = 0;
    for (CLinkItem* item : items) {
        if (opened >= most)
            break;
        // A folder of the desktop or a fetched file goes to the desktop's opener, which is
        // given the path as one argument: a downloaded file is never run by us.
        if (item->GetShellItemId() != nullptr || IsFetched(item->GetStatus())) {
            if (ShellOpen(item->GetLocalPath(), nullptr))
                ++opened;
        }
    }
    ReleaseAll(items);
    return opened;
}

int CLinkListCtrl::OpenContainingFolders(bool all, int most) {
    const std::vector<CLinkItem*> items = CommandItems(all);
    int opened = 0;
    for (CLinkItem* item : items) {
        const std::string path = item->GetLocalPath();
        // Items without a local path do not count towards `most`. For "/a/b.txt" the folder opened
        // is "/a".
        if (opened >= most || path.empty())
            continue;
        if (ShellOpen(std::filesystem::path(path).parent_path().string(), nullptr))
            ++opened;
    }
    ReleaseAll(items);
    return opened;
}

bool CLinkListCtrl::CanSaveTo(bool all, bool& multiple, std::string& address) const {
    // Two nodes with content decide the answer: the rest need not be looked at.
    int count = 0;
    int32_t type = 0;
    address.clear();
    // One HTML page gives its address and `multiple` false. One local folder gives its address too
    // but sets `multiple`, since it can hold many files. Two items with content set `multiple` and
    // leave the address empty.
    VisitCommandItems(all, [&](CLinkItem& item) {
        if (!item.HasLocalContent())
            return true;
        ++count;
        type = item.GetType();
        address = count == 1 ? item.GetAddress() : std::string();
        return count < 2;
    });
    multiple =
        count > 1 || (count == 1 && (type == kLinkTypeFtpList || type == kLinkTypeLocalFolder));
    return count > 0;
}

// Returns how many items were handed to the worker, not how many files it copied; 0 when nothing
// was started or the dialog ended with 0.
int CLinkListCtrl::SaveTo(bool all, const std::string& folder, QDialog* dialog) {
    // One copy at a time: m_copyJob and m_copyDialog describe a single run, and the dialog's event
    // loop can bring a second call here while the first is still inside.
    if (m_copyJob != nullptr || folder.empty())
        return 0;
    const std::vector<CLinkItem*> items = CommandItems(all);
    if (items.empty())
        return 0;
    const char last = folder.back();
    // "/tmp/x" becomes "/tmp/x/", while a folder that already ends in a separator stays as it is.
    const std::string target = last == '/' || last == '\\' ? folder : folder + "/";
    m_copyJob = new CCopyItemsJob(items, target, nullptr, m_copyAsker);
    const int handed = static_cast<int>(items.size());
    // The list's references end before the worker starts, so the copy cannot rely on them to keep
    // the items alive.
    ReleaseAll(items);
    std::unique_ptr<QDialog> own;
    if (dialog == nullptr) {
        own = std::make_unique<CCopyLocalFilesDialog>(this);
        dialog = own.get();
    }
    // Set before the event loop starts, because PollCopy does nothing without a dialog.
    m_copyDialog = dialog;
    // The dialog runs its own event loop: the list and every other window go on drawing while
    // the worker copies, and the poll ends the dialog once the worker has.
    const uint32_t poll =
        m_copyJob->Start()
            ? PostDelayedMessage(GetHandle(), kLinkListCopyPollMessage, 0, 0, 100, -1)
            : 0;
    // Without a poll message nothing would close the dialog when the worker ends, so it is not run
    // at all.
    const int result = poll != 0 ? RunModalDialog(*dialog) : 0;
    // The poll ends before the job and dialog that PollCopy reads are taken away.
    CancelDelayedMessage(poll);
    // Cancel (or a failed start) stops the worker between files; its pending question is
    // cancelled so that the stop does not wait for the user.
    m_copyJob->Stop();
    delete m_copyJob;
    m_copyJob = nullptr;
    m_copyDialog = nullptr;
    return result != 0 ? handed : 0;
}

void CLinkListCtrl::PollCopy() {
    if (m_copyJob == nullptr || m_copyDialog == nullptr)
        return;
    // A worker that has ended closes the dialog with 1 even if a stop was also requested; 2 means
    // it is still winding up, and SaveTo's Stop call follows. Both codes are nonzero, so SaveTo
    // reports the items as handed over.
    if (!m_copyJob->IsRunning())
        m_copyDialog->done(1);
    else if (m_copyJob->IsStopRequested())
        m_copyDialog->done(2);
}

bool CLinkListCtrl::CopyAddresses(bool all) {
    const std::vector<CLinkItem*> items = CommandItems(all);
    std::string text;
    for (CLinkItem* item : items) {
        // The line break goes before each address but the first, so "a" and "b" give "a\r\nb" with
        // no break at the end.
        if (!text.empty())
            text += "\r\n";
        text += item->GetAddress();
    }
    ReleaseAll(items);
    return !text.empty() && SetClipboardText(text);
}

bool CLinkListCtrl::ActivateItem() {
    const std::vector<CLinkItem*> items = CommandItems(false);
    if (items.empty())
        return false;
    // Bits 1 (available) and 2 (can be fetched) are gathered over the whole selection; bit 4
    // (container) is set only when a single item is selected.
    uint32_t flags = 0;
    for (CLinkItem* item : items) {
        flags |= item->IsAvailable() ? 1u : 0u;
        flags |= item->CanFetch() ? 2u : 0u;
    }
    CLinkItem* single = items.size() == 1 ? items[0] : nullptr;
    int32_t type = kLinkTypeUnknown;
    uint32_t id = 0;
    uint32_t primaryId = 0;
    // The type and ids are copied out now because the item may be gone after ReleaseAll. Further
    // down, `single` is only compared with nullptr, and it must stay that way.
    if (single != nullptr) {
        type = single->GetType();
        if (type == kLinkTypeUnknown)
            type = GetFileKind("", single->GetAddress());
        flags |= IsContainerType(type) ? 4u : 0u;
        flags |= single->GetProtocol() != kLinkProtocolLocal ? 64u : 0u;
        id = single->GetId();
        primaryId = single->GetPrimary()->GetId();
    }
    ReleaseAll(items);
    // Refreshing wins: one available item in the selection is enough for RefreshItems to run on
    // all of it, even when others could be downloaded.
    if ((flags & 1) != 0)
        RefreshItems(false);
    else if ((flags & 2) != 0)
        DownloadItems(false);
    // The tree follows a single item only. If work was started, it goes to a container or an item
    // of still unknown type; if not, to a container, or to its primary while repeating links are
    // hidden. An available image, for example, is refreshed and the tree stays where it is.
    if (m_tree != nullptr && single != nullptr) {
        if ((flags & 3) != 0 && (IsContainerType(type) || type == kLinkTypeUnknown))
            m_tree->SelectItemById(id);
        else if ((flags & 3) == 0 && (flags & 4) != 0)
            m_tree->SelectItemById(m_hideRepeating ? primaryId : id);
    }
    return true;
}

std::unique_ptr<QMimeData> CLinkListCtrl::MakeDragData() const {
    const std::vector<CLinkItem*> items = CommandItems(false);
    std::vector<std::string> paths;
    for (CLinkItem* item : items) {
        // Only items whose own protocol is local are dragged; a remote link is left out even when
        // it has a local path.
        if (item->GetProtocol() == kLinkProtocolLocal && !item->GetLocalPath().empty())
            paths.push_back(item->GetLocalPath());
    }
    ReleaseAll(items);
    return CreateDropFilesBlock(paths);
}

void CLinkListCtrl::StartDrag() {
    std::unique_ptr<QMimeData> data = MakeDragData();
    if (data == nullptr)
        return;
    auto* drag = new QDrag(this);
    // The drag takes ownership of the data, hence the release from the unique_ptr. Qt disposes of
    // the QDrag itself after the drag.
    drag->setMimeData(data.release());
    drag->exec(Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, Qt::CopyAction);
}

// Input.

bool CLinkListCtrl::eventFilter(QObject* watched, QEvent* event) {
    QAbstractItemView* report = ReportItemView();
    QAbstractItemView* icons = IconView();
    // Qt delivers keys to the view but mouse events to its viewport, so both objects are compared.
    // Returning true keeps the event from the view's own handling.
    if ((watched == report || watched == icons) && event->type() == QEvent::KeyPress &&
        OnKeyPress(*static_cast<QKeyEvent*>(event)))
        return true;
    if ((watched == report->viewport() || watched == icons->viewport()) && OnViewportMouse(*event))
        return true;
    return CVirtualListCtrl::eventFilter(watched, event);
}

bool CLinkListCtrl::OnKeyPress(QKeyEvent& event) {
    // The keypad flag is masked out so that Enter on the keypad counts as unmodified; the keypad
    // test below therefore reads the event's full modifiers.
    const Qt::KeyboardModifiers modifiers =
        event.modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    const int key = event.key();
    if (modifiers == Qt::NoModifier && key == Qt::Key_Backspace) {
        OnBackspace();
        return true;
    }
    if (modifiers == Qt::NoModifier && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
        ActivateItem();
        return true;
    }
    const bool keypadThree = key == Qt::Key_3 && (event.modifiers() & Qt::KeypadModifier);
    if (modifiers == Qt::ControlModifier &&
        (key == Qt::Key_C || key == Qt::Key_Insert || keypadThree)) {
        CopyAddresses(false);
        return true;
    }
    const bool arrow =
        key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Up || key == Qt::Key_Down;
    const int mode = m_mode;
    if (modifiers == Qt::ShiftModifier && arrow &&
        (mode == kLinkListLargeIcons || mode == kLinkListSmallIcons ||
         mode == kLinkListThumbnails) &&
        !m_ids.empty()) {
        // The neighbour is found by position, not by row number: from the centre of the focused
        // item one cell in the arrow's direction. With cells of 100 by 80 and a centre at (50,
        // 40), Right looks at (150, 40). Where no item lies there, the selection stays as it is.
        QAbstractItemView* view = ActiveView();
        const int from = std::max(GetFocusedItem(), 0);
        const QRect rect = view->visualRect(view->model()->index(from, 0));
        const QSize step = IconView()->gridSize().isValid() ? IconView()->gridSize() : rect.size();
        const QPoint offsets[] = {
            {-step.width(), 0}, {step.width(), 0}, {0, -step.height()}, {0, step.height()}};
        const int which = key == Qt::Key_Left    ? 0
                          : key == Qt::Key_Right ? 1
                          : key == Qt::Key_Up    ? 2
                                                 : 3;
        const QModelIndex next = view->indexAt(rect.center() + offsets[which]);
        if (next.isValid() && next.row() != from) {
            // The mark is set on the first step and then kept, so further steps grow or shrink the
            // range from the same corner.
            if (m_selectionMark < 0)
                m_selectionMark = from;
            SelectRange(next.row(), m_selectionMark);
            // NoUpdate moves the focus only; a normal change of the current item would replace the
            // range just selected.
            view->selectionModel()->setCurrentIndex(next, QItemSelectionModel::NoUpdate);
            view->scrollTo(next);
        }
        // Taken even when there is no neighbour, so that the view does not apply its own Shift
        // selection.
        return true;
    }
    // Moving the focus in another way ends the range, and the next Shift+arrow sets a new mark.
    // The key still goes on to the view.
    if (arrow || key == Qt::Key_Home || key == Qt::Key_End || key == Qt::Key_PageUp ||
        key == Qt::Key_PageDown)
        m_selectionMark = -1;
    return false;
}

bool CLinkListCtrl::OnViewportMouse(QEvent& event) {
    const QEvent::Type type = event.type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonDblClick &&
        type != QEvent::MouseMove)
        return false;
    auto& mouse = static_cast<QMouseEvent&>(event);
    QAbstractItemView* view = ActiveView();
    const QPoint point = mouse.position().toPoint();
    const QModelIndex hit = view->indexAt(point);
    if (type == QEvent::MouseButtonDblClick && mouse.button() == Qt::LeftButton) {
        // Acts on the selection, not on the item under the pointer.
        ActivateItem();
        return true;
    }
    if (type == QEvent::MouseButtonPress && mouse.button() == Qt::LeftButton) {
        // A press arms a drag only on a row that is already selected; (-1, -1) means not armed.
        // The filter runs before the view handles the press, so this is the selection from before
        // the click.
        m_pressPoint = hit.isValid() && view->selectionModel()->isRowSelected(hit.row())
                           ? point
                           : QPoint(-1, -1);
        const int mode = m_mode;
        const bool rangeMode = mode == kLinkListLargeIcons || mode == kLinkListSmallIcons ||
                               mode == kLinkListThumbnails;
        if (rangeMode && mouse.modifiers() == Qt::ShiftModifier && hit.isValid()) {
            // Without a mark the range starts at the focused item, or at row 0 when nothing has
            // the focus.
            const int mark = m_selectionMark >= 0 ? m_selectionMark : std::max(GetFocusedItem(), 0);
            m_selectionMark = mark;
            SelectRange(hit.row(), mark);
            view->selectionModel()->setCurrentIndex(hit, QItemSelectionModel::NoUpdate);
            return true;
        }
        // A plain click sets the mark for a later Shift+click, and one on empty ground clears it.
        // A Ctrl+click leaves it alone.
        if (mouse.modifiers() == Qt::NoModifier)
            m_selectionMark = hit.isValid() ? hit.row() : -1;
        return false;
    }
    if (type == QEvent::MouseMove && (mouse.buttons() & Qt::LeftButton) && m_pressPoint.x() >= 0 &&
        (point - m_pressPoint).manhattanLength() >= QApplication::startDragDistance()) {
        // Disarmed before StartDrag, whose exec runs an event loop, so that further moves cannot
        // start a second drag.
        m_pressPoint = QPoint(-1, -1);
        StartDrag();
        return true;
    }
    return false;
}

void CLinkListCtrl::OnBackspace() {
    if (m_tree == nullptr || m_currentNode == nullptr)
        return;
    // Read before SelectParent, which gives the list another current node.
    const uint32_t cameFrom = m_currentNode->GetId();
    // The tree selects the parent and hands it to this list at once; the node the user came
    // from is then the row to stay on.
    if (m_tree->SelectParent() == 0)
        return;
    // The rows have to be those of the parent before the node the user came from can be selected
    // among them.
    Refill(0, 0);
    SelectItemById(cameFrom);
}

// Selects every item that touches the rectangle spanned by the two cells, so the result depends on
// the layout. With four columns, rows 1 and 6 span columns 1 to 2 on two lines and select rows 1,
// 2, 5 and 6, but not 3 and 4. The order of `to` and `mark` makes no difference.
void CLinkListCtrl::SelectRange(int to, int mark) {
    QAbstractItemView* view = ActiveView();
    const QAbstractItemModel* model = view->model();
    const QRect area =
        view->visualRect(model->index(to, 0)).united(view->visualRect(model->index(mark, 0)));
    QItemSelection rows;
    for (int row = 0; row < static_cast<int>(m_ids.size()); ++row) {
        const QModelIndex index = model->index(row, 0);
        if (view->visualRect(index).intersects(area))
            rows.select(index, index);
    }
    view->selectionModel()->select(rows,
                                   QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void CLinkListCtrl::UpdateWaitCursor() {
    bool waiting = false;
    if (m_currentNode != nullptr) {
        const int32_t status = m_currentNode->GetStatus();
        waiting = status == kLinkStatusUnknown || status == kLinkStatusWaiting ||
                  status == kLinkStatusProcessing || status == kLinkStatusParsing;
        // A node that lists itself is not waited for.
        const std::vector<int> selected = GetSelectedIndexes();
        if (!selected.empty() && m_ids[selected[0]] == m_currentNode->GetId())
            waiting = false;
    }
    // Each view gets the cursor, not just the active one, so it is already right after a change of
    // mode.
    for (QAbstractItemView* view : Views()) {
        if (waiting)
            view->viewport()->setCursor(Qt::WaitCursor);
        else
            view->viewport()->unsetCursor();
    }
}

} // namespace tollaven
