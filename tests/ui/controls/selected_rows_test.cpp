// The selected rows of a flat list read from the selection's ranges: each row once, ascending,
// whether whole rows or single cells were chosen, in any order.

#include <gtest/gtest.h>

#include <QItemSelectionModel>
#include <QStandardItemModel>

#include "ui/controls/selected_rows.h"

namespace tollaven {
namespace {

TEST(SelectedRows, EachRowOnceInOrderWhateverTheRangesAre) {
    QStandardItemModel model(10, 3);
    QItemSelectionModel selection(&model);
    EXPECT_TRUE(GetSelectedRows(selection).empty());
    auto select = [&](int top, int left, int bottom, int right) {
        selection.select(QItemSelection(model.index(top, left), model.index(bottom, right)),
                         QItemSelectionModel::Select);
    };
    select(7, 0, 8, 2); // whole rows, chosen last first
    select(2, 1, 2, 1); // one cell of a row
    select(2, 2, 4, 2); // overlapping the row above, in another column
    select(0, 0, 0, 0);
    EXPECT_EQ(GetSelectedRows(selection), (std::vector<int>{0, 2, 3, 4, 7, 8}));
    selection.select(model.index(3, 2), QItemSelectionModel::Deselect);
    EXPECT_EQ(GetSelectedRows(selection), (std::vector<int>{0, 2, 4, 7, 8}));
}

} // namespace
} // namespace tollaven
