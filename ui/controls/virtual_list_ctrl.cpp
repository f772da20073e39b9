/*
 * A list control that gets its item texts, images and custom drawing from virtual hooks, while one
 * model feeds both a tree view for the report and a list view for the other modes. The two views
 * sit in a stack and share one selection model, so the selection survives a change of view. Events
 * of the views and their viewports pass through one event filter, which hides the tip, handles
 * Ctrl keys and tells the owner of focus changes. Scrolling and resizing meet in OnViewChanged.
 * Create fills the columns and should come before other use of them.
 */
#include "ui/controls/virtual_list_ctrl.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QListView>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStackedLayout>
#include <QTreeView>

#include "platform/window/control_id.h"
#include "platform/window/resource_loader.h"
#include "ui/controls/cell_text.h"
#include "ui/controls/column_menu.h"

namespace tollaven {

CVirtualListCtrl::CVirtualListCtrl(QWidget* parent)
    : CWindow<QWidget>(parent), m_model(new CVirtualListModel(*this, m_columns, this)),
      m_delegate(new CItemPaintDelegate(*this, this)), m_report(new QTreeView(this)),
      m_icons(new QListView(this)), m_stack(new QStackedLayout(this)) {
    m_stack->setContentsMargins(0, 0, 0, 0);
    m_stack->addWidget(m_report);
    m_stack->addWidget(m_icons);
    // The report view goes first: the icon view borrows the selection model that setModel creates
    // there.
    SetUpReportView();
    SetUpIconView();
    m_background.ApplyTo(*this);
    ApplyViewMode();
}

CVirtualListCtrl::~CVirtualListCtrl() {
    // The views and the model go before our members (the layout they read, the hooks they
    // call); Qt would delete them only after, from the widget's own destructor.
    for (QAbstractItemView* view :
         {static_cast<QAbstractItemView*>(m_report), static_cast<QAbstractItemView*>(m_icons)}) {
        // Deleting the views can still send events and scroll signals. They would reach the hooks
        // of this object when its derived part is already gone, so filters and connections are cut
        // first.
        view->removeEventFilter(this);
        view->viewport()->removeEventFilter(this);
        view->verticalScrollBar()->disconnect(this);
        view->horizontalScrollBar()->disconnect(this);
    }
    delete m_report;
    delete m_icons;
    delete m_model;
}

void CVirtualListCtrl::SetUpReportView() {
    m_report->setModel(m_model);
    m_report->setItemDelegate(m_delegate);
    m_report->setRootIsDecorated(false);
    // With one height for all rows the view measures a single row instead of asking for each,
    // which matters with large item counts.
    m_report->setUniformRowHeights(true);
    m_report->setItemsExpandable(false);
    m_report->setAllColumnsShowFocus(true);
    m_report->setSelectionBehavior(QAbstractItemView::SelectRows);
    QHeaderView* header = m_report->header();
    header->setSectionsMovable(true);
    // A stretched last section would follow the window's width, and SyncColumnWidths would store
    // that as the column's own.
    header->setStretchLastSection(false);
    header->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(header, &QWidget::customContextMenuRequested, this,
            [this](QPoint position) { OnHeaderMenu(position); });
    // The derived list sizes a column from all its items, not only those on screen; the
    // view's own fit stays for lists that do not.
    disconnect(header, &QHeaderView::sectionHandleDoubleClicked, m_report, nullptr);
    connect(header, &QHeaderView::sectionHandleDoubleClicked, this,
            [this](int column) { OnDividerDoubleClick(column); });
    WatchView(*m_report);
}

void CVirtualListCtrl::SetUpIconView() {
    m_icons->setModel(m_model);
    // Has to follow setModel, which installs a fresh selection model; Qt also refuses one that
    // works on a different model than the view's.
    m_icons->setSelectionModel(m_report->selectionModel());
    m_icons->setItemDelegate(m_delegate);
    m_icons->setUniformItemSizes(true);
    m_icons->setMovement(QListView::Static);
    m_icons->setResizeMode(QListView::Adjust);
    m_icons->setWrapping(true);
    WatchView(*m_icons);
}

void CVirtualListCtrl::WatchView(QAbstractItemView& view) {
    view.setSelectionMode(QAbstractItemView::ExtendedSelection);
    // The selection shows in the active colours when the list does not have the focus.
    QPalette palette = view.palette();
    palette.setColor(QPalette::Inactive, QPalette::Highlight,
                     palette.color(QPalette::Active, QPalette::Highlight));
    palette.setColor(QPalette::Inactive, QPalette::HighlightedText,
                     palette.color(QPalette::Active, QPalette::HighlightedText));
    view.setPalette(palette);
    // Keys and focus changes arrive at the view, mouse moves at its viewport, so both are
    // filtered.
    view.installEventFilter(this);
    view.viewport()->installEventFilter(this);
    // Without tracking, moves come only with a button held and OnMouseMove would miss plain
    // hovering.
    view.viewport()->setMouseTracking(true);
    connect(view.verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { OnViewChanged(); });
    connect(view.horizontalScrollBar(), &QScrollBar::valueChanged, this,
            [this] { OnViewChanged(); });
}

void CVirtualListCtrl::Create(int id, std::span<const CListColumn> columns, int view,
                              uint32_t extendedStyle) {
    SetControlId(this, id);
    // A style of 0 leaves the present one as it is instead of clearing it.
    if (extendedStyle != 0) {
        SetExtendedStyle(extendedStyle);
    }
    // The order matters: the layout is filled, the model then announces the new columns to the
    // header, and only then can sections be set by index. SetView comes last because it reads the
    // header's order back into the layout.
    m_columns.Assign(columns);
    m_model->ResetColumns();
    ApplyColumnsToHeader();
    SetView(view);
}

uint32_t CVirtualListCtrl::SetExtendedStyle(uint32_t style) {
    const uint32_t previous = m_extendedStyle;
    m_extendedStyle = style;
    ActiveView()->viewport()->update();
    return previous;
}

void CVirtualListCtrl::SetView(int view) {
    SyncColumnOrder();
    // Only the low two bits choose the view: 5 & 3 gives 1.
    m_view = view & 3;
    ApplyViewMode();
}

void CVirtualListCtrl::ApplyViewMode() {
    if (m_view == kListViewReport) {
        m_stack->setCurrentWidget(m_report);
        // Focus given to the list itself lands on the view that is showing.
        setFocusProxy(m_report);
        return;
    }
    const bool large = m_view == kListViewIcon;
    m_icons->setViewMode(large ? QListView::IconMode : QListView::ListMode);
    // The list view runs its items down in columns; the icon views across in rows.
    m_icons->setFlow(m_view == kListViewList ? QListView::TopToBottom : QListView::LeftToRight);
    m_icons->setWrapping(true);
    m_icons->setIconSize(large ? QSize(32, 32) : QSize(16, 16));
    // An empty grid size turns the grid off, so small icons and list entries are placed by their
    // own sizes.
    m_icons->setGridSize(large ? QSize(76, 64) : QSize());
    // Icon mode by default lets the user drag items to free positions; Static keeps them where the
    // layout puts them.
    m_icons->setMovement(QListView::Static);
    m_stack->setCurrentWidget(m_icons);
    setFocusProxy(m_icons);
}

void CVirtualListCtrl::SetItemCountEx(int count, uint32_t flags) {
    m_model->SetItemCount(count, (flags & kItemCountKeepRows) != 0);
}

void CVirtualListCtrl::RedrawItems(int first, int last) {
    m_model->RowsChanged(first, last);
}

QAbstractItemView* CVirtualListCtrl::ActiveView() const {
    return m_view == kListViewReport ? static_cast<QAbstractItemView*>(m_report) : m_icons;
}

QHeaderView* CVirtualListCtrl::Header() const {
    return m_report->header();
}

void CVirtualListCtrl::SetBackground(const CSysColorPair& colors, int32_t blendWeight) {
    m_background = {colors, blendWeight};
    // Both views get the colours, so the one out of sight is right when SetView brings it up.
    m_background.ApplyTo(*m_report);
    m_background.ApplyTo(*m_icons);
}

void CVirtualListCtrl::SetImages(std::vector<QPixmap> images) {
    m_images = std::move(images);
    ActiveView()->viewport()->update();
}

QVariant CVirtualListCtrl::GetImage(int image) const {
    // Out-of-range indexes, such as the -1 of the default GetItemImage, give an empty variant and
    // so no picture.
    if (image < 0 || image >= static_cast<int>(m_images.size())) {
        return {};
    }
    return m_images[image];
}

QString CVirtualListCtrl::GetColumnTitle(int column) {
    if (!m_columns.IsValid(column)) {
        return {};
    }
    CListColumn& descriptor = m_columns.Column(column);
    // A title set directly wins over the resource. Otherwise the string is loaded on first use and
    // kept in the column, so later calls skip the loader.
    if (descriptor.m_title.empty() && descriptor.m_titleId != 0) {
        descriptor.m_title =
            CResourceLoader::Program().LoadString(descriptor.m_titleId).toStdString();
    }
    return QString::fromStdString(descriptor.m_title);
}

// The hooks' defaults.

bool CVirtualListCtrl::SetSortColumn(int, bool) {
    return false;
}

bool CVirtualListCtrl::AutoSizeColumn(int) {
    // False means not handled; OnDividerDoubleClick then falls back to the view's fit.
    return false;
}

bool CVirtualListCtrl::OnCustomDrawItem(QPainter&, const SItemPaint&) {
    return false;
}

std::string CVirtualListCtrl::GetItemText(int, int) {
    return {};
}

std::string CVirtualListCtrl::GetTipText(int) {
    return {};
}

int CVirtualListCtrl::GetItemImage(int, int) {
    return -1;
}

bool CVirtualListCtrl::PaintItem(QPainter& painter, const SItemPaint& item) {
    return OnCustomDrawItem(painter, item);
}

void CVirtualListCtrl::DrawCellText(QPainter& painter, int item, int subItem, const QRect& rect,
                                    int format, std::optional<QColor> textColor,
                                    std::optional<QColor> backColor) {
    // With full-row select the whole cell is filled. Without it column 0 is filled behind its text
    // only, and a cell such as subItem 2 not at all.
    const ECellFill fill = (m_extendedStyle & kListFullRowSelect) != 0 ? ECellFill::kCell
                           : subItem == 0                              ? ECellFill::kTextOnly
                                                                       : ECellFill::kNone;
    tollaven::DrawCellText(painter, QString::fromStdString(GetItemText(item, subItem)), rect,
                           format, fill, textColor, backColor);
}

// Events of the views.

bool CVirtualListCtrl::eventFilter(QObject* watched, QEvent* event) {
    // WatchView filters just views and viewports, so false here means a viewport, whose
    // coordinates the mouse position is in.
    const bool isView = watched == m_report || watched == m_icons;
    switch (event->type()) {
    case QEvent::FocusIn:
    case QEvent::FocusOut:
        // Switching views moves the focus inside the list; the owner hears of the list only.
        if (watched == ActiveView()) {
            PostFocusNotice(m_notifyWindow, GetHandle(), *event);
        }
        break;
    case QEvent::MouseMove:
        if (!isView) {
            OnMouseMove(static_cast<QMouseEvent*>(event)->position().toPoint());
        }
        break;
    case QEvent::Wheel:
        // OnViewChanged also hides the tip, but it hears nothing when the wheel turns at the end
        // of the range and no scroll bar moves.
        HideTip();
        break;
    case QEvent::KeyPress:
        HideTip();
        if (isView && OnKeyPress(*static_cast<QKeyEvent*>(event))) {
            // Taken here, so the view does not act on the same key a second time.
            return true;
        }
        break;
    case QEvent::Resize:
        if (!isView) {
            OnViewChanged();
        }
        break;
    default:
        break;
    }
    return CWindow<QWidget>::eventFilter(watched, event);
}

bool CVirtualListCtrl::OnKeyPress(QKeyEvent& event) {
    const Qt::KeyboardModifiers modifiers = event.modifiers();
    // The first Ctrl without Shift or Alt turns the cues on and repaints at once. The key still
    // goes on to the view, and while the flag is set later presses skip this branch.
    if (event.key() == Qt::Key_Control && !m_keyboardCues &&
        !(modifiers & (Qt::ShiftModifier | Qt::AltModifier))) {
        m_keyboardCues = true;
        ActiveView()->viewport()->repaint();
        return false;
    }
    // From here on Ctrl is down without Shift or Alt; Ctrl+Shift+A, for one, is left to the view.
    if (!(modifiers & Qt::ControlModifier) || (modifiers & (Qt::ShiftModifier | Qt::AltModifier))) {
        return false;
    }
    // Only the plus of the numeric keypad counts. The report sizes each column, the other views
    // just column 0, and the results are ignored: there is no fallback to the view's fit here.
    if (event.key() == Qt::Key_Plus && (modifiers & Qt::KeypadModifier)) {
        if (m_view == kListViewReport) {
            for (int i = 0; i < m_columns.Count(); ++i) {
                AutoSizeColumn(i);
            }
        } else {
            AutoSizeColumn(0);
        }
        return true;
    }
    if (event.key() == Qt::Key_A) {
        SelectAll();
        return true;
    }
    return false;
}

void CVirtualListCtrl::OnViewChanged() {
    const QAbstractItemView* view = ActiveView();
    const QRect rect = view->viewport()->rect();
    const int x = view->horizontalScrollBar()->value();
    const int y = view->verticalScrollBar()->value();
    // One change can arrive several times, as a resize that also moves a scroll bar does.
    // Comparing with the last state lets the hook run once for it, and drops signals of the hidden
    // view that leave the active one unmoved.
    if (rect == m_lastViewRect && x == m_lastScrollX && y == m_lastScrollY) {
        return;
    }
    HideTip();
    // Stored before the hook runs, so that a signal raised from within OnViewScrolled is compared
    // with the new state and does not repeat the call for the same position.
    m_lastViewRect = rect;
    m_lastScrollX = x;
    m_lastScrollY = y;
    OnViewScrolled();
}

} // namespace tollaven
