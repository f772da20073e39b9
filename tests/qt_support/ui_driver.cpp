#include "tests/qt_support/ui_driver.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QIcon>
#include <QLineEdit>
#include <QStyle>
#include <QStyleFactory>
#include <QTest>

#include "platform/window/control_id.h"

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
    QWidget* control = FindControl(root, id);
    if (auto* edit = qobject_cast<QLineEdit*>(control)) {
        edit->setText(text);
    } else if (auto* combo = qobject_cast<QComboBox*>(control); combo && combo->isEditable()) {
        combo->setEditText(text);
    } else if (auto* button = qobject_cast<QAbstractButton*>(control)) {
        button->setText(text);
    } else {
        return false;
    }
    return true;
}

QColor PixelOf(QWidget* widget, QPoint point) {
    return widget->grab().toImage().pixelColor(point);
}

void ProcessEvents() {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

} // namespace tollaven
