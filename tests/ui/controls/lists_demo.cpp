// The owner-data list and tree for looking at them for real:
//   scripts/screenshot.sh shot.png -- build/test-asan/tests/ui/ui_tests --child lists_demo
// Left: 100 000 rows in report view, sizes right-aligned by the cell painter and cut with an
// ellipsis where the column is too narrow. Middle: the same rows in icon view. Right: a tree
// whose levels are listed as they open, with its own green background.

#include <QApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QTimer>
#include <string>

#include "platform/window/resource_loader.h"
#include "tests/qt_support/child_program.h"
#include "tests/qt_support/ui_driver.h"
#include "ui/controls/virtual_list_ctrl.h"
#include "ui/controls/virtual_tree_ctrl.h"

namespace {

using namespace tollaven;

const CListColumn kDemoColumns[] = {
    {0, "Name", 0, kColumnLeft, 150, 150, 0, true, true},
    {0, "Size", 5, kColumnRight, 70, 70, 0, true, true},
    {0, "Type", 8, kColumnLeft, 110, 110, 0, true, true},
    {0, "Status", 10, kColumnLeft, 60, 60, 0, true, true},
};

class CDemoList : public CVirtualListCtrl {
public:
    using CVirtualListCtrl::CVirtualListCtrl;

protected:
    // Cells are made up from the row number on request, so 100 000 rows need no stored data. The
    // switch goes by column id and not by position; id 10 falls to the default.
    std::string GetItemText(int item, int subItem) override {
        switch (Columns().Column(subItem).m_id) {
        case 0:
            return "page-" + std::to_string(item) + (item % 3 == 0 ? ".html" : ".png");
        case 5:
            // The product wraps at 100000 to vary the sizes: row 2703 gives 100011 and so reads
            // "11 B". The largest product, for row 99999, still fits an int.
            return std::to_string(item * 37 % 100000) + " B";
        case 8:
            return item % 3 == 0 ? "HTML document" : "PNG image";
        default:
            return item % 7 == 0 ? "Downloaded & Parsed" : "Waiting";
        }
    }
    // The result is an index into the pictures given to SetImages, so it relies on their order
    // there; -1 means no picture.
    int GetItemImage(int item, int subItem) override {
        return subItem == 0 ? (item % 3 == 0 ? 0 : 1) : -1;
    }
    bool OnCustomDrawItem(QPainter& painter, const SItemPaint& item) override {
        // Returning false leaves the cell to the list's own drawing, which icon view and the first
        // column with its picture keep.
        if (GetView() != kListViewReport || item.subItem == 0) {
            return false;
        }
        // Text and background are picked as a pair from the palette, so a selected cell stays
        // readable.
        const QPalette& palette = ActiveView()->palette();
        const bool selected = item.IsSelected();
        DrawCellText(painter, item.item, item.subItem, item.rect,
                     Columns().Column(item.subItem).m_format,
                     palette.color(selected ? QPalette::HighlightedText : QPalette::Text),
                     palette.color(selected ? QPalette::Highlight : QPalette::Base));
        return true;
    }
};

class CDemoTree : public CVirtualTreeCtrl {
public:
    using CVirtualTreeCtrl::CVirtualTreeCtrl;

protected:
    // An item's depth is the number of decimal digits in its key: 1 is a site, 12 a folder below
    // it. Keys of four digits report no children, which ends the tree there.
    void OnGetDispInfo(STreeItemRequest& request) override {
        const int depth = static_cast<int>(std::to_string(request.item).size());
        request.text = depth == 1 ? "https://site-" + std::to_string(request.item) + ".example/"
                                  : "folder " + std::to_string(request.item);
        request.image = depth < 3 ? 0 : 1;
        request.hasChildren = depth < 4;
    }
    // Appending a digit from 1 to 4 keeps keys unique and gives the depth its meaning: the
    // children of 12 are 121 to 124. A fifth level would need no change here, only in hasChildren.
    std::vector<TreeItemKey> GetChildItems(TreeItemKey parent) override {
        std::vector<TreeItemKey> children;
        for (TreeItemKey i = 1; i <= 4; ++i) {
            children.push_back(parent * 10 + i);
        }
        return children;
    }
};

} // namespace

TOLLAVEN_CHILD_PROGRAM(lists_demo) {
    QApplication application(argc, argv);
    ApplyTestLook();
    QWidget top;
    top.setWindowTitle(QStringLiteral("Lists and tree"));
    auto* layout = new QHBoxLayout(&top);
    const CResourceLoader& resources = CResourceLoader::Program();
    // Both sets hold their pictures in the order GetItemImage counts on: index 0 for rows
    // divisible by 3, index 1 for the others.
    const std::vector<QPixmap> small = {resources.LoadIcon(3002).pixmap(16),
                                        resources.LoadIcon(3003).pixmap(16)};
    const std::vector<QPixmap> large = {resources.LoadIcon(3002).pixmap(32),
                                        resources.LoadIcon(3003).pixmap(32)};

    // The lists and the tree are created without a parent; adding them to the layout makes them
    // children of top, which deletes them.
    auto* report = new CDemoList;
    report->Create(1, kDemoColumns, kListViewReport, kListFullRowSelect);
    report->SetImages(small);
    report->SetItemCountEx(100000);
    auto* icons = new CDemoList;
    icons->Create(2, kDemoColumns, kListViewIcon);
    icons->SetImages(large);
    icons->SetItemCountEx(100000);
    auto* tree = new CDemoTree;
    tree->Create(3);
    tree->SetImages({resources.LoadIcon(3009).pixmap(16), resources.LoadIcon(3010).pixmap(16)});
    layout->addWidget(report, 5);
    layout->addWidget(icons, 3);
    layout->addWidget(tree, 3);
    top.resize(1100, 420);
    top.show();
    // Selects the whole row, so the highlighted colours show in the cells the demo paints itself
    // as well.
    report->ReportView()->selectionModel()->select(report->ReportView()->model()->index(2, 0),
                                                   QItemSelectionModel::Select |
                                                       QItemSelectionModel::Rows);
    // Item 1 must open first, since 12 is one of the children listed by opening it.
    tree->expand(tree->IndexOf(1));
    tree->expand(tree->IndexOf(12));
    // Ends the program after a minute even if nobody closes the window.
    QTimer::singleShot(60000, [] { QCoreApplication::quit(); });
    return application.exec();
}
