#pragma once
// Column widths and the sort arrow of report lists (a QTreeView over a list model). Qt's
// scroll bars show only when they are needed, so a list whose columns fit never gets a
// horizontal one. Fitting turns off the header's stretching of its last column, which would
// undo the widths. User-interface thread only.

#include <Qt>
#include <optional>
#include <span>

class QHeaderView;
class QTreeView;

namespace tollaven {

// Column i gets (int)(width x fraction i) of the width (the list's visible width for -1); the
// last column takes the rest instead when the others leave more than 10 pixels.
void FitListColumnsToWidth(QTreeView& list, std::span<const double> fractions, int width = -1);
void FitListColumns(QTreeView& list, std::span<const double> fractions);
// The column gets the visible width left by the other columns, at least `minimum`.
void FitListColumnToRest(QTreeView& list, int column, int minimum);
// The same for the header of any list whose visible width is `width`.
void FitHeaderSectionToRest(QHeaderView& header, int width, int column, int minimum);

// Takes the sort arrow off every column, then shows the given one on the column when it is a
// column of the header.
void SetHeaderSortBitmap(QHeaderView& header, int column, std::optional<Qt::SortOrder> arrow);

} // namespace tollaven
