#pragma once
// The owner-data list that the link list and the queue list derive from. It holds an item count
// and a column layout, nothing else: every text and picture is asked of the derived list when a
// row comes on screen. Report view is a QTreeView with a header the user reorders, resizes and
// trims through its menu; the icon, small-icon and list views are a QListView; both show one
// model and share one selection, so switching views keeps the selection and the columns.
//
// Focus changes are posted to the notify window as message 2733 (wParam this list's handle,
// lParam 1 gained, 0 lost). User-interface thread only.

#include <QPixmap>
#include <QWidget>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/tasks/delayed_message_service.h"
#include "platform/window/window.h"
#include "ui/controls/column_layout_settings.h"
#include "ui/controls/control_background.h"
#include "ui/controls/focus_notice.h"
#include "ui/controls/item_paint_delegate.h"
#include "ui/controls/list_column_layout.h"
#include "ui/controls/tip_window.h"
#include "ui/controls/virtual_list_model.h"

class QAbstractItemView;
class QHeaderView;
class QListView;
class QMenu;
class QStackedLayout;
class QTreeView;

namespace tollaven {

enum EListView : int {
    kListViewIcon = 0,
    kListViewReport = 1,
    kListViewSmallIcon = 2,
    kListViewList = 3,
};

// The hover step: the list looks again at the item under the mouse.
inline constexpr uint32_t kHoverTipMessage = 2744;
// A tip shows this long after the mouse stops, then follows it in steps.
inline constexpr int kHoverTipDelayMs = 1000;
inline constexpr int kHoverTipStepMs = 500;

// Extended style bits the list reads.
inline constexpr uint32_t kListFullRowSelect = 0x20;

// SetItemCountEx: the rows that stay keep their texts (rows were only added or taken at the
// end), so nothing is asked again.
inline constexpr uint32_t kItemCountKeepRows = 0x1;

// HitTest flags.
enum EListHit : uint32_t {
    kHitNowhere = 0x1,
    kHitOnIcon = 0x2,
    kHitOnLabel = 0x4,
    kHitOnStateIcon = 0x8,
};
// The width of the state picture at an item's left edge.
inline constexpr int kStateIconWidth = 16;

class CVirtualListCtrl : public CWindow<QWidget>, private IVirtualListSource, private IItemPainter {
public:
    explicit CVirtualListCtrl(QWidget* parent = nullptr);
    ~CVirtualListCtrl() override;

    // Takes the column table (column 0 is made visible) and shows its visible columns in table
    // order, in the given view.
    void Create(int id, std::span<const CListColumn> columns, int view = kListViewReport,
                uint32_t extendedStyle = 0);

    uint32_t GetExtendedStyle() const { return m_extendedStyle; }
    // Returns the previous style.
    uint32_t SetExtendedStyle(uint32_t style);

    int GetView() const { return m_view; }
    // Keeps the order the user gave the header, then switches to the view (a value outside
    // 0..3 is taken modulo 4).
    void SetView(int view);

    int GetItemCount() const { return m_model->ItemCount(); }
    void SetItemCountEx(int count, uint32_t flags = 0);
    // Asks the items' texts and pictures again when they come on screen.
    void RedrawItems(int first, int last);

    // Columns, as CListColumnLayout says; the header follows.
    const CListColumnLayout& Columns() const { return m_columns; }
    void ShowColumn(int index, int how);
    int GetColumnWidths(std::span<int32_t> values);
    int SetColumnWidths(std::span<const int32_t> values);
    int GetColumnVisibility(std::span<int32_t> values) const;
    int SetColumnVisibility(std::span<const int32_t> values);
    int GetColumnOrder(std::span<int32_t> values);
    int SetColumnOrder(std::span<const int32_t> values);
    void ResetColumns();
    // The layout kept in settings (column_layout_settings.h); true only when the widths were
    // read.
    bool LoadColumnLayout(const CPropertyMap& map, const SColumnLayoutIds& ids);
    void SaveColumnLayout(CPropertyMap& map, const SColumnLayoutIds& ids);
    // The column's title, loaded from the string table the first time it is needed.
    QString GetColumnTitle(int column) override;

    // The header menu's entries; RunColumnCommand acts on one of their ids (30000 + column
    // toggles it, 30100 resets) and ignores any other.
    void FillColumnMenu(QMenu& menu);
    void RunColumnCommand(int command);

