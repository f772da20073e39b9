// The link list's set-up: columns, view modes with their picture sizes and spacing, settings,
// the nodes it is given, and the messages that the forwarders and timers send it.

#include "ui/links/link_list_ctrl.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QListView>
#include <QPainter>
#include <QProxyStyle>
#include <QResizeEvent>
#include <QScrollBar>

#include "core/settings/setting_ids.h"
#include "core/settings/settings_store.h"
#include "core/text/text_format.h"
#include "links/tree/copy_items_job.h"
#include "links/tree/link_item.h"
#include "links/tree/link_item_texts.h"
#include "links/tree/link_stats.h"
#include "links/walk/walk_project.h"
#include "platform/window/resource_loader.h"
#include "viewers/loaders/content_loader.h"
#include "viewers/loaders/shell_info_loader.h"

namespace tollaven {

namespace {

// The built-in column set. DefaultColumns() returns a span over this table without copying it,
// which works because the table is static and lives as long as the program.
const CListColumn kLinkListColumns[] = {
    {0, "Name", 0, kColumnLeft, 200, 200, 0, true, true},
    {0, "#", 3, kColumnRight, 40, 40, 1, true, true},
    {0, "Size", 5, kColumnRight, 60, 60, 2, true, true},
    {0, "Time", 6, kColumnLeft, 120, 120, 3, true, true},
    {0, "Progress", 11, kColumnLeft, 56, 56, 4, true, true},
    {0, "Type", 8, kColumnLeft, 80, 80, 5, true, true},
    {0, "Status", 10, kColumnLeft, 120, 120, 6, true, true},
    {0, "Tag", 7, kColumnLeft, 80, 80, 7, true, true},
};

// Several modes share one view kind: thumbnail details has no case here and falls to the report,
// as does plain details. An unknown mode also ends there, so Create can pass its mode through here
// before SetViewMode has put it in range.
int ListViewOfMode(int mode) {
    switch (mode) {
    case kLinkListLargeIcons:
    case kLinkListThumbnails:
        return kListViewIcon;
    case kLinkListSmallIcons:
        return kListViewSmallIcon;
    case kLinkListList:
        return kListViewList;
    default:
        return kListViewReport;
    }
}

bool IsThumbnailMode(int mode) {
    return mode == kLinkListThumbnails || mode == kLinkListThumbDetails;
}

// Draws the header's sort arrow from the owner's bitmaps in place of the style's own.
class CSortArrowStyle final : public QProxyStyle {
public:
    QPixmap m_ascending;
    QPixmap m_descending;

    // Replaces only the header's sort arrow. Every other primitive, and an arrow whose option is
    // not a header option, goes to the base style, so the rest of the header keeps its normal
    // look.
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override {
        const auto* header = qstyleoption_cast<const QStyleOptionHeader*>(option);
        if (element != PE_IndicatorHeaderArrow || header == nullptr) {
            QProxyStyle::drawPrimitive(element, option, painter, widget);
            return;
        }
        // Qt names an ascending column's indicator SortDown.
        const QPixmap& arrow =
            header->sortIndicator == QStyleOptionHeader::SortDown ? m_ascending : m_descending;
        // A direction without a bitmap shows no arrow at all; it does not fall back to the base
        // style's arrow.
        if (arrow.isNull())
            return;
        // Centres the arrow in the box: with a box 20 wide and an arrow 8 wide it starts 6 in from
        // the left. The bitmap is never scaled, so one larger than the box sticks out.
        const QRect& box = option->rect;
        painter->drawPixmap(box.x() + (box.width() - arrow.width()) / 2,
                            box.y() + (box.height() - arrow.height()) / 2, arrow);
    }
};

// The bitmap with its key-colour pixels in the button colour.
QPixmap LoadSortBitmap(uint32_t id, uint32_t keyColor, const QColor& button) {
    // An id of 0 means no bitmap. The null pixmap returned here and on a failed load is what
    // drawPrimitive tests for.
    if (id == 0)
        return {};
    QImage image = CResourceLoader::Program().LoadImage(EResourceType::kBitmap, id);
    if (image.isNull())
        return {};
    // The conversion gives every pixel the 32-bit layout of QRgb, which the cast of each scan line
    // below depends on.
    image = image.convertToFormat(QImage::Format_ARGB32);
    // The key is made opaque because the comparison covers the alpha byte too: 0x00FF00FF becomes
    // 0xFFFF00FF, and a half-transparent pixel of the same colour is left alone. Red sits in bits
    // 16 to 23, as in QRgb.
    const QRgb key = 0xFF000000u | (keyColor & 0xFFFFFFu);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (line[x] == key)
                line[x] = button.rgba();
        }
    }
    return QPixmap::fromImage(image);
}

