/*
 * Sets column widths from fractions of a width or from the space other columns leave, and sets or
 * clears the header's sort arrow. The list functions read the viewport's width at the time of the
 * call, so they have to be called again after the list is resized.
 */
#include "platform/window/list_columns.h"

#include <QHeaderView>
#include <QTreeView>
#include <algorithm>

namespace tollaven {
namespace {

constexpr int kRestThreshold = 10;

} // namespace

void FitListColumnsToWidth(QTreeView& list, std::span<const double> fractions, int width) {
    if (width == -1) {
        width = list.viewport()->width();
    }
    QHeaderView* header = list.header();
    // The widths set here are the whole layout; a stretching last column would undo them.
    header->setStretchLastSection(false);
    // Columns beyond the given fractions keep their widths; the "last" column below is the last
    // one that has a fraction.
    const int count = std::min(static_cast<int>(fractions.size()), header->count());
    int used = 0;
    for (int i = 0; i < count; ++i) {
        int columnWidth = static_cast<int>(width * fractions[i]);
        // With width 300 and fractions 0.5, 0.25 and 0.2, the first two get 150 and 75; 75 pixels
        // are left, so the last gets 75 instead of 60.
        if (i == count - 1 && width - used > kRestThreshold) {
            columnWidth = width - used;
        }
        header->resizeSection(i, std::max(columnWidth, 0));
        used += columnWidth;
    }
}

void FitListColumns(QTreeView& list, std::span<const double> fractions) {
    FitListColumnsToWidth(list, fractions, -1);
}

void FitListColumnToRest(QTreeView& list, int column, int minimum) {
    FitHeaderSectionToRest(*list.header(), list.viewport()->width(), column, minimum);
}

void FitHeaderSectionToRest(QHeaderView& header, int width, int column, int minimum) {
    if (column < 0 || column >= header.count()) {
        return;
    }
    header.setStretchLastSection(false);
    int rest = width;
    for (int i = 0; i < header.count(); ++i) {
        if (i != column && !header.isSectionHidden(i)) {
            rest -= header.sectionSize(i);
        }
    }
    // With width 400 and other visible columns of 150 and 100, the column gets 150, or 200 if that
    // is the minimum, and the columns then exceed the width.
    header.resizeSection(column, std::max(rest, minimum));
}

void SetHeaderSortBitmap(QHeaderView& header, int column, std::optional<Qt::SortOrder> arrow) {
    if (!arrow || column < 0 || column >= header.count()) {
        header.setSortIndicatorShown(false);
        header.setSortIndicator(-1, Qt::AscendingOrder);
        return;
    }
    header.setSortIndicator(column, *arrow);
    header.setSortIndicatorShown(true);
}

} // namespace tollaven