    void SelectAll();
    // The current item, -1 when none.
    int GetFocusedItem() const;
    // The first and last item at least partly on screen; 0 and -1 when none.
    void GetVisibleRange(int& first, int& last) const;
    // The item at a point of the list (this widget's coordinates), -1 for none, with EListHit
    // flags and the column hit.
    int HitTest(QPoint point, uint32_t& flags, int& subItem) const;
    // The list's client area below the header.
    QRect GetListRect() const;

    void SetNotifyWindow(WindowHandle window) { m_notifyWindow = window; }
    void SetBackground(const CSysColorPair& colors, int32_t blendWeight);
    const CControlBackground& GetBackground() const { return m_background; }
    // The pictures GetItemImage indexes.
    void SetImages(std::vector<QPixmap> images);
    // Hover tips (off until turned on); turning them off hides the tip at once.
    void SetTipsEnabled(bool on);
    bool AreTipsEnabled() const { return m_tipsEnabled; }
    // With a delay the hover step is (re)scheduled; without, the tip is shown for the item under
    // the cursor when the list has the focus in the active window and no mouse button is down,
    // else hidden, and the next step is scheduled.
    void UpdateTip(int delayMs);
    // The item whose tip shows, -1 for none.
    int GetTipItem() const { return m_tipItem; }
    bool IsTipShown() const { return m_tip != nullptr && m_tip->IsTipVisible(); }

    // Set by the first Ctrl press: from then on the derived lists draw focus rectangles.
    bool HasKeyboardCues() const { return m_keyboardCues; }

    QAbstractItemView* ActiveView() const;
    QTreeView* ReportView() const { return m_report; }
    QListView* IconView() const { return m_icons; }
    QHeaderView* Header() const;

    // For the derived lists' draw hooks: the cell's text aligned by format when it fits, else
    // cut with an ellipsis (cell_text.h); the background is filled over the whole cell with
    // full-row select, else only in column 0.
    void DrawCellText(QPainter& painter, int item, int subItem, const QRect& rect, int format,
                      std::optional<QColor> textColor, std::optional<QColor> backColor);

protected:
    // The hooks of the derived lists, with what they do here.
    // False: sorting by the column is not supported.
    virtual bool SetSortColumn(int columnId, bool ascending);
    // False: not handled (a divider double-click then fits the column to the rows on screen).
    virtual bool AutoSizeColumn(int column);
    // The visible part of the list moved or changed size.
    virtual void OnViewScrolled() {}
    // True when the hook painted the cell itself.
    virtual bool OnCustomDrawItem(QPainter& painter, const SItemPaint& item);
    std::string GetItemText(int item, int subItem) override;
    virtual std::string GetTipText(int item);
    // Shows the item's tip at the screen point + 16 pixels (x -1: at the item's bottom-right
    // corner); an item below 0 hides the tip; the item already shown changes nothing.
    virtual void ShowTip(int x, int y, int item);

    LResult OnMessage(uint32_t message, WParam wParam, LParam lParam) override;
    int GetItemImage(int item, int subItem) override;

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QVariant GetImage(int image) const override;
    bool PaintItem(QPainter& painter, const SItemPaint& item) override;

    void SetUpReportView();
    void SetUpIconView();
    void WatchView(QAbstractItemView& view);
    void ApplyColumnsToHeader();
    void ApplyColumnOrder();
    void SyncColumnOrder();
    void SyncColumnWidths();
    void ApplyViewMode();
    void OnHeaderMenu(QPoint position);
    void OnDividerDoubleClick(int column);
    bool OnKeyPress(QKeyEvent& event);
    void OnViewChanged();
    void OnMouseMove(QPoint position);
    void HideTip();

    CListColumnLayout m_columns;
    CVirtualListModel* m_model;
    CItemPaintDelegate* m_delegate;
    QTreeView* m_report;
    QListView* m_icons;
    QStackedLayout* m_stack;
    int m_view = kListViewReport;
    uint32_t m_extendedStyle = 0;
    CControlBackground m_background{{{kSysColorWindow, 0}, {-1, 0}}, -1};
    WindowHandle m_notifyWindow = kNoWindow;
    bool m_keyboardCues = false;
    std::vector<QPixmap> m_images;
    bool m_tipsEnabled = false;
    int m_tipItem = -1;
    QPoint m_lastMouse{-1, -1};
    std::unique_ptr<ITipWindow> m_tip;
    CDelayedMessage m_hover;
    // What OnViewScrolled last saw.
    QRect m_lastViewRect;
    int m_lastScrollX = 0;
    int m_lastScrollY = 0;
};

} // namespace tollaven
