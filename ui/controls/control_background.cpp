#include "ui/controls/control_background.h"

#include <QPalette>
#include <QWidget>

namespace tollaven {

QColor QColorFromColorRef(uint32_t color) {
    return QColor(static_cast<int>(color & 0xFF), static_cast<int>((color >> 8) & 0xFF),
                  static_cast<int>((color >> 16) & 0xFF));
}

void CControlBackground::ApplyTo(QWidget& widget) const {
    QPalette palette = widget.palette();
    // Both groups: the colour stays when the window loses the focus.
    palette.setColor(QPalette::Active, QPalette::Base, Color());
    palette.setColor(QPalette::Inactive, QPalette::Base, Color());
    widget.setPalette(palette);
}

} // namespace tollaven
