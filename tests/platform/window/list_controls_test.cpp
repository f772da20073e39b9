// Column fitting, the sort arrow, scroll codes, menus found by text, dragged files and the
// default printer.

#include <gtest/gtest.h>

#include <QHeaderView>
#include <QMenu>
#include <QMenuBar>
#include <QPrinter>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTreeView>
#include <QUrl>

#include "platform/window/drop_files.h"
#include "platform/window/list_columns.h"
#include "platform/window/menu_search.h"
#include "platform/window/print_job.h"
#include "platform/window/scroll_code.h"

namespace tollaven {
namespace {

// Runs the list, scroll bar, menu, drag and printer helpers on real Qt objects and reads the
// outcome back from those objects. The column tests share a fixture that shows a tree view with
// three columns, and Widths collects the section sizes its header holds after a helper has run.
// The other tests build what they need themselves. The printer test accepts a machine with or
// without a default printer.
class ListColumns : public ::testing::Test {
protected:
    ListColumns() {
        model.setColumnCount(3);
        list.setModel(&model);
        list.resize(420, 200);
        list.show();
    }
    std::vector<int> Widths() const {
        std::vector<int> widths;
        for (int i = 0; i < list.header()->count(); ++i) {
            widths.push_back(list.header()->sectionSize(i));
        }
        return widths;
    }

