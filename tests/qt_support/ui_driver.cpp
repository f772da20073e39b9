/*
 * Gives window tests a fixed look and drives their controls by id. The click, key and text helpers
 * find the control under a root first and then act on it, while PixelOf reads back what a widget
 * draws. The look functions change application-wide state, so they affect every window of the
 * process.
 */
#include "tests/qt_support/ui_driver.h"

#include <QApplication>
#include <QIcon>
#include <QStyle>
#include <QStyleFactory>
#include <QTest>
#include <memory>
#include <string_view>
#include <utility>

#include "platform/window/control_id.h"
#include "platform/window/control_text.h"

namespace tollaven {

void ApplyTestLook() {
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    // Must follow setStyle, since the palette is taken from the style now in force.
    QApplication::setPalette(QApplication::style()->standardPalette());
    QApplication::setFont(QFont(QStringLiteral("DejaVu Sans"), 9));
    QIcon::setThemeName(QString());
}

QPalette DarkTestPalette() {
    // setStyle is not called here, so nothing else takes ownership and the temporary style is
    // freed on return.
    const std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
    QPalette palette = fusion->standardPalette();
    const std::pair<QPalette::ColorRole, QColor> roles[] = {
        {QPalette::Window, QColor(45, 45, 48)},
        {QPalette::WindowText, QColor(230, 230, 230)},
        {QPalette::Base, QColor(30, 30, 32)},
        {QPalette::AlternateBase, QColor(40, 40, 44)},
        {QPalette::Text, QColor(220, 220, 220)},
        {QPalette::Button, QColor(55, 55, 60)},
        {QPalette::ButtonText, QColor(230, 230, 230)},
        {QPalette::Highlight, QColor(45, 110, 190)},
        {QPalette::HighlightedText, QColor(255, 255, 255)},
        {QPalette::ToolTipBase, QColor(60, 60, 40)},
        {QPalette::ToolTipText, QColor(240, 240, 220)},
        {QPalette::Light, QColor(90, 90, 95)},
        {QPalette::Midlight, QColor(70, 70, 75)},
        {QPalette::Mid, QColor(50, 50, 54)},
        {QPalette::Dark, QColor(25, 25, 27)},
        {QPalette::Shadow, QColor(10, 10, 10)},
    };
    // Setting a role without a colour group changes the active, inactive and disabled groups
    // alike, so disabled text gets the same colour as enabled text.
    for (const auto& [role, color] : roles) {
        palette.setColor(role, color);
    }
    return palette;
}

void ApplyDemoLook(int argc, char** argv) {
    ApplyTestLook();
    // For "binary --child NAME --dark", argc is 4 and argv[3] is the flag.
    if (argc > 3 && std::string_view(argv[3]) == "--dark") {
        QApplication::setPalette(DarkTestPalette());
    }
}

bool ClickControl(QWidget* root, int id) {
    QWidget* control = FindControl(root, id);
    if (control == nullptr) {
        return false;
    }
    // The position is in the control's own coordinates: a control 80 by 20 is clicked near (40,
    // 10).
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
    // Calls the two-argument overload, which receives a null pointer when root has no such
    // control.
    return SetControlText(FindControl(root, id), text);
}

QColor PixelOf(QWidget* widget, QPoint point) {
    return widget->grab().toImage().pixelColor(point);
}

void ProcessEvents() {
    // Handles what is pending and returns without waiting for more.
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

} // namespace tollaven