int ReadSetting(uint16_t id) {
    return GetSettingsStore()->GetIntValue(id);
}

} // namespace

CLinkListCtrl::CLinkListCtrl(QWidget* parent)
    : CVirtualListCtrl(parent), m_listedStats(new CLinkStats()), m_selectedStats(new CLinkStats()) {
    const ELinkListObserverRole roles[] = {
        ELinkListObserverRole::kVisible, ELinkListObserverRole::kListed,
        ELinkListObserverRole::kCurrent, ELinkListObserverRole::kActive};
    // The order of the roles matters: SetCurrentNode and the destructor reach the kCurrent
    // observer as m_observers[2], so inserting or moving a role means changing that index as well.
    for (int i = 0; i < 4; ++i)
        m_observers[i] = new CLinkListObserver(this, roles[i]);
    for (QAbstractItemView* view : Views()) {
        view->installEventFilter(this);
        view->viewport()->installEventFilter(this);
    }
    connect(IconView()->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { OnSelectionChanged(); });
    // Qt reports the clicked column as a logical section, counting hidden ones, while sorting
    // works with positions among the visible columns. UpdateSortArrow makes the opposite
    // conversion.
    connect(Header(), &QHeaderView::sectionClicked, this,
            [this](int column) { ClickColumn(Columns().VisiblePosition(column)); });
}

CLinkListCtrl::~CLinkListCtrl() {
    // First no worker thread reaches the list (the forwarders read its handle), then no post.
    for (CLinkListObserver* observer : m_observers)
        observer->Detach();
    ReleaseHandle();
    // The views outlive this part of the list: nothing they send may reach it any more.
    IconView()->selectionModel()->disconnect(this);
    Header()->disconnect(this);
    if (m_copyJob != nullptr) {
        m_copyJob->Stop();
        delete m_copyJob;
    }
    // The content loader was given a pointer to m_cache, so it is stopped before the cache is
    // emptied further down.
    StopContentLoader();
    UnobserveAll();
    SetActiveItem(static_cast<uint32_t>(-1));
    if (m_currentNode != nullptr) {
        m_currentNode->RemoveObserver(m_observers[2]);
        m_currentNode->Release();
    }
    m_cache.RemoveAll();
    // The list's own references to the observers go last, once the nodes no longer have them
    // registered.
    for (CLinkListObserver* observer : m_observers)
        observer->Release();
    ReleaseSelectedStats();
    m_listedStats->Release();
    m_selectedStats->Release();
    if (m_project != nullptr)
        m_project->Release();
    if (m_shellLoader != nullptr)
        m_shellLoader->Release();
    // QWidget::setStyle does not take ownership, so the style made in UpdateSortArrow is deleted
    // by the list.
    delete m_headerStyle;
}

QAbstractItemView* CLinkListCtrl::ReportItemView() const {
    // The header belongs to the report view, whatever view class shows the report.
    return qobject_cast<QAbstractItemView*>(Header()->parentWidget());
}

std::array<QAbstractItemView*, 2> CLinkListCtrl::Views() const {
    return {ReportItemView(), IconView()};
}

std::span<const CListColumn> CLinkListCtrl::DefaultColumns() {
    return kLinkListColumns;
}

void CLinkListCtrl::Create(int id, std::span<const CListColumn> columns, int mode) {
    CVirtualListCtrl::Create(id, columns, ListViewOfMode(mode),
                             kListFullRowSelect | GetExtendedStyle());
    // Users sort by clicking the header: it shows the arrow of the sort column.
    Header()->setSectionsClickable(true);
    // The font height and the settings must be in place before SetViewMode, since
    // ApplyModeGeometry computes the picture size and spacing from them.
    m_fontHeight = QFontMetrics(font()).height();
    ReadSettings();
    SetViewMode(mode);
}

// The new project is referenced before the old one is released, so passing the project already
// held cannot drop its last reference. A null project is allowed and leaves the list without one.
// With refill false the call only marks the rows for a reset and starts no refill.
void CLinkListCtrl::SetProject(CWalkProject* project, bool refill) {
    if (project != nullptr)
        project->AddRef();
    if (m_project != nullptr)
        m_project->Release();
    m_project = project;
    m_resetRows = true;
    if (refill)
        Refill(0, kRefillRebuild);
}