    // setModel does not take ownership. Declared before the view, the model is destroyed after it.
    QStandardItemModel model;
    QTreeView list;
};

TEST_F(ListColumns, FractionsOfTheWidthAndTheLastTakesTheRest) {
    struct SCase {
        std::vector<double> fractions;
        int width;
        std::vector<int> firstWidths;
    };
    // Shares are cut to whole pixels and the last listed column gets what is left: 0.333 of 300 is
    // 99.9, so 99 twice, and the last gets 300 - 198 = 102 instead of its own 60.
    const SCase cases[] = {
        {{0.5, 0.25}, 400, {200, 200}},
        {{0.333, 0.333, 0.2}, 300, {99, 99, 102}},
        // The others leave 8 pixels, too few to hand on: the last keeps its own share.
        {{0.98, 0.5}, 400, {392, 200}},
    };
    for (const SCase& test : cases) {
        FitListColumnsToWidth(list, test.fractions, test.width);
        const std::vector<int> widths = Widths();
        // Compares only the columns that were given a fraction. With two fractions the third
        // column's width is left out.
        EXPECT_EQ(std::vector<int>(widths.begin(), widths.begin() + test.firstWidths.size()),
                  test.firstWidths)
            << test.width;
    }
    const double halves[] = {0.5, 0.5};
    FitListColumns(list, halves);
    const int visible = list.viewport()->width();
    EXPECT_EQ(Widths()[0], visible / 2);
    // No pixel may be lost to rounding: a visible width of 419 would split into 209 and 210.
    EXPECT_EQ(Widths()[0] + Widths()[1], visible);
}

TEST_F(ListColumns, ColumnToRestTakesWhatTheOthersLeave) {
    list.header()->resizeSection(0, 100);
    list.header()->resizeSection(2, 50);
    FitListColumnToRest(list, 1, 40);
    // 150 is the 100 and 50 pixels set on the two outer columns.
    EXPECT_EQ(Widths()[1], list.viewport()->width() - 150);
    // Now the other columns alone are wider than the view, so nothing is left and the minimum of
    // 40 applies.
    list.header()->resizeSection(0, 1000);
    FitListColumnToRest(list, 1, 40);
    EXPECT_EQ(Widths()[1], 40);
}

TEST_F(ListColumns, SortArrowShowsOnOneColumnAtMost) {
    QHeaderView& header = *list.header();
    SetHeaderSortBitmap(header, 1, Qt::DescendingOrder);
    EXPECT_TRUE(header.isSortIndicatorShown());
    EXPECT_EQ(header.sortIndicatorSection(), 1);
    EXPECT_EQ(header.sortIndicatorOrder(), Qt::DescendingOrder);
    for (int column : {5, -1}) {
        // Turns the arrow on first, so that each round shows the column out of range taking it
        // away, not an arrow that was already hidden.
        SetHeaderSortBitmap(header, 1, Qt::AscendingOrder);
        SetHeaderSortBitmap(header, column, Qt::AscendingOrder);
        EXPECT_FALSE(header.isSortIndicatorShown()) << column;
    }
    SetHeaderSortBitmap(header, 2, Qt::AscendingOrder);
    SetHeaderSortBitmap(header, 2, std::nullopt);
    EXPECT_FALSE(header.isSortIndicatorShown());
}

TEST(ScrollCode, EachCodeMovesTheBarInsideItsRange) {
    struct SCase {
        int code;
        int thumb;
        bool ignoreThumbEnd;
        bool handled;
        int position;
    };
    // Each case starts at 50 in a range of 10 to 90, with a line of 3 and a page of 20, so a line
    // up gives 47 and a page down 70. Ignoring the thumb's end turns off the final position and
    // the end code but not tracking. A code that is not handled leaves the bar at 50.
    const SCase cases[] = {
        {kScrollLineUp, 0, false, true, 47},
        {kScrollLineDown, 0, false, true, 53},
        {kScrollPageUp, 0, false, true, 30},
        {kScrollPageDown, 0, false, true, 70},
        {kScrollThumbTrack, 77, false, true, 77},
        {kScrollThumbTrack, 77, true, true, 77},
        {kScrollThumbPosition, 12, false, true, 12},
        {kScrollThumbPosition, 12, true, false, 50},
        {kScrollTop, 0, false, true, 10},
        {kScrollBottom, 0, false, true, 90},
        {kScrollEnd, 0, false, true, 50},
        {kScrollEnd, 0, true, false, 50},
        {kScrollThumbTrack, 500, false, true, 90},
        {9, 0, false, false, 50},
    };
    for (const SCase& test : cases) {
        QScrollBar bar(Qt::Vertical);
        bar.setRange(10, 90);
        bar.setValue(50);
        EXPECT_EQ(ApplyScrollCode(test.code, test.thumb, bar, 3, 20, test.ignoreThumbEnd),
                  test.handled)
            << test.code;
        EXPECT_EQ(bar.value(), test.position) << test.code << " " << test.thumb;
    }
    QScrollBar bar(Qt::Horizontal);
    bar.setRange(0, 100);
    bar.setValue(95);
    // 95 plus the largest int does not fit in an int. The bar must still stop at its maximum and
    // not wrap round to a negative position.
    EXPECT_TRUE(ApplyScrollCode(kScrollPageDown, 0, bar, 1, 2147483647, false));
    EXPECT_EQ(bar.value(), 100);
}

TEST(MenuSearch, TextsCompareWithoutDotsAmpersandsOrCase) {
    QMenuBar bar;
    QMenu* file = bar.addMenu("&File");
    QMenu* view = bar.addMenu("&View...");
    bar.addAction("&Help"); // an item without a popup
    QMenu* recent = file->addMenu("Recent &Queues");
    file->addAction("E&xit");
    // The whole text has to match, so "Fil" finds nothing. "Help" matches an item, but one without
    // a popup, which gives null just like a text that is not there.
    const std::pair<const char*, QMenu*> cases[] = {
        {"&File...", file}, {"file", file},    {"VIEW", view},   {"View...", view},
        {"Help", nullptr},  {"Edit", nullptr}, {"Fil", nullptr}, {"", nullptr},
    };
    for (const auto& [text, menu] : cases) {
        EXPECT_EQ(FindSubMenuByText(bar, text), menu) << text;
    }
    // The search also starts from a popup, not just from a menu bar.
    EXPECT_EQ(FindSubMenuByText(*file, "recent queues"), recent);
    EXPECT_EQ(FindSubMenuByText(*file, "Exit"), nullptr);
}

TEST(DropFiles, LocalFilesBecomeUrlsAndNoneGivesNothing) {
    EXPECT_EQ(CreateDropFilesBlock({}), nullptr);
    // Space, # and % all have a meaning in URLs: read as URL text, # would start a fragment and %
    // an escape. The paths must come back unchanged.
    const auto data = CreateDropFilesBlock({"/home/u/a b.html", "/tmp/#1 100%.zip"});
    ASSERT_NE(data, nullptr);
    ASSERT_TRUE(data->hasUrls());
    const QList<QUrl> urls = data->urls();
    ASSERT_EQ(urls.size(), 2);
    EXPECT_EQ(urls[0].toLocalFile().toStdString(), "/home/u/a b.html");
    EXPECT_EQ(urls[1].toLocalFile().toStdString(), "/tmp/#1 100%.zip");
    EXPECT_TRUE(data->hasFormat("text/uri-list"));
}

TEST(Printer, DefaultPrinterOrFailure) {
    QPrinter printer;
    // A marker: when no printer can be made, the caller's object must keep the settings it had.
    printer.setOutputFileName("untouched.pdf");
    const bool made = CreatePrinterDC(printer);
    // The outcome depends on the machine, so the test ties success to whether a default printer
    // has a name and checks whichever branch applies.
    EXPECT_EQ(made, !DefaultPrinterName().isEmpty());
    if (!made) {
        EXPECT_EQ(printer.outputFileName(), "untouched.pdf");
    } else {
        EXPECT_EQ(printer.printerName(), DefaultPrinterName());
    }
}

} // namespace
} // namespace tollaven
