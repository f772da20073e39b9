#pragma once
// The background colour of the lists and the tree: a colour setting of two colours and a blend
// weight, painted as the view's base colour (Qt's views draw it double-buffered, with no
// separate erase).

#include <QColor>
#include <cstdint>

#include "imaging/sys_color_pair.h"
#include "platform/window/system_colors.h"

class QWidget;

namespace tollaven {

struct CControlBackground {
    CSysColorPair m_colors;
    // -1 for the first colour alone, else 0..255 of the second.
    int32_t m_blendWeight = -1;

    QColor Color() const { return QColorFromColorRef(m_colors.GetBlended(m_blendWeight)); }
    // Makes the colour the widget's base colour (and that of its children without palettes
    // of their own).
    void ApplyTo(QWidget& widget) const;
};

} // namespace tollaven
