#pragma once
// The selected rows of a flat list view, read from the selection's ranges: Qt's selectedRows()
// asks every cell of every selected row, which takes tens of milliseconds once a select-all has
// chosen 100 000 rows, and the lists ask for their selection on every change of their node.

#include <vector>

class QItemSelectionModel;

namespace tollaven {

// The rows with a selected cell, ascending, each once.
std::vector<int> GetSelectedRows(const QItemSelectionModel& selection);

} // namespace tollaven
