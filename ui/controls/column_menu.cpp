/*
 * Builds the header's menu and turns the chosen action back into a command id, which travels in
 * the action's data: column 3 gets 30000 + 3 = 30003.
 */
#include "ui/controls/column_menu.h"

#include <QAction>
#include <QMenu>
#include <algorithm>

#include "ui/controls/list_column_layout.h"

namespace tollaven {

void FillColumnMenu(QMenu& menu, const CListColumnLayout& columns,
                    const std::function<QString(int)>& title) {
    // The ids 30000 to 30099 serve 100 columns; one more would get 30100, the id of Default, so
    // further columns are left out.
    const int count = std::min(columns.Count(), kColumnMenuLast - kColumnMenuFirst + 1);
    for (int i = 0; i < count; ++i) {
        QAction* entry = menu.addAction(title(i));
        entry->setData(kColumnMenuFirst + i);
        entry->setCheckable(true);
        entry->setChecked(columns.Column(i).m_visible);
        entry->setEnabled(i != 0);
    }
    menu.addSeparator();
    menu.addAction(QStringLiteral("Default"))->setData(kColumnMenuDefault);
}

int ColumnMenuCommand(const QAction* chosen) {
    return chosen != nullptr ? chosen->data().toInt() : 0;
}

} // namespace tollaven