void CLinkListCtrl::SetShellLoader(CShellInfoLoader* loader, bool redraw) {
    if (loader != nullptr)
        loader->AddRef();
    if (m_shellLoader != nullptr)
        m_shellLoader->Release();
    m_shellLoader = loader;
    if (redraw)
        ActiveView()->viewport()->update();
}

void CLinkListCtrl::SetStateImages(const QPixmap& strip) {
    m_stateImages = strip;
    ActiveView()->viewport()->update();
}

void CLinkListCtrl::SetSortBitmaps(uint32_t ascendingId, uint32_t descendingId, uint32_t keyColor) {
    m_sortBitmaps[0] = ascendingId;
    m_sortBitmaps[1] = descendingId;
    m_sortKeyColor = keyColor;
    UpdateSortArrow();
}

void CLinkListCtrl::UpdateSortArrow() {
    QHeaderView* header = Header();
    // The arrow is switched off only if both ids are 0. With one id set, the indicator stays on
    // and the other direction simply draws nothing.
    if (m_sortBitmaps[0] == 0 && m_sortBitmaps[1] == 0) {
        header->setSortIndicatorShown(false);
        return;
    }
    if (m_headerStyle == nullptr) {
        auto* style = new CSortArrowStyle();
        const QColor button = header->palette().color(QPalette::Button);
        style->m_ascending = LoadSortBitmap(m_sortBitmaps[0], m_sortKeyColor, button);
        style->m_descending = LoadSortBitmap(m_sortBitmaps[1], m_sortKeyColor, button);
        m_headerStyle = style;
        header->setStyle(style);
    }
    // The sort position counts visible columns; the header wants the column's section.
    int section = -1;
    // Walks the sections and counts the visible ones. With section 1 hidden and m_sortColumn at 1,
    // section 0 counts as position 0 and section 2 as position 1, so section 2 gets the arrow. If
    // no visible column matches, section stays -1 and the indicator is hidden.
    for (int i = 0, visible = 0; i < Columns().Count(); ++i) {
        if (!Columns().Column(i).m_visible)
            continue;
        if (visible++ == m_sortColumn) {
            section = i;
            break;
        }
    }
    header->setSortIndicatorShown(section >= 0);
    header->setSortIndicator(section,
                             m_sortDirection >= 0 ? Qt::AscendingOrder : Qt::DescendingOrder);
}

// Does nothing without a project, so the project has to be set first. Setting the same node again
// starts no refill. A null node is valid: the old node is let go and the list is refilled with no
// current node.
void CLinkListCtrl::SetCurrentNode(CLinkItem* node, int delayMs) {
    if (m_project == nullptr || node == m_currentNode)
        return;
    if (m_currentNode != nullptr) {
        m_currentNode->RemoveObserver(m_observers[2]);
        m_currentNode->Release();
    }
    m_currentNode = node;
    // Both stamps belong to the previous node's contents and start from zero for the new one.
    m_newestStamp = 0;
    m_childrenStamp = 0;
    m_resetRows = true;
    uint32_t flags = kRefillRebuild;
    if (node != nullptr) {
        node->AddRef();
        node->AddObserver(m_observers[2]);
        const int32_t status = node->GetStatus();
        const bool local = node->GetProtocol() == kLinkProtocolLocal;
        // Local folders are always reprocessed. Other local nodes are reprocessed only if their
        // status is info-only or maximum recursion; a node of another protocol with the same
        // status just gets the rebuild.
        if (node->GetType() == kLinkTypeLocalFolder ||
            (local && (status == kLinkStatusInfoOnly || status == kLinkStatusMaxRecursion)))
            flags |= kRefillReprocess;
    }
    Refill(delayMs, flags);
}

void CLinkListCtrl::SelectAllAndFocus() {
    SelectAll();
    ActiveView()->setFocus(Qt::OtherFocusReason);
}

