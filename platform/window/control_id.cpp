/*
 * Keeps a numeric id in a dynamic property of a widget and searches a widget tree for it, root
 * first and then all descendants.
 */
#include "platform/window/control_id.h"

#include <QVariant>

namespace tollaven {

int GetControlId(const QWidget* control) {
    return control == nullptr ? 0 : control->property(kControlIdProperty).toInt();
}

void SetControlId(QWidget* control, int id) {
    control->setProperty(kControlIdProperty, id);
}

QWidget* FindControl(QWidget* root, int id) {
    // A widget without the property reads as 0, so a search for 0 would match an arbitrary
    // unnumbered widget.
    if (root == nullptr || id == 0) {
        return nullptr;
    }
    if (GetControlId(root) == id) {
        return root;
    }
    for (QWidget* child : root->findChildren<QWidget*>()) {
        if (GetControlId(child) == id) {
            return child;
        }
    }
    return nullptr;
}

} // namespace tollaven
