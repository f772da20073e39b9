#pragma once
// The header's pop-up menu of a report list: one entry per column, checked while the column is
// shown (column 0, which always shows, greyed), then "Default". Entries carry their command id
// as the action's data, so the caller acts on what QMenu::exec returns.

#include <QString>
#include <functional>

class QAction;
class QMenu;

namespace tollaven {

class CListColumnLayout;

inline constexpr int kColumnMenuFirst = 30000;
inline constexpr int kColumnMenuLast = 30099;
inline constexpr int kColumnMenuDefault = 30100;

// Fills an empty menu; title gives the text of a column.
void FillColumnMenu(QMenu& menu, const CListColumnLayout& columns,
                    const std::function<QString(int)>& title);
// The command id of a chosen entry, 0 for none.
int ColumnMenuCommand(const QAction* chosen);

} // namespace tollaven