// Returns true only if the filter differed and a refill was started. The comparison goes field by
// field, so anything added to CLinkViewFilter must be compared here too, or a change to it alone
// would be ignored.
bool CLinkListCtrl::SetFilter(const CLinkViewFilter& filter, int delayMs) {
    bool same = filter.GetShowBrokenParents() == m_filter.GetShowBrokenParents() &&
                filter.GetHideDuplicates() == m_filter.GetHideDuplicates();
    for (int group = 0; group < kLinkViewGroupCount; ++group) {
        const auto which = static_cast<ELinkViewGroup>(group);
        same = same && filter.GetGroupMode(which) == m_filter.GetGroupMode(which);
    }
    for (int mask = 0; mask < kLinkViewMaskCount; ++mask) {
        const auto which = static_cast<ELinkViewMask>(mask);
        same = same && filter.GetMask(which) == m_filter.GetMask(which);
    }
    if (same)
        return false;
    m_filter = filter;
    Refill(delayMs, kRefillRebuild);
    return true;
}

// Reads the on/off switches only. The thumbnail width, height and borders are read in
// ApplyModeGeometry, whenever a view mode is applied.
void CLinkListCtrl::ReadSettings() {
    m_systemIcon = ReadSetting(kSettingThumbnailsSystemIcon) != 0;
    m_systemIconInThumb = ReadSetting(kSettingThumbnailsSystemIconInThumb) != 0;
    m_stateIcon = ReadSetting(kSettingThumbnailsStateIcon) != 0;
    m_showName = ReadSetting(kSettingThumbnailsShowName) != 0;
    m_showInfo = ReadSetting(kSettingThumbnailsShowInfo) != 0;
    m_tips = ReadSetting(kSettingEnablePopupTips) != 0;
    SetTipsEnabled(m_tips);
}

void CLinkListCtrl::ReloadSettings() {
    const SThumbnailSize size = m_thumbSize;
    // The old values are saved first because ReadSettings overwrites the members. The order of
    // this array is what the indexes below refer to.
    const bool before[] = {m_showName, m_showInfo, m_systemIcon, m_systemIconInThumb, m_stateIcon};
    ReadSettings();
    bool changed = false;
    // Only settings that change the picture's size in the present mode call for a full
    // SetViewMode. In thumbnail modes those are the dimensions and the two label switches;
    // elsewhere they are the icon switches. Any other change needs just a redraw.
    if (IsThumbnailMode(m_mode)) {
        const int32_t now[] = {ReadSetting(kSettingThumbnailsWidth),
                               ReadSetting(kSettingThumbnailsHeight),
                               ReadSetting(kSettingThumbnailsBorderWidth),
                               ReadSetting(kSettingThumbnailsBorderHeight)};
        changed = now[0] != size.width || now[1] != size.height || now[2] != size.borderWidth ||
                  now[3] != size.borderHeight || before[0] != m_showName || before[1] != m_showInfo;
    } else {
        changed = before[2] != m_systemIcon || before[3] != m_systemIconInThumb ||
                  before[4] != m_stateIcon;
    }
    if (changed)
        SetViewMode(m_mode);
    else
        RedrawVisible(0);
}

void CLinkListCtrl::StopContentLoader() {
    // Stop returns at once; the loader's own thread ends once the decode in hand does, and
    // reaches the cache only through its stop-guarded access meanwhile.
    m_contentLoader.reset();
}

// Applies a mode from scratch, also when it equals the present one, which ReloadSettings relies
// on. A mode out of range becomes details. The old loader stops before the geometry changes the
// cache's thumbnail size, and a new one is made only afterwards, because it is built with the
// m_thumbSize that ApplyModeGeometry sets.
void CLinkListCtrl::SetViewMode(int mode) {
    if (mode < kLinkListLargeIcons || mode > kLinkListThumbDetails)
        mode = kLinkListDetails;
    StopContentLoader();
    m_mode = mode;
    SetView(ListViewOfMode(mode));
    ApplyModeGeometry();
    if (IsThumbnailMode(mode)) {
        m_contentLoader.reset(new CContentLoader(&m_cache, m_thumbSize.width, m_thumbSize.height,
                                                 m_thumbnailDecoder));
    }
    if (ListViewOfMode(mode) == kListViewReport)
        UpdateSortArrow();
    m_resetRows = true;
    Refill(0, kRefillRebuild);
}

