#pragma once
// Controls of dialogs made from .ui files are found by their numeric id, kept in each
// control's "controlId" property, as the windows that drive them address them.

#include <QWidget>

namespace tollaven {

inline constexpr char kControlIdProperty[] = "controlId";

// The control's id, 0 when it has none.
int GetControlId(const QWidget* control);
void SetControlId(QWidget* control, int id);
// The first control with the id inside root (root itself included); null when none.
QWidget* FindControl(QWidget* root, int id);

template <class TControl>
TControl* FindControl(QWidget* root, int id) {
    return qobject_cast<TControl*>(FindControl(root, id));
}

} // namespace tollaven
