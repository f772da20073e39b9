#include "tests/qt_support/ui_driver.h"

#include <QApplication>
#include <QIcon>
#include <QStyle>
#include <QStyleFactory>
#include <QTest>

#include "platform/window/control_id.h"
#include "platform/window/control_text.h"

namespace tollaven {

void ApplyTestLook() {
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QApplication::setPalette(QApplication::style()->standardPalette());
    QApplication::setFont(QFont(QStringLiteral("DejaVu Sans"), 9));
    QIcon::setThemeName(QString());
}

bool ClickControl(QWidget* root, int id) {
    QWidget* control = FindControl(root, id);
    if (control == nullptr) {
        return false;
    }
    QTest::mouseClick(control, Qt::LeftButton, Qt::NoModifier, control->rect().center());
    return true;
}

bool KeyClickControl(QWidget* root, int id, Qt::Key key, Qt::KeyboardModifiers modifiers) {
    QWidget* control = FindControl(root, id);
    if (control == nullptr) {
        return false;
    }
    QTest::keyClick(control, key, modifiers);
    return true;
}

bool SetControlText(QWidget* root, int id, const QString& text) {
    return SetControlText(FindControl(root, id), text);
}

QColor PixelOf(QWidget* widget, QPoint point) {
    return widget->grab().toImage().pixelColor(point);
}

void ProcessEvents() {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

} // namespace tollaven