void CLinkListCtrl::ApplyModeGeometry() {
    const int mode = m_mode;
    // A default QSize is invalid, and the isValid test at the end uses that to tell that the mode
    // has no spacing of its own. Only the thumbnails mode sets one.
    m_spacing = {};
    if (IsThumbnailMode(mode)) {
        SThumbnailSize size{ReadSetting(kSettingThumbnailsWidth),
                            ReadSetting(kSettingThumbnailsHeight),
                            std::max(0, ReadSetting(kSettingThumbnailsBorderWidth)),
                            std::max(0, ReadSetting(kSettingThumbnailsBorderHeight))};
        // A store that was never loaded reads 0: the settings' own default stands in.
        if (size.width < 1)
            size.width = 100;
        if (size.height < 1)
            size.height = 100;
        if (m_cache.IsPlaceholderSizeChanged(size))
            StopContentLoader();
        m_cache.ApplyThumbnailSize(size);
        m_thumbSize = size;
        // With a 100 by 100 thumbnail, borders of 4, a font height of 13 and both labels on, box
        // and boxHeight are 108 and lines is 26. The picture is then 108 by 134 and the grid cell
        // 124 by 142. In thumbnail details the picture is 108 by 108, without label lines.
        const int box = size.width + 2 * size.borderWidth;
        const int boxHeight = size.height + 2 * size.borderHeight;
        const int lines = mode == kLinkListThumbnails
                              ? (m_showInfo ? m_fontHeight : 0) + (m_showName ? m_fontHeight : 0)
                              : 0;
        // One width for the pictures and the spacing, so the cells never overlap.
        m_imageSize = QSize(box, boxHeight + lines);
        if (mode == kLinkListThumbnails) {
            const int labels = (m_showInfo ? m_fontHeight : 0) + (m_showName ? m_fontHeight : 0);
            m_spacing = QSize(box + 16, boxHeight + 8 + labels);
        }
    } else if (mode == kLinkListLargeIcons) {
        m_imageSize = QSize(m_stateIcon ? 52 : 32, 32);
    } else {
        // The width is 34 with both icons, 16 with either one and 1 with none. It never reaches 0,
        // since a QPixmap with a zero side is null; the height of 16 holds in all three cases.
        const int width = m_systemIcon && m_stateIcon ? 34 : m_systemIcon || m_stateIcon ? 16 : 1;
        m_imageSize = QSize(width, 16);
    }
    // The only image in the list is transparent and just reserves the room; GetItemImage gives its
    // index for every row's first column.
    QPixmap blank(m_imageSize);
    blank.fill(Qt::transparent);
    SetImages({blank});
    if (ListViewOfMode(mode) != kListViewReport) {
        IconView()->setIconSize(m_imageSize);
        if (m_spacing.isValid())
            IconView()->setGridSize(m_spacing);
    }
}

void CLinkListCtrl::SetHideRepeating(bool on) {
    m_hideRepeating = on;
    Refill(0, kRefillRebuild);
}

void CLinkListCtrl::SetExactSizes(bool on) {
    m_exactSizes = on;
    Refill(0, kRefillRebuild);
}

// Colours change neither the rows nor their texts, so a redraw is enough where the two setters
// above refill.
void CLinkListCtrl::SetStatusColors(bool on) {
    m_statusColors = on;
    RedrawVisible(0);
}

// The value for no active item is the same one the destructor passes to SetActiveItem to clear it.
uint32_t CLinkListCtrl::GetActiveItemId() const {
    return m_activeItem != nullptr ? m_activeItem->GetId() : static_cast<uint32_t>(-1);
}

void CLinkListCtrl::resizeEvent(QResizeEvent* event) {
    CVirtualListCtrl::resizeEvent(event);
    // While the user drags the size, icons keep their places; they are arranged once, a little
    // after the last change.
    if (!m_sized) {
        // The first resize only records that the list has a size; icons are held in place from the
        // second one on, until kLinkListArrangeMessage turns Adjust back on.
        m_sized = true;
        return;
    }
    IconView()->setResizeMode(QListView::Fixed);
    m_arrangeMessage.Post(100, GetHandle(), kLinkListArrangeMessage, 0, 0, true);
}

LResult CLinkListCtrl::OnMessage(uint32_t message, WParam wParam, LParam lParam) {
    switch (message) {
    case kLinkListRefillMessage:
        Refill(0, 0);
        return 0;
    case kLinkListUpdateMessage:
        if (wParam == 0) {
            UpdateActiveItem(0);
        } else if (wParam == 1) {
            RedrawVisible(0);
        } else {
            // The flag is cleared before the redraw, so a change that arrives from here on posts a
            // new message and is not lost.
            m_redrawPosted = false;
            RedrawVisible(200);
        }
        return 0;
    case kLinkListItemMessage: {
        const auto id = static_cast<uint32_t>(wParam);
        // PostItemNotice posts 0 as lParam and leaves its code in m_pendingNotices, so Take
        // supplies it here. Bits that come in lParam itself are merged in.
        OnItemNotified(id, static_cast<int>(lParam) | m_pendingNotices.Take(id));
        return 0;
    }
    case kLinkListArrangeMessage:
        // Arrange messages still queued are dropped and the timer is cancelled, so a series of
        // resizes ends in one layout.
        RemovePostedMessages(GetHandle(), kLinkListArrangeMessage);
        m_arrangeMessage.Cancel();
        IconView()->setResizeMode(QListView::Adjust);
        IconView()->doItemsLayout();
        return 0;
    case kLinkListCopyPollMessage:
        PollCopy();
        return 0;
    default:
        return CVirtualListCtrl::OnMessage(message, wParam, lParam);
    }
}

