#include "ui/controls/control_background.h"

#include <QPalette>
#include <QWidget>

namespace tollaven {

void CControlBackground::ApplyTo(QWidget& widget) const {
    QPalette palette = widget.palette();
    // Both groups: the colour stays when the window loses the focus.
    palette.setColor(QPalette::Active, QPalette::Base, Color());
    palette.setColor(QPalette::Inactive, QPalette::Base, Color());
    widget.setPalette(palette);
}

} // namespace tollaven
