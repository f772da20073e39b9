// The controls for looking at them for real:
//   scripts/screenshot.sh shot.png -- build/test-asan/tests/ui/ui_tests --child controls_demo
//   [--dark]
// Top: the go button in each state (flat, hovered, pressed, checked, raised, default, disabled,
// with text beside or above the picture). Below: the "Browse for Folder" dialog, set in the
// window. Under it a tip with two lines of an address, shown a moment after the window (a
// window of its own: a picture of the whole screen shows it).

#include <QApplication>
#include <QEnterEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

#include "res/resource_ids.h"
#include "tests/qt_support/child_program.h"
#include "tests/qt_support/ui_driver.h"
#include "ui/controls/browse_folder_dlg.h"
#include "ui/controls/hover_button.h"
#include "ui/controls/tip_wnd.h"

namespace tollaven {
namespace {

constexpr uint32_t kMagenta = 0x00FF00FF;

struct SButtonState {
    const char* caption;
    const char* text;
    void (*set)(CHoverButton& button);
};

const SButtonState kButtonStates[] = {
    {"Flat", "", [](CHoverButton&) {}},
    {"Hovered", "",
     [](CHoverButton& button) {
         button.SetTrackWhenInactive(true);
         QEnterEvent enter(QPointF(4, 4), QPointF(4, 4), QPointF(4, 4));
         QApplication::sendEvent(&button, &enter);
     }},
    {"Pressed", "", [](CHoverButton& button) { button.setDown(true); }},
    {"Checked", "",
     [](CHoverButton& button) {
         button.SetCheckStyle(true);
         button.setChecked(true);
     }},
    {"Raised", "", [](CHoverButton& button) { button.SetFlat(false); }},
    {"Default", "",
     [](CHoverButton& button) {
         button.SetFlat(false);
         button.SetDefaultButton(true);
     }},
    {"Disabled", "&Go", [](CHoverButton& button) { button.setEnabled(false); }},
    {"Text beside", "&Go", [](CHoverButton& button) { button.SetFlat(false); }},
    {"Text above", "&Go",
     [](CHoverButton& button) {
         button.SetFlat(false);
         button.SetImageAlignment(CHoverButton::kImageTop);
     }},
};

QGroupBox* MakeButtonRow() {
    auto* group = new QGroupBox(QStringLiteral("Hover buttons"));
    auto* grid = new QGridLayout(group);
    int column = 0;
    for (const SButtonState& state : kButtonStates) {
        auto* button = new CThemedButton;
        button->SetBitmapIds(kBitmapGoButton, kMagenta);
        button->setText(QString::fromUtf8(state.text));
        state.set(*button);
        button->setFixedSize(button->sizeHint().expandedTo(QSize(24, 24)));
        grid->addWidget(button, 0, column, Qt::AlignCenter);
        grid->addWidget(new QLabel(QString::fromUtf8(state.caption)), 1, column, Qt::AlignCenter);
        ++column;
    }
    return group;
}

} // namespace
} // namespace tollaven

TOLLAVEN_CHILD_PROGRAM(controls_demo) {
    using namespace tollaven;
    QApplication application(argc, argv);
    ApplyDemoLook(argc, argv);
    QWidget top;
    top.setWindowTitle(QStringLiteral("Controls"));
    auto* layout = new QVBoxLayout(&top);
    layout->addWidget(MakeButtonRow());

    auto* dialog = new CBrowseFolderDlg;
    dialog->setWindowFlags(Qt::Widget);
    auto* dialogFrame = new QGroupBox(dialog->windowTitle());
    auto* dialogLayout = new QVBoxLayout(dialogFrame);
    dialogLayout->addWidget(dialog);
    SetControlText(dialog, kControlFolderCombo,
                   QStringLiteral("/home/user/Downloads/www.example.org"));
    layout->addWidget(dialogFrame);
    // Room below for the tip, so that it covers none of the controls.
    layout->addSpacing(56);
    top.move(40, 40);
    top.show();

    CTipWnd tip(&top);
    tip.SetFont(10, QStringLiteral("Arial"));
    QTimer::singleShot(300, &tip, [&tip, &top] {
        const QPoint at = top.mapToGlobal(QPoint(16, top.height() - 52));
        tip.ShowTip(QStringLiteral("http://www.example.org/downloads/archive/2026/\r\n"
                                   "a-very-long-file-name_with_<b>markup</b>_&_more.tar.gz"),
                    at.x(), at.y());
    });
    // Never outlives whoever started it by long.
    QTimer::singleShot(60000, [] { QCoreApplication::quit(); });
    return QApplication::exec();
}