// Passes on only the item's id, never its pointer: the item may be gone by the time the message is
// handled, and OnItemNotified looks it up again.
void CLinkListCtrl::OnItemChanged(ELinkListObserverRole role, CBaseDataItem* item, int code) {
    const auto id = static_cast<WParam>(item->GetId());
    switch (role) {
    case ELinkListObserverRole::kListed:
        // Nothing here takes the item lock (the loaders tell their items without it) nor the
        // cache lock (a prune holds it while it looks nodes up): whether the node wants a
        // thumbnail is asked when the list takes the message.
        if (IsThumbnailMode(m_mode))
            PostItemNotice(id, code);
        return;
    case ELinkListObserverRole::kVisible:
        // With repeating rows hidden, a changed item can affect which rows are shown, so a plain
        // redraw will not do. The notice then goes to OnItemNotified, which refills.
        if (!m_hideRepeating) {
            // A burst of changes costs one redraw: one post until the list has taken it.
            if (!m_redrawPosted.exchange(true))
                PostMessage(GetHandle(), kLinkListUpdateMessage, 2, 0);
            return;
        }
        PostItemNotice(id, code);
        return;
    default:
        PostItemNotice(id, code);
        return;
    }
}

void CLinkListCtrl::PostItemNotice(uint32_t id, int code) {
    // If the post fails, no message will come to take the entry, so it is dropped again.
    if (m_pendingNotices.Add(id, code) && !PostMessage(GetHandle(), kLinkListItemMessage, id, 0))
        m_pendingNotices.Drop(id);
}

void CLinkListCtrl::OnItemNotified(uint32_t id, int code) {
    if (m_project == nullptr)
        return;
    CLinkItem* item = m_project->FindItem(id, true);
    if (item == nullptr)
        return;
    // For the current node bit 8 wins over bit 2: code 10 gives one immediate rebuild and no
    // delayed refill. Any other item causes a refill only while repeating rows are hidden.
    if (item != m_currentNode) {
        if (m_hideRepeating)
            Refill(200, 0);
    } else if ((code & 8) != 0) {
        Refill(0, kRefillRebuild);
    } else if ((code & 2) != 0) {
        Refill(200, 0);
    }
    if (item == m_currentNode)
        UpdateWaitCursor();
    if (item == m_activeItem && (code & 1) != 0)
        SetActiveItem(id);
    const int row = FindIndexById(id);
    if (row >= 0) {
        // The range starts out empty: with 0 and -1 even row 0 counts as out of view unless
        // GetVisibleRange fills in real bounds.
        int first = 0;
        int last = -1;
        GetVisibleRange(first, last);
        UpdateItem(*item, row >= first && row <= last);
        RedrawItems(row, row);
    }
    // Gives back the reference that FindItem returned; the early returns above hold none.
    item->Release();
}

std::string CLinkListCtrl::GetItemText(int item, int subItem) {
    // Mode 4 draws its label lines inside the picture's height; Qt is given no text to place.
    if (m_mode == kLinkListThumbnails || !Columns().IsValid(subItem))
        return {};
    CLinkItem* node = GetLinkItem(item);
    if (node == nullptr)
        return {};
    // subItem is an index into the present columns, so the column's id decides which text is
    // wanted. The exact size applies to the size column alone.
    const int column = Columns().Column(subItem).m_id;
    std::string text;
    if (column == kLinkColumnSize && m_exactSizes)
        text = FormatSize(node->GetSize(0), kSizeGrouped, "");
    else
        text = GetLinkItemColumnText(*node, column, true);
    node->Release();
    return text;
}

int CLinkListCtrl::GetItemImage(int, int subItem) {
    return subItem == 0 ? 0 : -1;
}

} // namespace tollaven
