/*
 * Builds a font from a face name checked against the font database; a size of zero or less keeps
 * the font's own.
 */
#include "ui/controls/point_font.h"

#include <QApplication>
#include <QFontDatabase>

namespace tollaven {

QFont MakePointFont(int points, const QString& face) {
    QFont font = QFontDatabase::hasFamily(face) ? QFont(face) : QApplication::font();
    if (points > 0)
        font.setPointSize(points);
    return font;
}

} // namespace tollaven
